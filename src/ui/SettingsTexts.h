#pragma once
// The texts of the settings window that people read, all in one place: the caption of every
// control bound to a setting, the heading of every page, and the window's own texts (page and
// plug-in buttons, the page tools' buttons and links, labels, box titles, hints and messages).
// A key's caption and a page's heading are plain text, to be shown as written (on a control that
// reads access keys through LiteralCaption, core/WindowKeys.h); the window's own texts are
// captions as their controls take them, where "&&" shows "&" and "&x" makes x the access key.
#include <QString>
#include <QStringList>

// The caption of the control that shows setting `key` (a key of the key table, e.g.
// "PlgOpt_PlayNext_DontPlayRaws"), or empty for a key the window does not show with a caption
// of its own (the plug-in buttons carry their plug-in's name).
QString SettingsKeyCaption(const QString& key);

// The heading of page `page` (e.g. "MalUpdatesGroup"): what the button that opens it shows, on
// one line.
QString SettingsPageHeading(const QString& page);

// A text of the window's own by its name: the caption of the control of that object name
// ("SpeedButton14"), or a message or label by the name it is filed under ("TorrentsDisabled").
// An unknown name comes back as itself, so a missing text shows where it is used.
QString SettingsText(const char* name);
// The same text as UTF-8, for tables that keep their texts as plain strings.
const char* SettingsTextChars(const char* name);
// The hint (tool tip) of the control of that object name, or empty when it has none.
QString SettingsHint(const char* name);
const char* SettingsHintChars(const char* name);

// The items of the combo box `control`, in the order of the values they stand for (empty for a
// control that is not a combo box).
QStringList SettingsComboTexts(const QString& control);

// Every text the window can show from these tables: key captions, page headings, the window's own
// texts and hints.
QStringList SettingsWindowTexts();
