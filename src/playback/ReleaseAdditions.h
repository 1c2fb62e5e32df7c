#pragma once
// What a download site, a file's copy or a scene release adds to a release's name (a site's
// address, copy marks, a scene group, the extension), and the marks of a raw release.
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

// "….1080p.BluRay.x264-GROUP": drops the scene group joined by a dash to a technical word at the end.
void dropSceneGroup(QString& s);

// Where the extension of a file name starts: the last "." followed by one to five letters or
// digits, one a letter at least, that end the text or a word ("Show - 05.mkv", "Show - 05.mkv -
// VLC media player"); -1 when none ("Show 2.5 - 04" has no extension).
qsizetype extensionDot(const QString& s);

// What a file's copy or a download site adds to a release's name, never a part of it: a site's
// address in front ("www.site.net_Show_175", "site.com - Show - 05"), and the marks of a copied
// file ("Show - Copy", "Copy of Show - 05", "Show - 05 (1)": a second download of one file).
void dropCopyAndSiteMarks(QString& s);

} // namespace ReleaseRules
