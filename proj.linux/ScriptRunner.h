// Scripted play: runs a list of steps (wait, tap, drag, key, type, shot, dump, background, foreground,
// quit) against the game on the headless runner's virtual clock. See the README for the step list.
// `background` and `foreground` send the platform's notifications to the game, as a phone does when the
// player leaves the game and comes back; they let no time pass.
//
// A script is read whole before its first step runs, so a malformed line stops the run before any step
// has had an effect. Every number is a plain decimal ("1.5", "-20", "2e3") checked against its range:
// seconds from 0 to one virtual day (kLongestStepSeconds), coordinates within ±kCoordinateLimit design
// units. What can only be known while playing (a node to tap, a text field to type into, a file to write)
// is checked when its step runs. Either way the run stops with "<file>:<line>: <reason>" and status 2.
//
// `shot` and `dump` write only to a new file or over a regular file (a symbolic link to a regular file is
// written through); a directory, device, FIFO or socket is never replaced. A dump goes to a temporary file
// beside its target and is renamed into place, so a failed write leaves the old file as it was.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ke {
class HeadlessRunner;
}

class ScriptRunner {
public:
    // Saves a screenshot of the current frame to `path`; false with a reason when it cannot.
    using Screenshot = std::function<bool(const std::string& path, std::string& whyNot)>;

    static constexpr double kLongestStepSeconds = 86400;      // one virtual day
    static constexpr double kCoordinateLimit = 10000;         // design units either side of the origin
    static constexpr std::size_t kMaxScriptBytes = 16u << 20; // the longest script file read

    // One line of a script, read and checked.
    struct Step {
        enum class Kind {
            Wait,
            TapPoint,
            TapName,
            Drag,
            Key,
            Type,
            Shot,
            Dump,
            Background,
            Foreground,
            Quit
        };
        Kind kind = Kind::Quit;
        int line = 0;
        std::vector<double> numbers; // wait: seconds; tap: x y; drag: x1 y1 x2 y2 seconds
        std::string text;            // tap: node path; key: key name; type: text; shot, dump: file
    };

    // Reads every line of `text`. False at the first malformed one, with "<sourceName>:<line>: <reason>"
    // in `error`; blank lines (only white space) and lines starting with '#' yield no step.
    static bool parse(const std::string& text, const std::string& sourceName, std::vector<Step>& steps,
                      std::string& error);

    ScriptRunner(ke::HeadlessRunner& runner, Screenshot screenshot);

    // Runs every step of a script file: a regular file of at most kMaxScriptBytes, read whole first (a
    // quit signal ends the read). Returns 0 when the script ran to its end or quit, 2 when it could not be
    // read or a step failed (error() says where and why; a long word is quoted by its start).
    int runFile(const std::string& path);
    // The reading part of runFile: the whole file into `text`, or false with `error` saying why.
    static bool readScript(const std::string& path, std::string& text, std::string& error);
    int runText(const std::string& text, const std::string& sourceName);
    const std::string& error() const { return error_; }
    bool quitRequested() const { return quit_; }

private:
    bool runStep(const Step& step, std::string& why);

    ke::HeadlessRunner& runner_;
    Screenshot screenshot_;
    std::string error_;
    bool quit_ = false;
};
