#pragma once
// The plug-in engine and the event bus. The engine creates the configured plug-ins at start-up,
// frees them at shut-down and switches single ones on and off; the bus delivers every event
// synchronously, on the main thread, to the loaded plug-ins in a fixed order. The bus catches no
// exception: one raised by a handler ends that dispatch and reaches the sender.
#include <QString>
#include <functional>

#include "core/PluginsEngine_definitions.h"

// How the engine reaches one plug-in. A class plug-in gives `create` (its constructor stores
// itself in its instance variable, sets its loaded flag and sends SigPluginLoaded) and `detach`
// (clears the instance variable and hands back the deleter of the object). A window plug-in gives
// `create` as its load procedure and `unload` as its unload procedure. Either gives the event and
// signal handlers it has.
struct PluginHandlers {
    using EventFn = std::function<void(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                                       const QString& st3)>;
    using SignalFn = std::function<void(int ev, Plugins plug)>;

    std::function<void()> create;
    std::function<std::function<void()>()> detach;
    std::function<void()> unload;
    EventFn event;
    SignalFn signal;
};

// The entry of a class plug-in `T` whose global instance variable is `Instance`.
template <class T, T*& Instance>
PluginHandlers ClassPluginHandlers() {
    PluginHandlers h;
    h.create = [] { new T(); };
    h.detach = []() -> std::function<void()> {
        T* object = Instance;
        Instance = nullptr;
        return [object] { delete object; };
    };
    h.event = [](int ev, int v1, int v2, int v3, const QString& st1, const QString& st2, const QString& st3) {
        if (Instance)
            Instance->PluginEvent(ev, v1, v2, v3, st1, st2, st3);
    };
    h.signal = [](int ev, Plugins plug) {
        if (Instance)
            Instance->PluginSignal(ev, plug);
    };
    return h;
}

// The program's plug-in table: the entry of each plug-in id. The application registers it at
// start-up (the engine itself knows no plug-in class); registering replaces every entry.
using PluginTable = PluginHandlers (*)(Plugins id);
void RegisterPluginTable(PluginTable entries);

// Replaces the engine's entry for `id` and returns the previous one. Tests register recording
// plug-ins through it.
PluginHandlers SetPluginHandlers(Plugins id, PluginHandlers handlers);

// The core's own reactions on the bus, which reach into the sign-in and the windows: run by
// SendEventCode and SendEvent before the dispatch (connection state, log-off, status texts) and
// by every dispatch (the taskbar progress). The application registers them at start-up.
struct CoreReactions {
    void (*toEventCode)(int ev) = nullptr;
    void (*toEvent)(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                    const QString& st3) = nullptr;
    void (*onDispatch)(int ev) = nullptr;
};
void RegisterCoreReactions(const CoreReactions& reactions);

void LoadPlugins();
void UnloadPlugins();
void TogglePlugin(Plugins id);
bool IsPluginLoaded(Plugins id);

void SendEventCode(int ev, const QString& Tag = {});
void SendEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2, const QString& st3,
               const QString& Tag = {});
void DispatchEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2, const QString& st3);
void SendPluginSignal(int ev, Plugins plug);

// Deletes the plug-ins that TogglePlugin switched off and whose objects still wait for control
// to return to the top-level event loop. Runs by itself at that point; exposed for the end of
// the program, when no loop runs any more.
void FreeRetiredPlugins();

// What the bus does to the taskbar progress for an event, before the plug-ins see it.
enum class TaskbarEffect { None, Clear, Error };
TaskbarEffect DispatchTaskbarEffect(int ev);

// The connection state that SendEventCode sets for `ev`, or -1 when it sets none.
int EventCodeConnectionState(int ev);

// The status-bar text that the bus shows for an event (empty for none). `fromSendEvent` tells
// SendEvent's texts from SendEventCode's.
QString EventStatusText(bool fromSendEvent, int ev, int v1, const QString& st1, const QString& st2);
