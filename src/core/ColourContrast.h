#pragma once
// How well one colour stands out on another, as the web's accessibility guidelines measure it, and
// the text colour that stands out on a given ground.
#include <QColor>

// The ratio of the two colours' relative luminances (each plus 0.05), from 1 (the same) to 21
// (black and white). Text is readable on a ground from 4.5.
double ContrastRatio(const QColor& a, const QColor& b);

// Black or white, whichever stands out more on `ground`: at least 4.58 : 1 on any ground.
QColor ReadableOn(const QColor& ground);
