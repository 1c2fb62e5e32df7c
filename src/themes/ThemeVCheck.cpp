/*
 * Shows a small fixed-size notice window saying that a newer version of the loaded theme exists.
 * ShowThemeUpdateNotice fills its rows from ThemeSet's name and version and from the version it is
 * given, and it sets the link row to ThemeInfoAddress. A left press on that row calls Label5Click,
 * which opens the row's text with OpenURL. The window has no parent and deletes itself when
 * closed.
 */
#include "themes/ThemeVCheck.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>

#include "core/AppCore.h"
#include "core/ServiceAddresses.h"
#include "core/WindowKeys.h"
#include "themes/ManageTheme.h"

namespace {

// Lets a shown address act as a link: a left press calls the notice's Label5Click, and the press
// still goes on to QLabel.
class LinkLabel : public QLabel {
public:
    LinkLabel(TThemeVerCheck* owner) : QLabel(owner), owner_(owner) {}

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) owner_->Label5Click();
        QLabel::mousePressEvent(e);
    }

private:
    TThemeVerCheck* owner_;
};

} // namespace

TThemeVerCheck::TThemeVerCheck(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("ThemeVerCheck"));
    setAttribute(Qt::WA_DeleteOnClose);
    CloseOnEscape(this);
    setWindowTitle(QStringLiteral("Updates have been found for your theme"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(462, 136);
    // Centres the fixed-size window in the primary screen's usable area; with no screen it keeps
    // the place Qt gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Label1 = new QLabel(QStringLiteral("There is a new version of your theme available"), this);
    Label2 = new QLabel(this);
    Label3 = new QLabel(this);
    Label4 = new QLabel(this);
    Label5 = new LinkLabel(this);
    // Five rows 24 pixels apart: y = 8, 32, 56, 80 and 104, each 20 high, which fits inside the
    // fixed height of 136.
    int y = 8;
    for (QLabel* l : {Label1, Label2, Label3, Label4, Label5}) {
        l->setGeometry(12, y, 440, 20);
        l->setTextFormat(Qt::PlainText); // theme names and versions come from files
        y += 24;
    }
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4->setObjectName(QStringLiteral("Label4"));
    Label5->setObjectName(QStringLiteral("Label5"));
    QFont f = Label5->font();
    f.setUnderline(true);
    Label5->setFont(f);
    QPalette p = Label5->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    Label5->setPalette(p);
    Label5->setCursor(Qt::PointingHandCursor);
}

void TThemeVerCheck::Label5Click() {
    OpenURL(Label5->text());
}

// Without a maker service the result is NoMakerServiceText, so the link row shows that text and a
// click hands it to OpenURL.
QString ThemeInfoAddress(const QString& themeId) {
    // The id comes from outside the program: it may only ever be the value of the "id" item.
    if (!ServiceAddresses::hasMakerService()) return ServiceAddresses::NoMakerServiceText();
    return ServiceAddresses::makerAddress(ServiceAddresses::ThemeInfoPath) +
           QString::fromLatin1(QUrl::toPercentEncoding(themeId));
}

TThemeVerCheck* ShowThemeUpdateNotice(const QString& newVersion, const QString& themeId) {
    // No parent: nothing else frees the notice, and WA_DeleteOnClose deletes it once the user
    // closes it.
    auto* notice = new TThemeVerCheck;
    notice->Label2->setText(QStringLiteral("Name: ") + ThemeSet.RealName);
    notice->Label3->setText(QStringLiteral("Local version: ") + ThemeSet.version);
    notice->Label4->setText(QStringLiteral("New version:  ") + newVersion);
    notice->Label5->setText(ThemeInfoAddress(themeId));
    notice->show();
    return notice;
}
