#include "ui/MangaPanels.h"

#include "core/PluginsEngine.h"

QString MangaInfoPanelID = QStringLiteral("0");

void MangaPanelsLoad()
{
    MangaInfoPanelID = QStringLiteral("0");
    MangaPanelsLoaded = 1;
    SendPluginSignal(SigPluginLoaded, PlugMangaPanels);
}

void MangaPanelsUnload()
{
    MangaPanelsLoaded = 0;
    SendPluginSignal(SigPluginUnloaded, PlugMangaPanels);
}

void MangaPanelsPluginEvent(int, int, int, int, const QString&, const QString&, const QString&) {}

void RefreshMangaInfoPanel() {}
