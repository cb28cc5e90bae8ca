// The lobby's 777 button opens the line slot alone in a scene of its own and marks it as opened; and a
// pay-line node the screen does not know plays no line sound.
#include "GameButton.h"
#include "LineFixture.h"
#include "io/UserDefault.h"
#include "render/Sprite.h"
#include "scene/Director.h"

namespace {

using kt::LineTest;

TEST_F(LineTest, TheCarouselButtonOpensTheSlotAndSetsItsFlag) {
    ke::UserDefault::getInstance()->setBoolForKey("key_777", false);
    GameButton* button = GameButton::create();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->initButtonByName(game_button_list[GAME_LINE]));
    scene->addChild(button);
    step();
    button->changeToGame();
    step();
    ke::Scene* running = ke::Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    ASSERT_EQ(running->getChildren().size(), 1u) << "the slot alone in its new scene";
    auto* opened = dynamic_cast<LineLayer*>(running->getChildren()[0]);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(ke::UserDefault::getInstance()->getBoolForKey("key_777", false));
    step();
    EXPECT_EQ(audio->count("playMusic", "sound/music_777.mp3"), 1) << "entered and playing";
    EXPECT_FALSE(opened->isSpinning);
}

TEST_F(LineTest, AnUnknownPayLineNodePlaysNoLineSound) {
    openLine();
    ke::Node* stranger = ke::Node::create();
    stranger->setName("line_6");
    audio->clear();
    line->playLineSound(stranger);
    EXPECT_EQ(log.countExact("line node effect is wrong,tag is line_6"), 1);
    EXPECT_EQ(audio->count("playEffect"), 0);
    line->playLineSound(line->lineSprites[2].get());
    EXPECT_EQ(effectCount("sound/win3.mp3"), 1);
}

} // namespace
