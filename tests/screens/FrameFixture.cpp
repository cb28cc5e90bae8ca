/*
 * Puts a plain machine screen into the running scene and gives tests their way into it. openScreen
 * loads the texts and sets the language before it builds the screen, then runs a frame. The
 * accessors read from that screen, and stored() goes to the database columns instead.
 */
#include "FrameFixture.h"

#include "Kobal_Sqlite.h"
#include "TitleLayer.h"
#include "scene/Director.h"

namespace kt {

PlainScreen* PlainScreen::create(KIND_GAME kind) {
    return ke::createRef<PlainScreen>(kind);
}

bool PlainScreen::init(KIND_GAME kind) {
    if (!BaseLayer::init()) {
        return false;
    }
    gameKind = kind;
    return true;
}

bool PlainScreen::onTouchBegan(ke::Touch* touch, ke::Event* event) {
    ++touchesBegan;
    return BaseLayer::onTouchBegan(touch, event);
}

void FrameTest::TearDown() {
    // The screen pointer holds no reference of its own, so it is cleared right after the
    // director's reset and before the base fixture's teardown.
    ke::Director::getInstance()->reset();
    screen = nullptr;
    GameScreenTest::TearDown();
}

void FrameTest::openScreen(LOCALIZATION_KIND language, KIND_GAME kind) {
    readTexts(); // the title bar's named texts
    LocalizationReader::getInstance()->language = language;
    screen = PlainScreen::create(kind);
    ASSERT_NE(screen, nullptr);
    scene->addChild(screen);
    step();
}

FrameTest::Stored FrameTest::stored() const {
    Stored s;
    s.money = static_cast<int>(storedColumn("money"));
    s.expLevel = static_cast<int>(storedColumn("expLevel"));
    s.currentExp = static_cast<int>(storedColumn("currentExp"));
    s.canTouchAdRemainTime = static_cast<int>(storedColumn("canTouchAdRemainTime"));
    s.isSoundOpen = storedColumn("isSoundOpen") == 1;
    return s;
}

TitleLayer* FrameTest::title() const {
    return screen ? screen->titleLayer : nullptr;
}

ke::Node* FrameTest::titleRoot() const {
    // The layout's root is taken to be the title bar's first child; without a screen, title bar or
    // children the answer is null.
    return title() && !title()->getChildren().empty() ? title()->getChildren()[0] : nullptr;
}

std::vector<ke::Node*> FrameTest::popups(const char* typeName) const {
    return childrenOfType(screen, typeName);
}

} // namespace kt
