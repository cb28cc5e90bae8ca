// The lucky wheel screen driven as a player drives it: bets, spins with scripted draws on the virtual
// clock, the prize in the SQLite record, the pop-ups, sounds and lamps a player would see and hear.
#include "EffectLightLayer.h"
#include "Kobal_Sqlite.h"
#include "LuckySpinRules.h"
#include "RandomCreator.h"
#include "WheelFixture.h"
#include "io/FileUtils.h"
#include "layout/CSBLoader.h"
#include "render/ClippingNode.h"
#include "render/Sprite.h"
#include "text/Label.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using kt::WheelTest;

std::vector<std::string> labelTexts(const LuckySpinLayer* wheel) {
    std::vector<std::string> texts;
    for (const ke::Label* label : wheel->giftLabels) {
        texts.push_back(label ? label->getString() : "<none>");
    }
    return texts;
}

int visibleCount(const std::vector<ke::Node*>& nodes) {
    int n = 0;
    for (const ke::Node* node : nodes) {
        n += node && node->isVisible() ? 1 : 0;
    }
    return n;
}

TEST_F(WheelTest, BuildsFromItsLayoutWithEveryNodeItNeeds) {
    openWheel();
    EXPECT_EQ(wheel->getTag(), 111);
    EXPECT_EQ(wheel->gameKind, GAME_LUCKYSPIN);
    EXPECT_EQ(log.count("layer/LuckySpinLayer.csb: no node"), 0) << log.dump();
    EXPECT_EQ(wheel->spinLights.size(), 9u);
    EXPECT_EQ(wheel->spinLightPoints.size(), 10u);
    ASSERT_EQ(wheel->stdPoints.size(), 8u);
    for (int k = 0; k < 8; ++k) {
        ASSERT_NE(wheel->stdPoints[k], nullptr);
        EXPECT_EQ(wheel->stdPoints[k]->getTag(), k);
        ASSERT_NE(wheel->giftLabels[k], nullptr);
        EXPECT_EQ(wheel->giftLabels[k]->getParent(), wheel->spinBlock) << "the labels turn with the disc";
        EXPECT_EQ(wheel->spinBlock->getChildByName("hint_gift_" + std::to_string(k)), nullptr)
            << "the placeholder makes way for its label";
        ASSERT_NE(wheel->bingoNodes[k], nullptr);
        EXPECT_FALSE(wheel->bingoNodes[k]->isVisible());
    }
    // The wheel stands in the middle of the window, above the rest of the layout.
    EXPECT_EQ(wheel->spinNode->getLocalZOrder(), 3);
    EXPECT_NEAR(wheel->wheelCentre.x, 320.f, 0.01f);
    EXPECT_NEAR(wheel->wheelCentre.y, 568.f, 0.01f);
    EXPECT_FALSE(wheel->effectLightLayer->isVisible());
    EXPECT_EQ(dynamic_cast<ke::ui::Text*>(wheel->labelBet)->getString(), "100") << "as loaded";
    EXPECT_EQ(audio->count("playMusic", "sound/music_luckyspin.mp3"), 1);
}

// The layout's disc shows the multipliers the rules pay, and each aiming point lies inside its sector,
// under the pointer at the top when the disc stands at 0.
TEST_F(WheelTest, TheDiscPrintsTheMultipliersThatArePaidAndAimsInsideEachSector) {
    openWheel();
    ke::Node* pointer = wheel->spinNode->getChildByName("spin_arrow");
    ASSERT_NE(pointer, nullptr);
    const ke::Vec2 tip = wheel->spinNode->convertToWorldSpace(pointer->getPosition());
    EXPECT_NEAR(tip.x, wheel->wheelCentre.x, 0.5f) << "the pointer stands straight above the centre";
    EXPECT_GT(tip.y, wheel->wheelCentre.y);
    const char* printed[8] = {"×5", "×0.1", "×2", "×0.5", "×10", "×0.1", "×5", "×0.5"};
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        auto* rate =
            dynamic_cast<ke::Label*>(wheel->spinBlock->getChildByName("text_rate_" + std::to_string(k)));
        ASSERT_NE(rate, nullptr);
        EXPECT_EQ(rate->getString(), printed[k]);
        char want[16];
        std::snprintf(want, sizeof want, "×%g", static_cast<double>(luckyspin_rate_list[k]));
        EXPECT_EQ(rate->getString(), want) << "the table and the print agree";
        // Sector k is centred 45 k degrees clockwise of the pointer: its aiming point must be well inside.
        const float from = aimFromTop(k);
        const float centre = k <= 4 ? 45.f * k : 45.f * k - 360.f;
        EXPECT_LE(std::fabs(std::remainder(from - centre, 360.f)), 22.5f - 19.f)
            << "an offset of 19 degrees keeps it in its sector";
    }
}

TEST_F(WheelTest, TheLabelsReadThePrizesAtTheBetAndFollowIt) {
    openWheel();
    EXPECT_EQ(labelTexts(wheel),
              (std::vector<std::string>{"500", "10", "200", "50", "1000", "10", "500", "50"}));
    pressPlus();
    EXPECT_EQ(wheel->moneyBet, 200);
    EXPECT_EQ(wheel->labelBet->getString(), "200");
    EXPECT_EQ(labelTexts(wheel),
              (std::vector<std::string>{"1000", "20", "400", "100", "2000", "20", "1000", "100"}));
    EXPECT_EQ(effects("sound/button.mp3"), 1);
    pressMinus();
    EXPECT_EQ(wheel->labelBet->getString(), "100");
    EXPECT_EQ(labelTexts(wheel)[4], "1000");
}

// Plus and minus in steps of 100 within 100 ... 1000; at a bound the press is refused with tap-fail.
TEST_F(WheelTest, BetStepsStayWithinTheirBounds) {
    openWheel();
    pressMinus();
    EXPECT_EQ(wheel->moneyBet, 100);
    EXPECT_EQ(effects("sound/tap_fail.mp3"), 1);
    EXPECT_EQ(wheel->labelBet->getString(), "100");
    for (int i = 0; i < 9; ++i) {
        pressPlus();
    }
    EXPECT_EQ(wheel->moneyBet, 1000);
    EXPECT_EQ(effects("sound/button.mp3"), 9);
    pressPlus();
    EXPECT_EQ(wheel->moneyBet, 1000);
    EXPECT_EQ(effects("sound/tap_fail.mp3"), 2);
    EXPECT_EQ(labelTexts(wheel)[4], "10000");
    // Only a release acts.
    for (int type : {0, 1, 3}) {
        wheel->buttonCallBackMinus(nullptr, type);
        wheel->buttonCallBackStart(nullptr, type);
    }
    EXPECT_EQ(wheel->moneyBet, 1000);
    EXPECT_FALSE(wheel->isSpinning);
}

// Exactly the bet is enough: the stake leaves 0 in the saved wallet until the prize comes; one coin
// fewer takes nothing and moves nothing.
TEST_F(WheelTest, ASpinNeedsExactlyTheBet) {
    struct Case {
        int money;
        bool spins;
    };
    for (const Case& c : {Case{100, true}, Case{99, false}, Case{0, false}}) {
        SCOPED_TRACE(c.money);
        audio->clear();
        openWheel(c.money);
        scriptSector(2);
        pressSpin();
        EXPECT_EQ(wheel->isSpinning, c.spins);
        EXPECT_EQ(effects("sound/money_runout.mp3"), c.spins ? 0 : 1) << "the not-enough-money warning";
        EXPECT_EQ(effects("sound/roll_luckyspin.mp3"), c.spins ? 1 : 0);
        EXPECT_EQ(storedMoney(), c.spins ? 0 : c.money);
        EXPECT_EQ(Kobal_Sqlite::getInstance()->currentExp > 0, c.spins) << "the stake feeds experience";
        runToStop();
        step();
        EXPECT_EQ(storedMoney(), c.spins ? 200 : c.money);
        EXPECT_EQ(wheel->spinBlock->getRotation(), c.spins ? wheel->spinBlock->getRotation() : 0.f);
        wheel->removeFromParent();
        step();
        RandomCreator::clearScriptedResults();
        Kobal_Sqlite::getInstance()->currentExp = 0;
    }
}

// Each sector at bet 1000: the prize saved when the disc rests, the big-win pop-up for x5 and x10 (x10
// with the news), the lucky-win sound above x1, the highlight blinking for 2 s.
TEST_F(WheelTest, EverySectorPaysItsPrizeWithItsCelebration) {
    struct Case {
        int sector;
        int prize;
        bool popup, news, luckySound;
    };
    const Case cases[] = {
        {0, 5000, true, false, true},  {1, 100, false, false, false}, {2, 2000, false, false, true},
        {3, 500, false, false, false}, {4, 10000, true, true, true},  {5, 100, false, false, false},
        {6, 5000, true, false, true},  {7, 500, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sector);
        audio->clear();
        openWheel(20000);
        for (int i = 0; i < 9; ++i) {
            pressPlus();
        }
        scriptSector(c.sector, 11, c.sector % 2);
        pressSpin();
        EXPECT_EQ(wheel->bingoIndex, c.sector);
        EXPECT_EQ(wheel->winMoney, c.prize);
        EXPECT_EQ(storedMoney(), 19000);
        const int frames = runToStop();
        EXPECT_NEAR(frames / 60.f, 2.f * (wheel->spinBlock->getRotation()) / 1000.f, 0.1f)
            << "about 2 x angle / 1000 s";
        EXPECT_EQ(storedMoney(), 19000 + c.prize) << "paid when the disc rests";
        EXPECT_EQ(popups("MegaWinLayer").size(), c.popup ? 1u : 0u);
        EXPECT_EQ(newsTexts().size(), c.news ? 1u : 0u);
        EXPECT_EQ(effects("sound/luckywin.mp3"), c.luckySound ? 1 : 0);
        EXPECT_EQ(effects("sound/sfx_megawin.mp3"), c.news ? 1 : 0);
        EXPECT_EQ(effects("sound/sfx_bigwin.mp3"), c.popup && !c.news ? 1 : 0);
        EXPECT_EQ(audio->count("stopEffect"), 1) << "the rolling sound stops";
        EXPECT_TRUE(wheel->buttonSpin->isEnabled());
        EXPECT_FALSE(wheel->effectLightLayer->isVisible());
        // The aiming point rests 11 degrees off the pointer, on the drawn side.
        EXPECT_NEAR(aimFromTop(c.sector), c.sector % 2 ? -11.f : 11.f, 0.05f);
        advance(2.1);
        EXPECT_FALSE(wheel->bingoNodes[c.sector]->isVisible()) << "the highlight has blinked and gone";
        wheel->removeFromParent();
        step();
    }
}

// Over many spins the target's aiming point always comes to rest within 19 degrees of the pointer.
TEST_F(WheelTest, ThePointerAlwaysEndsWithinTheAimOfTheDrawnSector) {
    struct Lcg {
        uint64_t state = 12345;
        static int draw(void* context, int low, int high) {
            auto* g = static_cast<Lcg*>(context);
            g->state = g->state * 6364136223846793005ull + 1442695040888963407ull;
            return low + static_cast<int>((g->state >> 33) % static_cast<uint64_t>(high - low + 1));
        }
    } generator;
    RandomCreator::setThreadDrawSource(&Lcg::draw, &generator);
    openWheel(1000000);
    int seen[8] = {};
    float widest = 0.f;
    for (int spin = 0; spin < 120; ++spin) {
        // Straight to the handler: level-up and big-win pop-ups would take a finger's presses.
        wheel->buttonCallBackStart(wheel->buttonSpin, 2);
        ASSERT_TRUE(wheel->isSpinning) << spin;
        const int frames = runToStop();
        ASSERT_LT(frames, 600) << spin;
        const float off = aimFromTop(wheel->bingoIndex);
        ASSERT_LE(std::fabs(off), 19.05f) << "spin " << spin << " sector " << wheel->bingoIndex;
        widest = std::max(widest, std::fabs(off));
        ++seen[wheel->bingoIndex];
        step(); // the frame after the stop clears the spin
    }
    EXPECT_GT(widest, 15.f) << "offsets near the limit were drawn";
    for (int k : {1, 2, 3, 5, 7}) {
        EXPECT_GT(seen[k], 0) << "sector " << k;
    }
}

// In the frame the disc comes to rest the hub is pressable again, yet the spin flag stays set until the
// next frame: a press in between is refused with the tap-fail sound and takes nothing.
TEST_F(WheelTest, APressInTheFrameRightAfterTheStopIsRefused) {
    openWheel(1000);
    scriptSector(3);
    pressSpin();
    runToStop();
    ASSERT_EQ(wheel->remainSpinAngle, 0.f);
    EXPECT_TRUE(wheel->isSpinning);
    EXPECT_TRUE(wheel->buttonSpin->isEnabled());
    const int stored = storedMoney();
    pressSpin();
    EXPECT_EQ(effects("sound/tap_fail.mp3"), 1);
    EXPECT_EQ(storedMoney(), stored);
    step();
    EXPECT_FALSE(wheel->isSpinning);
    scriptSector(2);
    pressSpin();
    EXPECT_TRUE(wheel->isSpinning) << "one frame later the hub starts a new spin";
    EXPECT_EQ(storedMoney(), stored - 100);
    EXPECT_EQ(effects("sound/tap_fail.mp3"), 1);
}

// During a spin: the hub is disabled, a press on it is refused, the bet buttons still work and the
// running spin keeps the prize it worked out at its start.
TEST_F(WheelTest, TheBetChangesDuringASpinButNotItsPrize) {
    openWheel(1000);
    scriptSector(0);
    pressSpin();
    EXPECT_FALSE(wheel->buttonSpin->isEnabled());
    wheel->buttonCallBackStart(wheel->buttonSpin, 2);
    EXPECT_EQ(effects("sound/tap_fail.mp3"), 1);
    EXPECT_EQ(storedMoney(), 900) << "the refused press took nothing";
    pressPlus();
    EXPECT_EQ(wheel->moneyBet, 200);
    EXPECT_EQ(labelTexts(wheel)[0], "1000");
    runToStop();
    EXPECT_EQ(storedMoney(), 1400) << "x5 of the bet at the start";
}

// The stage lights: shown and swinging while the disc turns, folded and hidden when it rests.
TEST_F(WheelTest, TheStageLightsSwingOnlyWhileTheWheelTurns) {
    openWheel();
    EffectLightLayer* lights = wheel->effectLightLayer;
    ASSERT_NE(lights, nullptr);
    EXPECT_EQ(lights->getParent(), wheel->rootNode);
    EXPECT_TRUE(lights->clipper->isInverted());
    EXPECT_FLOAT_EQ(lights->clipper->getAlphaThreshold(), 0.0001f);
    EXPECT_EQ(lights->beamA->getScaleY(), 0.f);
    scriptSector(1);
    pressSpin();
    EXPECT_TRUE(lights->isVisible());
    advance(0.5);
    EXPECT_FLOAT_EQ(lights->beamA->getScaleX(), 1.7f);
    EXPECT_FLOAT_EQ(lights->beamA->getScaleY(), 2.66f);
    EXPECT_GT(lights->beamA->getRotation(), 0.f) << "A swings out clockwise";
    EXPECT_LT(lights->beamB->getRotation(), 0.f) << "B the other way";
    advance(0.5);
    EXPECT_NEAR(lights->beamA->getRotation(), 60.f, 3.f) << "out by 60 degrees in a second";
    EXPECT_NEAR(lights->beamB->getRotation(), -60.f, 3.f);
    runToStop();
    EXPECT_FALSE(lights->isVisible());
    EXPECT_EQ(lights->beamA->getRotation(), 0.f);
    EXPECT_EQ(lights->beamB->getScaleY(), 0.f);
    EXPECT_EQ(lights->beamB->getNumberOfRunningActions(), 0u);
}

// Lamps chase one at a time, the points swap even and odd every 0.5 s, idle or turning.
TEST_F(WheelTest, TheLampsChaseAndThePointsAlternate) {
    openWheel();
    auto lit = [this] {
        std::vector<int> on;
        for (int i = 0; i < 9; ++i) {
            if (wheel->spinLights[i]->isVisible()) {
                on.push_back(i);
            }
        }
        return on;
    };
    EXPECT_EQ(lit(), std::vector<int>{1});
    EXPECT_TRUE(wheel->spinLightPoints[0]->isVisible());
    EXPECT_FALSE(wheel->spinLightPoints[1]->isVisible());
    EXPECT_EQ(visibleCount(wheel->spinLightPoints), 5);
    advance(0.5);
    EXPECT_EQ(lit(), std::vector<int>{2});
    EXPECT_FALSE(wheel->spinLightPoints[0]->isVisible());
    EXPECT_TRUE(wheel->spinLightPoints[9]->isVisible());
    EXPECT_EQ(visibleCount(wheel->spinLightPoints), 5);
    advance(3.5);
    EXPECT_EQ(lit(), std::vector<int>{0}) << "lamp 8 hands on to lamp 0";
    EXPECT_TRUE(wheel->spinLightPoints[0]->isVisible());
}

// The lobby's timed bonus counts down once a second here as well; it stops at 0.
TEST_F(WheelTest, TheTimedBonusCountsDownEverySecond) {
    Kobal_Sqlite::getInstance()->bonusRemainTime = 3;
    openWheel();
    advance(1.0);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->bonusRemainTime, 2);
    advance(1.0);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->bonusRemainTime, 1);
    advance(3.0);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->bonusRemainTime, 0);
}

// Leaving in mid-spin: the stake stays taken and saved, the prize is never paid, the rolling sound and
// the music stop.
TEST_F(WheelTest, LeavingInMidSpinForfeitsOnlyThatSpinsPrize) {
    openWheel(5000);
    scriptSector(4);
    pressSpin();
    advance(2.0);
    ASSERT_GT(wheel->remainSpinAngle, 0.f);
    const unsigned int rolling = wheel->rollEffectId;
    wheel->removeFromParent();
    step();
    wheel = nullptr;
    EXPECT_EQ(storedMoney(), 4900);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 4900);
    EXPECT_EQ(audio->count("stopMusic"), 1);
    bool stopped = false;
    for (const auto& call : audio->calls()) {
        stopped = stopped || (call.op == "stopEffect" && call.id == rolling);
    }
    EXPECT_TRUE(stopped) << "the rolling sound stops with the screen";
    advance(5.0);
    EXPECT_EQ(storedMoney(), 4900) << "nothing is paid later";
}

// The Chinese interface shows the Chinese captions and drops that title in.
TEST_F(WheelTest, TheCaptionsFollowTheLanguage) {
    for (LOCALIZATION_KIND language : {LOCALIZATION_EN, LOCALIZATION_CH}) {
        SCOPED_TRACE(language);
        openWheel(50000, language);
        const bool ch = language == LOCALIZATION_CH;
        ke::Node* root = wheel->rootNode;
        ke::Node* titleShown = root->getChildByName(ch ? "text_title_ch" : "text_title_en");
        EXPECT_TRUE(titleShown->isVisible());
        EXPECT_FALSE(root->getChildByName(ch ? "text_title_en" : "text_title_ch")->isVisible());
        EXPECT_TRUE(wheel->spinNode->getChildByName(ch ? "text_start_ch" : "text_start_en")->isVisible());
        EXPECT_FALSE(wheel->spinNode->getChildByName(ch ? "text_start_en" : "text_start_ch")->isVisible());
        EXPECT_TRUE(root->getChildByName(ch ? "text_bet_ch" : "text_bet_en")->isVisible());
        EXPECT_FALSE(root->getChildByName(ch ? "text_bet_en" : "text_bet_ch")->isVisible());
        EXPECT_GT(titleShown->getPositionY(), 1000.f) << "the title drops in from above";
        advance(1.6);
        EXPECT_NEAR(titleShown->getPositionY(), 975.f, 0.5f);
        EXPECT_FLOAT_EQ(titleShown->getScale(), 1.f);
        wheel->removeFromParent();
        step();
    }
}

// A layout without the wheel's nodes is logged and the screen still builds and refuses nothing badly.
TEST_F(WheelTest, ASpinOnAWheelWithoutItsDiscStillPaysTheDrawnPrize) {
    openWheel(1000);
    wheel->spinBlock = nullptr;
    wheel->stdPoints.assign(8, nullptr);
    wheel->bingoNodes.assign(8, nullptr);
    scriptSector(2);
    pressSpin();
    EXPECT_LT(runToStop(), 600);
    EXPECT_EQ(storedMoney(), 1100);
}

} // namespace

namespace {

// After a long session the disc's rotation would be a large number whose float has lost the fractions of a
// degree; a spin still rests within the aim.
TEST_F(WheelTest, ASpinAfterAVeryLongSessionStillRestsWithinTheAim) {
    openWheel();
    wheel->spinBlock->setRotation(3600000.f + 100.f); // ten thousand turns and a bit
    scriptSector(6, 5, 1);
    pressSpin();
    runToStop();
    EXPECT_NEAR(aimFromTop(6), -5.f, 0.1f);
}

// Without its layout file the screen is still built (each missing node logged), and a spin still takes
// its stake and pays its prize.
TEST_F(WheelTest, WithoutItsLayoutTheScreenBuildsAndASpinStillPays) {
    ke::FileUtils::getInstance()->setSearchPaths({dir->path()});
    openWheel(1000);
    EXPECT_TRUE(log.contains("layer/LuckySpinLayer.csb: no node \"spin\"")) << log.dump();
    // A broken layout must show at the default console level, which hides info lines.
    for (const ke::LogLine& line : log.lines()) {
        if (line.message.find("layer/LuckySpinLayer.csb: no node") != std::string::npos) {
            EXPECT_EQ(line.level, ke::LogLevel::Warning) << line.message;
            EXPECT_EQ(line.tag, "game") << line.message;
        }
    }
    EXPECT_EQ(wheel->buttonSpin, nullptr);
    scriptSector(0);
    wheel->buttonCallBackStart(nullptr, 2);
    EXPECT_EQ(storedMoney(), 900);
    EXPECT_LT(runToStop(), 600);
    EXPECT_EQ(storedMoney(), 1400);
    wheel->buttonCallBackPlus(nullptr, 2);
    EXPECT_EQ(wheel->moneyBet, 200);
}

} // namespace

namespace {

// A stall of half a second near the end of a spin (the game held up, a slow frame) brings the disc to rest
// where it was going; it pays and the hub works again, instead of the disc turning back for ever.
TEST_F(WheelTest, AStallNearTheEndOfASpinStillEndsIt) {
    openWheel(1000);
    scriptSector(2, 3, 0);
    pressSpin();
    int frames = 0;
    while (wheel->remainSpinAngle > 20.f && frames < 600) {
        step();
        ++frames;
    }
    ASSERT_GT(wheel->remainSpinAngle, 0.5f);
    run.setFrameSeconds(0.5f);
    step();
    run.setFrameSeconds(1.f / 60.f);
    EXPECT_EQ(wheel->remainSpinAngle, 0.f);
    EXPECT_EQ(storedMoney(), 1100);
    EXPECT_TRUE(wheel->buttonSpin->isEnabled());
    EXPECT_NEAR(aimFromTop(2), 3.f, 0.1f);
}

} // namespace
