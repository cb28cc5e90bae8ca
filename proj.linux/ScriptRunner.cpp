/*
 * Parses a script into checked steps and plays them one by one on the headless runner. runFile()
 * reads the file and hands its text to runText(), which has parse() check every line before
 * runStep() performs the first step. Failures travel back as a false result with a reason; parse()
 * and runText() put the source name and line in front of it. Taps by name and dumps go through
 * SceneQuery and look at the scene running at that moment. Output paths pass outputTarget() before
 * anything is written, and dumps are then written by replaceFile().
 */
#include "ScriptRunner.h"

#include "SceneQuery.h"
#include "base/Log.h"
#include "input/Event.h"
#include "input/TextInput.h"
#include "platform/HeadlessRunner.h"
#include "platform/QuitSignal.h"
#include "scene/Director.h"
#include "scene/Scene.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

using Step = ScriptRunner::Step;

// Holds '\r', so a script with CRLF line ends parses like one with LF: parse() cuts at '\n' and
// trim() drops the '\r' left behind.
const char* const kSpace = " \t\r\n\f\v";

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(kSpace);
    if (b == std::string::npos) {
        return "";
    }
    auto e = s.find_last_not_of(kSpace);
    return s.substr(b, e - b + 1);
}

std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::size_t at = line.find_first_not_of(kSpace);
    while (at != std::string::npos) {
        std::size_t end = line.find_first_of(kSpace, at);
        words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        // Looks for the next word from the end of this one, so a run of spaces gives no empty
        // words; npos ends the loop.
        at = end == std::string::npos ? end : line.find_first_not_of(kSpace, end);
    }
    return words;
}

// A word as it may appear in a message: control bytes written as \xNN so the message stays one line, and
// a long word cut to its first kShownBytes bytes with its length said.
constexpr std::size_t kShownBytes = 40;

std::string shown(const std::string& word) {
    std::string out = "'";
    for (char c : word.substr(0, kShownBytes)) {
        // Where char is signed, a byte from 0x80 up would be negative and pass for a control byte;
        // as unsigned, UTF-8 text is copied through unchanged.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    // A 45-byte word comes out as its first 40 bytes followed by ...' (45 bytes).
    if (word.size() > kShownBytes) {
        return out + "...' (" + std::to_string(word.size()) + " bytes)";
    }
    return out + "'";
}

enum class Quantity { Seconds, Coordinate };

// A plain decimal number ("1.5", "-20", "2e3": no hex, no inf or nan, nothing after it) within the range
// of its quantity. False with the reason otherwise.
bool readNumber(const std::string& word, Quantity quantity, double& out, std::string& why) {
    // The character filter keeps out "inf" and "nan", which from_chars would accept. A leading '+'
    // gets past the filter, but from_chars does not take it, so "+5" is still refused as not a
    // number.
    bool plain = !word.empty() && word.find_first_not_of("0123456789.eE+-") == std::string::npos;
    const char* end = word.data() + word.size();
    auto [stop, ec] = plain ? std::from_chars(word.data(), end, out) : std::from_chars_result{nullptr, {}};
    // from_chars stops at the first character it cannot use, so "1.5.2" leaves `stop` short of the
    // end. A well-formed number too large for a double, such as "1e999", is read to its end and
    // goes on to the range message below.
    if (!plain || stop != end || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        why = shown(word) + " is not a number";
        return false;
    }
    if (ec == std::errc::result_out_of_range || !std::isfinite(out)) {
        why = shown(word) + " is out of range";
        return false;
    }
    if (quantity == Quantity::Seconds) {
        if (out < 0) {
            why = shown(word) + " is negative";
            return false;
        }
        if (out > ScriptRunner::kLongestStepSeconds) {
            why = shown(word) + " is longer than one virtual day (86400 s), the longest a step may take";
            return false;
        }
    } else if (std::fabs(out) > ScriptRunner::kCoordinateLimit) {
        why = shown(word) + " is outside the coordinate range -10000 to 10000";
        return false;
    }
    return true;
}

// Reads words[from...] as the given quantities; the reason comes after the step's usage text.
bool readNumbers(const std::vector<std::string>& words, std::size_t from,
                 std::initializer_list<Quantity> quantities, const std::string& usage, Step& step,
                 std::string& why) {
    // The count has to match exactly, so extra words are refused as well as missing ones.
    if (words.size() != from + quantities.size()) {
        why = usage;
        return false;
    }
    std::size_t i = from;
    for (Quantity q : quantities) {
        double v = 0;
        std::string problem;
        if (!readNumber(words[i++], q, v, problem)) {
            why = usage + ": " + problem;
            return false;
        }
        // Values are kept in the order written, and runStep() reads them by position. After a
        // failure the step may hold some of its numbers; parse() then drops it.
        step.numbers.push_back(v);
    }
    return true;
}

const char* const kWaitUsage = "wait needs one number of seconds, e.g. 'wait 1.5'";
const char* const kTapUsage = "tap needs a point 'tap X Y' or a node name 'tap NAME'";
const char* const kDragUsage = "drag needs 'drag X1 Y1 X2 Y2 SECONDS'";

// One trimmed line that is neither blank nor a comment.
bool parseStep(const std::string& line, Step& step, std::string& why) {
    std::vector<std::string> words = splitWords(line);
    // words[0] exists because parse() passes only lines that are not blank after trimming.
    const std::string& name = words[0];
    using Kind = Step::Kind;
    using Q = Quantity;

    if (name == "wait") {
        step.kind = Kind::Wait;
        return readNumbers(words, 1, {Q::Seconds}, kWaitUsage, step, why);
    }
    if (name == "tap") {
        // The number of words alone decides the kind of tap: "tap 10 20" is a point, while "tap
        // 42" looks for a node named 42.
        if (words.size() == 3) {
            step.kind = Kind::TapPoint;
            return readNumbers(words, 1, {Q::Coordinate, Q::Coordinate}, kTapUsage, step, why);
        }
        std::vector<std::string> parts;
        if (words.size() != 2) {
            why = kTapUsage;
            return false;
        }
        // `parts` serves only this check. The step keeps the whole path, which is split again when
        // the node is looked up.
        if (!SceneQuery::splitPath(words[1], parts)) {
            why = std::string(kTapUsage) + ": " + shown(words[1]) +
                  " has an empty part (a leading, trailing or doubled '/')";
            return false;
        }
        step.kind = Kind::TapName;
        step.text = words[1];
        return true;
    }
    if (name == "drag") {
        step.kind = Kind::Drag;
        return readNumbers(words, 1, {Q::Coordinate, Q::Coordinate, Q::Coordinate, Q::Coordinate, Q::Seconds},
                           kDragUsage, step, why);
    }
    if (name == "key") {
        if (words.size() == 2 && (words[1] == "back" || words[1] == "escape" || words[1] == "backspace")) {
            step.kind = Kind::Key;
            // "escape" and "back" are both stored as "back", so runStep() has two cases to tell
            // apart.
            step.text = words[1] == "backspace" ? "backspace" : "back";
            return true;
        }
        why =
            "unknown key " + shown(words.size() > 1 ? words[1] : std::string()) + " (known: back, backspace)";
        return false;
    }
    if (name == "type") {
        step.kind = Kind::Type;
        // Takes the rest of the line instead of the split words, so spaces inside the text
        // survive: "type  Lee  Ann" types "Lee  Ann" with both inner spaces.
        step.text = trim(line.substr(4));
        if (step.text.empty()) {
            why = "type needs the text to type, e.g. 'type Lee'";
            return false;
        }
        return true;
    }
    if (name == "shot" || name == "dump") {
        // Words are split at white space and there is no quoting, so a file name cannot contain a
        // space.
        if (words.size() != 2) {
            why = name == "shot" ? "shot needs one file name, e.g. 'shot lobby.png'"
                                 : "dump needs one file name, e.g. 'dump scene.json'";
            return false;
        }
        step.kind = name == "shot" ? Kind::Shot : Kind::Dump;
        step.text = words[1];
        return true;
    }
    if (name == "background" || name == "foreground" || name == "quit") {
        if (words.size() != 1) {
            why = name + " takes nothing after it";
            return false;
        }
        step.kind = name == "background"   ? Kind::Background
                    : name == "foreground" ? Kind::Foreground
                                           : Kind::Quit;
        return true;
    }
    why = "unknown step " + shown(name) +
          " (steps: wait, tap, drag, key, type, shot, dump, background, foreground, quit)";
    return false;
}

const char* describeKind(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "something other than a file";
}

// The folder part as a path that stat() can take: "out/a.json" gives "out", "a.json" gives "." and
// "/a.json" gives "/".
std::string folderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a shot or dump of `path` may be written: a new file in an existing folder, or a regular file (a
// symbolic link to one is followed to that file). Anything else is refused with the reason.
bool outputTarget(const std::string& path, std::string& target, std::string& why) {
    struct stat st {};
    // lstat() looks at a symbolic link itself, so links get their own branch below instead of
    // passing as whatever they point to.
    if (::lstat(path.c_str(), &st) != 0) {
        // Only ENOENT can mean a new file; a failure such as a folder that may not be searched is
        // reported as it is.
        if (errno != ENOENT) {
            why = std::strerror(errno);
            return false;
        }
        // ENOENT also comes back when the folder itself is missing, so the folder is checked
        // before the path is accepted as a new file.
        struct stat folder {};
        std::string dir = folderOf(path);
        if (::stat(dir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
            why = "there is no folder " + dir + " to write into";
            return false;
        }
        target = path;
        return true;
    }
    if (S_ISLNK(st.st_mode)) {
        struct stat to {};
        if (::stat(path.c_str(), &to) != 0) {
            why = errno == ENOENT
                      ? "it is a symbolic link to nothing"
                      : std::string("it is a symbolic link that cannot be followed: ") + std::strerror(errno);
            return false;
        }
        if (!S_ISREG(to.st_mode)) {
            why = std::string("it is a symbolic link to ") + describeKind(to.st_mode) +
                  ", not to a regular file";
            return false;
        }
        // With a null buffer realpath() allocates the result, which is freed below. Handing on the
        // resolved path makes a later rename replace the file behind the link and leave the link
        // in place.
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real) {
            why = std::string("its symbolic link cannot be resolved: ") + std::strerror(errno);
            return false;
        }
        target = real;
        std::free(real);
        return true;
    }
    if (!S_ISREG(st.st_mode)) {
        why = std::string("it is ") + describeKind(st.st_mode) + ", not a regular file";
        return false;
    }
    target = path;
    return true;
}

// Writes `data` to a new file beside `target` and renames it over `target` (a regular file or nothing, as
// outputTarget found it), keeping the old file's permissions. On failure the old file is untouched and the
// temporary file removed.
bool replaceFile(const std::string& target, const std::string& data, std::string& why) {
    // Grows with every attempt in the process, so two calls for the same target never try the same
    // temporary name.
    static unsigned counter = 0;
    struct stat old {};
    bool replacing = ::stat(target.c_str(), &old) == 0;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        // O_EXCL makes the call fail if the name is taken, so an existing file is never opened;
        // only that failure leads to another attempt. Creating the file beside the target keeps
        // both on one file system, which rename() needs.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        why = std::string("cannot create a temporary file beside it: ") + std::strerror(errno);
        return false;
    }
    // Builds the message before close() and unlink(), which could change errno. `fd` is captured
    // by reference, so once it is -1 the descriptor is not closed a second time.
    auto fail = [&](const char* what) {
        why = std::string(what) + ": " + std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(temp.c_str());
        return false;
    };
    // The mode given to open() is reduced by the umask, so the old permissions are set explicitly.
    // A new file keeps what open() gave it.
    if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0) {
        return fail("cannot keep the file's permissions");
    }
    // write() may take only part of the data. Of 10000 bytes a first call may take 4096, and the
    // next then starts at 4096 with 5904 left. Empty data skips the loop and leaves an empty file.
    for (std::size_t done = 0; done < data.size();) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return fail("cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so the target's name does not move to contents that have yet to
    // reach the disk.
    if (::fsync(fd) != 0) {
        return fail("cannot write");
    }
    int closed = ::close(fd);
    // Cleared before the result is looked at: the descriptor must not be closed again even when
    // close() reports an error.
    fd = -1;
    if (closed != 0) {
        return fail("cannot write");
    }
    // The target may have changed since it was checked: never rename over anything but a file.
    struct stat now {};
    // lstat() again, so a symbolic link that has appeared at the target counts as something other
    // than a file. A target that has vanished is fine, as the rename then creates it.
    if (::lstat(target.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
        ::unlink(temp.c_str());
        why = std::string("it is now ") + describeKind(now.st_mode) + ", not a regular file";
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        return fail("cannot move the written file into place");
    }
    return true;
}

} // namespace

bool ScriptRunner::parse(const std::string& text, const std::string& sourceName, std::vector<Step>& steps,
                         std::string& error) {
    steps.clear();
    int number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t newline = text.find('\n', at);
        std::size_t end = newline == std::string::npos ? text.size() : newline;
        std::string raw = text.substr(at, end - at);
        at = end + 1;
        ++number;
        std::string why;
        // Tested before comments are skipped, so a NUL is refused in a comment line as well. File
        // names later go through c_str(), where a NUL would cut them short.
        if (raw.find('\0') != std::string::npos) {
            why = "the line holds a NUL byte";
        } else {
            std::string line = trim(raw);
            // '#' starts a comment only as the first character of the trimmed line. "wait 1 #
            // pause" fails for its extra words, and "type a # b" types the '#' too.
            if (line.empty() || line[0] == '#') {
                continue;
            }
            Step step;
            step.line = number;
            if (parseStep(line, step, why)) {
                steps.push_back(std::move(step));
                continue;
            }
        }
        error = sourceName + ":" + std::to_string(number) + ": " + why;
        // The caller gets no steps at all instead of those that came before the bad line.
        steps.clear();
        return false;
    }
    return true;
}

ScriptRunner::ScriptRunner(ke::HeadlessRunner& runner, Screenshot screenshot)
    : runner_(runner), screenshot_(std::move(screenshot)) {}

int ScriptRunner::runFile(const std::string& path) {
    error_.clear();
    std::string text;
    if (!readScript(path, text, error_)) {
        ke::logAt(ke::LogLevel::Error, "script", "%s", error_.c_str());
        return 2;
    }
    return runText(text, path);
}

bool ScriptRunner::readScript(const std::string& path, std::string& text, std::string& error) {
    text.clear();
    auto fail = [&error](const std::string& message) {
        error = message;
        return false;
    };
    if (path.empty()) {
        return fail("no script to run: the file name is empty");
    }
    // Not blocking: a FIFO with no writer must not hold the start up (it is refused below).
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return fail(path + ": cannot open the script: " + std::strerror(errno));
    }
    struct stat st {};
    // Asks about the open descriptor, not the path, so the answer holds for the very file that is
    // read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool directory = S_ISDIR(st.st_mode);
        ::close(fd);
        return fail(
            path + ": cannot read the script: " +
            (directory ? "it is a directory" : "it is not a regular file (a device, a FIFO or a socket)"));
    }
    char buffer[65536];
    for (;;) {
        // Checked before every read. A read interrupted by a signal comes back here through
        // `continue`, so a quit signal is noticed before the read is tried again.
        if (ke::QuitSignal::received()) {
            ::close(fd);
            return fail(path + ": the read of the script was stopped by a signal");
        }
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // Copied before close(), which may change errno.
            std::string reason = std::strerror(errno);
            ::close(fd);
            return fail(path + ": cannot read the script: " + reason);
        }
        if (n == 0) {
            break;
        }
        // Tested before appending, so `text` never grows beyond the limit; a file of exactly 16
        // MiB is still accepted.
        if (text.size() + static_cast<std::size_t>(n) > kMaxScriptBytes) {
            ::close(fd);
            return fail(path + ": the script is longer than " + std::to_string(kMaxScriptBytes >> 20) +
                        " MiB, the most a script may be");
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    error.clear();
    return true;
}

// Returns 0 for a script stopped early by a quit step, a signal or the game as well as for one
// played to its end. quit_ is not reset here, so after a quit step a further call on the same
// object still parses its text but runs no step.
int ScriptRunner::runText(const std::string& text, const std::string& sourceName) {
    error_.clear();
    std::vector<Step> steps;
    if (!parse(text, sourceName, steps, error_)) {
        ke::logAt(ke::LogLevel::Error, "script", "%s", error_.c_str());
        return 2;
    }
    for (const Step& step : steps) {
        if (quit_ || runner_.isStopped()) {
            break; // a quit step, or a quit signal: no step after it may still write files
        }
        std::string why;
        if (!runStep(step, why)) {
            error_ = sourceName + ":" + std::to_string(step.line) + ": " + why;
            ke::logAt(ke::LogLevel::Error, "script", "%s", error_.c_str());
            return 2;
        }
        // Asked after each step, so the step that made the game end counts as done and the rest
        // are left out.
        if (ke::Director::getInstance()->isEndRequested()) {
            break; // the game ended itself (back key in the lobby, say)
        }
    }
    return 0;
}

// Relies on parse() for the shape of a step: numbers are indexed without a check of how many there
// are.
bool ScriptRunner::runStep(const Step& step, std::string& why) {
    const std::vector<double>& n = step.numbers;
    // Takes the pair starting at index i. For "drag 10 20 110 20 0.5" point(0) is (10, 20),
    // point(2) is (110, 20) and n[4] is the 0.5 seconds.
    auto point = [&n](std::size_t i) {
        return ke::Vec2(static_cast<float>(n[i]), static_cast<float>(n[i + 1]));
    };
    switch (step.kind) {
    case Step::Kind::Wait:
        runner_.advance(n[0]);
        return true;
    case Step::Kind::TapPoint:
        runner_.tap(point(0));
        return true;
    case Step::Kind::TapName: {
        // Looked up when the step runs, so the name may belong to a node that earlier steps
        // brought up.
        ke::Node* node =
            SceneQuery::findTopmostVisible(ke::Director::getInstance()->getRunningScene(), step.text);
        if (!node) {
            why = "no visible node named '" + step.text + "' to tap";
            return false;
        }
        // The runner is given a point, not the node, so the tap lands at the middle of the node's
        // content box.
        runner_.tap(SceneQuery::worldCentre(node));
        return true;
    }
    case Step::Kind::Drag:
        runner_.drag(point(0), point(2), n[4]);
        return true;
    case Step::Kind::Key:
        if (step.text == "backspace") {
            // The text is changed directly on the text input, so the runner is stepped afterwards;
            // typing below does the same.
            ke::TextInput::getInstance().deleteBackward();
            runner_.step();
        } else {
            runner_.key(ke::EventKeyboard::KeyCode::KEY_BACK);
        }
        return true;
    case Step::Kind::Type:
        if (!ke::TextInput::getInstance().insertText(step.text)) {
            why = "no text field has the keyboard to type into";
            return false;
        }
        runner_.step();
        return true;
    case Step::Kind::Shot: {
        // Calling an empty std::function would throw, so its absence is turned into a failed step.
        if (!screenshot_) {
            why = "screenshots need offscreen rendering, which is not available";
            return false;
        }
        std::string target;
        std::string whyNot;
        // The order matters: the screenshot is taken only once the path is accepted, and it gets
        // the resolved target. whyNot holds the reason of whichever of the two failed.
        if (!outputTarget(step.text, target, whyNot) || !screenshot_(target, whyNot)) {
            why = "shot " + step.text + " failed: " + whyNot;
            return false;
        }
        return true;
    }
    case Step::Kind::Dump: {
        std::string target;
        std::string whyNot;
        // Without a running scene this is the JSON value null. The added newline ends the file's
        // last line.
        std::string json = SceneQuery::dumpJson(ke::Director::getInstance()->getRunningScene()) + "\n";
        if (!outputTarget(step.text, target, whyNot) || !replaceFile(target, json, whyNot)) {
            why = "dump " + step.text + " failed: " + whyNot;
            return false;
        }
        return true;
    }
    case Step::Kind::Background:
        runner_.enterBackground();
        return true;
    case Step::Kind::Foreground:
        runner_.enterForeground();
        return true;
    case Step::Kind::Quit:
        // Only sets the flag; the loop in runText() sees it before the next step and stops there.
        quit_ = true;
        return true;
    }
    // Reached only for a kind outside the enumeration, since every case above returns.
    return false;
}
