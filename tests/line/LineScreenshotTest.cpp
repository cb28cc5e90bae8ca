// The 777 slot drawn for real (offscreen GL, no display) in both languages: idle, mid-spin with the reels
// blurred, and a win with its lines flashing and its amount on the win sign. The pictures are kept in the
// build's test-artifacts/ folder for people to look at.
#include "LineLayer.h"
#include "LocalizationReader.h"
#include "OffscreenScreenTest.h"
#include "PictureChecks.h"
#include "RandomCreator.h"
#include "particles/ParticleSystem.h"
#include "render/Image.h"
#include "render/Sprite.h"
#include "text/Label.h"

#include <cstdlib>
#include <deque>
#include <string>
#include <utility>

namespace {

using namespace ke;

class LineScreenshotTest : public kt::OffscreenGameTest {
protected:
    void SetUp() override {
        // No shader disk cache: the driver's thread that writes it could still be running when the process
        // ends, under the leak checker's feet in the sanitizer build.
        ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        kt::OffscreenGameTest::SetUp();
    }
    void beforeRecord() override {
        ParticleSystem::setSeedSource([] { return 20261224u; });
        RandomCreator::setThreadDrawSource(&LineScreenshotTest::draw, this);
    }
    void TearDown() override {
        RandomCreator::setThreadDrawSource(nullptr, nullptr);
        kt::OffscreenGameTest::TearDown();
        ParticleSystem::setSeedSource(nullptr);
    }

    // The result cells first (while queued), then a fixed sequence, so the pictures are the same each run.
    static int draw(void* context, int low, int high) {
        auto* self = static_cast<LineScreenshotTest*>(context);
        if (low == 0 && high == 9 && !self->cells.empty()) {
            const int value = self->cells.front();
            self->cells.pop_front();
            return value;
        }
        self->counter = self->counter * 1103515245u + 12345u;
        return low + static_cast<int>((self->counter >> 16) % static_cast<unsigned>(high - low + 1));
    }

    LineLayer* open(LOCALIZATION_KIND language) {
        clearScene(language);
        LineLayer* line = LineLayer::create();
        scene->addChild(line);
        step();
        return line;
    }

    // Pixels that differ clearly between two pictures of the same size.
    static int differing(const Image& a, const Image& b) {
        int n = 0;
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < a.width; ++x) {
                const uint8_t* p = a.pixel(x, y);
                const uint8_t* q = b.pixel(x, y);
                n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
            }
        }
        return n;
    }

    std::deque<int> cells;
    unsigned counter = 7;
};

TEST_F(LineScreenshotTest, IdleMidSpinAndAWinInBothLanguages) {
    struct Language {
        LOCALIZATION_KIND kind;
        const char* tag;
    };
    Image idle[2];
    int i = 0;
    for (const Language& language : {Language{LOCALIZATION_EN, "en"}, Language{LOCALIZATION_CH, "zh"}}) {
        SCOPED_TRACE(language.tag);
        LineLayer* line = open(language.kind);
        advance(1.2); // the pay lines have blinked once
        idle[i] = shoot(std::string("line-idle-") + language.tag + ".png");
        kt::expectRichPicture(idle[i], 90);

        // Mid-spin: every reel running fast, blurred.
        const int win[9] = {1, 2, 3, 5, 5, 5, 0, 3, 4}; // the middle row pays x7
        cells.assign(win, win + 9);
        line->spinButtonFunc();
        advance(2.5);
        for (const scroll_struct& reel : line->scrollLines) {
            ASSERT_TRUE(reel.isBlurred);
        }
        Image spinning = shoot(std::string("line-spin-") + language.tag + ".png");
        kt::expectRichPicture(spinning, 90);
        EXPECT_GT(differing(idle[i], spinning), 20000) << "the reels look different while they run";

        // The win: lines flashing, the amount on the win sign (the big-win pop-up is taken away so the
        // machine shows).
        while (line->isSpinning && line->spriteWin->isVisible() == false) {
            step();
        }
        line->hideWinCongratulations();
        advance(0.2); // in the lit half of the first flash
        ASSERT_TRUE(line->lineSprites[0]->isVisible());
        EXPECT_EQ(line->labelWinMoney->getString(), "700");
        Image won = shoot(std::string("line-win-") + language.tag + ".png");
        kt::expectRichPicture(won, 90);
        EXPECT_GT(differing(spinning, won), 20000);
        ++i;
    }
    EXPECT_GT(differing(idle[0], idle[1]), 2000) << "the captions change with the language";
}

// All five pay lines drawn at once, as a spin with five winning lines flashes them: every line's number
// shows at both its ends in its own colour, none under another's.
TEST_F(LineScreenshotTest, EveryPayLinesNumberShowsWhenAllFiveAreDrawn) {
    struct Line {
        int leftY, rightY; // the badges' centres in the picture (460 x 410, rows from the top)
        int r, g, b;       // the line's colour
    };
    const Line lines[5] = {{205, 205, 255, 42, 42},
                           {75, 75, 255, 210, 26},
                           {335, 335, 58, 220, 74},
                           {140, 270, 42, 168, 255},
                           {270, 140, 224, 64, 255}};
    for (LOCALIZATION_KIND language : {LOCALIZATION_EN, LOCALIZATION_CH}) {
        LineLayer* line = open(language);
        advance(1.2); // the opening blink is over
        for (auto& sprite : line->lineSprites) {
            sprite->setVisible(true);
        }
        step();
        const Image shot =
            shoot(language == LOCALIZATION_EN ? "line-paylines-en.png" : "line-paylines-zh.png");
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE("line " + std::to_string(k + 1));
            Sprite* sprite = line->lineSprites[static_cast<std::size_t>(k)].get();
            const Rect box = sprite->getNodeToWorldTransform().apply(
                Rect(0.f, 0.f, sprite->getContentSize().width, sprite->getContentSize().height));
            const float sx = box.size.width / 460.f, sy = box.size.height / 410.f;
            // On the badge's ring, left of its number.
            for (auto [x, y] : {std::pair<int, int>(16 - 9, lines[k].leftY),
                                std::pair<int, int>(444 - 9, lines[k].rightY)}) {
                const int px = static_cast<int>(box.origin.x + static_cast<float>(x) * sx);
                const int py = static_cast<int>(box.origin.y + box.size.height - static_cast<float>(y) * sy);
                const uint8_t* p = shot.pixel(px, shot.height - 1 - py);
                EXPECT_LE(std::abs(p[0] - lines[k].r) + std::abs(p[1] - lines[k].g) +
                              std::abs(p[2] - lines[k].b),
                          90)
                    << "at (" << px << ", " << py << "): " << int(p[0]) << "," << int(p[1]) << ","
                    << int(p[2]);
            }
        }
    }
}

} // namespace
