#pragma once
// TSorvImage: one tile of the theme centre, a raised red panel with the theme's thumbnail and
// its name.
#include <QFrame>

class QLabel;

class TSorvImage : public QFrame {
    Q_OBJECT
public:
    explicit TSorvImage(QWidget* parent = nullptr);

    QLabel* NPic;                      // the thumbnail, 190 x 143 at 5, 5
    QLabel* txt;                       // the theme's name
    qint32 PicSizeX = 0, PicSizeY = 0; // not used
    QString ThemeName;
    int Tag = 0;

signals:
    // A mouse button went down on the thumbnail.
    void PictureMouseDown(TSorvImage* tile, Qt::MouseButton button);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};
