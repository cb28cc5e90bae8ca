// The 777 slot in the screens' frame: the headless engine with the built content, a real player database in
// a temp dir, the recording host and audio player, and a LineLayer alone in the running scene as the
// carousel opens it.
//
// Draws: every draw of the test's thread is answered by a fixed generator, so a run is the same every
// time. Results can be forced: the values queued by force() answer, in order, the draws a spin makes for
// its result (any catch-up draws, then the nine cells), spin after spin; the reel strips, the particles and
// everything else keep drawing from the generator.
#pragma once

#include "FrameFixture.h"
#include "LineLayer.h"
#include "text/Label.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace ke {
class Node;
class Sprite;
} // namespace ke

namespace kt {

class LineTest : public FrameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets the wallet (saved), then builds the screen in that language and enters it.
    void openLine(int money = 50000, LOCALIZATION_KIND language = LOCALIZATION_EN);

    // The next spin's result, [row][reel], preceded by any catch-up draws it will make.
    void force(const int (&cells)[3][3], const std::vector<int>& before = {});
    // A result with no winning line and no scatter line.
    void forceNothing();

    // Taps a layout button by name (a path from the layout's root).
    void tapButton(const std::string& path);
    ke::Node* layoutNode(const std::string& path) const;

    // Steps frames until the screen is idle again (or `seconds` have passed); the seconds it took.
    double runUntilIdle(double seconds = 30.0);
    // Steps frames until the third reel has stopped; the seconds it took.
    double runUntilReelsStop(double seconds = 30.0);
    bool reelsRunning() const;
    // Steps frames until `done` answers true (false when `seconds` ran out first).
    bool stepUntil(const std::function<bool()>& done, double seconds = 30.0);

    // The texts of the free-spin banner's queued messages.
    std::vector<std::string> spinBannerTexts() const;

    static int drawFor(void* context, int low, int high);
    // The spin in progress is drawing its result.
    bool drawingResult() const;

    LineLayer* line = nullptr;
    std::deque<int> forced;
    uint64_t generator = 0x2545F4914F6CDD1Dull;
    std::vector<std::pair<int, int>> drawsAsked; // (low, high) of every draw
};

} // namespace kt
