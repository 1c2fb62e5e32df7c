#pragma once
// The theme centre ("Theme Resource Center"): every installed theme as a thumbnail tile, in rows
// of as many tiles as the window's width holds (four at its designed width); a left click applies
// the theme, a right click deletes it. Tiles are made one per timer tick, so the window stays
// responsive without running the event loop inside itself.
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTabWidget;
class TSorvImage;
class TTopMostWindow;

// DataRoot + "ThemeThumbs/", set when the centre is created.
extern QString ThemeThumbsFolder;
// Tiles are being made.
extern bool FillingThemes;

// Where tile `index` stands in the scroll box: 200 x 150 tiles, `columns` to a row.
QPoint ThemeTilePosition(int index, int columns = 4);

class TThemesCenter : public QWidget {
    Q_OBJECT
public:
    explicit TThemesCenter(QWidget* owner = nullptr);
    ~TThemesCenter() override;

    // Starts making the tiles (the first step runs on the next tick).
    void FillThemes();
    void ClearThumbs();
    void BitBtn1Click();
    // A tile's mouse press: left applies the theme, right asks to delete it.
    void NImageMouseDown(TSorvImage* tile, Qt::MouseButton button);

    QProgressBar* ProgressBar1;
    QLabel* Label7;
    QLabel* Label1;
    QPushButton* BitBtn1;
    QTabWidget* PageControl1;
    QScrollArea* ThemeScrollBox;
    TTopMostWindow* TopMostWindow1;
    QTimer* Timer1;
    // One slot per entry of ThemesList; a theme whose file is missing keeps an empty slot.
    std::vector<QPointer<TSorvImage>> NImages;
    bool CloseRequested = false;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Timer1Timer();
    void fillStep();
    void finishFill();

    QWidget* tiles_;    // the scroll box's content
    QTimer* fillTimer_; // one tile per tick
    int fillIndex_ = 0;
};

// The centre while it exists.
extern QPointer<TThemesCenter> ThemesCenter;

// Opens the centre: the first time it is created, shown and filled; while it exists it is only
// brought back to the front.
void ShowThemesCenter();
