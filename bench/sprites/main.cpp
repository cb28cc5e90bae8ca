// bench-sprites: our renderer on the path the game ships, side by side with four peers' renderers.
//
// The harness runs every (variant, workload, sprite count) in a child process of its own (so one library's
// GL context, threads and caches never weigh on another's figures), repeats are interleaved across
// variants so drift hits every variant alike, and it prints per workload and count the median and spread
// of each figure, the ratio of ours-es (the game's window, GL ES 2) to every peer, and a closing table of
// those ratios; then start-up to first frame and idle CPU of an empty window.
//
//   bench-sprites [--workloads=bounce,rotate,textures,frame] [--counts=1000,10000,50000] [--repeat=5]
//                 [--frames=200] [--warmup=20] [--variants=...] [--smooth] [--idle-repeat=5] [--verbose]
//   bench-sprites --run=<variant> --workload=W --sprites=N [--frames=F] [--warmup=W] [--smooth]   (one run)
#include "SpriteBench.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef BENCH_LOVE_DIR
// A relative default: the love child inherits the working directory, so without a build-time
// definition the harness has to be started from the directory that holds bench/.
#define BENCH_LOVE_DIR "bench/sprites/love"
#endif

namespace {

// The key is what --variants and --run take and what the result maps are indexed by; the title is
// only printed.
struct Variant {
    const char* key;
    const char* title;
};

// The order here is the default running order and the order of the table rows. A new key also
// needs a branch in runChild, or, like the two love keys, one in spawnRun.
const Variant kVariants[] = {
    {"ours-es", "ours, game window (GL ES 2)"},
    {"ours-gl", "ours, desktop GL 2.1 context"},
    {"ours-es-outline", "ours, game window, discs as octagons"},
    {"sdl-es", "SDL2 renderer, opengles2 driver"},
    {"sdl", "SDL2 renderer, default driver"},
    {"sfml", "SFML 2.5 vertex array"},
    {"sfml-sprite", "SFML 2.5 sf::Sprite per object"},
    {"love", "LÖVE 11.4 draw per image (auto-batched)"},
    {"love-batch", "LÖVE 11.4 SpriteBatch"},
    {"allegro", "Allegro 5.2 held bitmap drawing"},
};
// Numerator of every ratio. When --variants leaves it out, the first tables print "n/a" for the
// ratios and the closing table prints "failed" for each peer that can draw the cell.
const char* const kHeadline = "ours-es";

const char* titleOf(const std::string& key) {
    for (const auto& v : kVariants) {
        if (key == v.key) {
            return v.title;
        }
    }
    return "?";
}

// Empty items are dropped: "a,,b" gives a and b, and an empty string gives an empty list.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, sep)) {
        if (!item.empty()) {
            out.push_back(item);
        }
    }
    return out;
}

// Matches only "name=value". The test for '=' right after the name keeps "--workload" from taking
// "--workloads=bounce", where the character at that place is 's'. On false, value is left as it
// was.
bool optionValue(const char* arg, const char* name, std::string& value) {
    size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) == 0 && arg[n] == '=') {
        value = arg + n + 1;
        return true;
    }
    return false;
}

// Accepts 1 to 9999999 with nothing after the digits; "0", "-5", "12x" and an empty string all
// give the fallback. An option for which 0 has a meaning can't be read through this.
int toInt(const std::string& s, int fallback) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    return (end && *end == '\0' && v > 0 && v < 10000000) ? static_cast<int>(v) : fallback;
}

// Child side: run one variant and print one machine-readable line.
int runChild(const std::string& variant, const bench::BenchConfig& config) {
    bench::FrameStats stats;
    // Stays false for an unknown name, which then ends in exit code 2 like a variant that cannot
    // run. The love keys have no branch because spawnRun starts the love program itself instead of
    // this binary.
    bool ok = false;
    if (variant == "sdl" || variant == "sdl-es") {
        ok = bench::runSdlRenderer(config, stats, variant == "sdl-es" ? "opengles2" : "");
    } else if (variant == "sfml" || variant == "sfml-sprite") {
        ok = bench::runSfml(config, stats, variant == "sfml-sprite");
    } else if (variant == "allegro") {
        ok = bench::runAllegro(config, stats);
    } else if (variant == "ours-es" || variant == "ours-gl") {
        ok = bench::runOurs(config, stats, variant == "ours-es");
    } else if (variant == "ours-es-outline") {
        // The outline variant differs from ours-es in this one field, so it works on a copy of the
        // shared settings and passes the same game window flag.
        bench::BenchConfig octagons = config;
        octagons.forceOutlines = true;
        ok = bench::runOurs(octagons, stats, true);
    } else {
        std::fprintf(stderr, "unknown variant \"%s\"\n", variant.c_str());
    }
    if (!ok) {
        return 2;
    }
    // The field order is a contract with the parsing at the end of spawnRun: CPU, wall, thread
    // CPU, frames, draw calls. The renderer comes last because its name may contain spaces and is
    // read up to the end of the line.
    std::printf("RESULT %.6f %.6f %.6f %d %.1f %s\n", stats.cpuMsPerFrame, stats.wallMsPerFrame,
                stats.threadCpuMsPerFrame, stats.frames, stats.drawCalls, stats.renderer.c_str());
    std::fflush(stdout);
    return 0;
}

// Outcome of one child. ok and unsupported are never both true, and with neither set the run
// counts as failed. The times are milliseconds per frame, except firstFrameMs, which is measured
// by the parent from before the fork.
struct Measured {
    bool ok = false;
    bool unsupported = false;
    double cpu = 0, wall = 0, thread = 0, drawCalls = -1;
    // A negative value also tells the read loop that the FIRST line has not arrived yet.
    double firstFrameMs = -1;
    double peakMiB = 0;
    std::string renderer;
};

// Parent side: spawn one run and read its FIRST and RESULT lines; start-up is timed to the FIRST line.
Measured spawnRun(const std::string& self, const std::string& variant, const bench::BenchConfig& c,
                  int timeoutSeconds) {
    // Every early return hands back this object with ok still false, so callers need no other
    // error path.
    Measured m;
    std::vector<std::string> args;
    const bool love = variant == "love" || variant == "love-batch";
    if (love) {
        // The first entry becomes the child's argv[0]; love then takes the directory as the
        // program to run and the options below as that program's arguments.
        args = {"love", BENCH_LOVE_DIR};
    } else {
        args = {self, "--run=" + variant};
    }
    args.push_back(std::string("--workload=") + bench::workloadName(c.workload));
    args.push_back("--sprites=" + std::to_string(c.sprites));
    args.push_back("--frames=" + std::to_string(c.frames));
    args.push_back("--warmup=" + std::to_string(c.warmupFrames));
    // forceOutlines is not forwarded as an option: the variant name ours-es-outline carries it,
    // and runChild sets the field again in the child.
    if (c.smooth) {
        args.push_back("--smooth");
    }
    if (variant == "love-batch") {
        args.push_back("--batch");
    }
    int fds[2];
    if (pipe(fds) != 0) {
        std::perror("pipe");
        return m;
    }
    // Taken before the fork, so the start-up figure includes process creation, loading of the
    // libraries and opening of the window. The timeout counts from here too.
    double start = bench::wallMs();
    pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        close(fds[0]);
        close(fds[1]);
        return m;
    }
    if (pid == 0) {
        // Only stdout goes into the pipe; stderr stays shared with the parent, so a variant's
        // explanation of why it cannot run still reaches the terminal.
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        // The pointers lead into the strings of args, which must stay alive and unchanged until
        // exec; exec also requires the null pointer at the end.
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        // execvp looks love up in PATH, while self is already a full path and needs no search.
        if (love) {
            execvp("love", argv.data());
        } else {
            execv(self.c_str(), argv.data());
        }
        std::perror("exec");
        // _exit skips the flushing of stdio buffers. With a plain exit, table text the parent had
        // buffered before the fork would be printed a second time by the child.
        _exit(127);
    }
    // The parent has to drop its own write end: while it is open, read never reports end of file
    // and each run would last until the timeout.
    close(fds[1]);
    std::string output;
    char buf[512];
    bool killed = false;
    // Collects output until end of file, a read error or the deadline. Reading all along also
    // keeps a talkative child from blocking on a full pipe.
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        double left = timeoutSeconds * 1000.0 - (bench::wallMs() - start);
        if (left <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        // Waits at most one second at a time, then goes round to check the deadline again. A
        // remainder below 1 ms is cut to 0, so the last few turns poll without waiting.
        int ready = poll(&p, 1, static_cast<int>(std::min(left, 1000.0)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            continue;
        }
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero means that every write end is closed, normally because the child has exited.
        if (n <= 0) {
            break;
        }
        output.append(buf, static_cast<size_t>(n));
        // The search covers all output so far, since one read may end in the middle of the line.
        // The time noted is that of arrival, so the child has to flush the line as soon as the
        // frame is shown.
        if (m.firstFrameMs < 0 && output.find("FIRST\n") != std::string::npos) {
            m.firstFrameMs = bench::wallMs() - start;
        }
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    // wait4 rather than waitpid because it also returns the resource usage of this one child. It
    // runs after a kill as well, so no zombie is left behind.
    wait4(pid, &status, 0, &usage);
    // Linux gives ru_maxrss in KiB: 204800 becomes 200 MiB.
    m.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (killed) {
        std::fprintf(stderr, "%s: killed after %d s\n", variant.c_str(), timeoutSeconds);
        return m;
    }
    // Checked before the exit status, so a child that prints this word counts as unsupported
    // whatever code it exits with.
    if (output.find("UNSUPPORTED") != std::string::npos) {
        m.unsupported = true;
        return m;
    }
    size_t at = output.find("RESULT ");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) {
        return m;
    }
    // "RESULT " is 7 characters long, so the stream starts at the first number.
    std::istringstream in(output.substr(at + 7));
    int frames = 0;
    in >> m.cpu >> m.wall >> m.thread >> frames >> m.drawCalls;
    // Number extraction stops right behind the draw calls, so the rest of the line starts with the
    // separating space, which is removed below.
    std::getline(in, m.renderer);
    if (!m.renderer.empty() && m.renderer[0] == ' ') {
        m.renderer.erase(0, 1);
    }
    // frames starts at 0 and stays 0 when the line breaks off before or at that field, so a
    // cut-off result is not taken for a measurement.
    m.ok = frames > 0;
    return m;
}

// Takes a copy because it sorts. {3, 1, 2} gives 2, {4, 1, 3, 2} gives 2.5, and an empty list
// gives 0, so callers test for emptiness where 0 would mislead.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// Inserts from the right, so earlier positions stay valid: 1234567 becomes "1234 567" and then "1
// 234 567". Stopping at i > 0 keeps 100 from getting a leading space.
std::string withThousands(int n) {
    std::string s = std::to_string(n);
    for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) {
        s.insert(static_cast<size_t>(i), " ");
    }
    return s;
}

// "12.3 (11.9–13.0)": the median and the range of the runs.
std::string spread(const std::vector<double>& v, int decimals) {
    if (v.empty()) {
        return "-";
    }
    char out[96];
    std::snprintf(out, sizeof out, "%.*f (%.*f–%.*f)", decimals, median(v), decimals,
                  *std::min_element(v.begin(), v.end()), decimals, *std::max_element(v.begin(), v.end()));
    return out;
}

std::string fixed(double v, int decimals) {
    char out[32];
    std::snprintf(out, sizeof out, "%.*f", decimals, v);
    return out;
}

// All runs of one variant in one cell, or in the idle test. Only successful runs add figures, so
// an empty cpu list is how the tables recognise a failure. The idle test fills first but not wall
// and draws; the cells do the opposite.
struct Series {
    std::vector<double> cpu, thread, wall, draws, peak, first;
    bool unsupported = false;
    bool failed = false;
    std::string renderer;
};

// Keeps about four significant digits: 123.4, 12.34, 1.234.
int decimalsFor(double ms) {
    return ms >= 100 ? 1 : (ms >= 10 ? 2 : 3);
}

} // namespace

int main(int argc, char** argv) {
    bench::BenchConfig config;
    std::vector<int> counts = {1000, 10000, 50000};
    std::vector<bench::Workload> workloads = {bench::Workload::Bounce, bench::Workload::Rotate,
                                              bench::Workload::Textures, bench::Workload::Frame};
    std::vector<std::string> variants;
    for (const auto& v : kVariants) {
        variants.push_back(v.key);
    }
    std::string childVariant;
    int repeat = 5;
    int idleRepeat = 5;
    int timeout = 600;
    bool verbose = false;
    // Parent and child share this parser, so every option that spawnRun passes on to this binary
    // has to be known here.
    for (int i = 1; i < argc; ++i) {
        std::string v;
        if (optionValue(argv[i], "--run", v)) {
            childVariant = v;
        } else if (optionValue(argv[i], "--workload", v)) {
            if (!bench::parseWorkload(v, config.workload)) {
                std::fprintf(stderr, "unknown workload \"%s\"\n", v.c_str());
                return 1;
            }
        } else if (optionValue(argv[i], "--sprites", v)) {
            config.sprites = toInt(v, config.sprites);
        } else if (optionValue(argv[i], "--frames", v)) {
            config.frames = toInt(v, config.frames);
        } else if (optionValue(argv[i], "--warmup", v)) {
            config.warmupFrames = toInt(v, config.warmupFrames);
        } else if (optionValue(argv[i], "--repeat", v)) {
            repeat = toInt(v, repeat);
        } else if (optionValue(argv[i], "--idle-repeat", v)) {
            // Not read with toInt, because 0 is a valid answer here: it switches the idle test
            // off. Text that is not a number also gives 0.
            idleRepeat = std::max(0, std::atoi(v.c_str()));
        } else if (optionValue(argv[i], "--timeout", v)) {
            timeout = toInt(v, timeout);
        } else if (optionValue(argv[i], "--counts", v)) {
            counts.clear();
            for (const auto& c : split(v, ',')) {
                counts.push_back(toInt(c, 1000));
            }
        } else if (optionValue(argv[i], "--workloads", v)) {
            workloads.clear();
            for (const auto& name : split(v, ',')) {
                bench::Workload w;
                // Idle is refused in this list because it runs as a separate test after the
                // tables, though --workload accepts it, as the idle children are started with it.
                // w is read only once parsing has succeeded.
                if (!bench::parseWorkload(name, w) || w == bench::Workload::Idle) {
                    std::fprintf(stderr, "unknown workload \"%s\"\n", name.c_str());
                    return 1;
                }
                workloads.push_back(w);
            }
        } else if (optionValue(argv[i], "--variants", v)) {
            // Names are not checked here: an unknown one gets as far as its child, which rejects
            // it, and its row shows "?" as the title and "failed".
            variants = split(v, ',');
        } else if (std::strcmp(argv[i], "--smooth") == 0) {
            config.smooth = true;
        } else if (std::strcmp(argv[i], "--verbose") == 0) {
            verbose = true; // every run's figures on stderr
        } else {
            std::fprintf(
                stderr,
                "usage: %s [--workloads=bounce,rotate,textures,frame] [--counts=1000,10000,50000] "
                "[--repeat=5] [--frames=200] [--warmup=20] [--idle-repeat=5] [--smooth] [--verbose] "
                "[--timeout=600] "
                "[--variants=ours-es,ours-gl,ours-es-outline,sdl-es,sdl,sfml,sfml-sprite,love,love-batch,"
                "allegro]\n",
                argv[0]);
            return 1;
        }
    }
    // Decided only after all options are read, so --run may stand anywhere on the command line.
    if (!childVariant.empty()) {
        return runChild(childVariant, config);
    }

    char selfBuf[4096];
    // The children must run this same binary, and argv[0] may be just a name found through PATH.
    // readlink adds no terminating zero, hence the string built from the length.
    ssize_t len = readlink("/proc/self/exe", selfBuf, sizeof selfBuf - 1);
    if (len <= 0) {
        std::perror("readlink /proc/self/exe");
        return 1;
    }
    const std::string self(selfBuf, static_cast<size_t>(len));
    const int baseFrames = config.frames;

    // The frame counts quoted here repeat the formula of the run loop and must change with it:
    // with 200 frames they are 100 at 10 000 sprites and, since 20 is below the floor, 30 at 50
    // 000.
    std::printf(
        "sprites of %dx%d RGBA textures (%s filtering), %dx%d window, alpha blending, vsync off; "
        "%d warm-up + %d measured frames at 1 000 sprites and in the frame workload, %d at 10 000, "
        "%d at 50 000; figures per frame as median (min–max) of %d interleaved run(s), each in a child "
        "process\n",
        bench::kSpriteSize, bench::kSpriteSize, config.smooth ? "linear" : "nearest", bench::kWindowWidth,
        bench::kWindowHeight, config.warmupFrames, baseFrames, std::max(30, baseFrames * 5000 / 10000),
        std::max(30, baseFrames * 5000 / 50000), repeat);

    // Every (workload, count) cell; the frame workload has one fixed size.
    struct Cell {
        bench::Workload workload;
        int count;
    };
    std::vector<Cell> cells;
    for (bench::Workload w : workloads) {
        if (w == bench::Workload::Frame) {
            // A count of 0 marks the cell without a sprite count of its own; it is also half of
            // the key in results.
            cells.push_back({w, 0});
        } else {
            for (int c : counts) {
                cells.push_back({w, c});
            }
        }
    }
    // Indexed by (workload, count), then by variant. A count given twice shares one key, so its
    // runs are pooled and its table is printed twice.
    std::map<std::pair<int, int>, std::map<std::string, Series>> results;
    // The repeats form the outermost loop, so the runs of one cell are spread over the whole
    // session instead of following each other.
    for (int r = 0; r < repeat; ++r) {
        for (const Cell& cell : cells) {
            bench::BenchConfig c = config;
            c.workload = cell.workload;
            // The frame cell sends 1, because toInt in the child would reject 0 and fall back to
            // the default of 1000.
            c.sprites = cell.count > 0 ? cell.count : 1;
            // Heavy runs measure fewer frames (each is long enough on its own): 1 000 sprites take all of
            // them, 10 000 half, 50 000 a fifth of that (30 at the least).
            if (cell.count > 1000) {
                c.frames = std::max(30, baseFrames * 5000 / cell.count);
                // With the defaults, 10 000 sprites keep all 20 warm-up frames (100 / 5 = 20),
                // while 50 000 get 6 (30 / 5).
                c.warmupFrames = std::min(config.warmupFrames, std::max(5, c.frames / 5));
            } else {
                c.frames = baseFrames;
            }
            // Interleaved, and each repeat starts one variant further on, so no variant always runs first.
            for (size_t k = 0; k < variants.size(); ++k) {
                // With ten variants, repeat 1 starts at index 1 and ends with index 0. An empty
                // variant list never enters the loop, so the remainder by zero is never computed.
                const std::string& v = variants[(k + static_cast<size_t>(r)) % variants.size()];
                Series& s = results[{static_cast<int>(cell.workload), cell.count}][v];
                Measured m = spawnRun(self, v, c, timeout);
                if (m.unsupported) {
                    s.unsupported = true;
                    continue;
                }
                if (!m.ok) {
                    std::fprintf(stderr, "%s, %s, %d sprites, run %d failed\n", v.c_str(),
                                 bench::workloadName(cell.workload), cell.count, r + 1);
                    s.failed = true;
                    // A failed run adds nothing and does not spoil the others: the median is then
                    // taken over the runs that succeeded.
                    continue;
                }
                if (verbose) {
                    std::fprintf(
                        stderr,
                        "%s, %s, %d sprites, run %d: %.3f ms CPU, %.3f ms drawing thread, %.3f ms wall, "
                        "%.0f draw calls, %.1f MiB\n",
                        v.c_str(), bench::workloadName(cell.workload), cell.count, r + 1, m.cpu, m.thread,
                        m.wall, m.drawCalls, m.peakMiB);
                }
                s.cpu.push_back(m.cpu);
                s.thread.push_back(m.thread);
                s.wall.push_back(m.wall);
                // Where the library gives no count, -1 is stored, so the median is negative and
                // the table prints "not told".
                s.draws.push_back(m.drawCalls);
                s.peak.push_back(m.peakMiB);
                s.renderer = m.renderer;
            }
        }
    }

    std::map<std::string, std::string> renderers;
    for (const Cell& cell : cells) {
        auto& row = results[{static_cast<int>(cell.workload), cell.count}];
        if (cell.workload == bench::Workload::Frame) {
            std::printf(
                "\n### frame: background, 200 sprites, 20 labels, a clipped region, 300 particles\n\n");
        } else {
            std::printf("\n### %s, %s sprites\n\n", bench::workloadName(cell.workload),
                        withThousands(cell.count).c_str());
        }
        std::printf("| variant | process CPU ms/frame | ours-es / this | drawing thread CPU ms/frame | "
                    "ours-es / this | wall ms/frame | draw calls | peak RSS MiB |\n"
                    "|---|---:|---:|---:|---:|---:|---:|---:|\n");
        // Creates an empty series if the headline variant was not run. The reference stays valid
        // while row[v] below adds entries, since inserting into a std::map does not move the
        // others.
        const Series& ours = row[kHeadline];
        double oursCpu = median(ours.cpu), oursThread = median(ours.thread);
        for (const auto& v : variants) {
            const Series& s = row[v];
            // Tested before the empty check, because a series that was never supported is empty
            // too and would be reported as failed.
            if (s.unsupported) {
                std::printf("| %s | cannot draw this picture | | | | | | |\n", titleOf(v.c_str()));
                continue;
            }
            if (s.cpu.empty()) {
                std::printf("| %s | failed | | | | | | |\n", titleOf(v.c_str()));
                continue;
            }
            renderers[v] = s.renderer;
            double c = median(s.cpu), t = median(s.thread);
            // For example 0.5 ms for ours-es against 1.0 ms gives 0.50; the row of ours-es itself
            // shows 1.00.
            std::string ratio = ours.cpu.empty() ? "n/a" : fixed(oursCpu / c, 2);
            std::string threadRatio = ours.thread.empty() ? "n/a" : fixed(oursThread / t, 2);
            double draws = median(s.draws);
            std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", titleOf(v.c_str()),
                        spread(s.cpu, decimalsFor(c)).c_str(), ratio.c_str(),
                        spread(s.thread, decimalsFor(t)).c_str(), threadRatio.c_str(),
                        fixed(median(s.wall), decimalsFor(median(s.wall))).c_str(),
                        draws >= 0 ? fixed(draws, 0).c_str() : "not told", fixed(median(s.peak), 0).c_str());
        }
        std::fflush(stdout);
    }

    // The claim: ours-es over every peer, process CPU / drawing thread CPU.
    std::printf("\n### ours-es / peer (process CPU / drawing-thread CPU; below 1: ours-es is cheaper)\n\n| "
                "workload |");
    // Filled while the heading is printed, so the separator and every row below follow the same
    // column order.
    std::vector<std::string> peers;
    for (const auto& v : variants) {
        if (v != kHeadline) {
            peers.push_back(v);
            std::printf(" %s |", v.c_str());
        }
    }
    std::printf("\n|---|");
    for (size_t i = 0; i < peers.size(); ++i) {
        std::printf("---:|");
    }
    std::printf("\n");
    for (const Cell& cell : cells) {
        auto& row = results[{static_cast<int>(cell.workload), cell.count}];
        const Series& ours = row[kHeadline];
        if (cell.workload == bench::Workload::Frame) {
            std::printf("| frame |");
        } else {
            std::printf("| %s %s |", bench::workloadName(cell.workload), withThousands(cell.count).c_str());
        }
        for (const auto& v : peers) {
            const Series& s = row[v];
            if (s.unsupported) {
                std::printf(" - |");
            } else if (s.cpu.empty() || ours.cpu.empty()) {
                std::printf(" failed |");
            } else {
                std::printf(" %.2f / %.2f |", median(ours.cpu) / median(s.cpu),
                            median(ours.thread) / median(s.thread));
            }
        }
        std::printf("\n");
    }

    if (idleRepeat > 0) {
        std::map<std::string, Series> idle;
        bench::BenchConfig c = config;
        c.workload = bench::Workload::Idle;
        // At 60 frames a second this makes each idle run pace itself over about two seconds.
        c.frames = 120;
        for (int r = 0; r < idleRepeat; ++r) {
            for (size_t k = 0; k < variants.size(); ++k) {
                const std::string& v = variants[(k + static_cast<size_t>(r)) % variants.size()];
                Measured m = spawnRun(self, v, c, timeout);
                // An unsupported variant ends here as well, so in the idle table it shows as
                // failed.
                if (!m.ok) {
                    idle[v].failed = true;
                    continue;
                }
                // Worked through: 0.5 ms per frame is 30 ms of CPU in each second, or 3 % of a
                // core.
                idle[v].cpu.push_back(m.cpu * 60.0 /
                                      10.0); // ms per frame at 60 frames a second -> % of a core
                idle[v].thread.push_back(m.thread * 60.0 / 10.0);
                // Every run measures this time, but only the idle ones keep it, so that start-up
                // is compared on an empty window without a workload's content.
                idle[v].first.push_back(m.firstFrameMs);
                idle[v].peak.push_back(m.peakMiB);
            }
        }
        std::printf("\n### empty window: start-up to first frame, idle CPU at 60 frames a second\n\n"
                    "| variant | start-up to first frame ms | idle CPU, %% of one core (process) | "
                    "idle CPU, %% (drawing thread) | peak RSS MiB |\n|---|---:|---:|---:|---:|\n");
        for (const auto& v : variants) {
            const Series& s = idle[v];
            if (s.cpu.empty()) {
                std::printf("| %s | failed | | | |\n", titleOf(v.c_str()));
                continue;
            }
            std::printf("| %s | %s | %s | %s | %s |\n", titleOf(v.c_str()), spread(s.first, 0).c_str(),
                        spread(s.cpu, 1).c_str(), spread(s.thread, 1).c_str(),
                        fixed(median(s.peak), 0).c_str());
        }
    }

    std::printf("\ncontexts:\n");
    // Sorted by key, not in table order. Holds the variants with at least one successful run in
    // the tables above, each with the renderer from the last cell it completed; idle runs do not
    // add to it.
    for (const auto& [v, name] : renderers) {
        std::printf("- %s: %s\n", titleOf(v.c_str()), name.c_str());
    }
    return 0;
}
