// The free-coins gift pop-up as the lobby opens it: the advertisement button with its daily count and its
// 15-second wait (counted by the pop-up while it is open, by the screen while it is closed), the reward
// arriving from the host through the coin queue, rating paid once, and closing.
#include "GiftLayer.h"
#include "Kobal_Sqlite.h"
#include "PopUpFixture.h"
#include "RecordingHost.h"
#include "ThirdPartyManager.h"
#include "TimerTools.h"
#include "TitleLayer.h"
#include "platform/Clock.h"
#include "text/Label.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <string>

namespace {

using namespace ke;

class GiftLayerTest : public kt::PopUpTest {
protected:
    void TearDown() override {
        Clock::clearOverride();
        kt::PopUpTest::TearDown();
    }
    // Sets the two counters, opens a screen and the gift pop-up on it (z 3, as the lobby does).
    GiftLayer* open(int adsLeft, int coolDown, LOCALIZATION_KIND language = LOCALIZATION_EN) {
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        record->remainAdTouchTime = adsLeft;
        record->canTouchAdRemainTime = coolDown;
        record->money = 1000;
        record->saveUserData();
        if (!screen) {
            openScreen(language);
        }
        return reopen();
    }
    GiftLayer* reopen() {
        GiftLayer* layer = GiftLayer::create();
        if (layer) {
            screen->addChild(layer, 3);
        }
        step();
        return layer;
    }
    GiftLayer* gift() const { return static_cast<GiftLayer*>(popup("GiftLayer")); }
    void tapAd() { tapPath(gift(), "button_ad"); }
    void close() {
        tapPath(gift(), "button_close");
        advance(0.25);
    }
    // The host reports a watched advertisement; the next frame pays it.
    void adWatched() {
        ThirdPartyManager::getInstance()->insertEvent(EVENT_AD_SUCCESS, 0);
        step();
    }
    // What the advertisement button shows: its caption, or the wait clock's text.
    std::string adButtonShows() const {
        GiftLayer* g = gift();
        if (!g) {
            return "(closed)";
        }
        const bool en = g->textButtonFreeEn->isVisible();
        const bool ch = g->textButtonFreeCh->isVisible();
        const bool clock = g->labelCanTouchAdTime->isVisible();
        if (clock && !en && !ch) {
            return g->labelCanTouchAdTime->getString();
        }
        if (!clock && en != ch) {
            return en ? "caption en" : "caption ch";
        }
        return "(mixed)";
    }
};

TEST_F(GiftLayerTest, ItCarriesTheTagTheCoinQueueLooksFor) {
    GiftLayer* layer = open(5, 0);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getTag(), ThirdPartyManager::GIFT_LAYER_TAG);
    EXPECT_EQ(screen->getChildByTag(ThirdPartyManager::GIFT_LAYER_TAG), layer);
    EXPECT_EQ(layer->getLocalZOrder(), 3);
}

TEST_F(GiftLayerTest, AnAdvertisementIsAskedOfTheHostAndPaidOnlyWhenItReportsIt) {
    open(5, 0);
    ASSERT_NE(gift(), nullptr);
    advance(0.4);
    EXPECT_EQ(gift()->labelShowRemainTime->getString(), "5");
    EXPECT_EQ(adButtonShows(), "caption en");
    EXPECT_TRUE(gift()->buttonAd->isEnabled());

    tapAd();
    EXPECT_EQ(host->count("showAd"), 1);
    EXPECT_EQ(effectCount("sound/button.mp3"), 1);
    advance(3.0);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 1000) << "nothing is paid for asking";

    adWatched();
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 1500);
    EXPECT_EQ(storedColumn("money"), 1500);
    EXPECT_EQ(storedColumn("remainAdTouchTime"), 4);
    EXPECT_EQ(title()->labelAddMoney->getString(), "+500");
    // The queue refreshed the open pop-up: one fewer left, the button locked with the clock.
    EXPECT_EQ(gift()->labelShowRemainTime->getString(), "4");
    EXPECT_EQ(adButtonShows(), "00:00:15");
    EXPECT_FALSE(gift()->buttonAd->isEnabled());
    tapAd(); // a locked button takes no press
    EXPECT_EQ(host->count("showAd"), 1);
}

// The clock shows the seconds before each tick's count: 00:00:15 first, 00:00:01 last; at 15 s the caption
// is back and the button works, and the record holds 0.
TEST_F(GiftLayerTest, TheWaitClockCountsDownOnceASecondWhileOpen) {
    open(5, 0);
    adWatched();
    ASSERT_EQ(gift()->coolDownTime, 15);
    struct Tick {
        int seconds;
        const char* shows;
        int coolDown;
    };
    const Tick ticks[] = {{1, "00:00:15", 14},
                          {2, "00:00:14", 13},
                          {10, "00:00:06", 5},
                          {14, "00:00:02", 1},
                          {15, "caption en", 0}};
    int elapsed = 0;
    for (const Tick& t : ticks) {
        advance(t.seconds - elapsed - 0.5);
        advance(0.5);
        elapsed = t.seconds;
        SCOPED_TRACE(t.seconds);
        EXPECT_EQ(adButtonShows(), t.shows);
        EXPECT_EQ(gift()->coolDownTime, t.coolDown);
    }
    EXPECT_TRUE(gift()->buttonAd->isEnabled());
    EXPECT_EQ(storedColumn("canTouchAdRemainTime"), 0);
    tapAd();
    EXPECT_EQ(host->count("showAd"), 1);
}

// Closed during the wait, the pop-up leaves the rest to the screen's 5-second timer; opened again it goes
// on from what is left.
TEST_F(GiftLayerTest, TheWaitGoesOnWhileThePopUpIsClosed) {
    open(5, 0);
    adWatched();
    advance(4.0); // 15 -> 11
    close();
    EXPECT_EQ(gift(), nullptr);
    EXPECT_EQ(storedColumn("canTouchAdRemainTime"), 11) << "written back when it leaves";
    EXPECT_EQ(storedColumn("remainAdTouchTime"), 4);
    EXPECT_TRUE(log.contains("continueUpdateAdTouchTime")) << log.dump();

    advance(5.0); // the screen's first step, 5 s after the closing
    EXPECT_EQ(Kobal_Sqlite::getInstance()->canTouchAdRemainTime, 6);
    EXPECT_EQ(storedColumn("canTouchAdRemainTime"), 6);
    reopen();
    EXPECT_EQ(gift()->coolDownTime, 6);
    EXPECT_EQ(adButtonShows(), "00:00:06");
    EXPECT_FALSE(gift()->buttonAd->isEnabled());
    advance(4.0);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->canTouchAdRemainTime, 6) << "the screen's timer waits while open";
    advance(2.0);
    EXPECT_EQ(adButtonShows(), "caption en");
    close();
    // With no wait left the screen runs no timer.
    advance(12.0);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->canTouchAdRemainTime, 0);
    EXPECT_EQ(storedColumn("canTouchAdRemainTime"), 0);
}

TEST_F(GiftLayerTest, ClosedBeforeTheScreensTimerEndsTheWaitTheRestRunsOut) {
    open(3, 0);
    adWatched();
    advance(0.4); // popped in
    ASSERT_EQ(gift()->coolDownTime, 15);
    close(); // 15 s left
    EXPECT_EQ(gift(), nullptr);
    advance(10.1);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->canTouchAdRemainTime, 5);
    advance(10.0);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->canTouchAdRemainTime, 0);
    EXPECT_EQ(storedColumn("canTouchAdRemainTime"), 0);
    reopen();
    EXPECT_EQ(adButtonShows(), "caption en");
    EXPECT_EQ(gift()->labelShowRemainTime->getString(), "2");
}

// The pop-up closed while an advertisement plays: the reward reported afterwards restarts the wait with no
// pop-up to count it, so the screen's 5-second timer runs it down, from the report on (a timer already
// running keeps its pace). With the pop-up open, the pop-up counts alone.
TEST_F(GiftLayerTest, AWaitReportedAfterThePopUpClosedStillRunsDown) {
    struct Case {
        const char* what;
        int waitLeftAtClose; // what the pop-up writes back when it closes
        double reportAfter;  // seconds from the closing to the host's report
        double nextStep;     // seconds from the report to the screen's first step
    };
    const Case cases[] = {
        {"no wait running", 0, 2.0, 5.0},
        {"the screen's timer already running", 12, 2.0, 3.2}, // started as the pop-up went, 0.2 s in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(5, c.waitLeftAtClose);
        advance(0.4);
        close();
        ASSERT_EQ(gift(), nullptr);
        advance(c.reportAfter - 0.25);
        adWatched();
        EXPECT_EQ(Kobal_Sqlite::getInstance()->canTouchAdRemainTime, 15);
        EXPECT_TRUE(screen->isScheduled(&BaseLayer::updateAdTouchTime));
        advance(c.nextStep - 0.1);
        EXPECT_EQ(Kobal_Sqlite::getInstance()->canTouchAdRemainTime, 15);
        advance(0.2);
        EXPECT_EQ(Kobal_Sqlite::getInstance()->canTouchAdRemainTime, 10);
        advance(10.0);
        EXPECT_EQ(Kobal_Sqlite::getInstance()->canTouchAdRemainTime, 0);
        EXPECT_EQ(storedColumn("canTouchAdRemainTime"), 0);
        reopen();
        EXPECT_EQ(adButtonShows(), "caption en") << "the wait is over";
        advance(0.4); // popped in
        close();
        ASSERT_EQ(gift(), nullptr);
        advance(20.0); // the screen's timer stops
    }

    // Reported while the pop-up is open: the pop-up counts, the screen's timer stays stopped.
    open(5, 0);
    advance(0.4);
    adWatched();
    EXPECT_FALSE(screen->isScheduled(&BaseLayer::updateAdTouchTime));
    advance(5.5);
    EXPECT_EQ(gift()->coolDownTime, 10);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->canTouchAdRemainTime, 15) << "only the pop-up's copy counts";
}

// With none left today the button looks ready, but a tap is refused with the failure sound and asks the
// host for nothing.
TEST_F(GiftLayerTest, WithNoAdvertisementLeftATapOnlyPlaysTheFailureSound) {
    open(0, 0);
    advance(0.4);
    EXPECT_EQ(gift()->labelShowRemainTime->getString(), "0");
    EXPECT_EQ(adButtonShows(), "caption en");
    EXPECT_TRUE(gift()->buttonAd->isEnabled());
    tapAd();
    tapAd();
    EXPECT_EQ(host->count("showAd"), 0);
    EXPECT_EQ(effectCount("sound/tap_fail.mp3"), 2);
    EXPECT_EQ(effectCount("sound/button.mp3"), 0);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 1000);
}

// One advertisement per request: until the host reports it, further taps are refused with the failure
// sound, so a host whose advertisement does not cover the screen cannot be asked for three at once.
TEST_F(GiftLayerTest, ARequestWaitingForTheHostRefusesFurtherTaps) {
    open(1, 0);
    advance(0.4);
    for (int tap = 0; tap < 3; ++tap) {
        tapAd();
        advance(0.1);
    }
    EXPECT_EQ(host->count("showAd"), 1);
    EXPECT_EQ(effectCount("sound/button.mp3"), 1);
    EXPECT_EQ(effectCount("sound/tap_fail.mp3"), 2);
    adWatched();
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 1500);
    EXPECT_EQ(storedColumn("remainAdTouchTime"), 0);
    advance(16.0);
    tapAd(); // the wait is over, but none is left
    EXPECT_EQ(host->count("showAd"), 1);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 1500);
}

// A request the host never reports stops waiting after 60 s: the next tap asks again. Closing and opening
// the pop-up in between changes nothing.
TEST_F(GiftLayerTest, ARequestWithNoReportStopsWaitingAfterAMinute) {
    open(5, 0);
    advance(0.4);
    tapAd();
    close();
    reopen();
    advance(0.4);
    tapAd();
    EXPECT_EQ(host->count("showAd"), 1);
    advance(59.0);
    tapAd();
    EXPECT_EQ(host->count("showAd"), 1) << "still waiting at 59.8 s";
    advance(0.5);
    tapAd();
    EXPECT_EQ(host->count("showAd"), 2);
    EXPECT_TRUE(log.contains("no report from the host 60 s after the request")) << log.dump();
    EXPECT_EQ(effectCount("sound/tap_fail.mp3"), 2);
}

// A host that cannot show an advertisement: the tap is refused and nothing waits for a report.
TEST_F(GiftLayerTest, AHostWithoutAdvertisementsRefusesTheTap) {
    open(5, 0);
    advance(0.4);
    RecordingHost::installEmpty();
    tapAd();
    tapAd();
    EXPECT_EQ(effectCount("sound/tap_fail.mp3"), 2);
    EXPECT_EQ(effectCount("sound/button.mp3"), 0);
    EXPECT_FALSE(ThirdPartyManager::getInstance()->isAdRequestPending());
}

// Opened while the screen's 5-second timer runs the wait down, the pop-up takes the count over: the
// screen's timer stands still until the pop-up closes, then runs the rest down.
TEST_F(GiftLayerTest, OpenedDuringTheScreensWaitThePopUpPausesIt) {
    open(5, 15);
    ASSERT_NE(gift(), nullptr);
    EXPECT_FALSE(screen->isScheduled(&BaseLayer::updateAdTouchTime));
    advance(12.5);
    EXPECT_EQ(gift()->coolDownTime, 3);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->canTouchAdRemainTime, 15) << "the screen's timer waits";
    EXPECT_EQ(storedColumn("canTouchAdRemainTime"), 15);
    close();
    EXPECT_EQ(storedColumn("canTouchAdRemainTime"), 3);
    EXPECT_TRUE(screen->isScheduled(&BaseLayer::updateAdTouchTime));
    advance(5.2);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->canTouchAdRemainTime, 0);
}

// A negative wait (a damaged save) is no wait: the button works instead of refusing for ever.
TEST_F(GiftLayerTest, ANegativeWaitInTheSaveLeavesTheButtonReady) {
    open(5, -7);
    advance(0.4);
    EXPECT_EQ(gift()->coolDownTime, 0);
    EXPECT_EQ(adButtonShows(), "caption en");
    tapAd();
    EXPECT_EQ(host->count("showAd"), 1);
    EXPECT_EQ(effectCount("sound/tap_fail.mp3"), 0);
}

TEST_F(GiftLayerTest, RatingPaysOnceAndAlwaysOpensTheRatingPage) {
    open(5, 0);
    advance(0.4);
    for (int i = 0; i < 3; ++i) {
        tapPath(gift(), "button_rate");
        step();
    }
    EXPECT_EQ(host->count("showRateGame"), 3);
    EXPECT_EQ(effectCount("sound/button.mp3"), 3);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 1500);
    EXPECT_EQ(storedColumn("money"), 1500);
    EXPECT_EQ(storedColumn("isRateUsed"), 1);
    EXPECT_EQ(title()->labelShowCoins->getString(), "1500");
    // Another day, another opening: rated is rated.
    close();
    reopen();
    advance(0.4);
    tapPath(gift(), "button_rate");
    EXPECT_EQ(host->count("showRateGame"), 4);
    EXPECT_EQ(storedColumn("money"), 1500);
}

TEST_F(GiftLayerTest, CloseShrinksThePopUpAwayOnce) {
    GiftLayer* layer = open(5, 0);
    advance(0.4);
    tapPath(layer, "button_close");
    tapPath(layer, "button_close");
    EXPECT_EQ(effectCount("sound/button.mp3"), 1);
    advance(0.1);
    EXPECT_LT(layer->layoutRoot->getScale(), 1.f);
    EXPECT_NE(gift(), nullptr);
    advance(0.15);
    EXPECT_EQ(gift(), nullptr);
    EXPECT_EQ(screen->touchesBegan, 0);
}

TEST_F(GiftLayerTest, TheCaptionsFollowTheLanguage) {
    for (LOCALIZATION_KIND language : {LOCALIZATION_EN, LOCALIZATION_CH}) {
        const bool english = language == LOCALIZATION_EN;
        SCOPED_TRACE(english ? "English" : "Chinese");
        GiftLayer* layer = open(5, 0, language);
        for (const char* stem :
             {"text_button_free", "text_button_rate", "text_free", "text_rate", "warning"}) {
            EXPECT_EQ(layoutNode(layer, std::string(stem) + "_en")->isVisible(), english) << stem;
            EXPECT_EQ(layoutNode(layer, std::string(stem) + "_ch")->isVisible(), !english) << stem;
        }
        EXPECT_EQ(adButtonShows(), english ? "caption en" : "caption ch");
        // After a wait, the caption that comes back is the language's own.
        adWatched();
        advance(15.5);
        EXPECT_EQ(adButtonShows(), english ? "caption en" : "caption ch");
        screen->removeFromParent();
        screen = nullptr;
    }
}

// A new bonus day (the first check ever here) gives five advertisements again, which the pop-up shows.
TEST_F(GiftLayerTest, ANewBonusDayShowsFiveAdvertisementsAgain) {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    record->remainAdTouchTime = 0;
    record->canTouchAdRemainTime = 10;
    record->day = -1;
    record->saveUserData();
    Clock::setFixed(1767268800); // a day at noon UTC
    TimerTools::checkDailyBonus();
    openScreen();
    reopen();
    EXPECT_EQ(gift()->labelShowRemainTime->getString(), "5");
    EXPECT_EQ(adButtonShows(), "caption en");
}

// The screen leaving (another screen replaces it) while the pop-up is open keeps the wait in the record.
TEST_F(GiftLayerTest, LeavingWithTheScreenWritesTheCountersBack) {
    open(5, 0);
    adWatched();
    advance(3.0); // 12 left
    screen->removeFromParent();
    screen = nullptr;
    step();
    EXPECT_EQ(storedColumn("canTouchAdRemainTime"), 12);
    EXPECT_EQ(storedColumn("remainAdTouchTime"), 4);
}

} // namespace
