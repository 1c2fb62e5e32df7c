#pragma once
// The clean-up thread: the program's one long-lived worker. Objects handed to it are freed there,
// one at a time, so the main thread never frees a finished download itself. Only plain objects
// may be handed over: a Qt object belongs to the thread that made it and is deleted there.
#include <QObject>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

class TCleanupThread {
public:
    TCleanupThread();
    // Stops the thread, then frees what is still queued.
    ~TCleanupThread();
    TCleanupThread(const TCleanupThread&) = delete;
    TCleanupThread& operator=(const TCleanupThread&) = delete;

    // From now on the thread owns the object.
    template <class T> void push(std::unique_ptr<T> obj) {
        static_assert(!std::is_base_of_v<QObject, T>, "Qt objects are deleted on their own thread");
        pushErased(Owned(obj.release(), [](void* p) { delete static_cast<T*>(p); }));
    }
    // Objects waiting to be freed.
    int count() const;

private:
    using Owned = std::unique_ptr<void, void (*)(void*)>;
    void pushErased(Owned obj);
    void Execute();

    mutable std::mutex cs;
    std::condition_variable wake_;
    std::deque<Owned> FList;
    bool terminated_ = false;
    std::thread thread_;
};

// The program's instance, started on first use and stopped when the program ends.
TCleanupThread& CleanupThread();

template <class T> void CleanupPush(std::unique_ptr<T> obj) {
    CleanupThread().push(std::move(obj));
}
