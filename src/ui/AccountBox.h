#pragma once
// The sign-in box that the setup wizard's account page and the settings window's system page
// share: what the client id is for and where to register one (the redirect address and a link to
// the service's API page), a "Sign in" button and a line saying how the sign-in ended. The client
// id field and the auto-login box are the caller's (each window binds them to their settings its
// own way).
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

// A sign-in address to open by hand, in any web browser: a read-only field that shows it (its
// text can be selected) and a button that copies it whole.
struct SignInAddressRow {
    QWidget* row = nullptr;
    QLineEdit* address = nullptr;
    QPushButton* copy = nullptr;
};
// Makes the row as a child of `parent`, named `name` + "Row", its parts `name` + "Address" and
// `name` + "Copy".
SignInAddressRow BuildSignInAddressRow(QWidget* parent, const QString& name);
void SetSignInAddress(const SignInAddressRow& row, const QString& address);

struct AccountBoxParts {
    QLabel* note = nullptr;     // what to do: enter a client id, or where the one in use comes from
    QWidget* redirect = nullptr; // the redirect address to register
    QWidget* apiPage = nullptr;  // link to the service's API page, and its address
    QPushButton* signIn = nullptr;
    QLabel* result = nullptr;   // hidden until "Sign in" is pressed: who signed in and what came, or why not
    SignInAddressRow address;   // shown while the sign-in's address waits to be opened by hand
};

// Makes the box's parts as children of `parent` and hands each to `place` in reading order (the
// caller places the field and the auto-login box). The note follows what `clientId` holds. "Sign in" stores the field's client id in the profile's
// settings and signs in.
AccountBoxParts BuildAccountBox(QWidget* parent, QLineEdit* clientId,
                                const std::function<void(QWidget*)>& place);

// The bus's events as a sign-in started by an account box's "Sign in" sees them: the lists that
// came fill the result line of every open box. The application hands every event here; a failure
// of another part's request on the bus (the version check, a picture) is none of the sign-in's.
void AccountBoxEvent(int ev);

// No web browser could be opened for the sign-in an account box started: every open box says so
// and shows the sign-in's address, to be opened by hand; the sign-in goes on waiting for it.
void AccountBoxBrowserNotOpened(const QString& address);
// The sign-in an account box started, or a list fetch after it, failed: its own request's failure
// (the host and reason, no answer from the browser, an expired sign-in). Every open box says `why`.
void AccountBoxSignInFailed(const QString& why);
