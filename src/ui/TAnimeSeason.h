#pragma once
// One tile of the season browser: an anime's cover, title, air dates, episodes, length, genres
// and synopsis, with a small button box to add the anime to the list or open its page. What a
// tile shows is decided by SeasonTileRules, a plain function of the anime's data and whether it
// is already in the list; the tile only paints what that returns.
#include <QColor>
#include <QFrame>
#include <QImage>
#include <QString>
#include <QTimer>

#include <functional>

#include "listservice/PluginAnimeList.h"

class QLabel;
class QPushButton;

// The tile's fixed size.
constexpr int SeasonTileWidth = 192;
constexpr int SeasonTileHeight = 405;
// The cover picture's box inside a tile.
constexpr int SeasonPictureWidth = 175;
constexpr int SeasonPictureHeight = 210;

// The two colours of a type's background gradient (also the legend panels' colours): TV sky,
// OVA grass, continuing OVA sun, movie rose, special silver; compared ignoring case. An unknown
// type gives invalid colours (the tile keeps its plain background).
struct SeasonScheme {
    QColor top, bottom;
};
SeasonScheme SeasonSchemeOf(const QString& atype);

// The picture of a tile whose cover could not be loaded: a grey box with a border, saying so.
QImage SeasonPlaceholderPicture();

// A caption and its value ("Eps: " + "12"), or nothing when the value is not given: a caption is
// never shown without its value.
QString SeasonCaption(const QString& caption, const QString& value, const QString& end = {});

// What one tile shows.
struct SeasonTileView {
    QString title;
    QString titleHint;       // the full title when the shown one was shortened
    bool smallTitle = false; // the title is drawn at 8 points
    bool infoEnabled = false;
    bool inList = false;     // "Already in your List" shown
    bool addEnabled = false;
    QString dateText, epsText;
    QString relatedText, relatedHint;
    QColor relatedColor;     // invalid: the label's normal colour
    QString durationText;
    QString synopsisText, synopsisHint;
    QString genresText;
    bool airing = false;
    bool currentEnabled = true, onHoldEnabled = true, ptwEnabled = true, completedEnabled = true;
    SeasonScheme scheme;
};

// The rules of a tile. `titleRight` gives the right edge, in pixels from the tile's left, that
// a title would reach when drawn at 8 points. Shortening the title, the synopsis and the genres
// replaces those fields of `d`, so the filter and the add request later see what the tile shows.
SeasonTileView SeasonTileRules(SeasonAData& d, bool inList, const std::function<int(const QString&)>& titleRight);

// A tile (the frame of the season browser's flow panel).
class TAnimeSeasons : public QFrame {
    Q_OBJECT
public:
    explicit TAnimeSeasons(QWidget* parent = nullptr);
    ~TAnimeSeasons() override;

    // Decides and shows everything from SData; inList as the anime list answers for MalID.
    void Fill(bool inList);
    // The button box: hidden and small (add, info, cancel), or grown to show the four add
    // buttons.
    void ShowButtons();
    void GrowButtons();
    void ShrinkButtons();
    void HideButtons();
    bool InYourList() const;

    SeasonAData SData;
    // What else is known of the anime (studios, broadcast, score, members): the picture's hint.
    QString Details;
    // Why the tile shows the placeholder instead of its picture (empty while it has none).
    QString PictureProblem;
    // The placeholder picture, with the reason as part of the picture's hint.
    void ShowPicturePlaceholder(const QString& problem);
    SeasonTileView View;

    QFrame* XiPanel1;
    QLabel* SeasonPicture;
    QLabel* SeasonLabelAnimeTitle;
    QLabel* SeasonLabelDate;
    QLabel* SeasonLabelEps;
    QLabel* SeasonLabelRelated;
    QLabel* SeasonLabelDuration;
    QLabel* SeasonLabelGenres;
    QLabel* SeasonLabelSynopsis;
    QLabel* SeasonLabelInYourList;
    QLabel* AiringPic;
    QFrame* GroupBox1;
    QPushButton* SButtonAdd;
    QPushButton* SButtonInfo;
    QPushButton* AddAsCurrent;
    QPushButton* AddAsOnHold;
    QPushButton* AddAsPtw;
    QPushButton* AddAsCompleted;
    QPushButton* SButtonCancel;
    QTimer Timer1;

protected:
    void enterEvent(QEnterEvent* event) override;

private:
    void addAs(QPushButton* button, int status);
    void checkMouse();
};
