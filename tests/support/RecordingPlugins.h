#pragma once
// Recording plug-ins for the event bus. While an object lives, the engine's entries of the chosen
// plug-in ids are replaced by recorders that behave like real plug-ins (class plug-ins set their
// loaded flag and signal in constructor and destructor; window plug-ins set their shown flag) and
// log every creation, destruction, event and signal they see, in order.
#include <QList>
#include <QString>
#include <functional>

#include "core/PluginsEngine.h"

class RecordingPlugins {
public:
    enum Kind { Created, Destroyed, Event, Signal };
    struct Call {
        Kind kind;
        Plugins id;   // the plug-in that saw it
        int ev = 0;
        int v1 = 0, v2 = 0, v3 = 0;
        QString st1{}, st2{}, st3{};
        Plugins plug = PlugAnimeList; // a signal's argument
    };
    // One live recorder object of a class plug-in.
    struct Object {
        RecordingPlugins* owner;
        Plugins id;
        int serial;
        ~Object();
    };

    // Replaces the entries of `ids` (all ids when empty) and clears their flags.
    explicit RecordingPlugins(QList<Plugins> ids = {});
    // Frees what is still loaded without signals, restores the entries and clears the flags.
    ~RecordingPlugins();
    RecordingPlugins(const RecordingPlugins&) = delete;
    RecordingPlugins& operator=(const RecordingPlugins&) = delete;

    // Creates a plug-in the way the engine does (its create entry).
    void load(Plugins id);
    // Loads every recorded plug-in except the remote control.
    void loadAll();

    // Runs inside every recorded event handler, after the call was logged.
    std::function<void(Plugins id, int ev)> onEvent;

    const QList<Call>& calls() const { return calls_; }
    void clear() { calls_.clear(); }
    // The plug-ins that saw event `ev` (or, with kind Signal, signal `ev`), in order.
    QList<Plugins> receivers(int ev, Kind kind = Event) const;
    // The live object of a class plug-in, or nullptr.
    Object* object(Plugins id) const { return objects_[PluginIndex(id)]; }
    // Number of recorder objects constructed so far.
    int serials() const { return serial_; }

private:
    void record(Call c) { calls_.append(std::move(c)); }

    QList<Plugins> ids_;
    QList<PluginHandlers> saved_;
    PluginHandlers installed_[PluginCount];
    QList<Call> calls_;
    Object* objects_[PluginCount] = {};
    int serial_ = 0;
    bool quiet_ = false;
};
