/*
 * Becomes the process mouse hook for its lifetime and restores the previous hook afterwards. It
 * keeps at most one handler and counts only the installs and removals that succeed.
 */
#include "support/FakeMouseHook.h"

FakeMouseHook::FakeMouseHook() : previous_(setMouseHook(this)) {}

FakeMouseHook::~FakeMouseHook() {
    setMouseHook(previous_);
}

bool FakeMouseHook::install(MiddleButtonUp handler, QString& error) {
    // A set failInstall text takes precedence over "already installed", and a failed install
    // leaves the counter unchanged.
    if (!failInstall.isEmpty() || handler_) {
        error = failInstall.isEmpty() ? QStringLiteral("already installed") : failInstall;
        return false;
    }
    ++installs;
    handler_ = std::move(handler);
    return true;
}

bool FakeMouseHook::remove(QString& error) {
    if (!handler_) {
        error = QStringLiteral("not installed");
        return false;
    }
    ++removals;
    handler_ = nullptr;
    return true;
}

bool FakeMouseHook::release(quint32 time) {
    if (!handler_) return false;
    // A local copy keeps the function alive even if the handler removes the hook while it runs.
    const MiddleButtonUp h = handler_;
    h(time);
    return true;
}
