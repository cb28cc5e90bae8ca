#include "ScriptRunner.h"

#include "SceneQuery.h"
#include "base/Log.h"
#include "input/Event.h"
#include "platform/HeadlessRunner.h"
#include "scene/Director.h"
#include "scene/Scene.h"

#include "input/TextInput.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) {
        return "";
    }
    auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Parses a finite number; false on anything else ("1.5x", "nan", "").
bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    out = std::strtod(s.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(out);
}

bool parseNumbers(const std::vector<std::string>& words, std::size_t from, std::size_t count,
                  std::vector<double>& out) {
    if (words.size() != from + count) {
        return false;
    }
    out.clear();
    for (std::size_t i = from; i < words.size(); ++i) {
        double v = 0;
        if (!parseNumber(words[i], v)) {
            return false;
        }
        out.push_back(v);
    }
    return true;
}

bool writeText(const std::string& path, const std::string& text, std::string& why) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        why = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    out << text << "\n";
    return static_cast<bool>(out);
}

} // namespace

ScriptRunner::ScriptRunner(ke::HeadlessRunner& runner, Screenshot screenshot)
    : runner_(runner), screenshot_(std::move(screenshot)) {}

int ScriptRunner::runFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error_ = path + ": cannot open the script: " + std::strerror(errno);
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return runText(text.str(), path);
}

int ScriptRunner::runText(const std::string& text, const std::string& sourceName) {
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (!quit_ && std::getline(lines, raw)) {
        ++number;
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::string why;
        if (!runStep(line, why)) {
            error_ = sourceName + ":" + std::to_string(number) + ": " + why;
            ke::logAt(ke::LogLevel::Error, "script", "%s", error_.c_str());
            return 2;
        }
        if (ke::Director::getInstance()->isEndRequested()) {
            break; // the game ended itself (back key in the lobby, say)
        }
    }
    return 0;
}

bool ScriptRunner::runStep(const std::string& line, std::string& why) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    const std::string& step = words[0];
    std::vector<double> n;

    if (step == "wait") {
        if (!parseNumbers(words, 1, 1, n) || n[0] < 0) {
            why = "wait needs one number of seconds, e.g. 'wait 1.5'";
            return false;
        }
        runner_.advance(n[0]);
        return true;
    }
    if (step == "tap") {
        if (words.size() == 3 && parseNumbers(words, 1, 2, n)) {
            runner_.tap(ke::Vec2(static_cast<float>(n[0]), static_cast<float>(n[1])));
            return true;
        }
        if (words.size() != 2) {
            why = "tap needs a point 'tap X Y' or a node name 'tap NAME'";
            return false;
        }
        ke::Node* node =
            SceneQuery::findTopmostVisible(ke::Director::getInstance()->getRunningScene(), words[1]);
        if (!node) {
            why = "no visible node named '" + words[1] + "' to tap";
            return false;
        }
        runner_.tap(SceneQuery::worldCentre(node));
        return true;
    }
    if (step == "drag") {
        if (!parseNumbers(words, 1, 5, n) || n[4] < 0) {
            why = "drag needs 'drag X1 Y1 X2 Y2 SECONDS'";
            return false;
        }
        runner_.drag(ke::Vec2(static_cast<float>(n[0]), static_cast<float>(n[1])),
                     ke::Vec2(static_cast<float>(n[2]), static_cast<float>(n[3])), n[4]);
        return true;
    }
    if (step == "key") {
        if (words.size() == 2 && (words[1] == "back" || words[1] == "escape")) {
            runner_.key(ke::EventKeyboard::KeyCode::KEY_BACK);
            return true;
        }
        if (words.size() == 2 && words[1] == "backspace") {
            ke::TextInput::getInstance().deleteBackward();
            runner_.step();
            return true;
        }
        why = "unknown key '" + (words.size() > 1 ? words[1] : std::string()) + "' (known: back, backspace)";
        return false;
    }
    if (step == "type") {
        std::string text = trim(line.substr(4));
        if (!ke::TextInput::getInstance().insertText(text)) {
            why = "no text field has the keyboard to type into";
            return false;
        }
        runner_.step();
        return true;
    }
    if (step == "shot") {
        if (words.size() != 2) {
            why = "shot needs one file name, e.g. 'shot lobby.png'";
            return false;
        }
        if (!screenshot_) {
            why = "screenshots need offscreen rendering, which is not available";
            return false;
        }
        std::string whyNot;
        if (!screenshot_(words[1], whyNot)) {
            why = "shot " + words[1] + " failed: " + whyNot;
            return false;
        }
        return true;
    }
    if (step == "dump") {
        if (words.size() != 2) {
            why = "dump needs one file name, e.g. 'dump scene.json'";
            return false;
        }
        return writeText(words[1], SceneQuery::dumpJson(ke::Director::getInstance()->getRunningScene()), why);
    }
    if (step == "quit") {
        if (words.size() != 1) {
            why = "quit takes nothing after it";
            return false;
        }
        quit_ = true;
        return true;
    }
    why = "unknown step '" + step + "' (steps: wait, tap, drag, key, type, shot, dump, quit)";
    return false;
}
