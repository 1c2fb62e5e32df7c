/*
 * Builds a fixed 533x400 white dialog that is slightly translucent. A resource picture fills its
 * left column. The right column holds the build line, the credit, the maker's IRC and site lines,
 * the loaded theme's record, a donations link and a button that opens the licence text. The
 * maker's lines and both links show only when a maker's service is configured. Because the dialog
 * deletes itself on close, the pointer ShowAboutBox returns is valid only while the box is open.
 */
#include "ui/AboutBox.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QUrl>
#include <QWindow>

#include "core/AppCore.h"
#include "core/MySysStuff.h"
#include "core/ResourceModule.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "themes/ManageTheme.h"
#include "ui/SettingsRules.h"

TAboutWindow::TAboutWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(AppTitle);
    setFixedSize(533, 400);
    // Opacity on the scale of an alpha byte: 240 of 255, about 94% opaque.
    setWindowOpacity(240 / 255.0);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // Each text part is a word-wrapped QLabel at fixed coordinates inside the 533x400 box. The
    // helper returns the label so the caller can keep it as a member.
    auto label = [this](const char* name, int x, int y, int w, int h) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(x, y, w, h);
        l->setWordWrap(true);
        return l;
    };
    // The picture fills the left column, 225 wide and as high as the box. If the resource does not
    // load, the label stays empty.
    Image2 = label("Image2", 0, 0, 225, 400);
    QImage picture;
    if (LoadGraphicFromResource(picture, QStringLiteral("RUVIDIR"), true))
        Image2->setPixmap(
            QPixmap::fromImage(picture.scaled(225, 400, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    Label1 = label("Label1", 240, 16, 280, 20);
    Label1->setText(
        AboutBuildLine(QString::fromLatin1(GetFileVersionText(QCoreApplication::applicationFilePath()))));
    // The maker's lines name its site; without a maker's host they are left out (the box is not
    // where the user asked for anything of the maker's).
    const bool maker = ServiceAddresses::hasMakerService();
    // The site address is read even without a maker's service. It then goes only into lines that
    // are hidden.
    const QString site = ServiceAddresses::makerHome();
    Label2 = label("Label2", 240, 44, 280, 36);
    Label2->setText(QStringLiteral("Developed by the Sorvane team, ") + (maker ? site + QStringLiteral(", ") : QString()) +
                    QStringLiteral("2008-2026"));
    Label4 = label("Label4", 240, 86, 280, 20);
    // Only the host of the site address follows "irc."; its scheme and path are dropped.
    Label4->setText(QStringLiteral("IRC: irc.") + QUrl(site).host() + QStringLiteral(" #Sorvane"));
    Label4->setVisible(maker);
    Label3 = label("Label3", 240, 110, 280, 20);
    if (maker) {
        // The address is HTML-escaped for the markup but kept whole for the click. The click opens
        // it through OpenURL, not by the label following the link.
        Label3->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(site.toHtmlEscaped()));
        Label3->setCursor(Qt::PointingHandCursor);
        connect(Label3, &QLabel::linkActivated, this, [site] { OpenURL(site); });
    }
    Label3->setVisible(maker);

    // The loaded theme's record.
    const AboutThemeLines lines = AboutThemeLinesFor(ThemeStore, ThemeSet.name, ThemeSet.author, ThemeSet.comments);
    Label5 = label("Label5", 240, 150, 280, 20);
    Label5->setText(lines.themeLine);
    Label6 = label("Label6", 240, 174, 257, 113);
    Label6->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    Label6->setText(lines.comments);
    Label6->setVisible(lines.showComments);

    Image1 = label("Image1", 240, 300, 120, 30);
    // The "#" target is never followed: the click handler ignores the link and opens the donations
    // path on the maker's site.
    Image1->setText(QStringLiteral("<a href=\"#\">Donate</a>"));
    Image1->setCursor(Qt::PointingHandCursor);
    connect(Image1, &QLabel::linkActivated, this,
            [] { OpenMakerPage(ServiceAddresses::DonationsPath); });
    Image1->setVisible(maker); // the donations page is the maker's too

    Button1 = new QPushButton(QStringLiteral("View License Agreement"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(240, 350, 180, 30);
    connect(Button1, &QPushButton::clicked, this,
            [] { ShellOpen(QCoreApplication::applicationDirPath() + QStringLiteral("/license.txt")); });
}

void TAboutWindow::mousePressEvent(QMouseEvent* e) {
    // A left press that reaches the dialog hands the drag to the window system. In LinuxMode, or
    // without a native window, no move starts. The base handler runs either way.
    if (e->button() == Qt::LeftButton && !LinuxMode && windowHandle()) windowHandle()->startSystemMove();
    QDialog::mousePressEvent(e);
}

TAboutWindow* ShowAboutBox() {
    // Without a parent the box is a top-level window of its own. WA_DeleteOnClose frees it when
    // closed, so the caller must not keep the pointer past that.
    auto* box = new TAboutWindow();
    box->show();
    return box;
}
