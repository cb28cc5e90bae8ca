// The three-cats card played as a player plays it: bets, the stake taken and saved at the start, cells
// uncovered by taps (and by the uncover-all), the settlement on the third lucky cat with its payout saved
// and its celebration by rate, the result's display, the re-covering of the last card even without the
// coins for a new one, leaving before the settlement, and the screen's rules page, timers and title wave.
#include "CatCoverNode.h"
#include "CatFixture.h"
#include "CatRules.h"
#include "HintLayer.h"
#include "Kobal_Sqlite.h"
#include "MegaWinLayer.h"
#include "TempDir.h"
#include "TextBanner.h"
#include "TitleLayer.h"
#include "io/FileUtils.h"
#include "particles/ParticleSystem.h"
#include "render/NodeGrid.h"
#include "render/Sprite.h"
#include "scene/Director.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace ke;

// Readers for what the card shows, on top of the fixture's taps and draws. They go through `cats`,
// so a test calls them after openCard() and before it removes the layer.
class CatLayerTest : public kt::CatScreenTest {
protected:
    TitleLayer* title() const { return cats->titleLayer; }
    std::string text(ui::Text* label) const { return label ? label->getString() : "<none>"; }
    // A path that leads to no node counts as hidden. EXPECT_FALSE(shown(...)) therefore also holds
    // for a misspelt path; pairing it with an EXPECT_TRUE on the sibling caption, as the language
    // checks do, keeps it meaningful.
    bool shown(const std::string& path) const {
        Node* node = layoutNode(path);
        return node && node->isVisible();
    }
    // Counts particle systems among the direct children of the cell's head, where the celebration
    // hangs them. The head must exist, since it is dereferenced unchecked.
    std::vector<ParticleSystem*> sparks(int column, int row) const {
        std::vector<ParticleSystem*> out;
        for (Node* child : cell(column, row)->headSprite->getChildren()) {
            if (auto* p = dynamic_cast<ParticleSystem*>(child)) {
                out.push_back(p);
            }
        }
        return out;
    }
};

// Both languages run in one test, so each pass ends by removing the layer and clearing the audio
// record; otherwise the music counts of the second pass would come out as 2.
TEST_F(CatLayerTest, OpensIdleWithTheBetAndTheCaptionsOfItsLanguage) {
    for (LOCALIZATION_KIND language : {LOCALIZATION_EN, LOCALIZATION_CH}) {
        SCOPED_TRACE(language == LOCALIZATION_EN ? "English" : "Chinese");
        const bool english = language == LOCALIZATION_EN;
        openCard(language);
        EXPECT_EQ(cats->getTag(), BaseLayer::TAG);
        EXPECT_EQ(cats->gameKind, GAME_CAT);
        EXPECT_EQ(cats->moneyBet, 100);
        EXPECT_EQ(text(cats->labelMoney), "100");
        EXPECT_EQ(text(cats->labelWin), "0");
        EXPECT_EQ(text(cats->labelShowPrize), "0");
        EXPECT_FALSE(cats->isPlaying || cats->isShowingGift || cats->isAutoErasing);
        EXPECT_EQ(shown("text_highestprize_en"), english);
        EXPECT_EQ(shown("text_highestprize_ch"), !english);
        EXPECT_EQ(shown("panel/text_start_en"), english);
        EXPECT_EQ(shown("panel/text_start_ch"), !english);
        EXPECT_FALSE(shown("panel/text_scratch_en"));
        EXPECT_FALSE(shown("panel/text_scratch_ch"));
        // Every head is covered, its cover in the panel right over it.
        for (int c = 0; c < 3; ++c) {
            for (int r = 0; r < 3; ++r) {
                CatCoverNode* cover = cell(c, r);
                ASSERT_NE(cover, nullptr);
                // Cells are addressed by column and row, but heads are numbered along the rows:
                // column 2, row 1 is 3 * 1 + 2 = 5, the node "panel/head_5".
                EXPECT_EQ(cover->index, 3 * r + c);
                EXPECT_EQ(cover->headSprite, layoutNode("panel/head_" + std::to_string(3 * r + c)));
                EXPECT_FALSE(cover->isErased);
                EXPECT_EQ(cover->giftType, CAT_GIFT_PLAIN);
                ASSERT_NE(cover->coverNode, nullptr);
                // On a fresh card the cover is a sibling of its head in the panel, so equal
                // positions mean it lies right over it. After a re-cover the parent is the head
                // itself, which the re-covering test checks.
                EXPECT_EQ(cover->coverNode->getParent(), cats->panel);
                EXPECT_EQ(cover->coverNode->getPosition(), cover->headSprite->getPosition());
            }
        }
        EXPECT_FLOAT_EQ(cats->panel->getScale(), 1.f) << "the panel has popped in";
        EXPECT_EQ(audio->count("playMusic", "sound/music_3cats.mp3"), 1);
        cats->removeFromParent();
        step();
        EXPECT_EQ(audio->count("stopMusic"), 1) << "leaving stops the music";
        audio->clear();
    }
    // The log is not cleared between the passes, so this covers both openings: the shipped layout
    // has each node the layer looked up.
    EXPECT_EQ(log.count("layer/CatLayer.csb: no node"), 0) << log.dump();
}

// Follows one win from stake to payout: 50000 - 100 = 49900 at the start, then 100 x 2.0 = 200 on
// the third lucky cat, giving 50100. The file is read at each stage, because the stake has to be
// stored before anything is uncovered and the win as soon as the card settles, not when its
// display ends.
TEST_F(CatLayerTest, AWinningCardTakesItsStakeAtTheStartAndPaysOnItsThirdLuckyCat) {
    openCard();
    const int expBefore = Kobal_Sqlite::getInstance()->currentExp;
    deal(winningCard(4, 20, 0, 1)); // rate 2.0, the middle row: heads 3, 4, 5
    pressStart();
    EXPECT_TRUE(cats->isPlaying);
    EXPECT_EQ(storedMoney(), 49900) << "the stake is saved at once";
    EXPECT_EQ(text(title()->labelShowCoins), "49900");
    EXPECT_EQ(effects("sound/button.mp3"), 1);
    EXPECT_FALSE(shown("panel/text_start_en"));
    EXPECT_TRUE(shown("panel/text_scratch_en"));
    EXPECT_FALSE(shown("panel/text_scratch_ch"));
    EXPECT_EQ(cats->winMoney, 200);
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(cell(c, r)->giftType, r == 1 ? CAT_GIFT_LUCKY : CAT_GIFT_PLAIN);
            // Plain pictures are handed out column by column, skipping the lucky cells. With the
            // middle row lucky, each column takes two: column 1 has picture 2 at the top and 3 at
            // the bottom.
            auto* head = dynamic_cast<Sprite*>(cell(c, r)->headSprite);
            EXPECT_EQ(head->getImagePath(),
                      r == 1 ? cat_lucky_head : cat_plain_heads[r == 0 ? c * 2 : c * 2 + 1]);
        }
    }
    EXPECT_EQ(Kobal_Sqlite::getInstance()->currentExp, expBefore + 100) << "the stake is fed as experience";
    advance(5.0);
    EXPECT_TRUE(cats->isPlaying) << "a card never settles by itself";

    // The outer cats go first, so the line is completed by its middle cell. Two lucky cats must
    // leave the card in play and the wallet untouched.
    tapCell(0, 1);
    tapCell(2, 1);
    EXPECT_EQ(uncovered(), 2);
    EXPECT_TRUE(cats->isPlaying);
    EXPECT_EQ(storedMoney(), 49900);
    tapCell(1, 1);
    EXPECT_EQ(uncovered(), 9) << "the rest is uncovered with the third lucky cat";
    EXPECT_FALSE(cats->isPlaying);
    EXPECT_TRUE(cats->isShowingGift);
    EXPECT_EQ(storedMoney(), 50100);
    EXPECT_EQ(text(cats->labelWin), "200");
    EXPECT_EQ(text(cats->labelShowPrize), "200");
    EXPECT_EQ(effects("sound/3cats_win.mp3"), 1);
    // Three sounds come from the taps and six from the cells the settlement uncovers, so the total
    // is one per cell.
    EXPECT_EQ(effects("sound/3cats_scratch.mp3"), 9);
    EXPECT_TRUE(childrenOfType("MegaWinLayer").empty());
    EXPECT_FALSE(cats->buttonStart->isEnabled());
    EXPECT_FALSE(cats->buttonStart->isBright());
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(sparks(c, 1).size(), 1u) << "each lucky cat celebrates";
        EXPECT_TRUE(sparks(c, 0).empty());
    }

    // The two steps bracket the length of a win's display: still showing at 2.9 s, over by 3.1 s.
    // The start button stays disabled until then, so no new card can begin under the celebration.
    advance(2.9);
    EXPECT_TRUE(cats->isShowingGift);
    advance(0.2);
    EXPECT_FALSE(cats->isShowingGift);
    EXPECT_TRUE(cats->buttonStart->isEnabled());
    EXPECT_TRUE(cats->buttonStart->isBright());
    EXPECT_EQ(text(cats->labelWin), "0");
    EXPECT_EQ(text(cats->labelShowPrize), "0");
    EXPECT_TRUE(shown("panel/text_start_en"));
    EXPECT_FALSE(shown("panel/text_scratch_en"));
    EXPECT_EQ(uncovered(), 9) << "the card stays open until the next start";
    EXPECT_EQ(storedMoney(), 50100);
}

// The log's "paid" line is what a player's record can be checked against: by the time it is written the
// win is in the file.
TEST_F(CatLayerTest, AWinIsLoggedAsPaidOnlyOnceItIsSaved) {
    // A sink that reads the wallet from the database file at the very moment the "paid" line is
    // written. Checking after the taps could not tell whether the save came before or after the
    // log line.
    struct StoredAtLog : ke::LogSink {
        std::function<int()> storedMoney;
        std::vector<int> stored;
        void write(const ke::LogLine& line) override {
            // rfind with position 0 matches at the start of the message alone, so this is a prefix
            // test.
            if (line.message.rfind("CatLayer: paid", 0) == 0) {
                stored.push_back(storedMoney());
            }
        }
    } sink;
    sink.storedMoney = [this] { return storedMoney(); };
    openCard();
    ke::Log::addSink(&sink);
    deal(winningCard(4, 20, 0, 1)); // pays 200 on a bet of 100
    pressStart();
    tapCell(0, 1);
    tapCell(2, 1);
    tapCell(1, 1);
    // The sink lives on this test's stack, so it must be unregistered before the test returns, or
    // the log would keep a dangling pointer.
    ke::Log::removeSink(&sink);
    // Comparing the whole vector checks two things at once: the line was written exactly once, and
    // the file already held 49900 + 200.
    EXPECT_EQ(sink.stored, std::vector<int>{50100});
}

// Uncovers taps - 3 plain cells first and the three lucky ones last, so the settlement falls on
// exactly the wanted tap. For 5 taps that is two plain cells, then the lucky cats as taps 3, 4 and
// 5.
TEST_F(CatLayerTest, ACardSettlesOnItsThirdLuckyCatAfterThreeToNineTaps) {
    // Lucky cats at (0,0), (0,1) and (2,2): no line.
    const std::pair<int, int> lucky[] = {{0, 0}, {0, 1}, {2, 2}};
    const std::pair<int, int> plain[] = {{0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}};
    for (int taps = 3; taps <= 9; ++taps) {
        SCOPED_TRACE(std::to_string(taps) + " taps");
        openCard();
        // The indices count down the columns through the cells not yet taken: 0 is (0,0), then 0
        // is (0,1), and of the seven left, index 6 is the last, (2,2). The figure 60 is just
        // displayed as "60 k"; nothing is paid.
        deal(losingCard(0, 0, 6, 60));
        pressStart();
        ASSERT_EQ(cell(2, 2)->giftType, CAT_GIFT_LUCKY);
        int tapped = 0;
        for (int i = 0; i < taps - 3; ++i) {
            tapCell(plain[i].first, plain[i].second);
            ++tapped;
        }
        for (const auto& l : lucky) {
            EXPECT_TRUE(cats->isPlaying) << "settled after only " << tapped << " taps";
            // The count is checked before each lucky tap, so a cell uncovered without being tapped
            // would show up here, ahead of the settlement.
            EXPECT_EQ(uncovered(), tapped);
            tapCell(l.first, l.second);
            ++tapped;
        }
        EXPECT_EQ(tapped, taps);
        EXPECT_TRUE(cats->isShowingGift);
        EXPECT_EQ(uncovered(), 9);
        EXPECT_EQ(effects("sound/3cats_scratch.mp3"), 9) << "each cell once";
        EXPECT_EQ(text(cats->labelWin), "0");
        EXPECT_EQ(text(cats->labelShowPrize), "60 k");
        EXPECT_EQ(storedMoney(), 49900);
        EXPECT_EQ(effects("sound/3cats_win.mp3"), 0);
        // Checks at 0.9 s and 1.1 s bracket the shorter display of a loss.
        advance(0.9);
        EXPECT_TRUE(cats->isShowingGift);
        advance(0.2);
        EXPECT_FALSE(cats->isShowingGift) << "a loss shows for 1 s";
        cats->removeFromParent();
        step();
        audio->clear();
    }
}

// A second press of the start button during a card uncovers what is left instead of dealing. All
// cells open at once, but the settlement waits: the checks at 0.65 s and 0.75 s bracket that
// delay, and the button is disabled meanwhile so it cannot be pressed again.
TEST_F(CatLayerTest, TheButtonUncoversTheRestAndSettlesAMomentLater) {
    openCard();
    // Heads 2, 4 and 6 are the cells (2,0), (1,1) and (0,2), the diagonal whose sparks are checked
    // at the end.
    deal(jackpotCard(2, 1)); // heads 2, 4, 6
    pressStart();
    tapCell(0, 0); // a plain head
    EXPECT_EQ(effects("sound/3cats_scratch.mp3"), 1);
    pressStart();
    EXPECT_TRUE(cats->isAutoErasing);
    EXPECT_EQ(uncovered(), 9);
    EXPECT_EQ(effects("sound/3cats_scratch.mp3"), 9) << "each cell still covered gets its own sound";
    EXPECT_EQ(effects("sound/button.mp3"), 2);
    EXPECT_FALSE(cats->buttonStart->isEnabled());
    EXPECT_FALSE(cats->buttonStart->isBright());
    advance(0.65);
    EXPECT_EQ(storedMoney(), 49900) << "not settled yet";
    EXPECT_FALSE(cats->isShowingGift);
    advance(0.1);
    EXPECT_TRUE(cats->isShowingGift);
    EXPECT_FALSE(cats->isAutoErasing);
    EXPECT_EQ(storedMoney(), 49900 + 888000);
    EXPECT_EQ(text(cats->labelWin), "888 k");
    EXPECT_EQ(text(cats->labelShowPrize), "888 k");
    EXPECT_EQ(childrenOfType("MegaWinLayer").size(), 1u);
    EXPECT_EQ(effects("sound/sfx_megawin.mp3"), 1);
    EXPECT_EQ(sparks(1, 1).size(), 1u);
    EXPECT_EQ(sparks(2, 0).size(), 1u);
    EXPECT_EQ(sparks(0, 2).size(), 1u);
    EXPECT_TRUE(sparks(0, 0).empty());
}

TEST_F(CatLayerTest, EachRateBandCelebratesItsOwnWay) {
    struct Case {
        const char* what;
        std::vector<int> card;
        int win;
        const char* sound; // the one celebration sound
        int popups;
        bool news;
    };
    // The second number of winningCard is ten times the rate, so 30 on a bet of 100 pays 300. Of
    // the rates tried, 3.0 is the highest with just the win sound, 5.0 and 6.0 add a popup, and
    // from 9.0 on there is also a banner message.
    const Case cases[] = {
        {"rate 1.0", winningCard(4, 10, 0, 0), 100, "sound/3cats_win.mp3", 0, false},
        {"rate 3.0", winningCard(34, 30, 0, 0), 300, "sound/3cats_win.mp3", 0, false},
        {"rate 5.0", winningCard(1, 50, 0, 0), 500, "sound/sfx_bigwin.mp3", 1, false},
        {"rate 6.0", winningCard(3, 60, 0, 0), 600, "sound/sfx_bigwin.mp3", 1, false},
        {"rate 9.0", winningCard(0, 90, 0, 0), 900, "sound/sfx_megawin.mp3", 1, true},
        {"rate 10.0", winningCard(0, 100, 0, 0), 1000, "sound/sfx_megawin.mp3", 1, true},
        {"the jackpot", jackpotCard(0, 0), 888000, "sound/sfx_megawin.mp3", 1, true},
    };
    const char* sounds[] = {"sound/3cats_win.mp3", "sound/sfx_bigwin.mp3", "sound/sfx_megawin.mp3"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openCard();
        deal(c.card);
        pressStart();
        // Taken after the start and before the taps, so messages already queued by then are not
        // mistaken for news of this win.
        const size_t newsBefore = title()->messageBanner->bannerEvents.size();
        for (int col = 0; col < 3; ++col) {
            tapCell(col, 0); // the top row
        }
        EXPECT_TRUE(cats->isShowingGift);
        EXPECT_EQ(storedMoney(), 49900 + c.win);
        for (const char* sound : sounds) {
            EXPECT_EQ(effects(sound), std::string(sound) == c.sound ? 1 : 0) << sound;
        }
        EXPECT_EQ(childrenOfType("MegaWinLayer").size(), static_cast<size_t>(c.popups));
        EXPECT_EQ(title()->messageBanner->bannerEvents.size() > newsBefore, c.news);
        cats->removeFromParent();
        step();
        audio->clear();
    }
}

TEST_F(CatLayerTest, ANewCardReCoversTheLastOneEvenWithoutTheCoinsForIt) {
    openCard(LOCALIZATION_EN, 150);
    deal(winningCard(35, 0, 0, 0)); // r 35: a losing card; the next draws lay it out
    pressStart();
    EXPECT_EQ(storedMoney(), 50);
    pressStart(); // uncover all
    // 0.8 s covers the wait after the uncover-all and 1.1 s the display of a loss, so the button
    // accepts a press again.
    advance(0.8 + 1.1);
    ASSERT_FALSE(cats->isShowingGift);
    ASSERT_EQ(uncovered(), 9);
    // Clearing both records here makes the counts below belong to the refused start alone.
    log.clear();
    audio->clear();

    pressStart(); // 50 coins do not pay a bet of 100
    EXPECT_EQ(uncovered(), 0) << "covered again all the same";
    EXPECT_EQ(log.count("reset cover"), 9);
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            CatCoverNode* cover = cell(c, r);
            EXPECT_EQ(cover->giftType, CAT_GIFT_PLAIN);
            ASSERT_NE(cover->coverNode, nullptr);
            EXPECT_EQ(cover->coverNode->getParent(), cover->headSprite) << "hung inside the head now";
        }
    }
    EXPECT_FALSE(cats->isPlaying);
    EXPECT_EQ(storedMoney(), 50);
    EXPECT_EQ(effects("sound/money_runout.mp3"), 1) << "the not-enough-money warning";
    EXPECT_EQ(effects("sound/button.mp3"), 0);
    EXPECT_TRUE(shown("panel/text_start_en"));
    tapCell(1, 1);
    EXPECT_EQ(uncovered(), 0) << "no card is in play";

    // Exactly the bet is enough.
    Kobal_Sqlite::getInstance()->money = 100;
    deal(winningCard(35, 0, 0, 0));
    // The record's field was set to 100 while the file still held 50, so the start must judge by
    // the field. It then stores 100 - 100 = 0, which shows that a wallet equal to the bet is
    // accepted.
    pressStart();
    EXPECT_TRUE(cats->isPlaying);
    EXPECT_EQ(storedMoney(), 0);
}

// Nine steps of 100 lead from 100 to 1000, hence nine button sounds; a tap past either end changes
// nothing and plays the fail sound, two in all.
TEST_F(CatLayerTest, TheBetRunsFrom100To1000AndADealtCardKeepsItsPrize) {
    openCard();
    Node* plus = layoutNode("button_plus");
    Node* minus = layoutNode("button_minus");
    tapNode(minus);
    EXPECT_EQ(effects("sound/tap_fail.mp3"), 1) << "100 is the least";
    EXPECT_EQ(cats->moneyBet, 100);
    for (int bet = 200; bet <= 1000; bet += 100) {
        tapNode(plus);
        EXPECT_EQ(cats->moneyBet, bet);
        EXPECT_EQ(text(cats->labelMoney), std::to_string(bet));
    }
    EXPECT_EQ(effects("sound/button.mp3"), 9);
    tapNode(plus);
    EXPECT_EQ(cats->moneyBet, 1000);
    EXPECT_EQ(effects("sound/tap_fail.mp3"), 2);

    // A card dealt at 1000 pays 1000 x its rate whatever the bet is set to afterwards.
    deal(winningCard(4, 25, 1, 0)); // the left column, rate 2.5
    pressStart();
    EXPECT_EQ(storedMoney(), 49000);
    tapNode(minus);
    tapNode(minus);
    EXPECT_EQ(cats->moneyBet, 800);
    for (int r = 0; r < 3; ++r) {
        tapCell(0, r);
    }
    // 1000 x 2.5 = 2500. Had the prize been worked out at settlement from the lowered bet, it
    // would be 800 x 2.5 = 2000.
    EXPECT_EQ(storedMoney(), 49000 + 2500);
    EXPECT_EQ(text(cats->labelWin), "2500");
}

TEST_F(CatLayerTest, LeavingBeforeTheSettlementForfeitsTheWinOnly) {
    openCard();
    deal(winningCard(0, 100, 0, 2)); // the bottom row pays 1000
    pressStart();
    tapCell(0, 2);
    tapCell(1, 2);
    ASSERT_EQ(storedMoney(), 49900);
    Director::getInstance()->replaceScene(Scene::create());
    // The replacement takes effect on the next frame, so one step is run before time is advanced.
    // The 5 s after it would expose a timer that still paid the win once the card is gone.
    step();
    advance(5.0);
    EXPECT_EQ(storedMoney(), 49900) << "the stake stays taken, the win is not paid";
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 49900);
}

TEST_F(CatLayerTest, TapsThatUncoverNothing) {
    openCard();
    tapCell(1, 1);
    EXPECT_EQ(uncovered(), 0) << "no card dealt yet";
    deal(losingCard(0, 0, 6, 100)); // lucky at (0,0), (0,1), (2,2)
    pressStart();
    run.tap(Vec2(320.f, 300.f - 180.f + 10.f)); // between the card and the bet row
    run.tap(Vec2(600.f, 600.f));                // right of the card
    EXPECT_EQ(uncovered(), 0);
    tapCell(1, 0);
    tapCell(1, 0); // again, on the uncovered cell
    EXPECT_EQ(uncovered(), 1);
    EXPECT_EQ(effects("sound/3cats_scratch.mp3"), 1);
    // A drag uncovers the cell it ends on, only that one.
    run.drag(centreOf(cell(2, 0)->headSprite), centreOf(cell(2, 1)->headSprite), 0.2);
    EXPECT_FALSE(cell(2, 0)->isErased);
    EXPECT_TRUE(cell(2, 1)->isErased);
    EXPECT_EQ(uncovered(), 2);
}

TEST_F(CatLayerTest, TheRulesButtonOpensTheCatsPage) {
    openCard();
    tapNode(layoutNode("button_info"));
    const std::vector<Node*> hints = childrenOfType("HintLayer");
    // Fatal, because the lines below index the first element; the cast is sound since
    // childrenOfType picks the nodes by that type name.
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(static_cast<HintLayer*>(hints[0])->game, GAME_CAT);
    EXPECT_EQ(hints[0]->getLocalZOrder(), 5);
    EXPECT_EQ(effects("sound/button.mp3"), 1);
    // It takes the touches while open: a start does not reach the card.
    advance(0.5);
    deal(winningCard(4, 20, 0, 0));
    pressStart();
    EXPECT_FALSE(cats->isPlaying);
}

TEST_F(CatLayerTest, TheTimedBonusCountsDownEverySecond) {
    // Set before the card opens, since the countdown already runs during the opening.
    Kobal_Sqlite::getInstance()->bonusRemainTime = 10;
    openCard(); // 0.7 s have passed
    // 0.7 s + 2.35 s = 3.05 s, so three whole seconds have been counted: 10 - 3 = 7. The extra
    // 0.05 s keeps the check off the edge of a tick.
    advance(2.35);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->bonusRemainTime, 7);
    advance(10.0);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->bonusRemainTime, 0) << "it stops at 0";
}

// The holder's tag tells the state: 1 while the wave runs, 0 at rest. At 0.7 s it is still running
// and at 1.1 s it has ended, with the grid switched off.
TEST_F(CatLayerTest, TheTitleWavesOnOpeningAndAgainWhenTouchedAtRest) {
    openCard(); // 0.7 s in
    ASSERT_NE(cats->titleGrid, nullptr);
    EXPECT_EQ(cats->titleGrid->getTag(), 1);
    EXPECT_TRUE(cats->titleGrid->isGridActive());
    advance(0.4);
    EXPECT_EQ(cats->titleGrid->getTag(), 0);
    EXPECT_FALSE(cats->titleGrid->isGridActive());
    Node* titleNode = cats->titleGrid->getChildByName("title");
    ASSERT_NE(titleNode, nullptr);
    // The title was moved into the grid holder, which took over its place on the screen; a title
    // that kept its old position as well would be drawn displaced by it.
    EXPECT_EQ(titleNode->getPosition(), Vec2::ZERO);
    EXPECT_EQ(cats->titleGrid->getPosition(), Vec2(320.f, 884.f))
        << "the holder stands where the title stood";

    run.tap(Vec2(320.f, 600.f)); // the card, not the title
    EXPECT_EQ(cats->titleGrid->getTag(), 0);
    tapNode(titleNode);
    EXPECT_EQ(cats->titleGrid->getTag(), 1);
    EXPECT_TRUE(cats->titleGrid->isGridActive());
    advance(1.1);
    EXPECT_EQ(cats->titleGrid->getTag(), 0);
}

// Missing nodes may cost the display, never the game: the stake, the uncover-all and the payout
// must still work, ending at the same 49900 + 200 = 50100 as with the full layout. The second
// layout keeps a panel with the centre head alone, so some cells have a head and others have none.
TEST_F(CatLayerTest, AStrippedLayoutStillOpensAndDealsWithoutCrashing) {
    // Layouts found before the shipped one: one with nothing but its root, one whose panel has no heads.
    const char* layouts[] = {
        R"({"version": 1, "root": {"type": "Node", "name": "cat_root"}})",
        R"({"version": 1, "root": {"type": "Node", "name": "cat_root", "children": [
             {"type": "Node", "name": "panel", "children": [{"type": "Sprite", "name": "head_4"}]}]}})",
    };
    for (const char* layout : layouts) {
        SCOPED_TRACE(layout);
        std::filesystem::create_directories(dir->file("stripped/layer"));
        kt::writeFile(dir->file("stripped/layer/CatLayer.csb"), layout);
        // The stripped folder comes first, so its layout wins the lookup, while other files are
        // still found in the shipped resources.
        FileUtils::getInstance()->setSearchPaths({dir->file("stripped"), KOBAL_RESOURCES_DIR});
        log.clear();
        openCard();
        EXPECT_GT(log.count("layer/CatLayer.csb: no node"), 0) << "what is missing is said";
        deal(winningCard(4, 20, 0, 0));
        // The handler is called directly, because these layouts have no start button to tap.
        cats->buttonCallBackStart(nullptr, 2);
        EXPECT_TRUE(cats->isPlaying);
        EXPECT_EQ(storedMoney(), 49900);
        run.tap(Vec2(320.f, 500.f));
        cats->buttonCallBackStart(nullptr, 2); // uncover all
        // Long enough for the delayed settlement and short enough that the win is still on
        // display, as the next check needs.
        advance(1.0);
        EXPECT_TRUE(cats->isShowingGift);
        EXPECT_EQ(storedMoney(), 50100);
        cats->buttonCallBackStart(nullptr, 2); // a new card re-covers what there is
        cats->removeFromParent();
        step();
    }
}

} // namespace
