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

struct AccountBoxParts {
    QLabel* note = nullptr;     // what to do: enter a client id, or where the one in use comes from
    QWidget* redirect = nullptr; // the redirect address to register
    QWidget* apiPage = nullptr;  // link to the service's API page, and its address
    QPushButton* signIn = nullptr;
    QLabel* result = nullptr;   // hidden until "Sign in" is pressed: who signed in and what came, or why not
};

// Makes the box's parts as children of `parent` and hands each to `place` in reading order (the
// caller places the field and the auto-login box). The note follows what `clientId` holds. "Sign in" stores the field's client id in the profile's
// settings and signs in.
AccountBoxParts BuildAccountBox(QWidget* parent, QLineEdit* clientId,
                                const std::function<void(QWidget*)>& place);

// The bus's events as a sign-in started by an account box's "Sign in" sees them: the lists that
// came and the failure that ended it fill the result line of every open box. The application
// hands every event here.
void AccountBoxEvent(int ev, const QString& st1, const QString& st2);
