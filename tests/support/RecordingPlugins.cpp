/*
 * Builds PluginHandlers for each chosen id that log into calls_ and copy a real plug-in's side
 * effects, installs them with SetPluginHandlers and keeps the returned previous entries in saved_,
 * index-aligned with ids_. Ids with a loaded flag get an Object whose destructor clears the flag,
 * ids with a shown flag only toggle it, and the rest get only event and signal logging. The
 * destructor frees live objects without signals and restores the entries.
 */
#include "support/RecordingPlugins.h"

namespace {

void clearFlags(Plugins id) {
    if (bool* f = PluginLoadedFlag(id))
        *f = false;
    if (int* s = PluginShownFlag(id))
        *s = 0;
}

} // namespace

RecordingPlugins::Object::~Object() {
    bool* flag = PluginLoadedFlag(id);
    *flag = false;
    // A detached object has already left objects_, so the slot is cleared only while it still
    // points here.
    if (owner->objects_[id] == this)
        owner->objects_[id] = nullptr;
    owner->record({Destroyed, id});
    if (!owner->quiet_)
        SendPluginSignal(SigPluginUnloaded, id);
}

RecordingPlugins::RecordingPlugins(QList<Plugins> ids) : ids_(std::move(ids)) {
    if (ids_.isEmpty())
        for (int i = 0; i < PluginCount; ++i)
            ids_.append(static_cast<Plugins>(i));
    for (Plugins id : ids_) {
        clearFlags(id);
        PluginHandlers h;
        if (PluginLoadedFlag(id)) {
            h.create = [this, id] {
                auto* o = new Object{this, id, ++serial_};
                objects_[id] = o;
                *PluginLoadedFlag(id) = true;
                record({Created, id});
                SendPluginSignal(SigPluginLoaded, id);
            };
            // Detach empties the slot at once but hands back the deletion, so the object and its
            // unload signal live on until the returned function runs.
            h.detach = [this, id]() -> std::function<void()> {
                Object* o = objects_[id];
                objects_[id] = nullptr;
                return [o] { delete o; };
            };
        } else if (int* shown = PluginShownFlag(id)) {
            h.create = [this, id, shown] {
                *shown = 1;
                record({Created, id});
                SendPluginSignal(SigPluginLoaded, id);
            };
            h.unload = [this, id, shown] {
                *shown = 0;
                record({Destroyed, id});
                SendPluginSignal(SigPluginUnloaded, id);
            };
        }
        h.event = [this, id](int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                             const QString& st3) {
            record({Event, id, ev, v1, v2, v3, st1, st2, st3});
            if (onEvent)
                onEvent(id, ev);
        };
        h.signal = [this, id](int ev, Plugins plug) {
            Call c{Signal, id, ev};
            c.plug = plug;
            record(c);
        };
        installed_[id] = h;
        saved_.append(SetPluginHandlers(id, std::move(h)));
    }
}

RecordingPlugins::~RecordingPlugins() {
    quiet_ = true;
    onEvent = nullptr;
    // Retired objects are freed first, while quiet_ holds back their unload signals.
    FreeRetiredPlugins();
    for (Object*& o : objects_) {
        delete o;
        o = nullptr;
    }
    for (int i = 0; i < ids_.size(); ++i) {
        SetPluginHandlers(ids_[i], saved_[i]);
        clearFlags(ids_[i]);
    }
}

void RecordingPlugins::load(Plugins id) {
    // An id with no create entry, one that has neither flag, is ignored.
    if (installed_[PluginIndex(id)].create)
        installed_[PluginIndex(id)].create();
}

void RecordingPlugins::loadAll() {
    for (Plugins id : ids_)
        if (id != PlugRemoteControl)
            load(id);
}

QList<Plugins> RecordingPlugins::receivers(int ev, Kind kind) const {
    QList<Plugins> out;
    for (const Call& c : calls_)
        if (c.kind == kind && c.ev == ev)
            out.append(c.id);
    return out;
}
