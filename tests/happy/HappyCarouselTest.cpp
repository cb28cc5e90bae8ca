// The lobby's happy-slot button opens the happy slot in a scene of its own and marks it as opened, so the
// button's new sign goes.
#include "HappyFixture.h"
#include "Kobal_Sqlite.h"

namespace {

using kt::HappyTest;

TEST_F(HappyTest, TheCarouselButtonOpensTheHappySlotAndSetsItsFlag) {
    CarouselVisit visit;
    ASSERT_NO_FATAL_FAILURE(visitThroughCarousel(GAME_HAPPYSLOT, "key_DailyBonus",
                                                 "sound/music_dailybonus1.mp3", "the happy slot", &visit));
    ASSERT_NE(dynamic_cast<HappySlotLayer*>(visit.opened), nullptr);
}

} // namespace
