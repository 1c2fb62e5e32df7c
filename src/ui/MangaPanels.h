#pragma once
// The manga panels: the manga page of the main window with its five status tabs around one list
// view, the filters and the info panel of one manga with its chapter and volume controls. A
// window plug-in: MangaPanelsLoad, MangaPanelsUnload and MangaPanelsPluginEvent are its entry
// points, MangaPanelsLoaded its shown flag. The panels never change an entry themselves: every
// change goes out as a request event and comes back as an "updated" event.
#include <QString>

// The id text of the manga last shown by a selection ("0" after loading).
extern QString MangaInfoPanelID;

void MangaPanelsLoad();
void MangaPanelsUnload();
void MangaPanelsPluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                            const QString& st3);
void RefreshMangaInfoPanel();
