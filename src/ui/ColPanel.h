#pragma once
// A collapsible section of the main window's Misc/Tools page: a caption button above the
// section's content. The sections of one page form a group in which expanding one collapses
// the others.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QToolButton;

class TColPanel : public QWidget {
    Q_OBJECT
public:
    explicit TColPanel(const QString& caption, QWidget* parent = nullptr);

    // The widget that holds the section's controls (shown only while expanded).
    QWidget* Content() const { return content_; }
    QToolButton* Caption() const { return caption_; }
    bool Expanded() const { return expanded_; }
    // Opens or closes the section; opening it closes the other sections of its group. A
    // disabled section does not open.
    void SetExpanded(bool on);

    // Makes the sections one group.
    static void Group(const QList<TColPanel*>& panels);

private:
    QToolButton* caption_;
    QWidget* content_;
    bool expanded_ = false;
    QList<QPointer<TColPanel>> group_;
};
