// The reels on the virtual clock at 1/60 s: when each reel stops for ordinary and automatic spins, one stop
// (sound, bounce) per reel per spin, what is left on a reel once it has stopped, the blurred images while a
// reel runs fast, and a reel that has nothing to do.
#include "LineFixture.h"

#include "LineRules.h"
#include "render/Sprite.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using kt::LineTest;

constexpr const char* kStopSound = "sound/roll_777_stop.mp3";
constexpr const char* kRollSound = "sound/roll_777.mp3";

class LineReelsTest : public LineTest {
protected:
    // Steps until every reel has stopped; the time of each reel's stop, from the spin.
    std::vector<double> stopTimes() {
        std::vector<double> times(3, -1.0);
        const double start = run.time();
        while (reelsRunning() && run.time() - start < 30.0) {
            step();
            for (int c = 0; c < 3; ++c) {
                const scroll_struct& reel = line->scrollLines[c];
                if (times[c] < 0 && reel.movedDistance >= reel.totalDistance) {
                    times[c] = run.time() - start;
                }
            }
        }
        return times;
    }

    // The symbol sprites that are children of a reel node.
    std::vector<ke::Sprite*> reelSprites(int c) const {
        std::vector<ke::Sprite*> out;
        for (ke::Node* child : line->scrollNodes[c]->getChildren()) {
            if (auto* sprite = dynamic_cast<ke::Sprite*>(child)) {
                out.push_back(sprite);
            }
        }
        return out;
    }
};

// Strips of 30 / 38 / 47 random symbols (15 / 19 / 23 in automatic play) behind the three resting cells,
// at +-500 px/s^2: the stops come out of the motion itself, the last reel always last.
TEST_F(LineReelsTest, ReelsStopAtTheFramesTheirStripsGive) {
    struct Case {
        const char* what;
        bool automatic;
        double expected[3];
    };
    const Case cases[] = {
        {"a spin by hand", false, {5.65, 6.40, 6.83}},
        {"an automatic spin", true, {4.17, 4.53, 4.82}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openLine(1000000);
        forceNothing();
        if (c.automatic) {
            line->startAutoPlay(5);
        } else {
            line->spinButtonFunc();
        }
        ASSERT_TRUE(line->isSpinning);
        const int* counts = c.automatic ? LineLayer::AUTO_SPIN_COUNTS : LineLayer::SPIN_COUNTS;
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(line->scrollLines[r].sprites.size(), static_cast<std::size_t>(counts[r] + 6));
            EXPECT_FLOAT_EQ(line->scrollLines[r].totalDistance, (counts[r] + 3) * 130.f);
        }
        const std::vector<double> times = stopTimes();
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR(times[r], c.expected[r], 0.03) << "reel " << r;
        }
        EXPECT_LT(times[0], times[1]);
        EXPECT_LT(times[1], times[2]);
        scene->removeAllChildren();
        step();
    }
}

TEST_F(LineReelsTest, EachReelStopsOnceASpinWithItsSoundAndOneLogLine) {
    openLine();
    for (int spin = 1; spin <= 2; ++spin) {
        SCOPED_TRACE(spin);
        forceNothing();
        tapButton("button_spin");
        EXPECT_EQ(audio->count("playEffect", kRollSound), spin);
        runUntilReelsStop();
        // A few more frames: a stopped reel never reports again.
        step(30);
        EXPECT_EQ(effectCount(kStopSound), 3 * spin);
        EXPECT_EQ(log.countExact("updateScrollLineLogic ======="), spin);
        runUntilIdle();
    }
    EXPECT_EQ(audio->count("stopEffect"), 2) << "the rolling sound stops with each spin";
}

// Stopped, a reel keeps only the three result cells, showing from top to bottom the result's column in
// still images; the bounce takes them 20 px down and back.
TEST_F(LineReelsTest, AStoppedReelKeepsOnlyTheResultInStillImages) {
    openLine();
    const int result[3][3] = {{1, 2, 3}, {4, 5, 6}, {8, 9, 0}};
    force(result);
    tapButton("button_spin");
    ke::Sprite* cells[3][3];
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) {
            cells[row][c] = line->resultFruits[row][c];
            EXPECT_EQ(cells[row][c]->getTag(), result[row][c]);
        }
    }
    runUntilReelsStop();
    step(20); // the bounce is over
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        std::vector<ke::Sprite*> left = reelSprites(c);
        ASSERT_EQ(left.size(), 3u);
        for (int row = 0; row < 3; ++row) {
            ke::Sprite* cell = cells[row][c];
            EXPECT_EQ(line->showFruits[row][c].get(), cell);
            EXPECT_EQ(cell->getParent(), line->scrollNodes[c]);
            EXPECT_EQ(cell->getImagePath(), fruit_table[result[row][c]].image);
            // Top row 325, middle 195, bottom 65 (a reel may come to rest a few pixels past its mark).
            EXPECT_NEAR(cell->getPositionY(), 325.f - 130.f * static_cast<float>(row), 12.f);
        }
        EXPECT_GT(cells[0][c]->getPositionY(), cells[1][c]->getPositionY());
        EXPECT_GT(cells[1][c]->getPositionY(), cells[2][c]->getPositionY());
    }
}

TEST_F(LineReelsTest, TheRestingCellsBounceTwentyPixelsDownAndBack) {
    openLine();
    forceNothing();
    tapButton("button_spin");
    // Reel 0 stops first; catch the frame.
    while (line->scrollLines[0].movedDistance < line->scrollLines[0].totalDistance) {
        step();
    }
    const float rest = line->showFruits[1][0]->getPositionY();
    step(12); // 0.2 s down
    EXPECT_NEAR(line->showFruits[1][0]->getPositionY(), rest - 20.f, 0.5f);
    step(6); // 0.1 s up
    EXPECT_NEAR(line->showFruits[1][0]->getPositionY(), rest, 0.5f);
}

// The strip turns blurred on the frame its speed reaches 600 px/s and still again once it falls below;
// no reel ever stops blurred. Of a running strip only the cells in the window are drawn.
TEST_F(LineReelsTest, StripsBlurFromSixHundredPixelsASecondAndBack) {
    openLine();
    forceNothing();
    tapButton("button_spin");
    bool wasBlurred[3] = {};
    bool blurredOnce[3] = {};
    int switches[3] = {};
    bool arrived[3] = {};
    while (reelsRunning()) {
        step();
        for (int c = 0; c < 3; ++c) {
            const scroll_struct& reel = line->scrollLines[c];
            if (arrived[c]) {
                continue; // it has not moved this frame
            }
            arrived[c] = reel.movedDistance >= reel.totalDistance;
            EXPECT_EQ(reel.isBlurred, std::fabs(reel.speed) >= 600.f) << "reel " << c << " at " << run.time();
            if (reel.isBlurred != wasBlurred[c]) {
                ++switches[c];
                wasBlurred[c] = reel.isBlurred;
            }
            blurredOnce[c] = blurredOnce[c] || reel.isBlurred;
            for (const auto& sprite : reel.sprites) {
                const fruit_struct& row = fruit_table[sprite->getTag()];
                ASSERT_EQ(sprite->getImagePath(), reel.isBlurred ? row.blurImage : row.image)
                    << "reel " << c << " at " << run.time();
                // Only the cells in (or partly in) the window are drawn.
                const float y = sprite->getPositionY();
                ASSERT_EQ(sprite->isVisible(), y > -65.f && y < 455.f) << "reel " << c << " at y " << y;
            }
        }
    }
    for (int c = 0; c < 3; ++c) {
        EXPECT_TRUE(blurredOnce[c]) << c;
        EXPECT_EQ(switches[c], 2) << "blurred once and still again, reel " << c;
        EXPECT_FALSE(line->scrollLines[c].isBlurred);
    }
}

TEST_F(LineReelsTest, AnIdleReelIsLeftAlone) {
    openLine();
    scroll_struct reel;
    for (int frame = 0; frame < 120; ++frame) {
        EXPECT_FALSE(line->moveScroll(reel, 1.f / 60.f));
    }
    EXPECT_EQ(reel.movedDistance, 0.f);
    step(120);
    EXPECT_EQ(effectCount(kStopSound), 0) << "the reels of a screen that has not spun never stop";
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(reelSprites(c).size(), 3u) << "the layout's resting cells";
    }
}

// A resting symbol that is none of the ten (a bad layout) keeps its picture through the blur switches.
TEST_F(LineReelsTest, ASymbolWithAnUnknownTagKeepsItsPicture) {
    openLine();
    ke::Sprite* odd = line->showFruits[0][0].get();
    const std::string picture = odd->getImagePath();
    odd->setTag(42);
    forceNothing();
    tapButton("button_spin");
    runUntilReelsStop();
    EXPECT_EQ(odd->getImagePath(), picture);
    EXPECT_EQ(odd->getParent(), nullptr) << "it left the reel with the rest of the strip";
}

} // namespace
