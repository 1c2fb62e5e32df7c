#pragma once
// TTopMostWindow: a small component attached to a window that puts the window into or out of
// the always-on-top band, with notifications before and after the change.
#include <QObject>
#include <QWidget>
#include <functional>

// Turns one window flag of a top-level widget on or off. Changing the flags of a shown window
// hides it on X11, so a visible window is shown again (keeping its geometry).
void SetWindowFlagShown(QWidget* window, Qt::WindowType flag, bool on);

class TTopMostWindow : public QObject {
    Q_OBJECT
public:
    // The owner must be a top-level window; nothing is applied at creation.
    explicit TTopMostWindow(QWidget* owner);

    bool AlwaysOnTop() const { return FAlwaysOnTop; }
    // A value other than the stored one: OnBeforeChange, store, ApplyTopMost, OnAfterChange.
    // The stored value again does nothing, notifications included.
    void SetAlwaysOnTop(bool value);

    std::function<void(QObject* sender)> OnBeforeChange;
    std::function<void(QObject* sender)> OnAfterChange;

protected:
    virtual void ApplyTopMost();

private:
    bool FAlwaysOnTop = false;
    QWidget* FHWindow;
};
