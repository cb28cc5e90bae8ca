// The lobby's three-cats button opens the card in a scene of its own and marks it as opened, so the
// button's new sign goes.
#include "CatFixture.h"
#include "GameButton.h"
#include "Kobal_Sqlite.h"
#include "io/UserDefault.h"
#include "scene/Director.h"

namespace {

using kt::CatScreenTest;

TEST_F(CatScreenTest, TheCarouselButtonOpensTheCardAndItsNewSignGoes) {
    Kobal_Sqlite::getInstance()->expLevel = 15;
    ke::UserDefault::getInstance()->setBoolForKey("key_3Cats", false);
    GameButton* button = GameButton::create();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->initButtonByName(game_button_list[GAME_CAT]));
    EXPECT_NE(button->spriteNew, nullptr) << "never opened: the new sign shows";
    scene->addChild(button);
    step();
    button->changeToGame();
    step();
    ke::Scene* running = ke::Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    ASSERT_EQ(running->getChildren().size(), 1u) << "the card alone in its new scene";
    ASSERT_NE(dynamic_cast<CatLayer*>(running->getChildren()[0]), nullptr);
    EXPECT_TRUE(ke::UserDefault::getInstance()->getBoolForKey("key_3Cats", false));
    step();
    EXPECT_EQ(audio->count("playMusic", "sound/music_3cats.mp3"), 1) << "entered and playing";

    GameButton* again = GameButton::create();
    ASSERT_TRUE(again->initButtonByName(game_button_list[GAME_CAT]));
    EXPECT_EQ(again->spriteNew, nullptr) << "the next lobby shows no new sign";
}

} // namespace
