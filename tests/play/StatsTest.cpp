// --stats: what RunStats counts and times, on the headless engine, and the report the real program prints.
#include "ProgramChild.h"
#include "RunStats.h"

#include "EngineTest.h"
#include "render/Renderer.h"
#include "scene/Director.h"
#include "schedule/Scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

namespace {

// Draws nothing; every frame it draws counts as the draw calls set when it ends.
class CountingRenderer : public ke::Renderer {
public:
    explicit CountingRenderer(unsigned calls) : calls_(calls) {}
    void beginFrame() override {}
    void endFrame() override { last_ = calls_; }
    void drawQuads(ke::Texture2D*, const ke::Quad*, std::size_t, ke::BlendMode) override {}
    void drawTriangles(ke::Texture2D*, const ke::Vertex*, std::size_t, const uint16_t*, std::size_t,
                       ke::BlendMode) override {}
    ke::RenderStats getLastFrameStats() const override { return {last_, last_, 2 * last_}; }
    void setCalls(unsigned calls) { calls_ = calls; }

private:
    unsigned calls_;
    unsigned last_ = 0;
};

class StatsTest : public kt::EngineTest {
protected:
    void TearDown() override {
        ke::Director::getInstance()->setRenderer(nullptr);
        EngineTest::TearDown();
    }
};

// Every frame stepped is a frame counted, and timed once the run's end closes the last one.
TEST_F(StatsTest, EveryFrameSteppedIsCountedAndTimed) {
    RunStats stats;
    stats.install();
    step(90);
    stats.finish();
    EXPECT_EQ(stats.frames(), 90u);
    ASSERT_EQ(stats.cpuMilliseconds().count(), 90u);
    EXPECT_GE(stats.cpuMilliseconds().percentile(1), 0.0);
    EXPECT_TRUE(stats.drawCalls().empty()) << "no renderer: no frame was drawn";
    stats.finish();
    EXPECT_EQ(stats.cpuMilliseconds().count(), 90u) << "a second finish times nothing more";
}

// A frame's own work is timed in its own figure: a frame that burns 5 ms of CPU shows as that frame.
TEST_F(StatsTest, AFramesWorkIsTimedInThatFrame) {
    RunStats stats;
    stats.install();
    int frame = 0;
    int dummy = 0;
    ke::Director::getInstance()->getScheduler()->scheduleUpdate(
        [&](float) {
            if (++frame == 7) {
                const double until = ThreadCpuClock::systemMilliseconds() + 5.0;
                while (ThreadCpuClock::systemMilliseconds() < until) {
                    ++dummy;
                }
            }
        },
        &dummy, 0, false);
    step(20);
    stats.finish();
    ke::Director::getInstance()->getScheduler()->unscheduleUpdate(&dummy);
    ASSERT_EQ(stats.cpuMilliseconds().count(), 20u);
    EXPECT_GE(stats.cpuMilliseconds().max(), 5.0);
    EXPECT_EQ(stats.cpuMilliseconds().percentile(100), stats.cpuMilliseconds().max());
    EXPECT_LT(stats.cpuMilliseconds().percentile(95), 5.0) << "one frame in twenty";
}

// Only frames that were drawn count for draw calls: every frame when each is drawn, and in a headless
// run that draws what is looked at, the frames a capture asked for.
TEST_F(StatsTest, DrawCallsCountOnlyTheFramesThatWereDrawn) {
    CountingRenderer renderer(12);
    ke::Director::getInstance()->setRenderer(&renderer);
    {
        RunStats stats;
        stats.install();
        step(10);
        stats.finish();
        EXPECT_EQ(stats.drawCalls().count(), 10u);
        EXPECT_EQ(stats.drawCalls().percentile(1), 12.0);
        EXPECT_EQ(stats.drawCalls().max(), 12.0);
    }
    {
        RunStats stats;
        stats.install();
        run.setFrameDrawing(ke::Director::FrameDrawing::WhenAsked);
        step(5);
        ke::Director::getInstance()->requestDraw();
        renderer.setCalls(20);
        step(1); // drawn
        step(3);
        renderer.setCalls(7);
        ke::Director::getInstance()->drawFrame(); // a screenshot of the last frame
        stats.finish();
        EXPECT_EQ(stats.frames(), 9u);
        EXPECT_EQ(stats.drawCalls().count(), 2u) << "the asked frame and the shot one";
        EXPECT_EQ(stats.drawCalls().percentile(50), 7.0);
        EXPECT_EQ(stats.drawCalls().max(), 20.0);
    }
}

// Percentiles by nearest rank: exact while the values fall in buckets of their own (every count below 128
// units), and otherwise one of the values counted, no more than 1/128 above the exact percentile.
TEST(FrameHistogram, PercentilesAreTheNearestRankSoEveryFigureIsOneFramesOwn) {
    struct Case {
        std::vector<double> values;
        double p;
        double want;
    };
    std::vector<double> twenty;
    for (int i = 20; i >= 1; --i) {
        twenty.push_back(i); // unsorted on purpose
    }
    const Case cases[] = {
        {twenty, 50, 10}, {twenty, 95, 19}, {twenty, 100, 20}, {{4.5}, 50, 4.5},
        {{4.5}, 95, 4.5}, {{1, 2}, 50, 1},  {{1, 2}, 95, 2},   {{}, 50, 0},
    };
    for (const Case& c : cases) {
        FrameHistogram histogram(0.5);
        for (double v : c.values) {
            histogram.add(v);
        }
        EXPECT_EQ(histogram.percentile(c.p), c.want) << c.values.size() << " values, p" << c.p;
    }

    // A long run of spread-out figures, from a microsecond to seconds.
    FrameHistogram histogram(0.001);
    std::vector<double> values;
    uint64_t state = 12345;
    for (int i = 0; i < 200000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const double ms = std::exp(static_cast<double>(state >> 11) / 9007199254740992.0 * 16.0 - 7.0);
        values.push_back(ms);
        histogram.add(ms);
    }
    std::sort(values.begin(), values.end());
    for (double p : {1.0, 50.0, 90.0, 95.0, 99.0, 99.9, 100.0}) {
        const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
        const double exact = values[rank - 1];
        const double got = histogram.percentile(p);
        EXPECT_GE(got, exact) << "p" << p;
        EXPECT_LE(got, exact * (1.0 + 1.0 / 128) + 0.001) << "p" << p;
        EXPECT_TRUE(std::binary_search(values.begin(), values.end(), got)) << "p" << p << ": one frame's own";
    }
    EXPECT_EQ(histogram.max(), values.back());
    EXPECT_EQ(histogram.count(), values.size());
}

// The report's lines, as the README documents them.
struct Report {
    bool found = false;
    unsigned frames = 0, drawn = 0;
    bool cpuNone = false, drawNone = false;
    double median = 0, p95 = 0, max = 0, peak = 0;
    unsigned callsMedian = 0, callsMax = 0;
};

Report readReport(const std::string& out) {
    Report r;
    std::smatch m;
    const std::regex frames(R"(stats: frames (\d+), drawn (\d+)\n)");
    const std::regex cpu(
        R"(stats: main-thread CPU per frame: median ([0-9.]+) ms, 95th percentile ([0-9.]+) ms, max ([0-9.]+) ms\n)");
    const std::regex calls(R"(stats: draw calls per frame: median (\d+), max (\d+)\n)");
    const std::regex peak(R"(stats: peak memory: ([0-9.]+) MiB\n)");
    if (!std::regex_search(out, m, frames)) {
        return r;
    }
    r.frames = static_cast<unsigned>(std::stoul(m[1]));
    r.drawn = static_cast<unsigned>(std::stoul(m[2]));
    if (std::regex_search(out, m, cpu)) {
        r.median = std::stod(m[1]);
        r.p95 = std::stod(m[2]);
        r.max = std::stod(m[3]);
    } else {
        r.cpuNone = out.find("stats: main-thread CPU per frame: none\n") != std::string::npos;
    }
    if (std::regex_search(out, m, calls)) {
        r.callsMedian = static_cast<unsigned>(std::stoul(m[1]));
        r.callsMax = static_cast<unsigned>(std::stoul(m[2]));
    } else {
        r.drawNone = out.find("stats: draw calls per frame: none\n") != std::string::npos;
    }
    if (std::regex_search(out, m, peak)) {
        r.peak = std::stod(m[1]);
        r.found = true;
    }
    return r;
}

// The real program: the report on standard output at the end, in its format, with figures that fit the run.
TEST(StatsProgram, AHeadlessRunReportsTheFramesItSteppedAndThoseItDrew) {
    kt::TempDir dir;
    {
        kt::ProgramRun run = kt::runKobalSlots(
            dir, {"--headless", "--seconds", "2", "--mute", "--data-dir", dir.file("data"), "--stats"});
        ASSERT_EQ(run.status, 0) << run.output;
        Report r = readReport(run.out);
        ASSERT_TRUE(r.found) << run.out;
        EXPECT_EQ(r.frames, 120u) << "2 s at 60 frames a second";
        EXPECT_EQ(r.drawn, 0u) << "a headless run without a script looks at no frame";
        EXPECT_TRUE(r.drawNone) << run.out;
        EXPECT_LE(r.median, r.p95);
        EXPECT_LE(r.p95, r.max);
        EXPECT_GT(r.peak, 1.0);
        EXPECT_LT(r.peak, 4096.0);
    }
    {
        kt::writeFile(dir.file("steps.txt"), "wait 0.5\nshot " + dir.file("a.png") + "\nwait 0.5\nshot " +
                                                 dir.file("b.png") + "\nquit\n");
        kt::ProgramRun run =
            kt::runKobalSlots(dir, {"--open", "megawin:888000", "--mute", "--data-dir", dir.file("data"),
                                    "--script", dir.file("steps.txt"), "--stats"});
        ASSERT_EQ(run.status, 0) << run.output;
        Report r = readReport(run.out);
        ASSERT_TRUE(r.found) << run.out;
        EXPECT_EQ(r.frames, 60u);
        EXPECT_EQ(r.drawn, 2u) << "the two frames shot";
        EXPECT_GT(r.callsMedian, 0u);
        EXPECT_GE(r.callsMax, r.callsMedian);
        EXPECT_GT(r.max, 0.0) << "drawing a frame takes time";
    }
    {
        kt::ProgramRun run = kt::runKobalSlots(
            dir, {"--headless", "--seconds", "0.5", "--mute", "--data-dir", dir.file("data")});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("stats:"), std::string::npos) << "no report unless asked for";
    }
}

// A windowed run (SDL's offscreen video driver: the window loop without a display) reports too, here
// when a quit signal ends it.
TEST(StatsProgram, AWindowedRunReportsWhenItEnds) {
    kt::TempDir dir;
    kt::ProgramChild::Options options;
    options.env = {
        {"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}, {"KOBAL_LOG_LEVEL", "info"}};
    kt::ProgramChild child(dir, {"--open", "title", "--mute", "--data-dir", dir.file("data"), "--stats"},
                           options);
    ASSERT_TRUE(child.waitForOutput("--open title: showing")) << child.output();
    child.signal(SIGTERM);
    EXPECT_EQ(child.finish(), 128 + SIGTERM) << child.output();
    Report r = readReport(child.out());
    ASSERT_TRUE(r.found) << child.output();
    // Its last frame is cut short by the shutdown: counted, neither timed nor its drawing read.
    EXPECT_LE(r.drawn, r.frames);
    EXPECT_GE(r.drawn + 1, r.frames) << "a window draws every frame";
    if (r.drawn > 0) {
        EXPECT_GT(r.callsMedian, 0u) << child.out();
    }
}

} // namespace
