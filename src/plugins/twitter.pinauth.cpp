/*
 * A small always-on-top window where the user pastes the PIN for the plug-in's login. One instance
 * is tracked by the twitterauth pointer and the TwitterAuthShown flag. The constructor registers
 * the window, ShowTwitterAuth creates it on demand and brings it up, and closing unregisters it
 * and frees it. The OK button and Return both hand the text to the plug-in, and a rejected PIN
 * keeps the window open.
 */
#include "plugins/twitter.pinauth.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/ResourceModule.h"
#include "core/WindowKeys.h"
#include "plugins/PluginTwitter.h"

// A QPointer, so it becomes null by itself once the window is deleted.
QPointer<Ttwitterauth> twitterauth;
bool TwitterAuthShown = false;

Ttwitterauth::Ttwitterauth(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("twitterauth"));
    setWindowTitle(QStringLiteral("Twitter login"));
    // Closing deletes the window, so every close needs a new window afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    CloseOnEscape(this);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    QImage picture;
    if (LoadGraphicFromResource(picture, QStringLiteral("TWITTERPIN"), true))
        Image1->setPixmap(QPixmap::fromImage(picture));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setText(
        QStringLiteral("Please follow the instructions in the\nwebsite and enter the PIN to\n"
                       "complete authentication from\ntwitter. This step is required only once."));
    PinEdit = new QLineEdit(this);
    PinEdit->setObjectName(QStringLiteral("PinEdit"));
    PinEdit->setPlaceholderText(QStringLiteral("Paste twitter auth PIN here"));
    QAction* clear = PinEdit->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton),
                                        QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("PinEditClear"));
    clear->setToolTip(QStringLiteral("Clear"));
    connect(clear, &QAction::triggered, PinEdit, &QLineEdit::clear);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    // The button and Return run the same check.
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(PinEdit, &QLineEdit::returnPressed, this, [this] { Button1Click(); });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(PinEdit, 1);
    bottom->addWidget(Button1);
    auto* top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addWidget(Label1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);
    // The size is fixed at the layout's preferred size, at least 320 pixels wide.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));

    // The window body, its label and its picture drag the window.
    Label1->installEventFilter(this);
    Image1->installEventFilter(this);
    installEventFilter(this);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centred on the primary screen's free area; with no screen, the window keeps its default
        // place.
        move(area.center() - rect().center());
    }
    // Registering here means ShowTwitterAuth finds the pointer set right after new.
    twitterauth = this;
    TwitterAuthShown = true;
}

Ttwitterauth::~Ttwitterauth() {
    if (twitterauth == this)
        TwitterAuthShown = false; // freed without closing (a new one may exist otherwise)
}

void Ttwitterauth::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Closing frees the window (once control returns to the event loop); it counts as gone now.
    if (twitterauth == this) twitterauth = nullptr;
    TwitterAuthShown = false;
}

void Ttwitterauth::Button1Click() {
    // When the plug-in is not loaded, any text closes the window. A PIN the plug-in refuses brings
    // up a warning and leaves the window open.
    if (PlgTwitterLoaded && PlgTwitter && !PlgTwitter->PINEntered(PinEdit->text())) {
        Dialogs::message(this, 
            QStringLiteral("Please paste the PIN that Twitter shows: it is made of digits only."),
            windowTitle(), Dialogs::Ok, Dialogs::IconWarning);
        return;
    }
    close();
}

bool Ttwitterauth::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !LinuxMode) {
        if (QWindow* handle = windowHandle(); handle && handle->startSystemMove()) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ShowTwitterAuth() {
    // A new window is made only when none is registered; otherwise the existing one is raised and
    // activated.
    if (!twitterauth) new Ttwitterauth();
    twitterauth->show();
    twitterauth->raise();
    twitterauth->activateWindow();
}

void CloseTwitterAuth() {
    // close runs closeEvent, which unregisters the window, and then the window is deleted.
    if (twitterauth) twitterauth->close();
}
