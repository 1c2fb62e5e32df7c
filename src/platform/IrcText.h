#pragma once
// Text received over IRC as it is shown: one line of the sender's, whatever the sender put in it.
//
// - IRC's own formatting codes (bold 0x02, colour 0x03 with its numbers, hex colour 0x04 with its
//   six digits, plain 0x0F, monospace 0x11, reverse 0x16, italic 0x1D, strike-through 0x1E,
//   underline 0x1F) and the CTCP marker 0x01 are removed: the chat draws plain text; words stay.
// - The bidirectional embeddings, overrides and isolates (U+202A-202E, U+2066-2069) are removed,
//   so that no text can reverse or reorder what is shown around it.
// - Every other control character (C0 with CR, LF and NUL, DEL, C1 with NEL) and the line and
//   paragraph separators U+2028, U+2029 become the visible mark U+FFFD, so that nothing starts a
//   new line and the reader sees that something was there; a tab becomes a blank.
#include <QString>

namespace IrcText {

inline constexpr char16_t Mark = u'\uFFFD';

QString oneLine(const QString& received);
// The text is shown as it stands (oneLine leaves it unchanged).
bool isOneLine(const QString& received);

} // namespace IrcText
