// Scripted play: each step against a small scene on the virtual clock, and the errors that stop a run.
#include "ScriptRunner.h"
#include "EngineTest.h"
#include "input/EventDispatcher.h"
#include "input/EventListener.h"
#include "input/Touch.h"
#include "scene/Director.h"
#include "ui/Button.h"
#include "ui/TextField.h"

#include <nlohmann/json.hpp>

namespace {

using namespace ke;

class ScriptRunnerTest : public kt::EngineTest {
protected:
    std::vector<std::string> presses;
    std::vector<std::string> shots;

    ScriptRunner makeRunner() {
        return ScriptRunner(run, [this](const std::string& path, std::string&) {
            shots.push_back(path);
            return true;
        });
    }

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
}

TEST_F(ScriptRunnerTest, BadStepsStopTheRunWithTheirLineNumber) {
    struct Case {
        const char* script;
        const char* error;
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptRunner script = makeRunner();
        EXPECT_EQ(script.runText(c.script, "s.txt"), 2);
        EXPECT_EQ(script.error().rfind(c.error, 0), 0u) << script.error();
    }
    ScriptRunner script = makeRunner();
    EXPECT_EQ(script.runFile(dir->file("missing.txt")), 2);
    EXPECT_NE(script.error().find("cannot open the script"), std::string::npos);
}

TEST_F(ScriptRunnerTest, WaitDragTypeShotAndQuitDoWhatTheySay) {
    std::vector<Vec2> moves;
    auto* field = ui::TextField::create("name", "Arail", 24);
    field->setContentSize(Size(200, 40));
    field->setPosition(320, 600);
    scene->addChild(field);
    auto* pad = Node::create();
    scene->addChild(pad);
    auto* l = EventListenerTouchOneByOne::create();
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
    EXPECT_NEAR(Director::getInstance()->getTotalTime() - before, 1.5 + 0.5, 0.1);
    ASSERT_EQ(moves.size(), 30u);
    EXPECT_EQ(moves.back(), Vec2(100, 50));
    EXPECT_EQ(field->getString(), "小明 Le");
    EXPECT_EQ(shots, (std::vector<std::string>{"first.png"}));
}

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
    EXPECT_EQ(p["box"], nlohmann::json::array({50.0, 60.0, 200.0, 100.0}));
    EXPECT_EQ(p["children"][0]["name"], "input");
    EXPECT_EQ(p["children"][0]["text"], "");
}

} // namespace
