// The lobby's carousel as a player flicks and taps it: the velocity model and its two bounds, a tap that
// opens a machine only when the list is still, the locks of a new player with their unrolling banner, and
// the new signs that go once a machine has been opened.
#include "GameButton.h"
#include "Kobal_Sqlite.h"
#include "LobbyFixture.h"
#include "StartMenuGameButtonLayer.h"
#include "StartMenuLayer.h"
#include "io/UserDefault.h"
#include "render/Sprite.h"
#include "scene/Director.h"
#include "text/Label.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace ke;

class CarouselTest : public kt::LobbyTest {
protected:
    StartMenuGameButtonLayer* carousel() const { return lobby->gameButtonLayer; }
    const std::vector<GameButton*>& buttons() const { return carousel()->gameButtons; }
    float top() const { return buttons().front()->getPositionY(); }
    float bottom() const { return buttons().back()->getPositionY() - buttons().back()->getButtonHeight(); }
    // Lets a flick coast until the list is still (bounded: the list always comes to rest).
    void coastToRest() {
        for (int i = 0; i < 60 * 120 && carousel()->moveSpeed != 0.f; ++i) {
            step();
        }
        ASSERT_EQ(carousel()->moveSpeed, 0.f);
    }
};

TEST_F(CarouselTest, TheLayoutsPlaceholdersBecomeTheButtonsTopToBottom) {
    openLobby();
    std::vector<KIND_GAME> kinds;
    std::vector<std::string> names;
    for (GameButton* b : buttons()) {
        kinds.push_back(b->kind);
        names.push_back(b->getName());
        EXPECT_TRUE(b->spriteIdle->isVisible());
        EXPECT_FALSE(b->spritePressed->isVisible());
    }
    EXPECT_EQ(kinds, (std::vector<KIND_GAME>{GAME_LINE, GAME_HAPPYSLOT, GAME_LUCKYSPIN, GAME_CAT, GAME_END}));
    // Scripts tap a machine by its button's name, whatever the layout's placeholders are called.
    EXPECT_EQ(names,
              (std::vector<std::string>{"game_button_line", "game_button_happyslot", "game_button_luckyspin",
                                        "game_button_cat", "game_button_end"}));
    for (std::size_t i = 1; i < buttons().size(); ++i) {
        EXPECT_LT(buttons()[i]->getPositionY(), buttons()[i - 1]->getPositionY());
    }
    EXPECT_FLOAT_EQ(top(), StartMenuGameButtonLayer::TOP_BOUND);
    EXPECT_EQ(StartMenuGameButtonLayer::rowOfPlaceholder("game_line"), 3);
    EXPECT_EQ(StartMenuGameButtonLayer::rowOfPlaceholder("game_cat"), 2);
    EXPECT_EQ(StartMenuGameButtonLayer::rowOfPlaceholder("Game_Cat"), 4) << "exact names only";
    EXPECT_EQ(StartMenuGameButtonLayer::rowOfPlaceholder("anything"), 4);
}

TEST_F(CarouselTest, ImagesFollowTheLanguageAndHangBelowTheButton) {
    for (LOCALIZATION_KIND language : {LOCALIZATION_EN, LOCALIZATION_CH}) {
        openLobby(language);
        const std::string suffix = language == LOCALIZATION_CH ? "_chi.png" : "_eng.png";
        GameButton* cat = button(GAME_CAT);
        EXPECT_EQ(cat->spriteIdle->getImagePath(), "image/gameicon/icon_3cats_idle" + suffix);
        EXPECT_EQ(cat->spritePressed->getImagePath(), "image/gameicon/icon_3cats_pressed" + suffix);
        // The 777 slot's button too: its PLAY pill reads 开始 in Chinese, as the other machines' do.
        EXPECT_EQ(button(GAME_LINE)->spriteIdle->getImagePath(), "image/gameicon/icon_777_idle" + suffix);
        EXPECT_EQ(button(GAME_LINE)->spritePressed->getImagePath(),
                  "image/gameicon/icon_777_pressed" + suffix);
        EXPECT_EQ(cat->spriteIdle->getAnchorPoint(), Vec2(0.5f, 1.f));
        EXPECT_GT(cat->getButtonHeight(), 0.f);
        lobby->removeFromParent();
    }
}

// A flick up runs until the last button's lower edge reaches 180 and stops dead there.
TEST_F(CarouselTest, AFlickUpStopsDeadWhereTheLastButtonsLowerEdgeReaches180) {
    openLobby();
    run.drag(Vec2(320, 500), Vec2(320, 700), 0.1); // fast: 200 units in 0.1 s
    EXPECT_GT(carousel()->moveSpeed, 0.f);
    coastToRest();
    EXPECT_FLOAT_EQ(bottom(), StartMenuGameButtonLayer::BOTTOM_BOUND);
    // Further flicks up move nothing.
    run.drag(Vec2(320, 500), Vec2(320, 700), 0.1);
    step();
    EXPECT_EQ(carousel()->moveSpeed, 0.f);
    EXPECT_FLOAT_EQ(bottom(), StartMenuGameButtonLayer::BOTTOM_BOUND);
}

// A flick down never lets the first button's top sink below 1025; the speed runs down on its own.
TEST_F(CarouselTest, AFlickDownNeverLetsTheFirstTopSinkBelow1025) {
    openLobby();
    run.drag(Vec2(320, 500), Vec2(320, 700), 0.1);
    coastToRest();
    run.drag(Vec2(320, 700), Vec2(320, 300), 0.1);
    EXPECT_LT(carousel()->moveSpeed, 0.f);
    float lowest = top();
    int framesMoving = 0;
    while (carousel()->moveSpeed != 0.f && framesMoving < 60 * 200) {
        step();
        lowest = std::min(lowest, top());
        ++framesMoving;
    }
    EXPECT_FLOAT_EQ(lowest, StartMenuGameButtonLayer::TOP_BOUND);
    EXPECT_FLOAT_EQ(top(), StartMenuGameButtonLayer::TOP_BOUND);
    EXPECT_GT(framesMoving, 60) << "clamped at the top, the speed still ran down at 100 a second";
}

// The motion itself, one frame at a time: speed × dt, slowed by 100 × dt, the bounds as stated.
TEST_F(CarouselTest, OneFrameMovesBySpeedTimesTimeAndSlowsByTheResistance) {
    openLobby();
    const float dt = 0.1f;
    carousel()->moveSpeed = 150.f;
    const float before = top();
    carousel()->updateButtonMove(dt);
    EXPECT_FLOAT_EQ(top(), before + 15.f);
    EXPECT_FLOAT_EQ(carousel()->moveSpeed, 140.f);
    carousel()->moveSpeed = -5.f; // less than one frame's slowing: the list stops after this frame
    carousel()->updateButtonMove(dt);
    EXPECT_FLOAT_EQ(top(), before + 14.5f);
    EXPECT_EQ(carousel()->moveSpeed, 0.f);
    carousel()->moveSpeed = -400.f; // would sink 40: held at the top bound, the speed runs down
    carousel()->updateButtonMove(dt);
    EXPECT_FLOAT_EQ(top(), StartMenuGameButtonLayer::TOP_BOUND);
    EXPECT_FLOAT_EQ(carousel()->moveSpeed, -390.f);
    // A list whose lower edge already stands above 180 (moved there by hand) does not move at all.
    for (GameButton* b : buttons()) {
        b->setPositionY(b->getPositionY() + 2000.f);
    }
    const float raised = top();
    carousel()->moveSpeed = -300.f;
    carousel()->updateButtonMove(dt);
    EXPECT_FLOAT_EQ(top(), raised);
    EXPECT_EQ(carousel()->moveSpeed, 0.f);
}

TEST_F(CarouselTest, ATapOnAStillListOpensTheMachineAndADragThatEndsMovingOpensNothing) {
    openLobby();
    GameButton* line = button(GAME_LINE);
    ASSERT_NE(line, nullptr);

    // Pressed at the start of a drag, the button sounds on release but opens nothing.
    const Vec2 at = centreOfButton(line);
    run.touchDown(at);
    step();
    EXPECT_TRUE(line->isPressed);
    EXPECT_TRUE(line->spritePressed->isVisible());
    for (int i = 1; i <= 6; ++i) { // downward: the list is held at its top bound, the speed runs on
        run.touchMove(at - Vec2(0.f, 7.f * static_cast<float>(i)));
        step();
    }
    run.touchUp(at - Vec2(0.f, 42.f));
    EXPECT_NE(carousel()->moveSpeed, 0.f) << "released while moving";
    EXPECT_FALSE(line->isPressed);
    EXPECT_EQ(effectCount("sound/button.mp3"), 1);
    EXPECT_FALSE(machineOpened(GAME_LINE));
    coastToRest();

    // A tap without movement opens it.
    run.tap(centreOfButton(line));
    step();
    EXPECT_EQ(effectCount("sound/button.mp3"), 2);
    EXPECT_TRUE(machineOpened(GAME_LINE));
}

TEST_F(CarouselTest, ATouchStopsTheCoastingListAndADragShrinksTheButtonsThenTheyWobbleBack) {
    openLobby();
    run.drag(Vec2(320, 500), Vec2(320, 560), 0.1);
    ASSERT_GT(carousel()->moveSpeed, 0.f);
    advance(0.5);
    ASSERT_GT(carousel()->moveSpeed, 0.f) << "still coasting";
    run.touchDown(Vec2(600, 600));
    step();
    EXPECT_EQ(carousel()->moveSpeed, 0.f);
    run.touchMove(Vec2(600, 610));
    step();
    for (GameButton* b : buttons()) {
        EXPECT_FLOAT_EQ(b->getScale(), StartMenuGameButtonLayer::DRAG_SCALE);
    }
    run.touchUp(Vec2(600, 610));
    advance(0.5);
    for (GameButton* b : buttons()) {
        EXPECT_FLOAT_EQ(b->getScale(), 1.f);
        EXPECT_EQ(b->spriteIdle->getPosition(), Vec2::ZERO) << "the shake is over";
    }
}

// The lowest buttons hang under the bottom bar at first: a tap on the bar (its clock) presses nothing,
// a tap on the part showing above it opens the machine.
TEST_F(CarouselTest, ATapOnTheBottomBarPressesNoButtonHiddenUnderIt) {
    Kobal_Sqlite::getInstance()->expLevel = 20;
    openLobby();
    GameButton* cat = button(GAME_CAT);
    const float catTop = cat->getPositionY();
    ASSERT_LT(catTop - cat->getButtonHeight(), StartMenuGameButtonLayer::BOTTOM_BOUND)
        << "partly under the bar";
    ASSERT_GT(catTop, StartMenuGameButtonLayer::BOTTOM_BOUND + 20.f) << "partly above it";
    run.touchDown(Vec2(320, 40)); // the bonus clock
    step();
    EXPECT_FALSE(cat->isPressed);
    run.touchUp(Vec2(320, 40));
    step();
    EXPECT_EQ(effectCount("sound/button.mp3"), 0);
    EXPECT_FALSE(machineOpened(GAME_CAT));

    run.tap(Vec2(320, StartMenuGameButtonLayer::BOTTOM_BOUND + 20.f));
    step();
    EXPECT_EQ(effectCount("sound/button.mp3"), 1);
    EXPECT_TRUE(machineOpened(GAME_CAT));
}

// Every release shakes the buttons; quick taps one after another must not leave the images off their place.
TEST_F(CarouselTest, QuickTapsOneAfterAnotherLeaveEveryButtonInItsPlace) {
    openLobby();
    for (int i = 0; i < 6; ++i) {
        run.tap(Vec2(600, 600)); // beside the buttons
        step(3);
    }
    advance(0.5);
    for (GameButton* b : buttons()) {
        EXPECT_EQ(b->spriteIdle->getPosition(), Vec2::ZERO) << b->kind;
        EXPECT_EQ(b->spritePressed->getPosition(), Vec2::ZERO) << b->kind;
        EXPECT_FLOAT_EQ(b->getScale(), 1.f) << b->kind;
    }
}

TEST_F(CarouselTest, TheContinueButtonPressesAndSoundsButOpensNothing) {
    openLobby();
    run.drag(Vec2(320, 300), Vec2(320, 900), 0.2);
    coastToRest();
    GameButton* more = button(GAME_END);
    run.tap(centreOfButton(more));
    step();
    EXPECT_EQ(effectCount("sound/button.mp3"), 1);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), scene);
    EXPECT_FALSE(UserDefault::getInstance()->getBoolForKey("key_end"));
}

// Level 1: the bonus slot, the wheel and the cats are locked, the 777 slot and the continue button open.
TEST_F(CarouselTest, ANewPlayerFindsThreeMachinesLockedWithTheirLevels) {
    const struct {
        LOCALIZATION_KIND language;
        const char* happy;
        const char* cat;
    } cases[] = {{LOCALIZATION_EN, "Unlocks at level 5", "Unlocks at level 15"},
                 {LOCALIZATION_CH, "5级解锁", "15级解锁"}};
    for (const auto& c : cases) {
        Kobal_Sqlite::getInstance()->expLevel = 1;
        openLobby(c.language);
        for (KIND_GAME kind : {GAME_HAPPYSLOT, GAME_LUCKYSPIN, GAME_CAT}) {
            GameButton* b = button(kind);
            EXPECT_TRUE(b->isLocked()) << kind;
            ASSERT_NE(b->spriteLock, nullptr) << kind;
            ASSERT_NE(b->spriteUnlockBg, nullptr) << kind;
            EXPECT_EQ(b->spriteUnlockBg->getScaleX(), 0.f) << "rolled up";
            EXPECT_EQ(b->spriteNew, nullptr) << "a locked machine shows no new sign";
        }
        for (KIND_GAME kind : {GAME_LINE, GAME_END}) {
            EXPECT_EQ(button(kind)->spriteLock, nullptr) << kind;
            EXPECT_EQ(button(kind)->spriteUnlockBg, nullptr) << kind;
        }
        auto text = [](GameButton* b) {
            auto* label = dynamic_cast<Label*>(b->spriteUnlockBg->getChildByName("label_unlock"));
            return label ? label->getString() : std::string("<none>");
        };
        EXPECT_EQ(text(button(GAME_HAPPYSLOT)), c.happy);
        EXPECT_EQ(text(button(GAME_CAT)), c.cat);
        lobby->removeFromParent();
    }
}

// A tap on a locked machine: the fail sound and the banner for about 3 s; a tap meanwhile does not
// restart it.
TEST_F(CarouselTest, ALockedMachineUnrollsItsBannerOnceAndATapMeanwhileDoesNotRestartIt) {
    Kobal_Sqlite::getInstance()->expLevel = 1;
    openLobby();
    GameButton* happy = button(GAME_HAPPYSLOT);
    run.tap(centreOfButton(happy));
    EXPECT_EQ(effectCount("sound/tap_fail.mp3"), 1);
    EXPECT_EQ(effectCount("sound/button.mp3"), 0);
    EXPECT_TRUE(happy->isShowingLock);
    EXPECT_FALSE(machineOpened(GAME_HAPPYSLOT));
    advance(0.55);
    EXPECT_FLOAT_EQ(happy->spriteUnlockBg->getScaleX(), 1.f);

    run.tap(centreOfButton(happy)); // 0.6 s in
    EXPECT_EQ(effectCount("sound/tap_fail.mp3"), 2);
    advance(2.0); // 2.6 s in: rolling up; restarted at 0.6 s it would stay open until 3.1 s
    EXPECT_LT(happy->spriteUnlockBg->getScaleX(), 1.f);
    EXPECT_GT(happy->spriteUnlockBg->getScaleX(), 0.f);
    advance(0.5); // 3.1 s in
    EXPECT_EQ(happy->spriteUnlockBg->getScaleX(), 0.f);
    EXPECT_FALSE(happy->isShowingLock);

    run.tap(centreOfButton(happy)); // over: the next tap unrolls it again
    EXPECT_TRUE(happy->isShowingLock);
    EXPECT_FALSE(machineOpened(GAME_HAPPYSLOT));
}

TEST_F(CarouselTest, AtTheirLevelsTheMachinesAreOpen) {
    Kobal_Sqlite::getInstance()->expLevel = 15;
    openLobby();
    for (GameButton* b : buttons()) {
        EXPECT_FALSE(b->isLocked()) << b->kind;
        EXPECT_EQ(b->spriteLock, nullptr) << b->kind;
    }
    Kobal_Sqlite::getInstance()->expLevel = 14;
    lobby->removeFromParent();
    openLobby();
    EXPECT_TRUE(button(GAME_CAT)->isLocked());
    EXPECT_FALSE(button(GAME_LUCKYSPIN)->isLocked());
}

// Each machine's button opens that machine, alone in a new scene, and marks it opened.
TEST_F(CarouselTest, EachMachinesButtonOpensThatMachine) {
    const struct {
        KIND_GAME kind;
        const char* key;
    } machines[] = {{GAME_LINE, "key_777"},
                    {GAME_HAPPYSLOT, "key_DailyBonus"},
                    {GAME_LUCKYSPIN, "key_LuckySpin"},
                    {GAME_CAT, "key_3Cats"}};
    Kobal_Sqlite::getInstance()->expLevel = 20;
    for (const auto& m : machines) {
        SCOPED_TRACE(m.key);
        UserDefault::getInstance()->setBoolForKey(m.key, false);
        scene = Scene::create(); // back from the last machine
        Director::getInstance()->replaceScene(scene);
        step();
        openLobby();
        GameButton* b = button(m.kind);
        ASSERT_NE(b, nullptr);
        // On the part of the button that shows above the bottom bar.
        const float top = b->getPositionY();
        const float y = std::min(top - 10.f, std::max(StartMenuGameButtonLayer::BOTTOM_BOUND + 20.f,
                                                      top - b->getButtonHeight() / 2.f));
        run.tap(Vec2(320.f, y));
        step();
        EXPECT_TRUE(machineOpened(m.kind));
        EXPECT_TRUE(UserDefault::getInstance()->getBoolForKey(m.key));
        Scene* running = Director::getInstance()->getRunningScene();
        EXPECT_EQ(running->getChildren().size(), 1u);
    }
}

// Opening a machine from the carousel marks it opened: the next lobby shows no new sign on it.
TEST_F(CarouselTest, OpeningAMachineMarksItOpenedAndItsNewSignIsGoneInTheNextLobby) {
    Kobal_Sqlite::getInstance()->expLevel = 20;
    openLobby();
    GameButton* wheel = button(GAME_LUCKYSPIN);
    ASSERT_NE(wheel->spriteNew, nullptr);
    EXPECT_FALSE(UserDefault::getInstance()->getBoolForKey("key_LuckySpin"));
    run.tap(centreOfButton(wheel));
    step();
    ASSERT_NE(Director::getInstance()->getRunningScene(), scene) << "the wheel's screen took over";
    EXPECT_TRUE(UserDefault::getInstance()->getBoolForKey("key_LuckySpin"));
    EXPECT_FALSE(UserDefault::getInstance()->getBoolForKey("key_3Cats")) << "only the one opened";

    scene = Director::getInstance()->getRunningScene();
    scene->removeAllChildren();
    openLobby();
    EXPECT_EQ(button(GAME_LUCKYSPIN)->spriteNew, nullptr);
    EXPECT_NE(button(GAME_CAT)->spriteNew, nullptr);
}

// The new sign blinks on an open machine never opened; once opened it is gone from every later lobby.
TEST_F(CarouselTest, NewSignsShowUntilTheMachineHasBeenOpened) {
    Kobal_Sqlite::getInstance()->expLevel = 20;
    UserDefault::getInstance()->setBoolForKey("key_777", false);
    openLobby();
    for (KIND_GAME kind : {GAME_HAPPYSLOT, GAME_LUCKYSPIN, GAME_CAT}) {
        ASSERT_NE(button(kind)->spriteNew, nullptr) << kind;
        EXPECT_EQ(button(kind)->spriteNew->getNumberOfRunningActions(), 1u) << "blinking";
    }
    EXPECT_EQ(button(GAME_LINE)->spriteNew, nullptr) << "the 777 slot never shows it";
    EXPECT_EQ(button(GAME_END)->spriteNew, nullptr);
    const uint8_t before = button(GAME_CAT)->spriteNew->getOpacity();
    advance(0.25);
    EXPECT_LT(button(GAME_CAT)->spriteNew->getOpacity(), before) << "fading out";

    UserDefault::getInstance()->setBoolForKey("key_LuckySpin", true); // the wheel has been opened
    lobby->removeFromParent();
    openLobby();
    EXPECT_EQ(button(GAME_LUCKYSPIN)->spriteNew, nullptr);
    EXPECT_NE(button(GAME_HAPPYSLOT)->spriteNew, nullptr);
    EXPECT_NE(button(GAME_CAT)->spriteNew, nullptr);
}

} // namespace
