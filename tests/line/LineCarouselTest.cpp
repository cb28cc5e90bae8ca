// The lobby's 777 button opens the line slot alone in a scene of its own and marks it as opened; and a
// pay-line node the screen does not know plays no line sound.
#include "LineFixture.h"
#include "render/Sprite.h"

namespace {

using kt::LineTest;

TEST_F(LineTest, TheCarouselButtonOpensTheSlotAndSetsItsFlag) {
    CarouselVisit visit;
    ASSERT_NO_FATAL_FAILURE(
        visitThroughCarousel(GAME_LINE, "key_777", "sound/music_777.mp3", "the slot", &visit));
    auto* opened = dynamic_cast<LineLayer*>(visit.opened);
    ASSERT_NE(opened, nullptr);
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
