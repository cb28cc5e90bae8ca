// Scripted play: runs a list of steps (wait, tap, drag, key, type, shot, dump, quit) against the game on
// the headless runner's virtual clock. See the README for the step list.
#pragma once

#include <functional>
#include <string>

namespace ke {
class HeadlessRunner;
}

class ScriptRunner {
public:
    // Saves a screenshot of the current frame to `path`; false with a reason when it cannot.
    using Screenshot = std::function<bool(const std::string& path, std::string& whyNot)>;

    ScriptRunner(ke::HeadlessRunner& runner, Screenshot screenshot);

    // Runs every step. Returns 0 when the script ran to its end or quit, 2 when a step failed (error() says
    // where and why).
    int runFile(const std::string& path);
    int runText(const std::string& text, const std::string& sourceName);
    const std::string& error() const { return error_; }
    bool quitRequested() const { return quit_; }

private:
    bool runStep(const std::string& line, std::string& why);

    ke::HeadlessRunner& runner_;
    Screenshot screenshot_;
    std::string error_;
    bool quit_ = false;
};
