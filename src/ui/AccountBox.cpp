#include "ui/AccountBox.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "listservice/MALApiV3.h"
#include "ui/SettingsTexts.h"

namespace {

// The sign-in last started from an account box, as far as it has come. Its line is shown by
// every open box (the wizard and the settings window may both be open).
struct SignInAttempt {
    bool active = false;  // events still belong to it
    bool waiting = false; // the browser step is open
    QString name;         // who signed in, once a list came
    qsizetype anime = -1, manga = -1; // entries that came, per list (-1: not yet)
    QString failure;      // host and reason of the failure that ended it
    QString address;      // while waiting: the sign-in address no browser could be opened for
    QList<QPointer<QLabel>> lines;
    QList<std::pair<QPointer<QWidget>, SignInAddressRow>> addresses; // each box's row, beside its line
};

SignInAttempt& attempt() {
    static SignInAttempt a;
    return a;
}

QString entriesText(qsizetype n) {
    return n == 1 ? SettingsText("AccountOneEntry") : SettingsText("AccountEntries").arg(n);
}

QString signedInName() {
    const QString name = MALApi ? MALApi->MyInfo.Name : QString();
    return name.isEmpty() ? Opt_System_UserBox : name;
}

// The line as the attempt stands: what came, then why it stopped.
QString attemptText(const SignInAttempt& a) {
    QStringList parts;
    if (a.anime >= 0 || a.manga >= 0 || (!a.active && a.failure.isEmpty())) {
        parts << (a.name.isEmpty() ? SettingsText("AccountSignedInNoName") : SettingsText("AccountSignedIn").arg(a.name));
        if (a.anime >= 0) parts << SettingsText("AccountAnimeCame").arg(entriesText(a.anime));
        if (a.manga >= 0) parts << SettingsText("AccountMangaCame").arg(entriesText(a.manga));
    }
    if (!a.failure.isEmpty())
        parts << SettingsText(parts.isEmpty() ? "AccountSignInFailed" : "AccountLoadFailed").arg(a.failure);
    if (parts.isEmpty())
        parts << SettingsText(!a.waiting               ? "AccountSigningIn"
                              : a.address.isEmpty()    ? "AccountWaitingForBrowser"
                                                       : "AccountNoBrowser");
    return parts.join(QLatin1Char(' '));
}

// Scrolls the line into view where its box lies in a scrolled page, once the page has been laid
// out with the line's new text.
void revealLine(QWidget* line) {
    QTimer::singleShot(0, line, [line] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (QWidget* p = line->parentWidget(); p; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p); area && area->widget() && area->widget()->isAncestorOf(line)) {
                area->ensureWidgetVisible(line, 0, 0);
                break;
            }
    });
}

void showAttempt() {
    SignInAttempt& a = attempt();
    const QString text = attemptText(a);
    a.lines.removeAll(nullptr);
    for (QLabel* line : a.lines) {
        line->setText(text);
        line->setStyleSheet(a.failure.isEmpty() ? QString() : QStringLiteral("color: #C00000"));
        line->show();
        if (line->isVisible()) revealLine(line);
    }
    // The address to open by hand, while the sign-in waits for it.
    const QString address = a.waiting ? a.address : QString();
    a.addresses.removeIf([](const auto& r) { return r.first.isNull(); });
    for (const auto& [row, parts] : a.addresses) {
        SetSignInAddress(parts, address);
        if (row->isVisible()) revealLine(row);
    }
}

// The attempt ends once every list that is fetched has come.
bool allListsCame(const SignInAttempt& a) {
    return (a.anime >= 0 || !IsPluginLoaded(PlugAnimeList)) && (a.manga >= 0 || !IsPluginLoaded(PlugMangaList));
}

QString noClientIdText() {
    return SettingsText("AccountNoClientId").arg(SettingsKeyCaption(QStringLiteral("Opt_System_MALClientId")));
}

// The note over the field: where the client id in use comes from, or that one is needed.
QString noteText(const QString& entered) {
    if (ServiceAddresses::malClientIdFromEnv()) return SettingsText("AccountClientIdFromEnv");
    return ServiceAddresses::malClientId(entered).isEmpty() ? SettingsText("AccountNeedsClientId")
                                                            : SettingsText("AccountOwnClientId");
}

} // namespace

SignInAddressRow BuildSignInAddressRow(QWidget* parent, const QString& name) {
    SignInAddressRow r;
    r.row = new QWidget(parent);
    r.row->setObjectName(name + QStringLiteral("Row"));
    auto* h = new QHBoxLayout(r.row);
    h->setContentsMargins(0, 0, 0, 0);
    r.address = new QLineEdit(r.row);
    r.address->setObjectName(name + QStringLiteral("Address"));
    r.address->setReadOnly(true);
    r.address->setAccessibleName(SettingsText("AccountAddress"));
    h->addWidget(r.address, 1);
    r.copy = new QPushButton(SettingsText("AccountCopyAddress"), r.row);
    r.copy->setObjectName(name + QStringLiteral("Copy"));
    r.copy->setToolTip(SettingsHint("AccountCopyAddress"));
    r.copy->setAutoDefault(false);
    h->addWidget(r.copy);
    QObject::connect(r.copy, &QPushButton::clicked, r.address, [field = r.address] {
        QGuiApplication::clipboard()->setText(field->text());
        field->selectAll();
    });
    r.row->hide();
    return r;
}

void SetSignInAddress(const SignInAddressRow& row, const QString& address) {
    if (row.address->text() != address) {
        row.address->setText(address);
        row.address->setCursorPosition(0); // the address's start (the service's host) in view
    }
    row.row->setVisible(!address.isEmpty());
}

AccountBoxParts BuildAccountBox(QWidget* parent, QLineEdit* clientId, const std::function<void(QWidget*)>& place) {
    AccountBoxParts parts;
    parts.note = new QLabel(noteText(clientId->text()), parent);
    parts.note->setObjectName(QStringLiteral("AccountNote"));
    parts.note->setWordWrap(true);
    QObject::connect(clientId, &QLineEdit::textChanged, parts.note,
                     [note = parts.note](const QString& text) { note->setText(noteText(text)); });

    // A caption and an address side by side (the address can be selected and copied).
    const auto row = [parent](const char* name, QLabel* caption, const QString& address) {
        auto* w = new QWidget(parent);
        w->setObjectName(QLatin1String(name));
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        caption->setParent(w);
        h->addWidget(caption);
        auto* value = new QLabel(address, w);
        value->setObjectName(QLatin1String(name) + QStringLiteral("Address"));
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        h->addWidget(value, 1);
        return w;
    };
    parts.redirect = row("AccountRedirect", new QLabel(SettingsText("AccountRedirect")),
                         QLatin1String(ServiceAddresses::OAuthRedirectUrl));

    const QString api = ServiceAddresses::malApiConfigUrl();
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                .arg(api.toHtmlEscaped(), SettingsText("AccountApiPage").toHtmlEscaped()));
    link->setObjectName(QStringLiteral("AccountApiLink"));
    // A link in a label shows no focus: it is for the mouse and stays out of the Tab order (the
    // address beside it says where it leads).
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    link->setFocusPolicy(Qt::NoFocus);
    QObject::connect(link, &QLabel::linkActivated, link, [](const QString& url) { OpenURL(url); });
    parts.apiPage = row("AccountApiPage", link, api);

    parts.signIn = new QPushButton(SettingsText("AccountSignIn"), parent);
    parts.signIn->setObjectName(QStringLiteral("AccountSignIn"));
    parts.signIn->setToolTip(SettingsHint("AccountSignIn"));
    parts.signIn->setAutoDefault(false);

    parts.result = new QLabel(parent);
    parts.result->setObjectName(QStringLiteral("AccountResult"));
    parts.result->setWordWrap(true);
    parts.result->setTextFormat(Qt::PlainText);
    parts.result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    parts.result->hide();
    attempt().lines << parts.result;
    parts.address = BuildSignInAddressRow(parent, QStringLiteral("AccountSignIn"));
    attempt().addresses.append({parts.address.row, parts.address});

    QObject::connect(parts.signIn, &QPushButton::clicked, parts.signIn, [clientId] {
        Opt_System_MALClientId = clientId->text().trimmed();
        if (!AppEntries.refreshAfterLogin) return;
        SignInAttempt& a = attempt();
        a.active = true;
        a.waiting = false;
        a.name.clear();
        a.anime = a.manga = -1;
        a.failure.clear();
        a.address.clear();
        if (Busy) {
            a.active = false;
            a.failure = SettingsText("AccountBusy");
            showAttempt();
            return;
        }
        // The field is right above: the line says so, and the field takes the keyboard.
        const QPointer<QLineEdit> field = clientId;
        const auto clientIdMissing = [&a, field] {
            a.active = false;
            a.failure = noClientIdText();
            showAttempt();
            if (field) field->setFocus(Qt::OtherFocusReason);
        };
        if (ServiceAddresses::malClientId(Opt_System_MALClientId).isEmpty()) return clientIdMissing();
        showAttempt();
        AppEntries.refreshAfterLogin();
        // With a stored sign-in the lists have come by now; otherwise the browser step is open,
        // or nothing was sent for want of a client id.
        if (!a.active) return;
        if (!MALApi || MALApi->mAuth->OAData.ClientID.isEmpty()) return clientIdMissing();
        if (MALApi->AuthReady) {
            a.name = signedInName();
            a.active = !allListsCame(a);
        } else {
            a.waiting = true;
        }
        showAttempt();
    });

    place(parts.note);
    place(parts.redirect);
    place(parts.apiPage);
    place(parts.signIn);
    place(parts.result);
    place(parts.address.row);
    return parts;
}

void AccountBoxBrowserNotOpened(const QString& address) {
    SignInAttempt& a = attempt();
    if (!a.active || !a.waiting) return;
    a.address = address;
    showAttempt();
}

void AccountBoxSignInFailed(const QString& why) {
    SignInAttempt& a = attempt();
    if (!a.active) return;
    a.failure = why;
    a.waiting = false;
    a.active = false;
    showAttempt();
}

void AccountBoxEvent(int ev) {
    SignInAttempt& a = attempt();
    if (!a.active) return;
    if ((ev != EvAnimeListParsed && ev != EvMangaListParsed) || !MALApi) return;
    a.name = signedInName();
    (ev == EvAnimeListParsed ? a.anime : a.manga) = ev == EvAnimeListParsed ? MALApi->AList.size() : MALApi->MList.size();
    a.waiting = false;
    a.active = !allListsCame(a);
    showAttempt();
}
