#pragma once
// TThemeAlphaWindow: the picture window behind a themed window. A themed window shows only the
// fully opaque pixels of its background picture and turns every other pixel into its key
// colour, which is cut out of the window; this borderless window lies exactly under it and
// shows the whole picture with per-pixel alpha, so soft edges and shadows show through the
// holes. With a compositing manager it is truly translucent; without one its transparent
// pixels are cut away with a shape mask.
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>

class QIODevice;
class TLayeredWindow;
class TTopMostWindow;

// The opaque half of a themed window's picture: the picture drawn over `background` (blended by
// its alpha), then every pixel whose alpha is below 255 set to `background`. A picture without
// an alpha channel is the picture as drawn.
QImage ProcessAlphaBackgroundPicture(const QImage& picture, const QColor& background);

class TThemeAlphaWindow : public QWidget {
    Q_OBJECT
public:
    // `owner` is the themed window this one serves (MainForm). The window has no parent of its
    // own, so that the window manager keeps it below its owner, and it goes when the owner goes.
    explicit TThemeAlphaWindow(QWidget* owner);
    ~TThemeAlphaWindow() override;

    QLabel* Shadow;
    TTopMostWindow* TopMostWindow1;
    QPointer<QWidget> MainForm;
    // The opaque half of the picture, placed on MainForm behind its controls; removed from
    // MainForm when this window goes.
    QPointer<QLabel> MainFormPicture;
    TLayeredWindow* fLayer = nullptr;

    // Builds both halves from a PNG picture `b` and the same file's bytes in `m`, places this
    // window over MainForm and sizes MainForm to the picture. From then on this window is shown
    // while MainForm is shown and not minimised, and hidden otherwise.
    void ProcessAlphaBackground(const QImage& b, QIODevice& m);
    // Brings MainForm to the front (a click on this window or on Shadow).
    void FormClick();
    // Moves this window to where MainForm's picture starts: its frame's corner for a theme
    // without a border, the client area's origin otherwise.
    void FollowMainForm();

    // Input that reaches this window is handed to MainForm by its owner's handlers.
    std::function<void(QMouseEvent*)> OnMouseMove;
    std::function<void(QMouseEvent*)> OnMouseUp;
    std::function<void(QKeyEvent*)> OnKeyDown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};
