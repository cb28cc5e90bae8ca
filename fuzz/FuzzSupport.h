// What every fuzz target needs around the reader it drives: a quiet log (formatting still runs, printing
// does not), a scratch folder of its own for readers that only take files, and the engine's autorelease
// pool emptied after each input so memory stays flat over millions of runs.
#pragma once

#include "base/Log.h"
#include "base/Ref.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace kf {

// Call once, from LLVMFuzzerInitialize or the first input.
inline void quietLog() {
    ke::Log::setConsoleEnabled(false);
}

// A folder under $TMPDIR (or /tmp) made once per process, ending with '/'.
inline const std::string& scratchDir() {
    static const std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kobal-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        return pattern + "/";
    }();
    return dir;
}

inline void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void drainPool() {
    ke::AutoreleasePool::getInstance().clear();
}

} // namespace kf
