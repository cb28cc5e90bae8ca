// bench-sprites: the bouncing-sprites benchmark, our renderer side by side with SDL2's renderer and SFML 2.5.
//
// The harness runs every (variant, sprite count) in a child process of its own (so one library's GL
// context, threads and caches never weigh on another's figures), collects the child's per-frame CPU and
// wall time, and prints one table per sprite count with the ratio of ours to each peer.
//
//   bench-sprites [--counts=1000,10000,50000] [--frames=300] [--warmup=30] [--repeat=1] [--smooth]
//   [--verbose]
//                 [--variants=ours,ours-es,sdl,sfml,sfml-tris]
//   bench-sprites --run=<variant> --sprites=N [--frames=300] [--warmup=30] [--smooth]   (one child run)
#include "SpriteBench.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Variant {
    const char* key;
    const char* title;
};

const Variant kVariants[] = {
    {"ours", "ours: kengine sprites, GL renderer"},
    {"ours-es", "ours, in the game window (GL ES 2, depth + stencil)"},
    {"sdl", "SDL2 renderer, batching on"},
    {"sfml", "SFML 2.5 vertex array of quads"},
    {"sfml-tris", "SFML 2.5 vertex array of triangles (6 vertices a sprite)"},
};

const char* titleOf(const std::string& key) {
    for (const auto& v : kVariants) {
        if (key == v.key) {
            return v.title;
        }
    }
    return "?";
}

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

bool optionValue(const char* arg, const char* name, std::string& value) {
    size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) == 0 && arg[n] == '=') {
        value = arg + n + 1;
        return true;
    }
    return false;
}

int toInt(const std::string& s, int fallback) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    return (end && *end == '\0' && v > 0 && v < 10000000) ? static_cast<int>(v) : fallback;
}

// Child side: run one variant and print one machine-readable line.
int runChild(const std::string& variant, const bench::BenchConfig& config) {
    bench::FrameStats stats;
    bool ok = false;
    if (variant == "sdl") {
        ok = bench::runSdlRenderer(config, stats);
    } else if (variant == "sfml" || variant == "sfml-tris") {
        ok = bench::runSfml(config, stats, variant == "sfml-tris");
    } else if (variant == "ours" || variant == "ours-es") {
        ok = bench::runOurs(config, stats, variant == "ours-es");
    } else {
        std::fprintf(stderr, "unknown variant \"%s\"\n", variant.c_str());
    }
    if (!ok) {
        return 2;
    }
    std::printf("RESULT %.6f %.6f %.6f %d %s\n", stats.cpuMsPerFrame, stats.wallMsPerFrame,
                stats.mainThreadCpuMsPerFrame, stats.frames, stats.renderer.c_str());
    std::fflush(stdout);
    return 0;
}

struct Measured {
    bool ok = false;
    double cpu = 0;
    double wall = 0;
    double thread = 0;
    std::string renderer;
};

// Parent side: spawn this program for one run and read its RESULT line.
Measured spawnRun(const std::string& self, const std::string& variant, int sprites,
                  const bench::BenchConfig& c) {
    Measured m;
    int fds[2];
    if (pipe(fds) != 0) {
        std::perror("pipe");
        return m;
    }
    std::vector<std::string> args = {self, "--run=" + variant, "--sprites=" + std::to_string(sprites),
                                     "--frames=" + std::to_string(c.frames),
                                     "--warmup=" + std::to_string(c.warmupFrames)};
    if (c.smooth) {
        args.push_back("--smooth");
    }
    pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        close(fds[0]);
        close(fds[1]);
        return m;
    }
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execv(self.c_str(), argv.data());
        std::perror("execv");
        _exit(127);
    }
    close(fds[1]);
    std::string output;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            output.append(buf, static_cast<size_t>(n));
        }
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    size_t at = output.find("RESULT ");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) {
        return m;
    }
    std::istringstream in(output.substr(at + 7));
    int frames = 0;
    in >> m.cpu >> m.wall >> m.thread >> frames;
    std::getline(in, m.renderer);
    if (!m.renderer.empty() && m.renderer[0] == ' ') {
        m.renderer.erase(0, 1);
    }
    m.ok = frames > 0;
    return m;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string withThousands(int n) {
    std::string s = std::to_string(n);
    for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) {
        s.insert(static_cast<size_t>(i), " ");
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    bench::BenchConfig config;
    std::vector<int> counts = {1000, 10000, 50000};
    std::vector<std::string> variants = {"ours", "ours-es", "sdl", "sfml", "sfml-tris"};
    std::string childVariant;
    int repeat = 1;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        std::string v;
        if (optionValue(argv[i], "--run", v)) {
            childVariant = v;
        } else if (optionValue(argv[i], "--sprites", v)) {
            config.sprites = toInt(v, config.sprites);
        } else if (optionValue(argv[i], "--frames", v)) {
            config.frames = toInt(v, config.frames);
        } else if (optionValue(argv[i], "--warmup", v)) {
            config.warmupFrames = toInt(v, config.warmupFrames);
        } else if (optionValue(argv[i], "--repeat", v)) {
            repeat = toInt(v, repeat);
        } else if (optionValue(argv[i], "--counts", v)) {
            counts.clear();
            for (const auto& c : split(v, ',')) {
                counts.push_back(toInt(c, 1000));
            }
        } else if (optionValue(argv[i], "--variants", v)) {
            variants = split(v, ',');
        } else if (std::strcmp(argv[i], "--smooth") == 0) {
            config.smooth = true;
        } else if (std::strcmp(argv[i], "--verbose") == 0) {
            verbose = true; // every run's figures on stderr
        } else {
            std::fprintf(stderr,
                         "usage: %s [--counts=1000,10000,50000] [--frames=300] [--warmup=30] [--repeat=1] "
                         "[--smooth] [--verbose] [--variants=ours,ours-es,sdl,sfml,sfml-tris]\n",
                         argv[0]);
            return 1;
        }
    }
    if (!childVariant.empty()) {
        return runChild(childVariant, config);
    }

    char selfBuf[4096];
    ssize_t len = readlink("/proc/self/exe", selfBuf, sizeof selfBuf - 1);
    if (len <= 0) {
        std::perror("readlink /proc/self/exe");
        return 1;
    }
    const std::string self(selfBuf, static_cast<size_t>(len));

    std::printf(
        "bouncing sprites, %dx%d RGBA texture (%s filtering), %dx%d window, alpha blending, vsync off; "
        "%d warm-up + %d measured frames; process CPU time (all threads) per frame; "
        "median of %d run(s)\n",
        bench::kSpriteSize, bench::kSpriteSize, config.smooth ? "linear" : "nearest", bench::kWindowWidth,
        bench::kWindowHeight, config.warmupFrames, config.frames, repeat);
    std::map<std::string, std::string> renderers;
    bool allOk = true;
    for (int count : counts) {
        std::map<std::string, std::vector<double>> cpu, wall, thread;
        for (int r = 0; r < repeat; ++r) {
            for (const auto& v : variants) { // interleaved, so drift hits every variant alike
                Measured m = spawnRun(self, v, count, config);
                if (!m.ok) {
                    std::fprintf(stderr, "%s with %d sprites failed\n", v.c_str(), count);
                    allOk = false;
                    continue;
                }
                if (verbose) {
                    std::fprintf(
                        stderr, "%s, %d sprites, run %d: %.3f ms CPU, %.3f ms drawing thread, %.3f ms wall\n",
                        v.c_str(), count, r + 1, m.cpu, m.thread, m.wall);
                }
                cpu[v].push_back(m.cpu);
                wall[v].push_back(m.wall);
                thread[v].push_back(m.thread);
                renderers[v] = m.renderer;
            }
        }
        std::printf("\n### %s sprites\n\n", withThousands(count).c_str());
        std::printf("| variant | CPU ms/frame (process) | ours / this | CPU ms/frame (drawing thread) | "
                    "ours / this | wall ms/frame |\n|---|---:|---:|---:|---:|---:|\n");
        bool haveOursHere = !cpu["ours"].empty();
        double ours = haveOursHere ? median(cpu["ours"]) : 0;
        double oursThread = haveOursHere ? median(thread["ours"]) : 0;
        for (const auto& v : variants) {
            if (cpu[v].empty()) {
                std::printf("| %s | failed | | |\n", titleOf(v));
                continue;
            }
            double c = median(cpu[v]);
            double t = median(thread[v]);
            char ratio[32] = "n/a";
            char threadRatio[32] = "n/a";
            if (haveOursHere && c > 0 && t > 0) {
                std::snprintf(ratio, sizeof ratio, "%.2f", ours / c);
                std::snprintf(threadRatio, sizeof threadRatio, "%.2f", oursThread / t);
            }
            std::printf("| %s | %.3f | %s | %.3f | %s | %.3f |\n", titleOf(v), c, ratio, t, threadRatio,
                        median(wall[v]));
        }
        std::fflush(stdout);
    }
    std::printf("\nrenderers:\n");
    for (const auto& [v, name] : renderers) {
        std::printf("- %s: %s\n", titleOf(v), name.c_str());
    }
    return allOk ? 0 : 3;
}
