#include "ui/AccountBox.h"

#include <QHBoxLayout>

#include "core/AppCore.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "ui/SettingsTexts.h"

namespace {

// The note over the field: where the client id in use comes from, or that one is needed.
QString noteText(const QString& entered) {
    if (ServiceAddresses::malClientIdFromEnv()) return SettingsText("AccountClientIdFromEnv");
    return ServiceAddresses::malClientId(entered).isEmpty() ? SettingsText("AccountNeedsClientId")
                                                            : SettingsText("AccountOwnClientId");
}

} // namespace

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
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QObject::connect(link, &QLabel::linkActivated, link, [](const QString& url) { OpenURL(url); });
    parts.apiPage = row("AccountApiPage", link, api);

    parts.signIn = new QPushButton(SettingsText("AccountSignIn"), parent);
    parts.signIn->setObjectName(QStringLiteral("AccountSignIn"));
    parts.signIn->setToolTip(SettingsHint("AccountSignIn"));
    parts.signIn->setAutoDefault(false);
    QObject::connect(parts.signIn, &QPushButton::clicked, parts.signIn, [clientId] {
        Opt_System_MALClientId = clientId->text().trimmed();
        if (AppEntries.refreshAfterLogin && !Busy) AppEntries.refreshAfterLogin();
    });

    place(parts.note);
    place(parts.redirect);
    place(parts.apiPage);
    place(parts.signIn);
    return parts;
}
