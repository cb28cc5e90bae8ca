/*
 * Turns the scheduler's per-frame callback into cost samples. Each mark() closes the frame before
 * it and opens the next, so install() has to come first and finish() is needed to close the frame
 * still open at the end. closeFrame() feeds the two histograms that report() later summarises.
 */
#include "RunStats.h"

#include "render/Renderer.h"
#include "scene/Director.h"
#include "schedule/Scheduler.h"

#include <climits>
#include <sys/resource.h>

RunStats::~RunStats() {
    if (installed_) {
        ke::Director::getInstance()->getScheduler()->unscheduleUpdate(this);
    }
}

void RunStats::install() {
    installed_ = true;
    // `this` is the key that the destructor uses to unschedule, so the callback cannot outlive the
    // object it captures.
    ke::Director::getInstance()->getScheduler()->scheduleUpdate([this](float) { mark(); }, this, INT_MIN,
                                                                false);
}

double RunStats::peakMemoryMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // KiB on Linux
}

void RunStats::closeFrame(double now) {
    cpuMs_.add(now - lastMark_);
    // Drawn: the director's last drawing shows this frame (it drew at the end of the frame, or a
    // screenshot drew it since).
    ke::Director* director = ke::Director::getInstance();
    if (director->isDrawnUpToDate() && director->getRenderer()) {
        drawCalls_.add(director->getRenderer()->getLastFrameStats().drawCalls);
    }
    open_ = false;
}

void RunStats::mark() {
    const double now = cpuClock_.milliseconds();
    if (open_) {
        // Has to run before lastMark_ is overwritten. With marks at 10.0 and 10.4 ms it adds 0.4
        // ms, and the same reading then starts the next frame, so no time falls between two
        // frames.
        closeFrame(now);
    }
    ++frames_;
    lastMark_ = now;
    open_ = true;
}

void RunStats::finish() {
    // closeFrame() clears open_, so a second call adds nothing.
    if (open_) {
        closeFrame(cpuClock_.milliseconds());
    }
}

std::string RunStats::report() const {
    char line[256];
    std::string text;
    std::snprintf(line, sizeof line, "stats: frames %u, drawn %llu\n", frames_,
                  static_cast<unsigned long long>(drawCalls_.count()));
    text += line;
    if (cpuMs_.empty()) {
        text += "stats: main-thread CPU per frame: none\n";
    } else {
        std::snprintf(
            line, sizeof line,
            "stats: main-thread CPU per frame: median %.3f ms, 95th percentile %.3f ms, max %.3f ms\n",
            cpuMs_.percentile(50), cpuMs_.percentile(95), cpuMs_.max());
        text += line;
    }
    if (drawCalls_.empty()) {
        text += "stats: draw calls per frame: none\n";
    } else {
        std::snprintf(line, sizeof line, "stats: draw calls per frame: median %.0f, max %.0f\n",
                      drawCalls_.percentile(50), drawCalls_.max());
        text += line;
    }
    std::snprintf(line, sizeof line, "stats: peak memory: %.1f MiB\n", peakMemoryMiB());
    text += line;
    return text;
}
