/*
 * Builds and fills one season-browser tile. SeasonTileRules turns an anime's SeasonAData into a
 * SeasonTileView: its texts, hints and colours, and which add buttons are enabled. It also
 * shortens the title, synopsis and genres in the data itself. Fill measures titles, calls the
 * rules and copies the view onto the labels and buttons. A small button box over the cover appears
 * when the mouse enters and is hidden by a 500 ms poll once the cursor has left. Its add button
 * grows the box to show four status buttons, which hand the anime's ID and title to
 * AddSeasonAnime.
 */
#include "ui/TAnimeSeason.h"

#include <QCursor>
#include <QDateTime>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "core/AppCore.h"
#include "core/MyResample.h"
#include "core/MyStrStuff.h"
#include "core/ServiceAddresses.h"
#include "core/libunit.h"
#include "ui/XSeasonBrowser.h"

namespace {

constexpr quint32 RelatedColorRef = 0x2B95FF; // orange
// The button box's two sizes. Small, it shows only the add and info buttons (x 4 to 52). Grown to
// 124 by 132, it also shows the cancel button at x 96 and the four status buttons down to y 128.
constexpr int SmallBoxWidth = 56, SmallBoxHeight = 32;
constexpr int GrownBoxWidth = 124, GrownBoxHeight = 132;
// Every label starts at x 8 and is 176 wide, so it ends at 184, leaving 8 pixels before the tile's
// 192-pixel right edge.
constexpr int LabelLeft = 8;
constexpr int LabelWidth = 176;

QDateTime startOfDay(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// The default height of 15 matches the 15-pixel steps between the info rows (230, 245, 260 and so
// on).
QLabel* label(QWidget* parent, const char* name, int y, int height = 15) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(LabelLeft, y, LabelWidth, height);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, const QRect& r) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(r);
    return b;
}

} // namespace

// An empty value gives an empty string rather than the caption alone, so a missing Duration leaves
// its label blank.
QString SeasonCaption(const QString& caption, const QString& value, const QString& end) {
    return value.isEmpty() ? QString() : caption + value + end;
}

SeasonScheme SeasonSchemeOf(const QString& atype) {
    const struct {
        const char* type;
        QRgb top, bottom;
    } schemes[] = {
        {"TV", 0xEAF4FF, 0xA9D3F5},             // sky
        {"OVA", 0xEFFAE6, 0xB4E09A},            // grass
        {"Continuing OVA", 0xFFFBE0, 0xF6DE7A}, // sun
        {"Movie", 0xFFEFF3, 0xF4B3C6},          // rose
        {"Special", 0xF7F7F7, 0xC9CDD2},        // silver
    };
    // A linear search compared ignoring case, so "movie" and "MOVIE" both take the Movie colours.
    // With no match the default scheme holds two invalid colours, and Fill then sets no gradient.
    for (const auto& s : schemes)
        if (atype.compare(QLatin1String(s.type), Qt::CaseInsensitive) == 0) return {QColor(s.top), QColor(s.bottom)};
    return {};
}

SeasonTileView SeasonTileRules(SeasonAData& d, bool inList, const std::function<int(const QString&)>& titleRight) {
    SeasonTileView v;
    v.title = d.Title;
    v.infoEnabled = d.MalID != 0;
    // Only titles longer than 28 characters are drawn small, and they are cut only when even at 8
    // points they would pass the tile's edge. For example, a 35-character title measuring 190
    // pixels reaches 8 + 190 = 198 > 192. Its full text then moves to the hint, and the shown
    // title is ellipsized with a limit of 30.
    if (d.Title.size() > 28) {
        v.smallTitle = true;
        if (titleRight && titleRight(d.Title) > SeasonTileWidth) {
            v.titleHint = d.Title;
            Ellipsize(d.Title, 30);
            v.title = d.Title;
        }
    }

    v.inList = inList;
    // Adding needs a MAL ID and an anime that is not yet in the list.
    v.addEnabled = !inList && d.MalID != 0;

    // Either date alone still gives the text, with the other side as given, e.g. "Apr 2024 to ?".
    if (!d.AirDate.isEmpty() || !d.AirEndDate.isEmpty())
        v.dateText = d.AirDate + QStringLiteral(" to ") + d.AirEndDate;
    v.epsText = SeasonCaption(QStringLiteral("Eps: "), d.Episodes);
    // Without a MAL ID, the related label carries the red warning instead of the related-anime
    // caption.
    if (d.MalID == 0) {
        v.relatedText = QStringLiteral("No MAL entry available (?)");
        v.relatedColor = Qt::red;
        v.relatedHint = QStringLiteral(
            "MAL has no info about this Anime, please request it to be added to the MAL Anime database "
            "administrators.");
    } else {
        v.relatedText = SeasonCaption(QStringLiteral("Has Related Anime: "), d.HasRelated);
        // Only an exact "Yes" gets the colour and hint. Any other value keeps relatedColor invalid
        // and the hint empty.
        if (d.HasRelated == QLatin1String("Yes")) {
            v.relatedColor = fromColorRef(RelatedColorRef);
            v.relatedHint = QStringLiteral("This Anime has other related series, check in MAL for more info");
        }
    }
    v.durationText = SeasonCaption(QStringLiteral("Episodes Length: "), d.Duration);
    v.synopsisHint = d.Synopsis;
    // The hint keeps the full synopsis. The label shows it ellipsized with a limit of 190, and the
    // genres with a limit of 30.
    Ellipsize(d.Synopsis, 190);
    v.synopsisText = d.Synopsis;
    Ellipsize(d.Genres, 30);
    v.genresText = d.Genres;

    // Unreadable dates and "?" read as the far future (the date parser's unknown date).
    const QDateTime airStart = startOfDay(ParseMonthNameDate(d.AirDate));
    const QDateTime airEnd = startOfDay(ParseMonthNameDate(d.AirEndDate));
    const QDateTime now = QDateTime::currentDateTime();
    v.airing = IsNowBetween(airStart, airEnd);
    // Both checks compare midnight of the air day with the current time, so a show starting today
    // already counts as started.
    if (airStart > now) {
        // Not aired yet: only plan-to-watch is offered.
        v.currentEnabled = v.onHoldEnabled = v.completedEnabled = false;
    }
    // Completed needs an end date already passed, so a future or "?" end disables it. The
    // plan-to-watch button is never disabled by these rules.
    if (airEnd > now || d.AirEndDate == QLatin1String("?")) v.completedEnabled = false;

    v.scheme = SeasonSchemeOf(d.AType);
    return v;
}

// ---- the tile ------------------------------------------------------------------------------------

TAnimeSeasons::TAnimeSeasons(QWidget* parent) : QFrame(parent) {
    setFixedSize(SeasonTileWidth, SeasonTileHeight);

    XiPanel1 = new QFrame(this);
    XiPanel1->setObjectName(QStringLiteral("XiPanel1"));
    XiPanel1->setGeometry(0, 0, SeasonTileWidth, SeasonTileHeight);

    SeasonLabelAnimeTitle = label(XiPanel1, "SeasonLabelAnimeTitle", 1, 16);
    QFont titleFont = SeasonLabelAnimeTitle->font();
    titleFont.setBold(true);
    SeasonLabelAnimeTitle->setFont(titleFont);
    SeasonPicture = new QLabel(XiPanel1);
    SeasonPicture->setObjectName(QStringLiteral("SeasonPicture"));
    SeasonPicture->setGeometry(8, 17, SeasonPictureWidth, SeasonPictureHeight);
    SeasonPicture->setAlignment(Qt::AlignCenter);
    AiringPic = new QLabel(QStringLiteral("Currently Airing"), XiPanel1);
    AiringPic->setObjectName(QStringLiteral("AiringPic"));
    // The airing banner lies over the bottom 16 pixels of the cover, which spans y 17 to 227.
    AiringPic->setGeometry(8, 211, SeasonPictureWidth, 16);
    AiringPic->setAlignment(Qt::AlignCenter);
    AiringPic->setStyleSheet(QStringLiteral("background: rgba(0, 128, 0, 190); color: white;"));
    AiringPic->hide();

    SeasonLabelDate = label(XiPanel1, "SeasonLabelDate", 230);
    SeasonLabelEps = label(XiPanel1, "SeasonLabelEps", 245);
    SeasonLabelRelated = label(XiPanel1, "SeasonLabelRelated", 260);
    // Fill replaces this hint with the view's relatedHint, which is empty unless the anime has
    // related series.
    SeasonLabelRelated->setToolTip(QStringLiteral("This Anime has other related series, check in MAL for more info"));
    SeasonLabelDuration = label(XiPanel1, "SeasonLabelDuration", 275);
    SeasonLabelGenres = label(XiPanel1, "SeasonLabelGenres", 290);
    // The synopsis takes the 82 pixels from y 305 to 387, just above the in-list label at 388.
    SeasonLabelSynopsis = label(XiPanel1, "SeasonLabelSynopsis", 305, 82);
    SeasonLabelSynopsis->setFixedWidth(175);
    SeasonLabelSynopsis->setWordWrap(true);
    SeasonLabelSynopsis->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont small = SeasonLabelSynopsis->font();
    small.setPointSize(7);
    SeasonLabelSynopsis->setFont(small);
    SeasonLabelInYourList = label(XiPanel1, "SeasonLabelInYourList", 388);
    SeasonLabelInYourList->setText(QStringLiteral("Already in your List"));
    SeasonLabelInYourList->setStyleSheet(QStringLiteral("color: #006400; font-weight: bold;"));
    SeasonLabelInYourList->hide();

    GroupBox1 = new QFrame(XiPanel1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFrameShape(QFrame::StyledPanel);
    GroupBox1->setAutoFillBackground(true);
    // The box starts at the cover's top-left corner (8, 17); ShowButtons raises it over the cover.
    GroupBox1->setGeometry(8, 17, SmallBoxWidth, SmallBoxHeight);
    SButtonAdd = button(GroupBox1, "SButtonAdd", QStringLiteral("+"), QRect(4, 4, 24, 24));
    SButtonAdd->setToolTip(QStringLiteral("Add to your list"));
    SButtonInfo = button(GroupBox1, "SButtonInfo", QStringLiteral("i"), QRect(28, 4, 24, 24));
    // At x 96 the cancel button lies outside the small 56-pixel box and is clipped until
    // GrowButtons widens the box to 124. The status buttons below y 32 likewise show only at the
    // grown height.
    SButtonCancel = button(GroupBox1, "SButtonCancel", QStringLiteral("x"), QRect(96, 4, 24, 24));
    AddAsCurrent = button(GroupBox1, "AddAsCurrent", QStringLiteral("Watching"), QRect(4, 32, 116, 24));
    AddAsOnHold = button(GroupBox1, "AddAsOnHold", QStringLiteral("On-Hold"), QRect(4, 56, 116, 24));
    AddAsPtw = button(GroupBox1, "AddAsPtw", QStringLiteral("Plan to Watch"), QRect(4, 80, 116, 24));
    AddAsCompleted = button(GroupBox1, "AddAsCompleted", QStringLiteral("Completed"), QRect(4, 104, 116, 24));
    GroupBox1->hide();

    Timer1.setInterval(500);
    connect(&Timer1, &QTimer::timeout, this, [this] { checkMouse(); });
    connect(SButtonAdd, &QPushButton::clicked, this, [this] { GrowButtons(); });
    connect(SButtonCancel, &QPushButton::clicked, this, [this] { ShrinkButtons(); });
    connect(SButtonInfo, &QPushButton::clicked, this, [this] {
        // Trailing slashes are dropped so the base joins "/anime/" with exactly one slash, however
        // many it ended with.
        if (SData.MalID == 0) return;
        QString base = ServiceAddresses::malWebUrl();
        while (base.endsWith(QLatin1Char('/'))) base.chop(1);
        OpenURL(base + QStringLiteral("/anime/") + QString::number(SData.MalID));
    });
    connect(AddAsCurrent, &QPushButton::clicked, this, [this] { addAs(AddAsCurrent, 1); });
    connect(AddAsOnHold, &QPushButton::clicked, this, [this] { addAs(AddAsOnHold, 3); });
    connect(AddAsPtw, &QPushButton::clicked, this, [this] { addAs(AddAsPtw, 6); });
    connect(AddAsCompleted, &QPushButton::clicked, this, [this] { addAs(AddAsCompleted, 2); });
}

TAnimeSeasons::~TAnimeSeasons() = default;

void TAnimeSeasons::Fill(bool inList) {
    // These are the metrics of the title font at 8 points, the size that titleRight must assume.
    const QFontMetrics small([this] {
        QFont f = SeasonLabelAnimeTitle->font();
        f.setPointSize(8);
        return f;
    }());
    View = SeasonTileRules(SData, inList, [&small](const QString& t) {
        // LabelLeft is added because titleRight gives the right edge measured from the tile's
        // left, not the bare text width.
        return LabelLeft + small.horizontalAdvance(t);
    });
    // Only a long title sets 8 points; a short one leaves the font as it stands.
    if (View.smallTitle) {
        QFont f = SeasonLabelAnimeTitle->font();
        f.setPointSize(8);
        SeasonLabelAnimeTitle->setFont(f);
    }
    SeasonLabelAnimeTitle->setText(View.title);
    SeasonLabelAnimeTitle->setToolTip(View.titleHint);
    SButtonInfo->setEnabled(View.infoEnabled);
    SeasonLabelInYourList->setVisible(View.inList);
    SButtonAdd->setEnabled(View.addEnabled);
    SeasonLabelDate->setText(View.dateText);
    SeasonLabelEps->setText(View.epsText);
    SeasonLabelRelated->setText(View.relatedText);
    SeasonLabelRelated->setToolTip(View.relatedHint);
    // An invalid colour skips the stylesheet, so the label keeps the colour it already has.
    if (View.relatedColor.isValid())
        SetStyleSheetIfChanged(SeasonLabelRelated, QStringLiteral("color: %1;").arg(View.relatedColor.name()));
    SeasonLabelDuration->setText(View.durationText);
    SeasonLabelSynopsis->setText(View.synopsisText);
    SeasonLabelSynopsis->setToolTip(View.synopsisHint);
    SeasonLabelGenres->setText(View.genresText);
    // Details and the picture problem are joined on a new line. Either one alone is shown as is,
    // and both empty give no hint.
    SeasonPicture->setToolTip(PictureProblem.isEmpty() ? Details
                              : Details.isEmpty() ? PictureProblem
                                                  : Details + QLatin1Char('\n') + PictureProblem);
    AiringPic->setVisible(View.airing);
    AddAsCurrent->setEnabled(View.currentEnabled);
    AddAsOnHold->setEnabled(View.onHoldEnabled);
    AddAsPtw->setEnabled(View.ptwEnabled);
    AddAsCompleted->setEnabled(View.completedEnabled);
    // Each fill leaves the button box small and hidden until the mouse enters again.
    ShrinkButtons();
    GroupBox1->hide();
    // The #XiPanel1 selector limits the gradient to the panel itself, so the labels inside do not
    // take it as their background.
    if (View.scheme.top.isValid())
        SetStyleSheetIfChanged(
            XiPanel1,
            QStringLiteral("#XiPanel1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); }")
                .arg(View.scheme.top.name(), View.scheme.bottom.name()));
}

bool TAnimeSeasons::InYourList() const { return View.inList; }

void TAnimeSeasons::ShowPicturePlaceholder(const QString& problem) {
    PictureProblem = problem;
    // The picture is built once, on the first call, and shared by every tile.
    static const QPixmap placeholder = QPixmap::fromImage(SeasonPlaceholderPicture());
    SeasonPicture->setPixmap(placeholder);
}

QImage SeasonPlaceholderPicture() {
    QImage picture(SeasonPictureWidth, SeasonPictureHeight, QImage::Format_RGB32);
    picture.fill(QColor(0xE4, 0xE4, 0xE4));
    {
        QPainter painter(&picture);
        painter.setPen(QColor(0x70, 0x70, 0x70));
        painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("No picture"));
    }
    DrawBitmapBorder(picture, QColor(0xA0, 0xA0, 0xA0));
    return picture;
}

void TAnimeSeasons::ShowButtons() {
    GroupBox1->show();
    GroupBox1->raise();
}

void TAnimeSeasons::GrowButtons() { GroupBox1->resize(GrownBoxWidth, GrownBoxHeight); }

void TAnimeSeasons::ShrinkButtons() { GroupBox1->resize(SmallBoxWidth, SmallBoxHeight); }

void TAnimeSeasons::HideButtons() {
    ShrinkButtons();
    GroupBox1->hide();
}

void TAnimeSeasons::enterEvent(QEnterEvent* event) {
    ShowButtons();
    // Leaving is not handled as an event; the timer's poll is what hides the box.
    Timer1.start();
    QFrame::enterEvent(event);
}

void TAnimeSeasons::checkMouse() {
    // The cursor's screen position is mapped into the panel. While it is still inside, the box and
    // the timer stay.
    if (XiPanel1->rect().contains(XiPanel1->mapFromGlobal(QCursor::pos()))) return;
    Timer1.stop();
    HideButtons();
}

void TAnimeSeasons::addAs(QPushButton* b, int status) {
    // The button is disabled before the request, so a second click cannot send it again.
    b->setEnabled(false);
    // The request may end with this tile freed (the season is reloaded once the list is
    // rebuilt): nothing of the tile is used after it.
    const int id = SData.MalID;
    const QString title = SData.Title;
    AddSeasonAnime(id, status, title);
}
