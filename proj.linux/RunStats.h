// `kobal-slots --stats`: what a run cost, printed when it ends.
//
// A per-frame update scheduled before every other marks each frame. A frame's main-thread CPU time
// (ThreadCpuClock: the kernel's CLOCK_THREAD_CPUTIME_ID, read without a system call) runs from its mark to
// the next frame's (its updates, timers, drawing, scene change and clean-up, the platform's own work between
// frames, and the next frame's tasks and actions); the last frame of a headless run ends where the run does
// (finish()), a windowed run's last frame is counted but not timed, because what follows it is the shutdown.
// A frame is drawn when the director drew it (a window draws every frame; a headless run only those a script
// looks at), and its draw calls are the renderer's count for it. Peak memory is the process's maximum
// resident set (getrusage).
//
// The figures are kept in fixed-size histograms (FrameHistogram), so what --stats costs does not grow with
// the run. The report, on one block of lines (percentiles by nearest rank, each answered by the largest
// figure of its bucket: one frame's own, within 0.8 % above the exact one):
//
//     stats: frames 600, drawn 600
//     stats: main-thread CPU per frame: median 0.412 ms, 95th percentile 0.980 ms, max 3.210 ms
//     stats: draw calls per frame: median 12, max 15
//     stats: peak memory: 85.3 MiB
//
// "none" stands for the figures of a run that ran no frame ("stats: main-thread CPU per frame: none") or
// drew none ("stats: draw calls per frame: none").
#pragma once

#include "FrameHistogram.h"
#include "ThreadCpuClock.h"

#include <cstdio>
#include <string>

class RunStats {
public:
    RunStats() = default;
    ~RunStats();
    RunStats(const RunStats&) = delete;
    RunStats& operator=(const RunStats&) = delete;

    // Starts marking frames (before the run's first frame). The director's reset ends it.
    void install();
    // Ends the last frame's time now: call where the run's stepping ends.
    void finish();

    unsigned frames() const { return frames_; }
    // Main-thread CPU per timed frame (ms), and draw calls per drawn frame.
    const FrameHistogram& cpuMilliseconds() const { return cpuMs_; }
    const FrameHistogram& drawCalls() const { return drawCalls_; }

    // The report above.
    std::string report() const;

    static double peakMemoryMiB();

private:
    void mark();
    // The frame that ends now: its time since the last mark, and its draw calls when it was drawn.
    void closeFrame(double now);

    bool installed_ = false;
    bool open_ = false; // a frame has been marked and not yet closed
    double lastMark_ = 0;
    unsigned frames_ = 0;
    ThreadCpuClock cpuClock_;       // made on the thread that runs the frames
    FrameHistogram cpuMs_{0.001};   // to the microsecond
    FrameHistogram drawCalls_{1.0}; // every count below 128 told apart
};
