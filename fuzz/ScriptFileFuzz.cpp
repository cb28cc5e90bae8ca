// The script file read (what --script does before parsing) on arbitrary bytes: the first byte picks what
// lies at the path (a regular file with the rest, an empty file, a symbolic link to it, a folder, a FIFO
// with no writer, nothing at all); the read must never block or crash, must give back exactly the file's
// bytes when it accepts, and must refuse everything but a regular file with a one-line reason naming the
// path. What it reads then goes through the parser.
#include "FuzzSupport.h"
#include "ScriptRunner.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void clear(const std::string& path) {
    ::unlink(path.c_str());
    ::rmdir(path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kf::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = kf::scratchDir() + "steps.txt";
    const std::string link = kf::scratchDir() + "link.txt";
    const std::string path = kf::scratchDir() + "script";
    clear(file);
    clear(link);
    clear(path);
    const int kind = size > 0 ? data[0] % 6 : 0;
    const uint8_t* body = size > 0 ? data + 1 : data;
    const size_t length = size > 0 ? size - 1 : 0;
    std::string expected(reinterpret_cast<const char*>(body), length);
    bool readable = true;
    switch (kind) {
    case 0:
        kf::writeFile(path, body, length);
        break;
    case 1:
        kf::writeFile(path, body, 0);
        expected.clear();
        break;
    case 2:
        kf::writeFile(file, body, length);
        check(::symlink(file.c_str(), path.c_str()) == 0);
        break;
    case 3:
        check(::mkdir(path.c_str(), 0700) == 0);
        readable = false;
        break;
    case 4:
        check(::mkfifo(path.c_str(), 0600) == 0);
        readable = false;
        break;
    default:
        readable = false; // nothing there
        break;
    }
    std::string text;
    std::string error;
    const bool read = ScriptRunner::readScript(path, text, error);
    check(read == readable);
    if (read) {
        check(error.empty() && text == expected);
        std::vector<ScriptRunner::Step> steps;
        std::string parseError;
        ScriptRunner::parse(text, path, steps, parseError);
    } else {
        check(text.empty() && error.rfind(path + ": ", 0) == 0 && error.find('\n') == std::string::npos);
    }
    return 0;
}
