#pragma once
// The rules a name's words and an entry's key must agree on beyond their shared words: the short
// words of the key's main part, words the name adds, parts and numbers a subtitle stands for.
#include <QList>
#include <QString>
#include <QStringView>

#include "playback/TitleTraits.h"

class TAnime;

namespace TitleWords {
TitleTraits cachedKeyTraits(const TAnime& e, qsizetype index, const QString& key, const QString& title);
QString mainPartKey(const QString& title, const QString& key);
bool wordsAgree(const QList<QStringView>& nameWords, QStringView key, QStringView mainKey, const TAnime& e);
TitleTraits withoutPartsNamedBySubtitle(TitleTraits key, QStringView fullKey, const QList<QStringView>& nameWords);
TitleTraits withoutNumberNamedBySubtitle(TitleTraits key, const QString& title, const QList<QStringView>& nameWords);
} // namespace TitleWords
