// schedule: per-frame updates, interval timers, and the queue of tasks handed to the main thread.
//
// Timers belong to a target (usually a node) and a key. An interval timer first runs one interval after it
// was scheduled, or after `delay` when one is given, then every interval; `repeat` counts the runs after the
// first (REPEAT_FOREVER for no end). Time left over past an interval is kept, so timers do not drift, and a
// long frame runs a timer as many times as intervals have passed. Paused targets' timers do not advance.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace ke {

class Scheduler {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned int REPEAT_FOREVER = UINT_MAX - 1;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Interval 0 runs every frame. Scheduling a key that is already scheduled for the target only
    // changes its interval (the timer keeps its elapsed time), as a rescheduled timer should.
    void schedule(Callback callback, void* target, float interval, unsigned int repeat, float delay,
                  bool paused, const std::string& key);
    void schedule(Callback callback, void* target, float interval, bool paused, const std::string& key) {
        schedule(std::move(callback), target, interval, REPEAT_FOREVER, 0.f, paused, key);
    }
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, void* target) const;

    // Per-frame update of a target; lower priority runs first, equal priorities in scheduling order.
    void scheduleUpdate(Callback callback, void* target, int priority, bool paused);
    void unscheduleUpdate(void* target);

    void unscheduleAllForTarget(void* target);
    void unscheduleAll();

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // Advances every timer by dt. Called once per frame by the director.
    void update(float dt);

    // Thread-safe: queues a task to run on the main thread at the start of the next frame.
    void performFunctionInMainThread(std::function<void()> task);
    // Runs the queued tasks (the director calls this at the start of every frame). Tasks queued while
    // running wait for the next frame.
    void runFunctionsToBePerformed();
    std::size_t pendingFunctionCount() const;
    void discardPendingFunctions();

    // Number of live timers and updates of a target (for tests and diagnostics).
    int timerCountForTarget(void* target) const;

private:
    struct Timer {
        Callback callback;
        void* target = nullptr;
        std::string key;
        double interval = 0;
        double delay = 0;
        double elapsed = 0;
        unsigned int repeat = REPEAT_FOREVER;
        unsigned int timesRun = 0;
        bool useDelay = false;
        bool alive = true;
        uint64_t order = 0;
    };
    struct Update {
        Callback callback;
        void* target = nullptr;
        int priority = 0;
        uint64_t order = 0;
        bool alive = true;
    };

    void runTimer(Timer& timer, double dt);
    void compact();

    std::vector<Timer*> timers_;
    std::vector<Update*> updates_;
    std::unordered_map<void*, bool> paused_;
    uint64_t nextOrder_ = 0;
    bool updating_ = false;
    bool needsCompact_ = false;

    mutable std::mutex tasksMutex_;
    std::vector<std::function<void()>> tasks_;
};

} // namespace ke
