#pragma once
// The PIN window of the Twitter sign-in: the user pastes the PIN that Twitter's authorisation
// page shows and confirms it with "OK".
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

class Ttwitterauth : public QWidget {
    Q_OBJECT
public:
    explicit Ttwitterauth(QWidget* parent = nullptr);
    ~Ttwitterauth() override;

    QLabel* Image1 = nullptr; // the window's picture
    QLabel* Label1 = nullptr;
    QLineEdit* PinEdit = nullptr;
    QPushButton* Button1 = nullptr; // "OK"

    // Hands the PIN to the Twitter plug-in (when it is loaded) and closes; a PIN that is not
    // digits keeps the window open with a message.
    void Button1Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The window while it exists (created by ShowTwitterAuth, freed when it closes).
extern QPointer<Ttwitterauth> twitterauth;
// True while the window exists.
extern bool TwitterAuthShown;

// Creates the window, or shows and raises it when it exists.
void ShowTwitterAuth();
// Closes (and so frees) the window when it exists.
void CloseTwitterAuth();
