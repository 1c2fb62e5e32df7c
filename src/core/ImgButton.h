#pragma once
// TNImgButton: a picture that behaves as a button by swapping between five pictures (normal,
// hover, down, disabled, selected). `IsDown` marks the selected button of a group (a tab).
#include <QLabel>
#include <QPixmap>

enum ButtonStatus { sNormal = 0, sHover = 1, sDown = 2 };

class TNImgButton : public QLabel {
    Q_OBJECT
public:
    explicit TNImgButton(QWidget* parent = nullptr);

    // Assigning the normal picture also shows it; the other four are only stored.
    void SetPictureNormal(const QPixmap& p);
    void SetPictureHover(const QPixmap& p);
    void SetPictureDown(const QPixmap& p);
    void SetPictureDisabled(const QPixmap& p);
    void SetPictureSelected(const QPixmap& p);
    const QPixmap& PictureNormal() const { return nNormal; }
    const QPixmap& PictureHover() const { return nHover; }
    const QPixmap& PictureDown() const { return nDown; }
    const QPixmap& PictureDisabled() const { return nDisabled; }
    const QPixmap& PictureSelected() const { return nSelected; }

    bool IsDown() const { return FIsDown; }
    // True shows the selected picture, False the normal one; the hover state is kept.
    void SetIsDown(bool value);

    ButtonStatus BStatus = sNormal;
    bool DownSet = false, NormalSet = false, HoverSet = false, DisableSet = false, SelectedSet = false;

signals:
    void OnMouseEnter(QObject* sender);
    void OnMouseLeave(QObject* sender);
    void OnMouseDown(Qt::MouseButton button);
    void OnMouseUp(Qt::MouseButton button);
    // A left-button press and release over the button.
    void clicked();

protected:
    void changeEvent(QEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void showPicture(const QPixmap& p);

    QPixmap nDown, nNormal, nHover, nDisabled, nSelected;
    bool FIsDown = false;
    bool pressedInside_ = false;
};

// The plain picture of a button state until a theme brings its own: a rounded tile of `fill`,
// 40 pixels high and `width` wide, with the button's sign (or a short word) in white.
QPixmap DefaultButtonTile(const QColor& fill, const QString& sign, int width = 40);
