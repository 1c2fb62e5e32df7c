#pragma once
// How GoogleTest prints Qt's texts in a failure: as quoted text, not as the bytes of each QChar.
// Every test source gets this header first (the test support's compile options), so GoogleTest
// finds these overloads in every test program. A control character, a line or paragraph
// separator or a bidirectional control is printed as an escape, so that it shows where it is.
#include <QByteArray>
#include <QString>
#include <ostream>

void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const QByteArray& bytes, std::ostream* os);
