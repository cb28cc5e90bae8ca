// The script parser on arbitrary bytes: it must never crash, and what it accepts or refuses must hold
// together: accepted steps carry finite numbers within their ranges, names without empty parts and lines in
// order; a refusal names a line of the input and accepts nothing.
#include "SceneQuery.h"
#include "ScriptRunner.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

bool within(double v, double low, double high) {
    return std::isfinite(v) && v >= low && v <= high;
}

void checkStep(const ScriptRunner::Step& step) {
    using Kind = ScriptRunner::Step::Kind;
    const double day = ScriptRunner::kLongestStepSeconds;
    const double edge = ScriptRunner::kCoordinateLimit;
    const std::vector<double>& n = step.numbers;
    switch (step.kind) {
    case Kind::Wait:
        check(n.size() == 1 && within(n[0], 0, day));
        break;
    case Kind::TapPoint:
        check(n.size() == 2 && within(n[0], -edge, edge) && within(n[1], -edge, edge));
        break;
    case Kind::Drag:
        check(n.size() == 5 && within(n[4], 0, day));
        for (int i = 0; i < 4; ++i) {
            check(within(n[static_cast<std::size_t>(i)], -edge, edge));
        }
        break;
    case Kind::TapName: {
        std::vector<std::string> parts;
        check(n.empty() && SceneQuery::splitPath(step.text, parts));
        break;
    }
    case Kind::Key:
        check(step.text == "back" || step.text == "backspace");
        break;
    case Kind::Type:
    case Kind::Shot:
    case Kind::Dump:
        check(n.empty() && !step.text.empty() && step.text.find('\0') == std::string::npos);
        break;
    case Kind::Background:
    case Kind::Foreground:
    case Kind::Quit:
        check(n.empty());
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t lines = 1;
    for (char c : text) {
        lines += c == '\n';
    }
    std::vector<ScriptRunner::Step> steps;
    std::string error;
    if (ScriptRunner::parse(text, "fuzz", steps, error)) {
        check(error.empty());
        int previous = 0;
        for (const ScriptRunner::Step& step : steps) {
            check(step.line > previous && static_cast<std::size_t>(step.line) <= lines);
            previous = step.line;
            checkStep(step);
        }
    } else {
        check(steps.empty() && error.rfind("fuzz:", 0) == 0);
        char* end = nullptr;
        unsigned long line = std::strtoul(error.c_str() + 5, &end, 10);
        check(line >= 1 && line <= lines && end && end[0] == ':' && end[1] == ' ' && end[2] != '\0');
        for (char c : error) { // one printable line, whatever bytes the input held
            check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
        }
    }
    return 0;
}
