// Scripted play: each step against a small scene on the virtual clock, and the errors that stop a run.
#include "ScriptRunner.h"
#include "EngineTest.h"
#include "GameApplication.h"
#include "Kobal_Sqlite.h"
#include "LoadingLayer.h"
#include "RecordingHost.h"
#include "SceneQuery.h"
#include "audio/AudioPlayer.h"
#include "audio/RecordingAudioBackend.h"
#include "input/EventDispatcher.h"
#include "input/EventListener.h"
#include "input/Touch.h"
#include "io/FileUtils.h"
#include "platform/Host.h"
#include "platform/QuitSignal.h"
#include "scene/Director.h"
#include "ui/Button.h"
#include "ui/TextField.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace ke;

// Scripts act on a bare scene, and their effects are collected in two lists in the order they
// happen: button presses and requested screenshots. A test can then compare a whole list, which
// catches extra and misplaced effects as well as absent ones.
class ScriptRunnerTest : public kt::EngineTest {
protected:
    std::vector<std::string> presses;
    std::vector<std::string> shots;

    // The screenshot callback records the path and reports success without writing an image, so a
    // `shot` step leaves no new file on disk in these tests. It holds `this`, so the runner must
    // not outlive the fixture.
    ScriptRunner makeRunner() {
        return ScriptRunner(run, [this](const std::string& path, std::string&) {
            shots.push_back(path);
            return true;
        });
    }

    // The parent's name goes into the record because tests put buttons of the same name under
    // different parents. Only ENDED is recorded, so one complete tap gives one entry, such as
    // "lobby/button_ok".
    ui::Button* button(Node* parent, const std::string& name, Vec2 at, int z = 0) {
        auto* b = ui::Button::create();
        b->setName(name);
        b->setContentSize(Size(100, 60));
        b->setPosition(at);
        b->addTouchEventListener([this, name, parent](Ref*, ui::Widget::TouchEventType type) {
            if (type == ui::Widget::TouchEventType::ENDED) {
                presses.push_back(parent->getName() + "/" + name);
            }
        });
        parent->addChild(b, z);
        return b;
    }
};

// The two buttons of the same name lie apart, at (100, 100) and (400, 400), so a recorded press
// proves both which node was chosen and that the tap landed on it. The panel has the higher z
// order, so the bare name must find its button, while the path reaches the one in the lobby below.
TEST_F(ScriptRunnerTest, TapByNameHitsTheTopmostVisibleNodeAndPathsNarrowTheChoice) {
    Node* lobby = Node::create();
    lobby->setName("lobby");
    Node* panel = Node::create();
    panel->setName("panel");
    scene->addChild(lobby, 0);
    scene->addChild(panel, 1);
    button(lobby, "button_ok", Vec2(100, 100));
    button(panel, "button_ok", Vec2(400, 400));
    ui::Button* hidden = button(panel, "button_hidden", Vec2(300, 300));
    hidden->setVisible(false);

    ScriptRunner script = makeRunner();
    EXPECT_EQ(script.runText("tap button_ok\ntap lobby/button_ok\n", "taps.txt"), 0) << script.error();
    EXPECT_EQ(presses, (std::vector<std::string>{"panel/button_ok", "lobby/button_ok"}));

    EXPECT_EQ(script.runText("# a comment\n\ntap button_hidden\n", "taps.txt"), 2);
    EXPECT_EQ(script.error(), "taps.txt:3: no visible node named 'button_hidden' to tap");

    // A path with an empty part names nothing, rather than the path without it.
    for (const char* path : {"lobby//button_ok", "lobby/button_ok/", "/button_ok", "/", ""}) {
        EXPECT_EQ(SceneQuery::findTopmostVisible(scene, path), nullptr) << path;
    }
}

// These cases fix the start of each message and the line it names; the full wording of malformed
// lines is compared in a later test. Some steps are wrong as written, others only against the
// current scene, and both kinds end with status 2.
TEST_F(ScriptRunnerTest, BadStepsStopTheRunWithTheirLineNumber) {
    struct Case {
        const char* script;
        const char* error;
    };
    // A single word after `tap` is taken as a node name even if it is a number, so "tap 10" looks
    // for a node called '10', while three numbers fit neither form. "type hello" is well formed
    // and fails only because no field has been tapped to take the keyboard.
    const std::vector<Case> cases = {
        {"wait 1\njump 3\nquit\n", "s.txt:2: unknown step 'jump'"},
        {"wait soon\n", "s.txt:1: wait needs one number of seconds"},
        {"wait -1\n", "s.txt:1: wait needs one number of seconds"},
        {"tap 10\n", "s.txt:1: no visible node named '10'"},
        {"tap 1 2 3\n", "s.txt:1: tap needs a point"},
        {"drag 0 0 10 10\n", "s.txt:1: drag needs"},
        {"key home\n", "s.txt:1: unknown key 'home'"},
        {"shot\n", "s.txt:1: shot needs one file name"},
        {"dump a b\n", "s.txt:1: dump needs one file name"},
        {"type hello\n", "s.txt:1: no text field has the keyboard"},
        {"quit now\n", "s.txt:1: quit takes nothing"},
        {"wait 1\nbackground 1\n", "s.txt:2: background takes nothing after it"},
        {"foreground now\n", "s.txt:1: foreground takes nothing after it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A new runner for each case keeps the error of one from passing for the error of the
        // next.
        ScriptRunner script = makeRunner();
        EXPECT_EQ(script.runText(c.script, "s.txt"), 2);
        // rfind with position 0 can match only at the very start, so this is a test for a prefix.
        EXPECT_EQ(script.error().rfind(c.error, 0), 0u) << script.error();
    }
    ScriptRunner script = makeRunner();
    EXPECT_EQ(script.runFile(dir->file("missing.txt")), 2);
    EXPECT_NE(script.error().find("cannot open the script"), std::string::npos);
}

// One script carries state from step to step: the tap gives the field the keyboard, which `type`
// and `key` then need. The drag stays between (0, 0) and (100, 50), far from the field at (320,
// 600), so it cannot be what focuses it.
TEST_F(ScriptRunnerTest, WaitDragTypeShotAndQuitDoWhatTheySay) {
    std::vector<Vec2> moves;
    auto* field = ui::TextField::create("name", "Arail", 24);
    field->setContentSize(Size(200, 40));
    field->setPosition(320, 600);
    scene->addChild(field);
    auto* pad = Node::create();
    scene->addChild(pad);
    auto* l = EventListenerTouchOneByOne::create();
    // Returning true claims the touch; without it no moves would be delivered to this listener.
    l->onTouchBegan = [](Touch*, Event*) { return true; };
    l->onTouchMoved = [&](Touch* t, Event*) { moves.push_back(t->getLocation()); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, pad);

    ScriptRunner script = makeRunner();
    double before = Director::getInstance()->getTotalTime();
    EXPECT_EQ(script.runText("wait 1.5\n"
                             "drag 0 0 100 50 0.5\n"
                             "tap 320 600\n"
                             "type 小明 Lee\n"
                             "key backspace\n"
                             "shot first.png\n"
                             "quit\n"
                             "shot never.png\n",
                             "play.txt"),
              0)
        << script.error();
    EXPECT_TRUE(script.quitRequested());
    // The wait and the drag account for 2.0 s; the tolerance leaves room for a few frames spent by
    // the other steps.
    EXPECT_NEAR(Director::getInstance()->getTotalTime() - before, 1.5 + 0.5, 0.1);
    // Thirty moves in 0.5 s is one every sixtieth of a second. The tap that follows must add none,
    // and the last move has to fall exactly on the end point of the drag, not one step short of
    // it.
    ASSERT_EQ(moves.size(), 30u);
    EXPECT_EQ(moves.back(), Vec2(100, 50));
    // The space inside the typed text is kept, and backspace takes off one character, the last
    // 'e'.
    EXPECT_EQ(field->getString(), "小明 Le");
    // The step after `quit` asks for never.png, so its absence shows that the rest of the script
    // was dropped.
    EXPECT_EQ(shots, (std::vector<std::string>{"first.png"}));
}

// Both nodes carry values unlike the defaults, so a field that is missing from the dump or mixed
// up with another shows at once. The dump is parsed back from the file, which also proves that it
// is valid JSON.
TEST_F(ScriptRunnerTest, DumpWritesTheSceneTreeWithBoxesTextsAndImages) {
    Node* panel = Node::create();
    panel->setName("panel");
    panel->setTag(112);
    panel->setContentSize(Size(200, 100));
    panel->setPosition(50, 60);
    panel->setOpacity(128);
    scene->addChild(panel);
    auto* field = ui::TextField::create("type here", "Arail", 20);
    field->setName("input");
    panel->addChild(field);

    ScriptRunner script = makeRunner();
    std::string out = dir->file("tree.json");
    ASSERT_EQ(script.runText("dump " + out + "\n", "d.txt"), 0) << script.error();
    auto tree = nlohmann::json::parse(kt::readFile(out));
    EXPECT_EQ(tree["type"], "Scene");
    const auto& p = tree["children"][0];
    EXPECT_EQ(p["name"], "panel");
    EXPECT_EQ(p["tag"], 112);
    EXPECT_EQ(p["opacity"], 128);
    EXPECT_EQ(p["visible"], true);
    // The box is x, y, width and height: the panel's position (50, 60) followed by its size of 200
    // by 100.
    EXPECT_EQ(p["box"], nlohmann::json::array({50.0, 60.0, 200.0, 100.0}));
    EXPECT_EQ(p["children"][0]["name"], "input");
    // The placeholder "type here" is not dumped as the field's text; nothing has been typed, so
    // the text is empty.
    EXPECT_EQ(p["children"][0]["text"], "");
}

// Malformed lines, each placed as line 3 after a step and a comment: the run stops there with the line's
// number, before the step on line 1 has let any time pass.
TEST_F(ScriptRunnerTest, MalformedLinesStopTheRunAtTheirLineBeforeAnyStepRuns) {
    // Messages are put together from the step's usage text, the quoted word and the reason. They
    // are compared whole below, so a change of wording in the runner has to be made here as well.
    const std::string wait = "wait needs one number of seconds, e.g. 'wait 1.5'";
    const std::string tap = "tap needs a point 'tap X Y' or a node name 'tap NAME'";
    const std::string drag = "drag needs 'drag X1 Y1 X2 Y2 SECONDS'";
    const std::string day = " is longer than one virtual day (86400 s), the longest a step may take";
    const std::string outside = " is outside the coordinate range -10000 to 10000";
    const std::string emptyPart = " has an empty part (a leading, trailing or doubled '/')";
    struct Case {
        std::string line;
        std::string reason;
    };
    // The strings with an embedded NUL are built with an explicit length, since a plain literal
    // would end at the NUL and leave the valid line "wait 1". Words quoted in an error have
    // control characters escaped: the ESC byte comes out as \x1b, so it cannot act on a terminal.
    const std::vector<Case> cases = {
        // Seconds: plain decimals from 0 to one virtual day, nothing after them.
        {"wait 4e7", wait + ": '4e7'" + day},
        {"wait 1e10", wait + ": '1e10'" + day},
        {"wait 86400.5", wait + ": '86400.5'" + day},
        {"wait -1", wait + ": '-1' is negative"},
        {"wait 1e400", wait + ": '1e400' is out of range"},
        {"wait nan", wait + ": 'nan' is not a number"},
        {"wait inf", wait + ": 'inf' is not a number"},
        {"wait -inf", wait + ": '-inf' is not a number"},
        {"wait 0x10", wait + ": '0x10' is not a number"},
        {"wait 1.5x", wait + ": '1.5x' is not a number"},
        {"wait 1,5", wait + ": '1,5' is not a number"},
        {"wait 1e", wait + ": '1e' is not a number"},
        {std::string("wait 1\0junk", 11), "the line holds a NUL byte"},
        {std::string("wait 1\0", 7), "the line holds a NUL byte"},
        {"wait", wait},
        {"wait 1 2", wait},
        // Points: two numbers within the coordinate range; names: no empty part.
        {"tap 1e10 5", tap + ": '1e10'" + outside},
        {"tap 5 -10000.5", tap + ": '-10000.5'" + outside},
        {"tap 5 nan", tap + ": 'nan' is not a number"},
        {"tap panel/", tap + ": 'panel/'" + emptyPart},
        {"tap /panel", tap + ": '/panel'" + emptyPart},
        {"tap panel//button_ok", tap + ": 'panel//button_ok'" + emptyPart},
        {"tap /", tap + ": '/'" + emptyPart},
        {"drag 0 0 10 10 1e10", drag + ": '1e10'" + day},
        {"drag 0 0 10 10 -0.5", drag + ": '-0.5' is negative"},
        {"drag 0 0 -20000 10 1", drag + ": '-20000'" + outside},
        {"drag 0 0 10 10 inf", drag + ": 'inf' is not a number"},
        {"drag 0 0 10 10 1 2", drag},
        // Other steps.
        {"type", "type needs the text to type, e.g. 'type Lee'"},
        {"type \t ", "type needs the text to type, e.g. 'type Lee'"},
        {"key\tescape now", "unknown key 'escape' (known: back, backspace)"},
        {"background 1", "background takes nothing after it"},
        {"foreground\t-", "foreground takes nothing after it"},
        {"Background",
         "unknown step 'Background' (steps: wait, tap, drag, key, type, shot, dump, background, "
         "foreground, quit)"},
        {"\x1b[2Jwait 1", "unknown step '\\x1b[2Jwait' (steps: wait, tap, drag, key, type, shot, dump, "
                          "background, foreground, quit)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string out = dir->file("early.json");
        ScriptRunner script = makeRunner();
        double before = Director::getInstance()->getTotalTime();
        EXPECT_EQ(script.runText("dump " + out + "\n# then\n" + c.line + "\nwait 1\n", "s.txt"), 2);
        EXPECT_EQ(script.error(), "s.txt:3: " + c.reason);
        // Exact equality is right here, because not even one frame may have run.
        EXPECT_EQ(Director::getInstance()->getTotalTime(), before);
        EXPECT_NE(::access(out.c_str(), F_OK), 0) << "the dump on line 1 ran";
    }

    // The longest wait and drag, and the edges of the coordinate range, are accepted.
    std::vector<ScriptRunner::Step> steps;
    std::string error;
    // Parsing alone is enough to show that the limits are inclusive; running these lines would
    // mean simulating two whole virtual days. The exponent forms must come out as plain values,
    // 1e4 as 10000.
    ASSERT_TRUE(ScriptRunner::parse("wait 86400\nwait 0\ndrag -10000 10000 1e4 -1e4 86400\ntap -0 2.5e3\n",
                                    "edge.txt", steps, error))
        << error;
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].numbers, (std::vector<double>{86400}));
    EXPECT_EQ(steps[2].numbers, (std::vector<double>{-10000, 10000, 10000, -10000, 86400}));
    // A step keeps the line it came from, which lets an error found while running name its place
    // in the script.
    EXPECT_EQ(steps[3].line, 4);
}

// Form feeds, vertical tabs and the like make a blank line, and separate words like spaces do.
TEST_F(ScriptRunnerTest, LinesOfAnyWhiteSpaceAreBlank) {
    ScriptRunner script = makeRunner();
    double before = Director::getInstance()->getTotalTime();
    // Only the newline ends a line. The text has six lines with one step on the fifth, where a
    // form feed separates `wait` from 0.5 and the carriage return at the end is ignored, so files
    // with CRLF line ends work too.
    EXPECT_EQ(script.runText("\f\n\v\n \t\r\n\f\v \nwait\f0.5\v\r\n\v", "blank.txt"), 0) << script.error();
    EXPECT_NEAR(Director::getInstance()->getTotalTime() - before, 0.5, 0.02);
    EXPECT_EQ(script.runText("\f\nbogus\n", "blank.txt"), 2);
    EXPECT_EQ(script.error().rfind("blank.txt:2: unknown step 'bogus'", 0), 0u) << script.error();
}

// When the file itself cannot be read, the message starts with its path and has no line number.
// Errors in its content have the form path:line. One runner is used throughout, so the last check
// also covers what is left of earlier errors.
TEST_F(ScriptRunnerTest, ScriptFilesThatCannotBeReadAreRefused) {
    ScriptRunner script = makeRunner();
    EXPECT_EQ(script.runFile(dir->path()), 2);
    EXPECT_EQ(script.error(), dir->path() + ": cannot read the script: it is a directory");
    EXPECT_EQ(script.runFile(""), 2);
    EXPECT_EQ(script.error(), "no script to run: the file name is empty");
    kt::writeFile(dir->file("plain.txt"), "wait 0.1\n");
    // A regular file used as a folder makes the open fail, and the system's own reason ends the
    // message.
    EXPECT_EQ(script.runFile(dir->file("plain.txt/steps.txt")), 2);
    EXPECT_EQ(script.error(), dir->file("plain.txt/steps.txt") + ": cannot open the script: Not a directory");

    kt::writeFile(dir->file("bad.txt"), "wait 0.1\nwait 1e10\n");
    EXPECT_EQ(script.runFile(dir->file("bad.txt")), 2);
    EXPECT_EQ(script.error().rfind(dir->file("bad.txt") + ":2: wait needs", 0), 0u) << script.error();
    EXPECT_EQ(script.runFile(dir->file("plain.txt")), 0) << script.error();
    // A run that succeeds clears the error left by the failed runs before it.
    EXPECT_EQ(script.error(), "");
}

// Only a regular file of at most 16 MiB is read: devices, FIFOs (even with no writer) and anything longer
// are refused at once, a quit signal ends the read, and a long word is quoted by its start only.
TEST_F(ScriptRunnerTest, OnlyARegularFileOfAtMost16MiBIsReadAndLongWordsAreQuotedShort) {
    ScriptRunner script = makeRunner();
    // This device never reaches an end, so a reader that relied on end of file would not return.
    EXPECT_EQ(script.runFile("/dev/zero"), 2);
    EXPECT_EQ(script.error(),
              "/dev/zero: cannot read the script: it is not a regular file (a device, a FIFO or a socket)");
    const std::string fifo = dir->file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(script.runFile(fifo), 2) << "no writer: refused, not waited for";
    EXPECT_EQ(script.error(),
              fifo + ": cannot read the script: it is not a regular file (a device, a FIFO or a socket)");

    // The file is exactly as long as allowed: one huge comment line whose last byte is the
    // newline. It holds no steps, so accepting it gives status 0, and the seven bytes of "wait
    // 1\n" added below put it over the limit.
    std::string big(ScriptRunner::kMaxScriptBytes, '#');
    big[ScriptRunner::kMaxScriptBytes - 1] = '\n';
    kt::writeFile(dir->file("limit.txt"), big);
    EXPECT_EQ(script.runFile(dir->file("limit.txt")), 0) << script.error();
    kt::writeFile(dir->file("over.txt"), big + "wait 1\n");
    EXPECT_EQ(script.runFile(dir->file("over.txt")), 2);
    EXPECT_EQ(script.error(),
              dir->file("over.txt") + ": the script is longer than 16 MiB, the most a script may be");

    // The handler has to be in place before the signal is raised, as SIGTERM would otherwise end
    // the test process.
    ke::QuitSignal::install();
    ::raise(SIGTERM);
    // The same file was accepted a moment ago, so only the pending signal can stop it. A signal
    // during the read gives status 2, unlike one that arrives between steps, which ends the script
    // with 0.
    EXPECT_EQ(script.runFile(dir->file("limit.txt")), 2);
    EXPECT_EQ(script.error(), dir->file("limit.txt") + ": the read of the script was stopped by a signal");
    // Without this the pending quit would also stop the read of the next file.
    ke::QuitSignal::clear();

    // The word is five million sevens and an 'x', 5000001 bytes in all. The error must give its
    // start and that length, and stay below 300 bytes with the path included.
    kt::writeFile(dir->file("word.txt"), "wait " + std::string(5000000, '7') + "x\n");
    EXPECT_EQ(script.runFile(dir->file("word.txt")), 2);
    EXPECT_LT(script.error().size(), 300u) << script.error().substr(0, 300);
    EXPECT_NE(script.error().find("'7777777777777777777777777777777777777777...' (5000001 bytes)"),
              std::string::npos)
        << script.error().substr(0, 300);
}

// What is in a folder, but for the names given.
std::set<std::string> folderEntries(const std::string& folder) {
    std::set<std::string> names;
    // A folder that cannot be opened gives an empty set, the same as an empty folder.
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") {
                names.insert(name);
            }
        }
        ::closedir(d);
    }
    return names;
}

// lstat looks at a link itself and not at its target, so a link replaced by a file shows as a
// change of kind. A path with nothing there gives 0, which lets the same comparison show that
// nothing was created.
mode_t kindAt(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// shot and dump never replace or write into anything but a regular file, and leave nothing behind.
TEST_F(ScriptRunnerTest, ShotAndDumpRefuseEverythingButNewAndRegularFiles) {
    std::string fifo = dir->file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader on the FIFO, so a writer that wrongly opens it does not block the test but is seen.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::mkdir(dir->file("folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("/dev/null", dir->file("to-null").c_str()), 0);
    ASSERT_EQ(::symlink(dir->file("folder").c_str(), dir->file("to-folder").c_str()), 0);
    ASSERT_EQ(::symlink(dir->file("gone").c_str(), dir->file("to-nothing").c_str()), 0);
    // Taken once the whole setup is in place, so any temporary file left by a refused step shows
    // up as a difference.
    const std::set<std::string> before = folderEntries(dir->path());

    struct Case {
        std::string path;
        std::string reason;
    };
    // The cases cover a special file named directly, one reached through a link, a link with no
    // target, and a missing parent folder. The last name, 300 characters long, passes the usual
    // limit of 255, so the system's own error text is expected.
    const std::vector<Case> cases = {
        {fifo, "it is a FIFO, not a regular file"},
        {dir->file("folder"), "it is a directory, not a regular file"},
        {dir->file("folder/"), "it is a directory, not a regular file"},
        {"/dev/null", "it is a character device, not a regular file"},
        {dir->file("to-null"), "it is a symbolic link to a character device, not to a regular file"},
        {dir->file("to-folder"), "it is a symbolic link to a directory, not to a regular file"},
        {dir->file("to-nothing"), "it is a symbolic link to nothing"},
        {dir->file("nowhere/scene.json"), "there is no folder " + dir->file("nowhere") + " to write into"},
        {dir->file(std::string(300, 'n')), "File name too long"},
    };
    // Both steps have to refuse the same paths for the same reasons; only the step's name in the
    // message differs.
    for (const char* step : {"shot", "dump"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(step) + " " + c.path);
            mode_t kind = kindAt(c.path);
            ScriptRunner script = makeRunner();
            EXPECT_EQ(script.runText(std::string(step) + " " + c.path + "\n", "w.txt"), 2);
            EXPECT_EQ(script.error(),
                      "w.txt:1: " + std::string(step) + " " + c.path + " failed: " + c.reason);
            EXPECT_EQ(kindAt(c.path), kind);
        }
    }
    // The callback always succeeds, so the refusals of `shot` must have come from the runner
    // before it was called.
    EXPECT_EQ(shots, std::vector<std::string>{}) << "the screenshot was asked for a refused path";
    EXPECT_EQ(folderEntries(dir->path()), before);
    EXPECT_EQ(folderEntries(dir->file("folder")), std::set<std::string>{});
    char byte = 0;
    // With no writer the read gives 0, and with a writer that has sent nothing it gives -1; only a
    // byte that really arrived makes it positive.
    EXPECT_LE(::read(reader, &byte, 1), 0) << "something was written into the FIFO";
    ::close(reader);
}

// Two dumps and two shots cover a plain file, links to a file and a path that does not exist yet.
// Both links lead to the same real file, so the dump and the shot can be checked against one
// target.
TEST_F(ScriptRunnerTest, DumpReplacesARegularFileWholeAndWritesThroughALinkToOne) {
    std::string kept = dir->file("kept.json");
    // The old content is far longer than the dump of this small scene, so overwriting in place
    // without cutting the file would leave a tail of 'x' that breaks the parse below.
    kt::writeFile(kept, std::string(100000, 'x'));
    // An unusual mode, so that finding it again after the dump shows the file's permissions were
    // carried over.
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    std::string real = dir->file("real.json");
    kt::writeFile(real, "old");
    ASSERT_EQ(::symlink(real.c_str(), dir->file("link.json").c_str()), 0);
    ASSERT_EQ(::symlink(real.c_str(), dir->file("link.png").c_str()), 0);

    ScriptRunner script = makeRunner();
    ASSERT_EQ(script.runText("dump " + kept + "\ndump " + dir->file("link.json") + "\nshot " +
                                 dir->file("link.png") + "\nshot " + dir->file("new.png") + "\n",
                             "w.txt"),
              0)
        << script.error();
    EXPECT_EQ(nlohmann::json::parse(kt::readFile(kept))["type"], "Scene"); // no tail of the old content
    struct stat st {};
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The link must still be a link, with the new content in the file it points to; replacing the
    // link itself would leave "old" in real.json.
    EXPECT_EQ(kindAt(dir->file("link.json")), static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(nlohmann::json::parse(kt::readFile(real))["type"], "Scene");

    char* resolved = ::realpath(real.c_str(), nullptr);
    ASSERT_NE(resolved, nullptr);
    // For a link the callback is given the resolved target, for a new file the path as written.
    // The expected path comes from realpath because the temporary folder's own path may contain
    // links as well.
    EXPECT_EQ(shots, (std::vector<std::string>{resolved, dir->file("new.png")}));
    std::free(resolved);
    // new.png is not among the entries, as the callback writes nothing; any further name would be
    // a leftover of the writing.
    EXPECT_EQ(folderEntries(dir->path()),
              (std::set<std::string>{"kept.json", "real.json", "link.json", "link.png"}));
}

// The old file must survive a write that breaks off half way, so the new content may not touch it
// before it is complete. The final folder listing shows that the partial output is removed too.
TEST_F(ScriptRunnerTest, AFailedDumpSaysWhyAndLeavesTheOldFileAsItWas) {
    std::string out = dir->file("scene.json");
    kt::writeFile(out, "old\n");
    for (int i = 0; i < 50; ++i) {
        scene->addChild(Node::create()); // a dump well beyond the size allowed below
    }

    // Files may grow to 64 bytes only, as if the disk filled up during the write.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Growing a file past the limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with "File too large" and the runner can report it.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, since a process without privileges could not raise the hard
    // one again.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    ScriptRunner script = makeRunner();
    // The status is kept and checked only after the limit and the handler are restored, so that
    // the limit applies to this run alone and not to what the test itself may write.
    int status = script.runText("dump " + out + "\n", "d.txt");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(status, 2);
    EXPECT_EQ(script.error(), "d.txt:1: dump " + out + " failed: cannot write: File too large");
    EXPECT_EQ(kt::readFile(out), "old\n");
    EXPECT_EQ(folderEntries(dir->path()), std::set<std::string>{"scene.json"});
}

// SIGTERM or SIGINT arriving between steps: the steps after it run no more, also those that let no time
// pass (a wait would end the run anyway, the director being ended).
TEST_F(ScriptRunnerTest, AQuitSignalStopsTheScriptBeforeItsNextStep) {
    QuitSignal::install();
    std::string out = dir->file("after.json");
    ScriptRunner script = makeRunner();
    std::raise(SIGTERM);
    // A quit between steps is a normal end, so the status is 0, although none of the three steps
    // has run.
    EXPECT_EQ(script.runText("dump " + out + "\nshot " + dir->file("after.png") + "\nwait 1\n", "q.txt"), 0)
        << script.error();
    EXPECT_NE(::access(out.c_str(), F_OK), 0) << "the dump after the signal ran";
    EXPECT_TRUE(shots.empty()) << "the shot after the signal ran";
    // The quit is process-wide, so it is cleared here and does not reach later tests.
    QuitSignal::clear();
}

// The game itself, launched on the runner as the program does: `background` and `foreground` reach it as
// the platform's notifications. The loading screen stands for every screen here.
class ScriptedGameTest : public ScriptRunnerTest {
protected:
    // Only borrowed: SetUp hands the backend over to AudioPlayer, so this pointer must not be used
    // once TearDown has set another backend.
    RecordingAudioBackend* audio = nullptr;
    GameApplication app;
    LoadingLayer* loading = nullptr;

    void SetUp() override {
        ScriptRunnerTest::SetUp();
        Director::getInstance()->reset(); // the game runs its own first scene
        FileUtils::getInstance()->setSearchPaths({KOBAL_RESOURCES_DIR});
        auto backend = std::make_unique<RecordingAudioBackend>();
        // The pointer has to be taken before the move, which leaves `backend` empty.
        audio = backend.get();
        AudioPlayer::setBackend(std::move(backend));
        RecordingHost::install();
        Kobal_Sqlite::resetForTests();
        // Resources, audio and host are set up before this call, because launching already brings
        // up the first scene: it is running as soon as launch returns.
        ASSERT_TRUE(run.launch(app));
        Scene* first = Director::getInstance()->getRunningScene();
        ASSERT_NE(first, nullptr);
        ASSERT_FALSE(first->getChildren().empty());
        loading = dynamic_cast<LoadingLayer*>(first->getChildren()[0]);
        ASSERT_NE(loading, nullptr);
    }

    void TearDown() override {
        // The game's scene goes first, while the recording host and audio backend it was using are
        // still in place.
        Director::getInstance()->reset();
        Host::setEnvironment(nullptr);
        AudioPlayer::setBackend(nullptr);
        Kobal_Sqlite::resetForTests();
        ScriptRunnerTest::TearDown();
    }
};

TEST_F(ScriptedGameTest, BackgroundStopsTheFrameLoopAndPausesTheMusicUntilForeground) {
    ScriptRunner script = makeRunner();
    // One second lets some coins land, which gives a count above zero to compare with. The script
    // ends while the game is in the background, and that state carries over to the next runText
    // call.
    ASSERT_EQ(script.runText("wait 1\nbackground\n", "pause.txt"), 0) << script.error();
    const int arrived = loading->getArrivedCoins();
    const double gameTime = Director::getInstance()->getTotalTime();
    ASSERT_GT(arrived, 0);
    EXPECT_FALSE(Director::getInstance()->isAnimating());
    EXPECT_TRUE(audio->isMusicPaused());
    EXPECT_EQ(audio->count("pauseMusic"), 1);
    EXPECT_EQ(audio->count("resumeMusic"), 0);

    // Time passes for the runner, not for the game: nothing lands, nothing moves.
    ASSERT_EQ(script.runText("wait 5\n", "pause.txt"), 0) << script.error();
    EXPECT_EQ(loading->getArrivedCoins(), arrived);
    // The game's clock must not have moved at all, so this is compared exactly and not within a
    // tolerance.
    EXPECT_EQ(Director::getInstance()->getTotalTime(), gameTime);

    ASSERT_EQ(script.runText("foreground\nwait 1\n", "pause.txt"), 0) << script.error();
    EXPECT_TRUE(Director::getInstance()->isAnimating());
    EXPECT_FALSE(audio->isMusicPaused());
    EXPECT_EQ(audio->count("resumeMusic"), 1);
    EXPECT_GT(loading->getArrivedCoins(), arrived);
    // Only the second after `foreground` counts. A game that caught up on the five paused seconds
    // would show about 6.0 here.
    EXPECT_NEAR(Director::getInstance()->getTotalTime() - gameTime, 1.0, 0.02);
}

// A pause and return in one script, with the steps letting no time pass themselves.
TEST_F(ScriptedGameTest, APauseInTheMiddleOfAScriptDelaysTheGameByItsLength) {
    ScriptRunner script = makeRunner();
    const double before = run.time();
    // The first background and foreground follow each other with no time between them; the second
    // pair encloses the wait of 3 s.
    ASSERT_EQ(script.runText("wait 0.5\nbackground\nforeground\nbackground\nwait 3\nforeground\nwait 0.5\n",
                             "pause.txt"),
              0)
        << script.error();
    // The runner's clock counts every wait, 0.5 + 3 + 0.5 = 4.0, while the director, reset in
    // SetUp, counts just the two halves outside the pause, 1.0.
    EXPECT_NEAR(run.time() - before, 4.0, 0.02);
    EXPECT_NEAR(Director::getInstance()->getTotalTime(), 1.0, 0.02);
    // Even the pause of no length reaches the music, so both pairs are counted.
    EXPECT_EQ(audio->count("pauseMusic"), 2);
    EXPECT_EQ(audio->count("resumeMusic"), 2);
    EXPECT_FALSE(audio->isMusicPaused());
}

} // namespace
