// Timers: intervals, delays, repeats, unscheduling, clean-up, and the main-thread task queue.
#include "EngineTest.h"
#include "scene/Director.h"

#include <atomic>
#include <climits>
#include <string>
#include <thread>
#include <vector>

namespace {

using kt::EngineTest;
using namespace ke;

// Keeps a record of what the scheduler does to it: tick stores the director's total time at each
// run, so a test can check both how often and when it ran, while other only counts, which lets one
// test tell two callbacks on the same target apart.
class Ticker : public Node {
public:
    static Ticker* create() { return createRef<Ticker>(); }
    void tick(float) { ticks.push_back(Director::getInstance()->getTotalTime()); }
    void other(float) { ++others; }
    std::vector<double> ticks;
    int others = 0;
};

class ScheduleTest : public EngineTest {
protected:
    // Borrowed pointer: tests that take the ticker out of its parent and use it again retain it
    // first.
    Ticker* ticker = nullptr;
    void SetUp() override {
        EngineTest::SetUp();
        ticker = Ticker::create();
        scene->addChild(ticker);
    }
};

TEST_F(ScheduleTest, IntervalTimerFirstRunsOneIntervalAfterSchedulingAndKeepsItsPace) {
    ticker->schedule(&Ticker::tick, 0.06f);
    step(3);
    // Three frames make 0.05 s, still short of the 0.06 s interval.
    EXPECT_TRUE(ticker->ticks.empty());
    step(); // 4/60 = 0.0667 s
    ASSERT_EQ(ticker->ticks.size(), 1u);
    // If each run counted its interval from the frame it fired in, every run would cost four whole
    // frames and 600 frames would give 150 runs. Carrying the remainder over gives 166.
    step(596);                             // 10 s in all
    EXPECT_EQ(ticker->ticks.size(), 166u); // floor(10 / 0.06): no drift from frame rounding
}

TEST_F(ScheduleTest, DelayAndRepeatCountShapeTheRuns) {
    // The repeat count is the number of runs after the first, so 2 means three runs, and the delay
    // takes the place of the interval before the first one.
    ticker->schedule(&Ticker::tick, 1.f, 2, 0.5f); // at 0.5, 1.5, 2.5 and then never again
    advance(10.0);
    ASSERT_EQ(ticker->ticks.size(), 3u);
    EXPECT_NEAR(ticker->ticks[0], 0.5, 1e-3);
    EXPECT_NEAR(ticker->ticks[1], 1.5, 1e-3);
    EXPECT_NEAR(ticker->ticks[2], 2.5, 1e-3);
    EXPECT_FALSE(ticker->isScheduled(&Ticker::tick));

    int once = 0;
    ticker->scheduleOnce([&](float) { ++once; }, 0.25f, "once");
    advance(2.0);
    EXPECT_EQ(once, 1);
}

TEST_F(ScheduleTest, UnschedulingByCallbackStopsOnlyThatTimer) {
    // Interval 0 means once per frame, so both callbacks stand at 5 when one of them is taken off.
    ticker->schedule(&Ticker::tick, 0.f);
    ticker->schedule(&Ticker::other, 0.f);
    step(5);
    ticker->unschedule(&Ticker::tick);
    step(5);
    EXPECT_EQ(ticker->ticks.size(), 5u);
    EXPECT_EQ(ticker->others, 10);
}

TEST_F(ScheduleTest, TimerMayUnscheduleItselfWhileRunning) {
    int runs = 0;
    ticker->schedule(
        [&](float) {
            // The timer is removed while its own callback is still on the stack. At 0.1 s it would
            // otherwise run about 20 times in the 2 s.
            if (++runs == 3) {
                ticker->unschedule("self");
            }
        },
        0.1f, "self");
    advance(2.0);
    EXPECT_EQ(runs, 3);
}

TEST_F(ScheduleTest, LongFrameRunsATimerOncePerIntervalPassed) {
    ticker->schedule(&Ticker::tick, 5.f);
    // In a 12 s frame the 5 s timer falls due at 5 and at 10; the 2 s left over are not enough for
    // a third run.
    run.setFrameSeconds(12.f);
    step();
    EXPECT_EQ(ticker->ticks.size(), 2u);
}

TEST_F(ScheduleTest, RemovingANodeWithCleanupStopsItsTimersForGood) {
    int updates = 0;
    Node* child = Node::create();
    ticker->addChild(child);
    child->schedule([&](float) { ++updates; }, "child");
    ticker->schedule(&Ticker::tick, 0.f);
    step(2);
    // Leaving the scene drops the parent's reference, so the test holds its own until the release
    // at the end; that also keeps the child pointer valid for the timer count.
    ticker->retain();
    ticker->removeFromParent(); // with clean-up
    step(2);
    scene->addChild(ticker); // back in the scene: nothing restarts
    step(2);
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(ticker->ticks.size(), 2u);
    EXPECT_EQ(Director::getInstance()->getScheduler()->timerCountForTarget(child), 0);
    ticker->release();
}

TEST_F(ScheduleTest, RemovingWithoutCleanupPausesAndReaddingResumes) {
    ticker->schedule(&Ticker::tick, 0.f);
    ticker->retain();
    // The timer stays registered but silent while the node is out, which is why three frames add
    // nothing and the three after its return add exactly three.
    ticker->removeFromParentAndCleanup(false);
    step(3);
    EXPECT_TRUE(ticker->ticks.empty());
    scene->addChild(ticker);
    step(3);
    EXPECT_EQ(ticker->ticks.size(), 3u);
    ticker->release();
}

// A node whose per-frame update says who it is.
class Updater : public Node {
public:
    static Updater* create(std::vector<std::string>* heard) {
        auto* u = createRef<Updater>();
        u->heard_ = heard;
        return u;
    }
    void update(float) override { heard_->push_back(getName()); }

private:
    std::vector<std::string>* heard_ = nullptr;
};

struct UpdateOrderCase {
    const char* name;
    std::vector<std::pair<std::string, int>> scheduled; // name and priority, in scheduling order
    std::vector<std::string> order;                     // the order the updates run in every frame
};

TEST_F(ScheduleTest, PerFrameUpdatesRunByPriorityLowestFirstAndEqualPrioritiesInSchedulingOrder) {
    const std::vector<UpdateOrderCase> cases = {
        {"one priority", {{"a", 0}, {"b", 0}, {"c", 0}}, {"a", "b", "c"}},
        {"distinct priorities", {{"p5", 5}, {"m1", -1}, {"z", 0}, {"m10", -10}}, {"m10", "m1", "z", "p5"}},
        {"ties among distinct priorities",
         {{"a1", 1}, {"b-1", -1}, {"c1", 1}, {"d-1", -1}, {"e0", 0}, {"f-1", -1}},
         {"b-1", "d-1", "f-1", "e0", "a1", "c1"}},
        {"the extremes", {{"max", INT_MAX}, {"zero", 0}, {"min", INT_MIN}}, {"min", "zero", "max"}},
    };
    for (const UpdateOrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Updaters of the previous round point to a vector that has gone out of scope, so they
        // must be gone before the next step.
        scene->removeAllChildren();
        std::vector<std::string> heard;
        for (const auto& [name, priority] : c.scheduled) {
            Updater* u = Updater::create(&heard);
            u->setName(name);
            scene->addChild(u);
            u->scheduleUpdateWithPriority(priority);
        }
        step();
        EXPECT_EQ(heard, c.order);
        heard.clear();
        step();
        EXPECT_EQ(heard, c.order) << "the second frame";
    }
}

TEST_F(ScheduleTest, TasksFromOtherThreadsRunOnTheMainThreadAtTheStartOfTheNextFrame) {
    std::atomic<int> queued{0};
    // Plain, unlocked data, like allOnMain: it is touched by the tasks, which are expected to run
    // one by one on the main thread inside step.
    std::vector<int> ran;
    const std::thread::id mainThread = std::this_thread::get_id();
    bool allOnMain = true;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                Director::getInstance()->getScheduler()->performFunctionInMainThread([&, t, i] {
                    allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
                    // Packs thread and index into one number: task 42 of thread 3 is 3042, and /
                    // 1000 and % 1000 take it apart again. Indexes must stay below 1000.
                    ran.push_back(t * 1000 + i);
                });
                ++queued;
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_TRUE(ran.empty());
    step();
    EXPECT_EQ(ran.size(), 400u);
    EXPECT_TRUE(allOnMain);
    // Each thread's tasks keep their order.
    for (int t = 0; t < 4; ++t) {
        int last = -1;
        for (int v : ran) {
            if (v / 1000 == t) {
                EXPECT_GT(v % 1000, last);
                last = v % 1000;
            }
        }
    }
}

} // namespace
