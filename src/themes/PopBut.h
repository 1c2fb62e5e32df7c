#pragma once
// TPopupButton: a push button that drops its pop-up menu down right below itself when pressed,
// with the caption on the left and a down-pointing arrow on the right. The button is drawn
// pressed while the menu is open.
#include <QPointer>
#include <QWidget>

class QMenu;

class TPopupButton : public QWidget {
    Q_OBJECT
public:
    explicit TPopupButton(QWidget* parent = nullptr);

    // The caption; a "&" marks the accelerator letter.
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    // The menu (not owned); cleared when the menu goes away.
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* menu) { FPopupMenu = menu; }
    bool MDown() const { return MDown_; }

    // Room for the caption in the button's font, the arrow and the frame.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void OnClick();
    void OnMouseDown(Qt::MouseButton button);
    // The point (screen coordinates) at which the menu is about to open.
    void MenuOpening(const QPoint& at);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // A left press: drawn pressed, the menu opens below and runs until it closes.
    void leftDown();
    void updateShortcut();

    QString caption_;
    bool MDown_ = false;
    QPointer<QMenu> FPopupMenu;
    int shortcutId_ = 0;
};
