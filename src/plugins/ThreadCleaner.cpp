#include "plugins/ThreadCleaner.h"

#include <chrono>

TCleanupThread::TCleanupThread() : thread_([this] { Execute(); }) {}

TCleanupThread::~TCleanupThread() {
    {
        std::lock_guard<std::mutex> lock(cs);
        terminated_ = true;
    }
    wake_.notify_all();
    thread_.join();
    FList.clear(); // what was still queued is freed with the thread
}

void TCleanupThread::pushErased(Owned obj) {
    {
        std::lock_guard<std::mutex> lock(cs);
        FList.push_back(std::move(obj));
    }
    wake_.notify_one();
}

int TCleanupThread::count() const {
    std::lock_guard<std::mutex> lock(cs);
    return static_cast<int>(FList.size());
}

void TCleanupThread::Execute() {
    using namespace std::chrono_literals;
    std::unique_lock<std::mutex> lock(cs);
    while (!terminated_) {
        if (FList.empty()) {
            // Idle: sleeps until an object arrives or the thread is told to stop.
            wake_.wait_for(lock, 100ms, [this] { return terminated_ || !FList.empty(); });
            continue;
        }
        // One object per pass, about every 10 ms while objects wait. The lock is not held while
        // sleeping or freeing, so a push never waits on either.
        lock.unlock();
        std::this_thread::sleep_for(10ms);
        lock.lock();
        if (FList.empty()) continue;
        Owned item = std::move(FList.front());
        FList.pop_front();
        lock.unlock();
        try {
            item.reset();
        } catch (...) {
            // A failing destructor neither stops the thread nor leaves the lock held.
        }
        lock.lock();
    }
}

TCleanupThread& CleanupThread() {
    static TCleanupThread instance;
    return instance;
}
