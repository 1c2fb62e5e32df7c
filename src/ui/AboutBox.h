#pragma once
// The about box: the program's build, the loaded theme's name, author and comments, the maker's
// contact lines and links, and the licence text.
#include <QDialog>
#include <QLabel>
#include <QPushButton>

class TAboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit TAboutWindow(QWidget* parent = nullptr);

    QLabel* Image2;
    QLabel* Label1; // build
    QLabel* Label2; // credit
    QLabel* Label3; // the maker's site, a link
    QLabel* Label4; // IRC channel
    QLabel* Label5; // theme
    QLabel* Label6; // theme comments
    QLabel* Image1; // donations
    QPushButton* Button1;

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

// Creates the about box and shows it; it frees itself when closed.
TAboutWindow* ShowAboutBox();
