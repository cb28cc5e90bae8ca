// The lobby's three-cats button opens the card in a scene of its own and marks it as opened, so the
// button's new sign goes.
#include "CatFixture.h"
#include "GameButton.h"
#include "Kobal_Sqlite.h"

namespace {

using kt::CatScreenTest;

TEST_F(CatScreenTest, TheCarouselButtonOpensTheCardAndItsNewSignGoes) {
    Kobal_Sqlite::getInstance()->expLevel = 15;
    CarouselVisit visit;
    ASSERT_NO_FATAL_FAILURE(
        visitThroughCarousel(GAME_CAT, "key_3Cats", "sound/music_3cats.mp3", "the card", &visit));
    EXPECT_TRUE(visit.newSignBefore) << "never opened: the new sign shows";
    ASSERT_NE(dynamic_cast<CatLayer*>(visit.opened), nullptr);

    GameButton* again = GameButton::create();
    ASSERT_TRUE(again->initButtonByName(game_button_list[GAME_CAT]));
    EXPECT_EQ(again->spriteNew, nullptr) << "the next lobby shows no new sign";
}

} // namespace
