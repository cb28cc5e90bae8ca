// The lobby's lucky-wheel button opens the wheel in a scene of its own and marks it as opened, so the
// button's new sign goes.
#include "Kobal_Sqlite.h"
#include "WheelFixture.h"

namespace {

using kt::WheelTest;

TEST_F(WheelTest, TheCarouselButtonOpensTheWheelAndSetsItsFlag) {
    Kobal_Sqlite::getInstance()->expLevel = 10;
    CarouselVisit visit;
    ASSERT_NO_FATAL_FAILURE(visitThroughCarousel(GAME_LUCKYSPIN, "key_LuckySpin", "sound/music_luckyspin.mp3",
                                                 "the wheel", &visit));
    ASSERT_NE(dynamic_cast<LuckySpinLayer*>(visit.opened), nullptr);
}

} // namespace
