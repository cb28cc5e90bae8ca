// The lobby's happy-slot button opens the happy slot in a scene of its own and marks it as opened, so the
// button's new sign goes.
#include "GameButton.h"
#include "HappyFixture.h"
#include "Kobal_Sqlite.h"
#include "io/UserDefault.h"
#include "scene/Director.h"

namespace {

using kt::HappyTest;

TEST_F(HappyTest, TheCarouselButtonOpensTheHappySlotAndSetsItsFlag) {
    ke::UserDefault::getInstance()->setBoolForKey("key_DailyBonus", false);
    GameButton* button = GameButton::create();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->initButtonByName(game_button_list[GAME_HAPPYSLOT]));
    scene->addChild(button);
    step();
    button->changeToGame();
    step();
    ke::Scene* running = ke::Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    ASSERT_EQ(running->getChildren().size(), 1u) << "the happy slot alone in its new scene";
    ASSERT_NE(dynamic_cast<HappySlotLayer*>(running->getChildren()[0]), nullptr);
    EXPECT_TRUE(ke::UserDefault::getInstance()->getBoolForKey("key_DailyBonus", false));
    step();
    EXPECT_EQ(audio->count("playMusic", "sound/music_dailybonus1.mp3"), 1) << "entered and playing";
}

} // namespace
