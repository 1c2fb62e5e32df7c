#pragma once
// The comparison of titles: a title's cleaned characters, the word comparison the title matchers
// use, a title's marked words and its folded key.
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "playback/ReleaseParser.h"
#include "playback/ReleaseTokens.h"

namespace ReleaseRules {

// CleanTitleChars of a view of a text.
QString cleanTitleChars(QStringView text);

} // namespace ReleaseRules

// A mark that is part of a title's own spelling, as MarkedWordsOf reads marks outside a dotted name.
bool IsTitleMark(QChar c);
