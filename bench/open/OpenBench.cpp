// bench-open: what a player feels when a screen opens, in a real window (SDL, GL ES 2; under Xvfb and
// llvmpipe without a GPU). Each run is a child process of its own:
//
//   bench-open --run=empty    an empty window of the game's size: start to its first presented frame
//   bench-open --run=game     the game as kobal-slots starts it (the start entry, the loading screen, the
//                             lobby), then a tour driven through the same calls the buttons make: each
//                             machine from the lobby's button and back through the title bar's main-menu
//                             button, then the coin store and the free-coins pop-up over the lobby
//
// A child prints "first-frame" once its first frame is presented, then (the game) one line per frame:
// "frame <wall ms> <main-thread CPU ms> <what opened in it>", the whole frame (the director's frame and
// the present): its wall time, and its main thread's CPU time (CLOCK_THREAD_CPUTIME_ID), which a busy
// machine does not stretch. The parent (no --run) starts the two in turn, --repeat times (default 5), and
// prints the time from fork to the first frame of each (medians, ranges) and, for the game, each opening's
// longest frame over the frames from its call to the next opening (1 to 1.5 s, the new screen's first frames
// included), and the longest frame of the whole run.
#include "DesktopHost.h"
#include "GameButton.h"
#include "Kobal_Sqlite.h"
#include "LineLayer.h"
#include "StartEntry.h"
#include "StartMenuLayer.h"
#include "TitleLayer.h"
#include "io/FileUtils.h"
#include "platform/Application.h"
#include "platform/sdl/SdlRunner.h"
#include "scene/Director.h"
#include "scene/Scene.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWindowWidth = 450, kWindowHeight = 800;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double threadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The empty window: a scene with nothing in it, cleared and presented.
class EmptyApp : public ke::Application {
public:
    bool applicationDidFinishLaunching() override {
        ke::Director::getInstance()->runWithScene(ke::Scene::create());
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

template <class T> T* find(ke::Node* node) {
    if (!node) {
        return nullptr;
    }
    if (auto* hit = dynamic_cast<T*>(node)) {
        return hit;
    }
    for (ke::Node* child : node->getChildren()) {
        if (T* hit = find<T>(child)) {
            return hit;
        }
    }
    return nullptr;
}

GameButton* machineButton(KIND_GAME kind) {
    std::vector<ke::Node*> stack{ke::Director::getInstance()->getRunningScene()};
    while (!stack.empty()) {
        ke::Node* node = stack.back();
        stack.pop_back();
        if (!node) {
            continue;
        }
        if (auto* button = dynamic_cast<GameButton*>(node);
            button && button->getName() == GameButton::nodeNameOf(kind)) {
            return button;
        }
        for (ke::Node* child : node->getChildren()) {
            stack.push_back(child);
        }
    }
    return nullptr;
}

struct Step {
    const char* name;
    std::function<bool()> act; // false: not possible yet (tried again next frame)
    double holdSeconds;        // how long to stay after it acted
};

int runChild(bool game) {
    ke::SdlRunner runner("Kobal Slots");
    runner.setWindowSize(kWindowWidth, kWindowHeight);
    EmptyApp empty;
    if (game) {
        const std::string data = "/tmp/bench-open-" + std::to_string(::getpid()) + "/";
        std::filesystem::remove_all(data);
        ke::FileUtils::getInstance()->setSearchPaths({std::string(KOBAL_RESOURCES_DIR) + "/"});
        ke::FileUtils::getInstance()->setWritablePath(data);
        DesktopHost::install()->setLanguage("en");
        kobal_app_init(nullptr, nullptr);
    }
    ke::Application* app = game ? ke::Application::getInstance() : &empty;
    if (!runner.launch(*app)) {
        return 1;
    }
    auto title = [] { return find<TitleLayer>(ke::Director::getInstance()->getRunningScene()); };
    auto lobby = [] { return find<StartMenuLayer>(ke::Director::getInstance()->getRunningScene()); };
    auto openMachine = [lobby](KIND_GAME kind) {
        return [lobby, kind] {
            GameButton* button = lobby() ? machineButton(kind) : nullptr;
            if (button) {
                button->changeToGame();
            }
            return button != nullptr;
        };
    };
    auto backToLobby = [title, lobby] {
        TitleLayer* bar = lobby() ? nullptr : title();
        if (bar) {
            bar->buttonCallBackMainMenu(nullptr, 2);
        }
        return bar != nullptr;
    };
    std::vector<Step> steps = {
        {"lobby (from loading)", [lobby] { return lobby() != nullptr; }, 1.5},
        {"777 slot", openMachine(GAME_LINE), 1.5},
        {"lobby (from 777)", backToLobby, 1.5},
        {"happy slot", openMachine(GAME_HAPPYSLOT), 1.5},
        {"lobby (from happy)", backToLobby, 1.5},
        {"lucky wheel", openMachine(GAME_LUCKYSPIN), 1.5},
        {"lobby (from wheel)", backToLobby, 1.5},
        {"three cats", openMachine(GAME_CAT), 1.5},
        {"lobby (from cats)", backToLobby, 1.5},
        {"coin store",
         [lobby] {
             StartMenuLayer* l = lobby();
             if (l) {
                 l->buttonCallBackBuy(nullptr, 2);
             }
             return l != nullptr;
         },
         1.5},
        {"free coins",
         [lobby] {
             StartMenuLayer* l = lobby();
             if (l) {
                 l->showGiftLayer();
             }
             return l != nullptr;
         },
         1.0},
    };
    std::size_t next = 0;
    const char* opened = "";
    auto holdUntil = Clock::now();
    bool first = true;
    auto last = Clock::now();
    while (runner.pumpEvents()) {
        if (!game && !first) {
            break;
        }
        // A frame runs from here: what a button's call does is part of the frame that makes it.
        const auto start = Clock::now();
        const double cpuStart = threadCpuMs();
        if (game && Clock::now() >= holdUntil && next < steps.size()) {
            if (steps[next].act()) {
                opened = steps[next].name;
                holdUntil = Clock::now() +
                            std::chrono::milliseconds(static_cast<int>(steps[next].holdSeconds * 1000));
                ++next;
            }
        } else if (game && Clock::now() >= holdUntil) {
            break;
        }
        const float dt = std::min(0.25f, std::chrono::duration<float>(start - last).count());
        last = start;
        runner.frame(dt);
        if (first) {
            std::printf("first-frame\n");
            std::fflush(stdout);
            first = false;
        } else {
            std::printf("frame %.3f %.3f %s\n", msSince(start), threadCpuMs() - cpuStart, opened);
        }
        opened = "";
    }
    runner.shutdown();
    return 0;
}

struct ChildRun {
    double firstFrameMs = 0;
    std::vector<std::string> lines;
};

ChildRun runOnce(const char* self, const char* which) {
    ChildRun out;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return out;
    }
    const auto started = Clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        std::string run = std::string("--run=") + which;
        ::execl(self, self, run.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    FILE* in = ::fdopen(pipeFds[0], "r");
    char line[512];
    while (in && std::fgets(line, sizeof line, in)) {
        std::string text(line);
        if (text.rfind("first-frame", 0) == 0 && out.firstFrameMs == 0) {
            out.firstFrameMs = msSince(started);
        }
        out.lines.push_back(text);
    }
    if (in) {
        std::fclose(in);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

double median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string spread(const std::vector<double>& v) {
    char text[96];
    std::snprintf(text, sizeof text, "%.1f (%.1f–%.1f)", median(v), *std::min_element(v.begin(), v.end()),
                  *std::max_element(v.begin(), v.end()));
    return text;
}

} // namespace

int main(int argc, char** argv) {
    int repeat = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--run=empty") == 0) {
            return runChild(false);
        }
        if (std::strcmp(argv[i], "--run=game") == 0) {
            return runChild(true);
        }
        if (std::strncmp(argv[i], "--repeat=", 9) == 0) {
            repeat = std::max(1, std::atoi(argv[i] + 9));
        }
    }
    std::vector<double> emptyFirst, gameFirst, ratio, worst;
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> longest, longestCpu; // per opening, per run
    std::vector<double> worstCpu;
    for (int r = 0; r < repeat; ++r) {
        ChildRun empty = runOnce(argv[0], "empty");
        ChildRun game = runOnce(argv[0], "game");
        emptyFirst.push_back(empty.firstFrameMs);
        gameFirst.push_back(game.firstFrameMs);
        ratio.push_back(empty.firstFrameMs > 0 ? game.firstFrameMs / empty.firstFrameMs : 0);
        // Each opening's longest frame: from its frame to 0.5 s of frames after it.
        std::string current;
        double runWorst = 0, runWorstCpu = 0;
        std::map<std::string, double> runLongest, runLongestCpu;
        for (const std::string& line : game.lines) {
            double ms = 0, cpu = 0;
            char what[256] = "";
            if (std::sscanf(line.c_str(), "frame %lf %lf %255[^\n]", &ms, &cpu, what) < 2) {
                continue;
            }
            runWorst = std::max(runWorst, ms);
            runWorstCpu = std::max(runWorstCpu, cpu);
            if (what[0]) {
                current = what;
                if (r == 0) {
                    order.push_back(current);
                }
            }
            if (!current.empty()) {
                runLongest[current] = std::max(runLongest[current], ms);
                runLongestCpu[current] = std::max(runLongestCpu[current], cpu);
            }
        }
        for (auto& [what, ms] : runLongest) {
            longest[what].push_back(ms);
            longestCpu[what].push_back(runLongestCpu[what]);
        }
        worst.push_back(runWorst);
        worstCpu.push_back(runWorstCpu);
        std::fprintf(stderr, "bench-open: run %d of %d done\n", r + 1, repeat);
    }
    std::printf("| what | wall ms | main-thread CPU ms |\n|---|---:|---:|\n");
    std::printf("| empty window: start to first frame | %s | |\n", spread(emptyFirst).c_str());
    std::printf("| the game: start to first frame | %s | |\n", spread(gameFirst).c_str());
    std::printf("| game / empty window (run by run) | %.2f (%.2f–%.2f) | |\n", median(ratio),
                *std::min_element(ratio.begin(), ratio.end()), *std::max_element(ratio.begin(), ratio.end()));
    for (const std::string& what : order) {
        std::printf("| longest frame opening %s | %s | %s |\n", what.c_str(), spread(longest[what]).c_str(),
                    spread(longestCpu[what]).c_str());
    }
    std::printf("| longest frame of the whole run | %s | %s |\n", spread(worst).c_str(),
                spread(worstCpu).c_str());
    return 0;
}
