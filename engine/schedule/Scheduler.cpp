/*
 * Runs callbacks once per frame in two passes: the per-frame updates by priority, then the timers
 * in the order they were added. Both lists own their entries through raw pointers. Removing an
 * entry only clears its alive flag; compact frees it, at once when no update is going on,
 * otherwise when the update ends. Pausing is kept per target in one map that both passes consult,
 * so it covers a target's update and timers together. The queue of tasks is separate and is the
 * only state the mutex guards.
 */
#include "schedule/Scheduler.h"

#include <algorithm>

namespace ke {

namespace {
// Time comparisons tolerate float rounding of summed frame times (60 steps of 1/60 s make one second).
constexpr double kTimeEpsilon = 1e-6;
} // namespace

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
    for (Timer* t : timers_) {
        delete t;
    }
    for (Update* u : updates_) {
        delete u;
    }
}

void Scheduler::schedule(Callback callback, void* target, float interval, unsigned int repeat, float delay,
                         bool paused, const std::string& key) {
    // A live timer with the same target and key is reused. It takes the new callback and interval
    // but keeps its elapsed time, run count, repeat and delay, and the target's pause state is
    // left alone.
    for (Timer* t : timers_) {
        if (t->alive && t->target == target && t->key == key) {
            t->interval = interval;
            t->callback = std::move(callback);
            return;
        }
    }
    auto* t = new Timer();
    t->callback = std::move(callback);
    t->target = target;
    t->key = key;
    t->interval = std::max(0.f, interval);
    t->delay = std::max(0.f, delay);
    t->useDelay = delay > 0.f;
    t->repeat = repeat;
    t->order = nextOrder_++;
    timers_.push_back(t);
    // The flag belongs to the target, not to this timer: scheduling as paused pauses all the
    // target has, while scheduling as unpaused leaves an already paused target paused.
    if (paused) {
        paused_[target] = true;
    } else if (!paused_.count(target)) {
        paused_[target] = false;
    }
}

void Scheduler::unschedule(const std::string& key, void* target) {
    for (Timer* t : timers_) {
        if (t->alive && t->target == target && t->key == key) {
            t->alive = false;
            needsCompact_ = true;
        }
    }
    // While update runs, its copied lists still point at this entry, so freeing it has to wait for
    // the compact call at the end.
    if (!updating_) {
        compact();
    }
}

bool Scheduler::isScheduled(const std::string& key, void* target) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const Timer* t) { return t->alive && t->target == target && t->key == key; });
}

void Scheduler::scheduleUpdate(Callback callback, void* target, int priority, bool paused) {
    // A target has one live update at most; a second call swaps the callback and keeps the old
    // priority and place.
    for (Update* u : updates_) {
        if (u->alive && u->target == target) {
            u->callback = std::move(callback);
            return;
        }
    }
    auto* u = new Update();
    u->callback = std::move(callback);
    u->target = target;
    u->priority = priority;
    u->order = nextOrder_++;
    updates_.push_back(u);
    // Keep updates ordered by priority, then by scheduling order. New entries go last among equals.
    std::stable_sort(updates_.begin(), updates_.end(),
                     [](const Update* a, const Update* b) { return a->priority < b->priority; });
    if (paused) {
        paused_[target] = true;
    } else if (!paused_.count(target)) {
        paused_[target] = false;
    }
}

void Scheduler::unscheduleUpdate(void* target) {
    for (Update* u : updates_) {
        if (u->alive && u->target == target) {
            u->alive = false;
            needsCompact_ = true;
        }
    }
    if (!updating_) {
        compact();
    }
}

void Scheduler::unscheduleAllForTarget(void* target) {
    for (Timer* t : timers_) {
        if (t->target == target) {
            t->alive = false;
        }
    }
    for (Update* u : updates_) {
        if (u->target == target) {
            u->alive = false;
        }
    }
    // The pause goes too, so a new object at the same address does not inherit it.
    paused_.erase(target);
    needsCompact_ = true;
    if (!updating_) {
        compact();
    }
}

void Scheduler::unscheduleAll() {
    for (Timer* t : timers_) {
        t->alive = false;
    }
    for (Update* u : updates_) {
        u->alive = false;
    }
    paused_.clear();
    needsCompact_ = true;
    if (!updating_) {
        compact();
    }
}

void Scheduler::pauseTarget(void* target) {
    paused_[target] = true;
}

void Scheduler::resumeTarget(void* target) {
    paused_[target] = false;
}

bool Scheduler::isTargetPaused(void* target) const {
    // A target without an entry counts as not paused.
    auto it = paused_.find(target);
    return it != paused_.end() && it->second;
}

void Scheduler::runTimer(Timer& t, double dt) {
    t.elapsed += dt;
    // Run as many times as whole periods have passed; a callback may unschedule its own timer.
    while (t.alive) {
        // The delay stands in for the first period only: with delay 2 and interval 0.5 the runs
        // fall at 2, 2.5 and 3 seconds.
        double period = (t.useDelay && t.timesRun == 0) ? t.delay : t.interval;
        if (period <= 0.0) {
            // Every frame: one run with the frame's time.
            double passed = t.elapsed;
            t.elapsed = 0;
            ++t.timesRun;
            t.callback(static_cast<float>(passed));
        } else {
            // With interval 0.5, a frame of 1.2 s runs the callback twice, passing 0.5 each time,
            // and leaves 0.2 for the next frame.
            if (t.elapsed + kTimeEpsilon < period) {
                return;
            }
            // The tolerance can let a run come slightly early; the clamp keeps elapsed from going
            // below zero then.
            t.elapsed = std::max(0.0, t.elapsed - period);
            ++t.timesRun;
            t.callback(static_cast<float>(period));
        }
        // A repeat of 0 ends the timer after one run, a repeat of 2 after three.
        if (t.alive && t.repeat != REPEAT_FOREVER && t.timesRun > t.repeat) {
            t.alive = false;
            needsCompact_ = true;
        }
        // A zero period never fails the waiting test above, so without this return the loop would
        // spin on.
        if (period <= 0.0) {
            return;
        }
    }
}

void Scheduler::update(float dt) {
    updating_ = true;
    const double step = dt;

    // Entries scheduled during this update start next frame: iterate over what exists now.
    std::vector<Update*> updates = updates_;
    for (Update* u : updates) {
        // Tested at each entry's turn, so a callback can still stop or pause a later entry in the
        // same frame.
        if (u->alive && !isTargetPaused(u->target)) {
            u->callback(dt);
        }
    }
    std::vector<Timer*> timers = timers_;
    for (Timer* t : timers) {
        if (t->alive && !isTargetPaused(t->target)) {
            runTimer(*t, step);
        }
    }

    updating_ = false;
    compact();
}

void Scheduler::compact() {
    if (!needsCompact_) {
        return;
    }
    needsCompact_ = false;
    // Deleting inside the predicate works because remove_if calls it exactly once per element; the
    // stale pointers left at the tail are then dropped by erase without being followed.
    auto deadTimer = [](Timer* t) {
        if (!t->alive) {
            delete t;
            return true;
        }
        return false;
    };
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), deadTimer), timers_.end());
    auto deadUpdate = [](Update* u) {
        if (!u->alive) {
            delete u;
            return true;
        }
        return false;
    };
    updates_.erase(std::remove_if(updates_.begin(), updates_.end(), deadUpdate), updates_.end());
}

void Scheduler::performFunctionInMainThread(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(tasksMutex_);
    tasks_.push_back(std::move(task));
}

void Scheduler::runFunctionsToBePerformed() {
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard<std::mutex> lock(tasksMutex_);
        // Taking the whole list under the lock lets the tasks run unlocked, so a task may queue
        // another without deadlocking on the non-recursive mutex.
        ready.swap(tasks_);
    }
    for (auto& task : ready) {
        task();
    }
}

std::size_t Scheduler::pendingFunctionCount() const {
    std::lock_guard<std::mutex> lock(tasksMutex_);
    return tasks_.size();
}

void Scheduler::discardPendingFunctions() {
    std::lock_guard<std::mutex> lock(tasksMutex_);
    tasks_.clear();
}

int Scheduler::timerCountForTarget(void* target) const {
    int n = 0;
    for (const Timer* t : timers_) {
        n += (t->alive && t->target == target) ? 1 : 0;
    }
    for (const Update* u : updates_) {
        n += (u->alive && u->target == target) ? 1 : 0;
    }
    return n;
}

} // namespace ke
