// Experience and levels: the formulas, the record saved before the bar animates, segments played one
// after another, one level-up pop-up per batch with that batch's rewards, and a batch cut short by leaving.
#include "ExpProgressBar.h"
#include "FrameFixture.h"
#include "Kobal_Sqlite.h"
#include "LevelUpLayer.h"
#include "TitleLayer.h"
#include "render/Sprite.h"
#include "ui/Text.h"

#include <climits>
#include <vector>

namespace {

using namespace ke;

class ExpProgressBarTest : public kt::FrameTest {
protected:
    // Opens a machine screen with the record at `level` and `exp`.
    void openAt(int level, int exp) {
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        record->expLevel = level;
        record->currentExp = exp;
        ASSERT_TRUE(record->saveUserData());
        openScreen();
        bar = title()->expBar;
        ASSERT_NE(bar, nullptr);
    }
    std::vector<int> levelUpRewards() const {
        std::vector<int> rewards;
        for (Node* n : popups("LevelUpLayer")) {
            rewards.push_back(static_cast<LevelUpLayer*>(n)->rewardMoney);
        }
        return rewards;
    }
    std::string shownLevel() const { return bar->labelExp->getString(); }

    ExpProgressBar* bar = nullptr;
};

TEST_F(ExpProgressBarTest, LevelFormulas) {
    struct {
        int level;
        int need;
        int reward;
    } const rows[] = {
        {1, 8000, 100},   {2, 16010, 150},   {3, 24080, 200},    {4, 32270, 250},          {5, 40640, 300},
        {10, 87290, 550}, {15, 147440, 800}, {20, 228590, 1050}, {599, 2143263920, 30000},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(ExpProgressBar::getLevelUpTotalExp(r.level), r.need) << "level " << r.level;
        EXPECT_EQ(ExpProgressBar::getLevelUpMoney(r.level), r.reward) << "level " << r.level;
    }
    // Past 599 the need no longer fits 32 bits: it is held at the top of the range, never wrapped round.
    EXPECT_EQ(ExpProgressBar::getLevelUpTotalExp(600), INT_MAX);
    EXPECT_EQ(ExpProgressBar::getLevelUpTotalExp(INT_MAX), INT_MAX);
}

// The top level is never completed, however much experience comes, and nothing wraps round on the way
// (the sanitizer builds stop at any signed overflow).
TEST_F(ExpProgressBarTest, TheTopLevelHoldsItsExperienceOneShortOfItsNeed) {
    const int top = Kobal_Sqlite::maxLevel();
    ASSERT_EQ(top, 599);
    const int need = ExpProgressBar::getLevelUpTotalExp(top);
    openAt(top - 1, 0);
    bar->updateBar(INT_MAX);
    bar->updateBar(INT_MAX);
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    EXPECT_EQ(record->expLevel, top);
    EXPECT_EQ(record->currentExp, need - 1);
    EXPECT_EQ(storedColumn("expLevel"), top);
    EXPECT_EQ(storedColumn("currentExp"), need - 1);
    advance(5.0);
    EXPECT_EQ(levelUpRewards(), std::vector<int>{ExpProgressBar::getLevelUpMoney(top - 1)})
        << "one level only";
    EXPECT_EQ(shownLevel(), "599");
    EXPECT_EQ(log.count("level 599 is the highest"), 1) << log.dump(); // the second call reached it
    // Rewards of any level stay within the int range.
    EXPECT_EQ(ExpProgressBar::getLevelUpMoney(INT_MAX), INT_MAX);
    EXPECT_EQ(ExpProgressBar::getLevelUpMoney(21474837), 1073741900);
    EXPECT_EQ(ExpProgressBar::getLevelUpMoney(INT_MIN), INT_MIN);
}

TEST_F(ExpProgressBarTest, TheBarStartsAtTheRecordsFillAndLevel) {
    openAt(3, 12040);
    EXPECT_FLOAT_EQ(bar->barLine->getScaleX(), 0.5f);
    EXPECT_EQ(shownLevel(), "3");
    EXPECT_FALSE(bar->barLight->isVisible());
    EXPECT_FALSE(bar->isScheduled(&ExpProgressBar::updateBarLogic));
}

// 8000 at level 1: saved at once as level 2 with 0; the bar fills in 1 s, then one pop-up of 100.
TEST_F(ExpProgressBarTest, CompletingLevelOneSavesFirstThenFillsThenOpensOnePopUpOf100) {
    openAt(1, 0);
    title()->updateLabelExp(8000);
    EXPECT_EQ(stored().expLevel, 2);
    EXPECT_EQ(stored().currentExp, 0);
    ASSERT_EQ(bar->getQueuedEventCount(), 2u);
    const event_struct& first = *bar->getEventQueue()[0];
    const event_struct& closing = *bar->getEventQueue()[1];
    EXPECT_EQ(first.fromScale, 0.f);
    EXPECT_EQ(first.toScale, 1.f);
    EXPECT_EQ(first.levelAdd, 1);
    EXPECT_EQ(first.level, 1);
    EXPECT_EQ(closing.fromScale, 0.f);
    EXPECT_EQ(closing.toScale, 0.f);
    EXPECT_EQ(closing.levelAdd, 0);
    EXPECT_EQ(closing.level, 2);
    EXPECT_TRUE(bar->barLight->isVisible());
    EXPECT_EQ(shownLevel(), "1") << "the display lags the record";

    advance(0.5);
    EXPECT_NEAR(bar->barLine->getScaleX(), 0.5f, 0.03f);
    EXPECT_NEAR(bar->barLight->getPositionX(), bar->barLine->getBoundingBox().size.width, 0.01f);
    EXPECT_TRUE(popups("LevelUpLayer").empty());
    advance(0.55);
    EXPECT_EQ(shownLevel(), "2");
    EXPECT_EQ(bar->barLine->getScaleX(), 0.f);
    EXPECT_EQ(levelUpRewards(), std::vector<int>{100});
    EXPECT_EQ(popups("LevelUpLayer")[0]->getLocalZOrder(), 200);
    EXPECT_EQ(bar->getQueuedEventCount(), 0u);
    EXPECT_FALSE(bar->barLight->isVisible());
    EXPECT_FALSE(bar->isScheduled(&ExpProgressBar::updateBarLogic));
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, stored().money) << "the reward waits for the gift box";
}

// 24010 at level 1 completes levels 1 and 2 (8000 + 16010): level 3 with 0, one pop-up of 100 + 150.
TEST_F(ExpProgressBarTest, ABatchOfTwoLevelsShowsThemOneAfterTheOtherAndOpensOnePopUpOf250) {
    openAt(1, 0);
    title()->updateLabelExp(24010);
    EXPECT_EQ(stored().expLevel, 3);
    EXPECT_EQ(stored().currentExp, 0);
    EXPECT_EQ(bar->getQueuedEventCount(), 3u);
    advance(1.05);
    EXPECT_EQ(shownLevel(), "2");
    EXPECT_TRUE(popups("LevelUpLayer").empty()) << "not after the first level of the batch";
    advance(1.0);
    EXPECT_EQ(shownLevel(), "3");
    EXPECT_EQ(levelUpRewards(), std::vector<int>{250});
    advance(2.0);
    EXPECT_EQ(popups("LevelUpLayer").size(), 1u);
}

TEST_F(ExpProgressBarTest, OnePointCompletesALevelThatLacksOne) {
    openAt(1, 7999);
    EXPECT_NEAR(bar->barLine->getScaleX(), 7999.f / 8000.f, 1e-6f);
    title()->updateLabelExp(1);
    EXPECT_EQ(stored().expLevel, 2);
    EXPECT_EQ(stored().currentExp, 0);
    advance(0.1);
    EXPECT_EQ(levelUpRewards(), std::vector<int>{100});
}

TEST_F(ExpProgressBarTest, AddingNothingNeitherSavesNorAnimates) {
    openAt(2, 100);
    Kobal_Sqlite::getInstance()->money = 777; // changed but not saved: a save would write it
    title()->updateLabelExp(0);
    EXPECT_EQ(bar->getQueuedEventCount(), 0u);
    EXPECT_FALSE(bar->barLight->isVisible());
    EXPECT_NE(stored().money, 777);
}

// Two quick batches: the second waits; each batch that completed levels opens its own pop-up, right after
// its last completed level; a batch that completed none opens none.
TEST_F(ExpProgressBarTest, TwoQuickBatchesPlayInTurnEachWithItsOwnPopUp) {
    openAt(1, 4000);                       // half of level 1
    title()->updateLabelExp(4000);         // completes level 1: 0.5 s of fill
    title()->updateLabelExp(16010 + 8000); // completes level 2, and half of level 3 (24080 / 2 = 12040)
    title()->updateLabelExp(100);          // completes nothing
    EXPECT_EQ(stored().expLevel, 3);
    EXPECT_EQ(stored().currentExp, 8000 + 100);

    advance(0.55);
    EXPECT_EQ(levelUpRewards(), std::vector<int>{100}) << "the first batch's pop-up";
    advance(1.0); // level 2 fills
    EXPECT_EQ(levelUpRewards(), (std::vector<int>{100, 150})) << "the second batch's pop-up";
    advance(2.0);
    EXPECT_EQ(bar->getQueuedEventCount(), 0u);
    EXPECT_NEAR(bar->barLine->getScaleX(), 8100.f / 24080.f, 1e-5f);
    EXPECT_EQ(shownLevel(), "3");
    EXPECT_EQ(popups("LevelUpLayer").size(), 2u) << "the third batch opened none";
}

// Leaving while the bar fills: the levels are kept and no pop-up comes, but the rewards it would have
// announced are paid into the wallet (and saved) as the bar goes; a batch that completed no level pays
// nothing.
TEST_F(ExpProgressBarTest, LeavingMidBatchKeepsTheLevelAndPaysTheRewardsOfTheUnshownPopUp) {
    struct Case {
        const char* what;
        int exp;           // added at level 1 with 0 experience
        double leaveAfter; // seconds of filling before the screen goes
        int level;         // kept
        int paid;          // into the wallet as the screen goes
    };
    const Case cases[] = {
        {"level 1 filling", 8000, 0.5, 2, 100},
        {"level 2 of a batch of two filling", 24010, 1.5, 3, 100 + 150},
        {"no level completed", 4000, 0.2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openAt(1, 0);
        const int money = stored().money;
        title()->updateLabelExp(c.exp);
        advance(c.leaveAfter);
        EXPECT_TRUE(popups("LevelUpLayer").empty());
        log.clear();
        screen->retain(); // looked at after it has left
        screen->removeFromParent();
        EXPECT_TRUE(log.contains("remove undo events in ExpProgressBar ========="));
        EXPECT_EQ(bar->getQueuedEventCount(), 0u);
        EXPECT_FALSE(bar->isScheduled(&ExpProgressBar::updateBarLogic));
        advance(2.0);
        EXPECT_TRUE(popups("LevelUpLayer").empty());
        screen->release();
        screen = nullptr;
        EXPECT_EQ(stored().expLevel, c.level);
        EXPECT_EQ(stored().money, money + c.paid);
        EXPECT_EQ(Kobal_Sqlite::getInstance()->money, money + c.paid);

        // A new screen starts at the kept level, with the bar where the record has it.
        openScreen();
        EXPECT_EQ(title()->expBar->labelExp->getString(), std::to_string(c.level));
        EXPECT_NEAR(title()->expBar->barLine->getScaleX(),
                    static_cast<float>(stored().currentExp) /
                        static_cast<float>(ExpProgressBar::getLevelUpTotalExp(c.level)),
                    1e-6f);
        screen->removeFromParent();
        screen = nullptr;
    }
}

// A damaged record (a level the game never gives) does not hang the bar or overflow.
TEST_F(ExpProgressBarTest, ADamagedLevelNeitherHangsNorOverflows) {
    for (int level : {0, -5, INT_MIN, INT_MAX}) {
        openAt(level, 0);
        title()->updateLabelExp(1000000);
        EXPECT_LT(bar->getQueuedEventCount(), 20u) << "level " << level;
        advance(0.1);
        screen->removeFromParent();
    }
}

} // namespace
