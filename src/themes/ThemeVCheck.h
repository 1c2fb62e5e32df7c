#pragma once
// The theme update notice: tells the user that a newer version of the loaded theme exists and
// links to its page on the maker's web site.
#include <QWidget>

class QLabel;

class TThemeVerCheck : public QWidget {
    Q_OBJECT
public:
    explicit TThemeVerCheck(QWidget* parent = nullptr);

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    // Opens Label5's address in the browser.
    void Label5Click();
};

// The theme's page on the maker's site for theme id `themeId` (the id percent-encoded).
QString ThemeInfoAddress(const QString& themeId);

// Shows a new notice for the loaded theme (ThemeSet) with `newVersion` and the link to theme
// `themeId`; the notice frees itself when closed. Returns it.
TThemeVerCheck* ShowThemeUpdateNotice(const QString& newVersion, const QString& themeId);
