#pragma once
// The texts of the settings window that people read: the caption of every control bound to a
// setting, and the heading of every page.
#include <QString>

// The caption of the control that shows setting `key` (a key of the key table, e.g.
// "PlgOpt_PlayNext_DontPlayRaws"), or empty for a key the window does not show with a caption
// of its own (the plug-in buttons carry their plug-in's name).
QString SettingsKeyCaption(const QString& key);

// The heading of page `page` (e.g. "MalUpdatesGroup"): the caption of the button that opens it,
// on one line.
QString SettingsPageHeading(const QString& page);
