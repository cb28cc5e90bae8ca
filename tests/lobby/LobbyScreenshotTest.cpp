// The lobby and the first-run guide drawn for real (offscreen GL, no display) in both languages: the
// machine buttons told apart by their colours, the locks of a new player, the bottom bar with its
// captions in the player's language, and the guide's bubble and name field over the dimmed lobby. The
// pictures are kept in the build's test-artifacts/ folder for people to look at.
#include "../screens/OffscreenScreenTest.h"
#include "GameButton.h"
#include "Kobal_Sqlite.h"
#include "NameInputLayer.h"
#include "PictureChecks.h"
#include "StartMenuGameButtonLayer.h"
#include "StartMenuLayer.h"
#include "TitleLayer.h"
#include "input/TextInput.h"
#include "particles/ParticleSystem.h"
#include "platform/Clock.h"
#include "ui/TextField.h"

#include <cstdlib>
#include <string>
#include <utility>

namespace {

using namespace ke;
using kt::countPixels;
using kt::differingPixels;

class LobbyScreenshotTest : public kt::OffscreenGameTest {
protected:
    LobbyScreenshotTest() { freshRecord = false; } // each picture opens its own
    void SetUp() override {
        // No shader disk cache: the driver's thread that writes it could still be running when the
        // process ends, under the leak checker's feet in the sanitizer build.
        ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        kt::OffscreenGameTest::SetUp();
    }
    void beforeRecord() override {
        ParticleSystem::setSeedSource([] { return 20261224u; });
        ke::Clock::setFixed(1773147600); // 13:00 on 10 March 2026, UTC
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        LocalizationReader* texts = LocalizationReader::getInstance();
        if (!texts->readerFromLocalizationXML("guide_0", LOCALIZATION_EN)) {
            ASSERT_TRUE(texts->readFile("localization.xml"));
        }
    }
    void TearDown() override {
        kt::OffscreenGameTest::TearDown();
        ParticleSystem::setSeedSource(nullptr);
        ke::Clock::clearOverride();
    }

    // A lobby for a player called `name` at level 1, today's daily bonus collected, 3725 s to the bonus.
    StartMenuLayer* openLobby(LOCALIZATION_KIND language, const char* name) {
        scene->removeAllChildren();
        Kobal_Sqlite::resetForTests();
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        EXPECT_TRUE(record->init());
        record->setName(name);
        record->day = 10;
        record->isDailyBonusGet = true;
        record->bonusRemainTime = 3725;
        record->saveUserData();
        LocalizationReader::getInstance()->language = language;
        StartMenuLayer* lobby = StartMenuLayer::create();
        scene->addChild(lobby);
        step();
        return lobby;
    }

    static double brightness(const Image& image, int x0, int x1, int y0, int y1) {
        double sum = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = image.pixel(x, image.height - 1 - y);
                sum += p[0] + p[1] + p[2];
            }
        }
        return sum / ((x1 - x0) * (y1 - y0) * 3.0);
    }
    static bool red(int r, int g, int b) { return r > 150 && g < 90 && b < 90; }
    static bool orange(int r, int g, int b) { return r > 200 && g > 90 && g < 190 && b < 80; }
    static bool blue(int r, int g, int b) { return b > 150 && r < 120 && g < 230; }
    static bool gold(int r, int g, int b) { return r > 200 && g > 150 && b < 110; }
};

TEST_F(LobbyScreenshotTest, TheLobbyIsDrawnWithItsMachinesTellableApartInBothLanguages) {
    Image shots[2];
    const LOCALIZATION_KIND languages[2] = {LOCALIZATION_EN, LOCALIZATION_CH};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "English" : "Chinese");
        StartMenuLayer* lobby = openLobby(languages[i], "Tester");
        advance(0.5);
        shots[i] = shoot(i == 0 ? "lobby-en.png" : "lobby-zh.png");
        const Image& shot = shots[i];
        ASSERT_EQ(shot.width, 640);
        kt::expectRichPicture(shot, 90);

        // Top to bottom: the red 777 slot, the orange happy slot, the blue wheel, each in its band.
        auto band = [&](KIND_GAME kind) {
            for (GameButton* b : lobby->gameButtonLayer->gameButtons) {
                if (b->kind == kind) {
                    const int top = static_cast<int>(b->getPositionY());
                    return std::pair<int, int>(top - static_cast<int>(b->getButtonHeight()) + 20, top - 20);
                }
            }
            return std::pair<int, int>(0, 1);
        };
        auto [lineLow, lineHigh] = band(GAME_LINE);
        auto [happyLow, happyHigh] = band(GAME_HAPPYSLOT);
        auto [wheelLow, wheelHigh] = band(GAME_LUCKYSPIN);
        EXPECT_GT(countPixels(shot, 100, 540, lineLow, lineHigh, red), 20000);
        EXPECT_GT(countPixels(shot, 100, 540, happyLow, happyHigh, orange), 15000);
        EXPECT_GT(countPixels(shot, 100, 540, wheelLow, wheelHigh, blue), 15000);
        EXPECT_LT(countPixels(shot, 100, 540, happyLow, happyHigh, red),
                  countPixels(shot, 100, 540, lineLow, lineHigh, red) / 4);
        // The padlock of the happy slot, a new player's, at its upper left.
        EXPECT_GT(countPixels(shot, 100, 200, happyHigh - 100, happyHigh + 20, gold), 1500);
        // The bottom bar's gold clock.
        EXPECT_GT(countPixels(shot, 230, 410, 20, 60, gold), 500);
    }
    // The captions differ between the languages; the 777 slot's button is the same picture in both.
    EXPECT_GT(differingPixels(shots[0], shots[1], 20, 200, 70, 105), 500) << "buy coins";
    EXPECT_GT(differingPixels(shots[0], shots[1], 440, 620, 70, 105), 500) << "free coins";
    EXPECT_GT(differingPixels(shots[0], shots[1], 320, 540, 560, 760), 1000) << "the happy slot's name";
    EXPECT_LT(differingPixels(shots[0], shots[1], 100, 300, 820, 1000), 200) << "the 777 reels";
}

// The news banner crossing the top of the list and a locked machine's "Unlocks at level N" banner leave the
// machines' names as they were: the pixels of the 777 slot's and the lucky wheel's names do not change when
// the banners show (the banners themselves do show).
TEST_F(LobbyScreenshotTest, TheNewsBannerAndTheUnlockBannerLeaveTheMachinesNamesInSight) {
    const LOCALIZATION_KIND languages[2] = {LOCALIZATION_EN, LOCALIZATION_CH};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "English" : "Chinese");
        const std::string tag = i == 0 ? "en" : "zh";
        StartMenuLayer* lobby = openLobby(languages[i], "Tester");
        advance(0.5);
        const Image plain = shoot("lobby-plain-" + tag + ".png");
        GameButton* wheel = nullptr;
        GameButton* line = nullptr;
        for (GameButton* b : lobby->gameButtonLayer->gameButtons) {
            wheel = b->kind == GAME_LUCKYSPIN ? b : wheel;
            line = b->kind == GAME_LINE ? b : line;
        }
        ASSERT_NE(wheel, nullptr);
        ASSERT_NE(line, nullptr);
        lobby->titleLayer->insertMessageEventToTextBanner(888000, "777", "Tester");
        wheel->showLockButton();
        advance(1.0); // the news banner has faded in, the unlock banner unrolled
        const Image banners = shoot("lobby-banners-" + tag + ".png");
        // A name sits in the right half of its button, 92 to 172 px below the button's top.
        auto nameBox = [](GameButton* b) {
            const int top = static_cast<int>(b->getPositionY());
            return std::pair<int, int>(top - 172, top - 92);
        };
        const auto [lineLow, lineHigh] = nameBox(line);
        const auto [wheelLow, wheelHigh] = nameBox(wheel);
        EXPECT_LT(differingPixels(plain, banners, 330, 540, lineLow, lineHigh), 30) << "the 777 slot's name";
        EXPECT_LT(differingPixels(plain, banners, 330, 540, wheelLow, wheelHigh), 30)
            << "the lucky wheel's name";
        // The banners are there: the news banner under the title bar, the unlock banner right of the padlock.
        EXPECT_GT(differingPixels(plain, banners, 40, 600, 940, 1020), 5000) << "the news banner";
        const int wheelTop = static_cast<int>(wheel->getPositionY());
        EXPECT_GT(differingPixels(plain, banners, 180, 480, wheelTop - 80, wheelTop - 20), 3000)
            << "the unlock banner";
    }
}

TEST_F(LobbyScreenshotTest, TheGuideAndTheNameFieldAreDrawnOverTheDimmedLobbyInBothLanguages) {
    Image guide[2];
    Image field[2];
    const LOCALIZATION_KIND languages[2] = {LOCALIZATION_EN, LOCALIZATION_CH};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "English" : "Chinese");
        StartMenuLayer* lobby = openLobby(languages[i], StartMenuLayer::DEFAULT_NAME);
        NameInputLayer* input = nullptr;
        for (Node* child : lobby->getChildren()) {
            input = input ? input : dynamic_cast<NameInputLayer*>(child);
        }
        ASSERT_NE(input, nullptr);
        input->setVisible(false); // the lobby as it would look without the guide
        ke::Director::getInstance()->drawFrame();
        const Image lobbyShot = gl->readPixels();
        input->setVisible(true);
        advance(0.5);
        guide[i] = shoot(i == 0 ? "guide-en.png" : "guide-zh.png");
        kt::expectRichPicture(guide[i], 50);
        // The lobby beside the bubble is dimmed by the veil.
        EXPECT_LT(brightness(guide[i], 40, 600, 250, 450),
                  0.5 * brightness(lobbyShot, 40, 600, 250, 450) + 1);
        // The bubble's gold rim.
        EXPECT_GT(countPixels(guide[i], 20, 620, 500, 780, gold), 2000);

        for (int s = 0; s < 3; ++s) {
            input->nextStep();
        }
        ke::TextInput::getInstance().insertText("Alice");
        advance(0.25); // the caret is on for the first half second after typing
        field[i] = shoot(i == 0 ? "name-input-en.png" : "name-input-zh.png");
        // The caret: a tall thin bar of the text's colour right after the name.
        const Node* caret = input->inputName->getCaret();
        const Vec2 at = caret->convertToWorldSpace(Vec2(1.5f, caret->getContentSize().height / 2.f));
        const int cx = static_cast<int>(at.x), cy = static_cast<int>(at.y);
        const auto textColoured = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
        EXPECT_GE(countPixels(field[i], cx - 1, cx + 2, cy - 12, cy + 12, textColoured), 40) << "the caret";
        advance(0.5);
        const Image caretOff = gl->readPixels();
        EXPECT_GT(differingPixels(field[i], caretOff, cx - 2, cx + 3, cy - 12, cy + 12), 30) << "it blinks";
        kt::expectRichPicture(field[i], 50);
        // The green OK button below the field.
        EXPECT_GT(countPixels(field[i], 220, 420, 420, 480,
                              [](int r, int g, int b) { return g > 150 && g > r + 40 && g > b + 40; }),
                  3000);
    }
    EXPECT_GT(differingPixels(guide[0], guide[1], 40, 600, 560, 740), 2000) << "the guide text";
    EXPECT_GT(differingPixels(field[0], field[1], 60, 580, 820, 880), 1000) << "the title";
    EXPECT_LT(differingPixels(field[0], field[1], 120, 520, 655, 700), 300)
        << "the typed name, the same in both";
}

} // namespace
