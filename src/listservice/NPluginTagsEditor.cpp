/*
 * Shows, closes and updates the one tags editor window held in the global `TagsEditorForm`.
 * `ShowTagsEditor` creates the window (or brings an open one forward), sets `TagsEditorLoaded`,
 * sends the load signal and fills both tag tables. `CloseTagsEditor` clears that flag, raises the
 * stop flags of both tag updates and re-enables the main window's button. The engine's plug-in
 * signals then clear a table or switch the update buttons. Its events pass tag-update answers to
 * `TagsUpdateAnswered` and clear both tables at log-off.
 */
#include "listservice/NPluginTagsEditor.h"

#include <QPushButton>
#include <QTreeWidget>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/TopWnd.h"
#include "listservice/XTagsEditor.h"
#include "ui/main.h"

void ShowTagsEditor() {
    // A second call reuses the open window, so there is never more than one editor.
    if (TagsEditorForm) {
        TagsEditorForm->show();
        TagsEditorForm->raise();
        TagsEditorForm->activateWindow();
        return;
    }
    TagsEditorForm = new TTagsEditor(nullptr);
    // The editor takes the always-on-top flag only when the main window has it at the moment of
    // creation.
    if (MainFace.topMost && MainFace.topMost->AlwaysOnTop())
        TagsEditorForm->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    TagsEditorForm->show();
    TagsEditorLoaded = 1;
    SendPluginSignal(SigPluginLoaded, NPlugTagsEditor);
    // The update buttons follow the update plug-in's signals; until the first one they show
    // whether it is loaded now.
    const bool updates = IsPluginLoaded(PlugMALUpdates);
    if (TagsEditorForm) {
        TagsEditorForm->ButtonTagsUpdate->setEnabled(updates);
        TagsEditorForm->SpeedButton2->setEnabled(updates);
    }
    FillAnimeTags();
    FillMangaTags();
}

void CloseTagsEditor() {
    // The unload signal goes out only when the editor was loaded, so a window close followed by
    // the engine's unload sends it once.
    const bool wasLoaded = TagsEditorLoaded == 1;
    TagsEditorLoaded = 0;
    // Both stop flags are raised so that tag updates still running for either list end.
    StopAnimeTagUpdate = true;
    StopMangaTagUpdate = true;
    if (SorvMain && SorvMain->ButtonTagsEditor)
        SorvMain->ButtonTagsEditor->setEnabled(true);
    if (wasLoaded)
        SendPluginSignal(SigPluginUnloaded, NPlugTagsEditor);
}

void TagsEditorPluginSignal(int ev, Plugins plug) {
    if (!TagsEditorForm)
        return;
    const int id = PluginIndex(plug);
    // Only signals for the anime list, the manga list or the update plug-in change the window; any
    // other plug-in is ignored.
    if (ev == SigPluginUnloaded) {
        if (id == PlugAnimeList) {
            EndAnimeTagUpdate();
            TagsEditorForm->TagsListView->clear();
        } else if (id == PlugMangaList) {
            EndMangaTagUpdate();
            TagsEditorForm->MangaTagsListView->clear();
        } else if (id == PlugMALUpdates) {
            EndAnimeTagUpdate();
            EndMangaTagUpdate();
            TagsEditorForm->ButtonTagsUpdate->setEnabled(false);
            TagsEditorForm->SpeedButton2->setEnabled(false);
        }
    } else if (ev == SigPluginLoaded) {
        if (id == PlugAnimeList) {
            // A list that comes back refills its table only while that table's refresh button is
            // enabled.
            if (TagsEditorForm->ButtonTagsRefresh->isEnabled())
                FillAnimeTags();
        } else if (id == PlugMangaList) {
            if (TagsEditorForm->SpeedButton3->isEnabled())
                FillMangaTags();
        } else if (id == PlugMALUpdates) {
            TagsEditorForm->ButtonTagsUpdate->setEnabled(true);
            TagsEditorForm->SpeedButton2->setEnabled(true);
        }
    }
}

void TagsEditorPluginEvent(int ev, int v1, int, int, const QString&, const QString& st2, const QString&) {
    switch (ev) {
    // Success and failure events of both lists share one handler; its first argument is true only
    // for the manga events. For example, `EvMangaTagsUpdateFailed` gives (true, v1, false, st2),
    // while `EvTagsUpdated` gives (false, v1, true, empty message).
    case EvTagsUpdated:
    case EvMangaTagsUpdated:
        TagsUpdateAnswered(ev == EvMangaTagsUpdated, v1, true, {});
        return;
    case EvTagsUpdateFailed:
    case EvMangaTagsUpdateFailed:
        TagsUpdateAnswered(ev == EvMangaTagsUpdateFailed, v1, false, st2);
        return;
    default:
        break;
    }
    // Only events not handled by the switch get here; at log-off both tables are emptied whatever
    // list they showed.
    if (ev == EvLoggingOff && TagsEditorForm) {
        TagsEditorForm->TagsListView->clear();
        TagsEditorForm->MangaTagsListView->clear();
    }
}
