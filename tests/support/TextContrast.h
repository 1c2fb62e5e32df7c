#pragma once
// How well each text a window shows stands out on the ground it is drawn on, read from the
// window's own picture: labels, group and page titles, button, check and radio captions, tab
// captions, column headers and the rows of lists. Each text's place is worked out from its widget
// (the style's place of a caption, the visible cells of a list); in that place the ground is the
// colour most pixels have and the text's colour the pixels most unlike it. Greyed controls are left
// out (disabled, or with the property "greyed"): they are meant to be faint.
#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

// A text colour the program's design sets by value on some controls, kept as it is even where it
// reads less well than other texts (a plug-in button's red or grey).
struct FixedTextColour {
    const char* what;
    // The controls that take the colour.
    std::function<bool(const QWidget*)> applies;
    // The colour; none: whatever colours the controls have (shown as something else sets them).
    QColor colour;
};

struct MeasuredText {
    QString where; // "objectName (class)"
    QString text;
    double ratio;
    QColor ink, ground;
};

// Every visible text of `window` with its contrast, as the window is shown now (one tab page); only
// those of `within` (a part of the window, itself included) when given.
std::vector<MeasuredText> MeasureTextContrast(QWidget* window, const std::vector<FixedTextColour>& fixed = {},
                                             QWidget* within = nullptr);

// The texts of `window` (or of its part `within`) that stand out less than `least` : 1 on their
// ground, as "where \"text\" R : 1 (#ink on #ground)".
QStringList FaintTexts(QWidget* window, const std::vector<FixedTextColour>& fixed = {}, QWidget* within = nullptr,
                       double least = 4.5);
