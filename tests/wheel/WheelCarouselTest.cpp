// The lobby's lucky-wheel button opens the wheel in a scene of its own and marks it as opened, so the
// button's new sign goes.
#include "GameButton.h"
#include "Kobal_Sqlite.h"
#include "WheelFixture.h"
#include "io/UserDefault.h"
#include "scene/Director.h"

namespace {

using kt::WheelTest;

TEST_F(WheelTest, TheCarouselButtonOpensTheWheelAndSetsItsFlag) {
    Kobal_Sqlite::getInstance()->expLevel = 10;
    ke::UserDefault::getInstance()->setBoolForKey("key_LuckySpin", false);
    GameButton* button = GameButton::create();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->initButtonByName(game_button_list[GAME_LUCKYSPIN]));
    scene->addChild(button);
    step();
    button->changeToGame();
    step();
    ke::Scene* running = ke::Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    ASSERT_EQ(running->getChildren().size(), 1u) << "the wheel alone in its new scene";
    ASSERT_NE(dynamic_cast<LuckySpinLayer*>(running->getChildren()[0]), nullptr);
    EXPECT_TRUE(ke::UserDefault::getInstance()->getBoolForKey("key_LuckySpin", false));
    step();
    EXPECT_EQ(audio->count("playMusic", "sound/music_luckyspin.mp3"), 1) << "entered and playing";
}

} // namespace
