#include "ui/AccountBox.h"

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

    const QString redirect = QLatin1String(ServiceAddresses::OAuthRedirectUrl);
    parts.redirect = new QLabel(SettingsText("AccountRedirect") + QStringLiteral(" <nobr><b>") +
                                    redirect.toHtmlEscaped() + QStringLiteral("</b></nobr>"),
                                parent);
    parts.redirect->setObjectName(QStringLiteral("AccountRedirect"));
    parts.redirect->setTextInteractionFlags(Qt::TextSelectableByMouse);
    parts.redirect->setWordWrap(true);

    const QString api = ServiceAddresses::malApiConfigUrl();
    parts.apiPage = new QLabel(QStringLiteral("<a href=\"%1\">%2</a> (%3)")
                                   .arg(api.toHtmlEscaped(), SettingsText("AccountApiPage").toHtmlEscaped(),
                                        api.toHtmlEscaped()),
                               parent);
    parts.apiPage->setObjectName(QStringLiteral("AccountApiPage"));
    parts.apiPage->setWordWrap(true);
    parts.apiPage->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QObject::connect(parts.apiPage, &QLabel::linkActivated, parts.apiPage, [](const QString& url) { OpenURL(url); });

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
