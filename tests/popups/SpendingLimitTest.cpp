// The player's daily spending limit: its rules walked through days (lowering at once, raising the next
// day, the local day's boundary, an offer costing exactly what is left), and the store as a player meets
// it: an offer over the limit refused before the host is asked, with the fail sound and a notice that
// says what is left; only the host's confirmed purchases count.
#include "SpendingLimit.h"
#include "IAPLayer.h"
#include "IAPNode.h"
#include "Kobal_Sqlite.h"
#include "LocalTime.h"
#include "LocalizationReader.h"
#include "NativeEntryPoints.h"
#include "PopUpFixture.h"
#include "io/UserDefault.h"
#include "platform/Clock.h"
#include "platform/Host.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

using namespace ke;
using State = SpendingLimit::State;

constexpr int64_t kMonday = 20270104;
constexpr int64_t kTuesday = 20270105;

// --- the rules ------------------------------------------------------------------------------------------

TEST(SpendingLimitRules, LoweringHoldsAtOnceRaisingFromTheNextDay) {
    struct Case {
        const char* what;
        int from;          // the limit that holds
        int to;            // the player's choice
        int holdsToday;    // the limit after the choice, today
        int waiting;       // the choice waiting for tomorrow
        int holdsTomorrow; // the limit the next day
    };
    const Case cases[] = {
        {"none to 20 is a limit where there was none: at once", 0, 20, 20, SpendingLimit::NO_PENDING, 20},
        {"50 to 5 lowers: at once", 50, 5, 5, SpendingLimit::NO_PENDING, 5},
        {"5 to 50 raises: tomorrow", 5, 50, 5, 50, 50},
        {"20 to none lifts the limit: tomorrow", 20, 0, 20, 0, 0},
        {"the same choice again changes nothing", 20, 20, 20, SpendingLimit::NO_PENDING, 20},
        {"a choice the store does not offer changes nothing", 20, 7, 20, SpendingLimit::NO_PENDING, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State state;
        state.limit = c.from;
        state.day = kMonday;
        state = SpendingLimit::choose(state, c.to, kMonday);
        EXPECT_EQ(state.limit, c.holdsToday);
        EXPECT_EQ(state.pending, c.waiting);
        state = SpendingLimit::onDay(state, kTuesday);
        EXPECT_EQ(state.limit, c.holdsTomorrow);
        EXPECT_EQ(state.pending, SpendingLimit::NO_PENDING);
    }

    // A raise waiting for tomorrow is called off by lowering again the same day.
    State state;
    state.limit = 5;
    state = SpendingLimit::choose(SpendingLimit::choose(state, 50, kMonday), 5, kMonday);
    EXPECT_EQ(state.pending, SpendingLimit::NO_PENDING);
    EXPECT_EQ(SpendingLimit::onDay(state, kTuesday).limit, 5);
}

TEST(SpendingLimitRules, WhatIsLeftIsCountedPerDayAndAnOfferExactlyAtItIsAllowed) {
    State state;
    state = SpendingLimit::choose(state, 20, kMonday);
    EXPECT_EQ(SpendingLimit::leftCents(state), 2000);
    EXPECT_TRUE(SpendingLimit::allows(state, 1999));
    state = SpendingLimit::addPurchase(state, 1999, kMonday);
    EXPECT_EQ(SpendingLimit::leftCents(state), 1);
    EXPECT_TRUE(SpendingLimit::allows(state, 1)) << "exactly what is left";
    EXPECT_FALSE(SpendingLimit::allows(state, 2));
    EXPECT_FALSE(SpendingLimit::allows(state, 199));

    // Spending over the limit (bought before the limit was lowered) leaves nothing, never a debt.
    state = SpendingLimit::addPurchase(state, 999, kMonday);
    EXPECT_EQ(SpendingLimit::leftCents(state), 0);
    EXPECT_FALSE(SpendingLimit::allows(state, 1));

    // The next day starts from nothing spent; no limit allows everything.
    state = SpendingLimit::onDay(state, kTuesday);
    EXPECT_EQ(state.spentCents, 0);
    EXPECT_EQ(SpendingLimit::leftCents(state), 2000);
    State none;
    EXPECT_EQ(SpendingLimit::leftCents(none), -1);
    EXPECT_TRUE(SpendingLimit::allows(none, 9999));
}

// --- the store --------------------------------------------------------------------------------------------

class SpendingLimitStoreTest : public kt::PopUpTest {
protected:
    void SetUp() override {
        zone_.emplace("UTC");
        at(2027, 1, 4, 23, 50); // ten minutes before a local day ends
        kt::PopUpTest::SetUp();
    }
    void TearDown() override {
        kt::PopUpTest::TearDown();
        Clock::clearOverride();
        zone_.reset();
    }
    static void at(int year, int month, int day, int hour, int minute) {
        Clock::setFixed(kt::utc(year, month, day, hour, minute));
    }
    IAPLayer* open(LOCALIZATION_KIND language = LOCALIZATION_EN) {
        Kobal_Sqlite::getInstance()->money = 1000;
        Kobal_Sqlite::getInstance()->saveUserData();
        openScreen(language);
        IAPLayer* layer = IAPLayer::create();
        if (layer) {
            screen->addChild(layer, 5);
        }
        advance(1.0); // every offer has popped in
        return layer;
    }
    void buy(IAPLayer* layer, KIND_IAP kind) {
        char name[16];
        std::snprintf(name, sizeof name, "offer_%d", static_cast<int>(kind));
        Node* offer = layer->getChildByName(name);
        ASSERT_NE(offer, nullptr);
        tapNode(offer->getChildren()[0]->getChildByName("button_buy"));
    }
    void hostReportsPurchase(const char* productId) {
        HostString id = host->hostString(productId);
        nativeIapSuccess(host->envPointer(), nullptr, id);
        host->deleteLocalRef(host->envPointer(), id);
        step(2);
    }
    static std::string status(IAPLayer* layer) {
        auto* text = dynamic_cast<ui::Text*>(layoutNode(layer, "limit_bar/text_limit_status"));
        return text ? text->getString() : "(no status)";
    }
    static std::string notice(IAPLayer* layer) {
        Node* node = layer->getChildByName("limit_notice");
        auto* text = node ? dynamic_cast<ui::Text*>(node->getChildByName("text_notice")) : nullptr;
        return text && node->isVisible() ? text->getString() : "(no notice)";
    }

    std::optional<kt::ScopedTimeZone> zone_;
};

TEST_F(SpendingLimitStoreTest, AnOfferOverWhatIsLeftIsRefusedBeforeTheHostIsAsked) {
    IAPLayer* layer = open();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(status(layer), "No daily spending limit");
    tapPath(layer, "limit_bar/button_limit_1"); // $5
    EXPECT_EQ(status(layer), "Left today: $5 of $5");
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey(SpendingLimit::KEY_LIMIT), 5) << "kept";

    buy(layer, IAP_75K); // $9.99
    EXPECT_EQ(host->count("showIAp"), 0) << "the host is not asked";
    EXPECT_EQ(effectCount("sound/tap_fail.mp3"), 1);
    EXPECT_EQ(notice(layer), "This offer ($9.99) is over your\ndaily limit: $5 left today.");
    advance(IAPLayer::NOTICE_TIME + IAPLayer::NOTICE_FADE + 0.1);
    EXPECT_EQ(notice(layer), "(no notice)") << "the notice goes by itself";

    buy(layer, IAP_30K); // $4.99
    ASSERT_EQ(host->count("showIAp"), 1);
    EXPECT_EQ(status(layer), "Left today: $5 of $5") << "asking is not buying";
    hostReportsPurchase("com.kobal.slotmachine.iap.30k");
    EXPECT_EQ(storedColumn("money"), 31000);
    advance(IAPLayer::LIMIT_REFRESH);
    EXPECT_EQ(status(layer), "Left today: $0.01 of $5") << "the open store shows the purchase";
    buy(layer, IAP_10K); // $1.99 over the cent that is left
    EXPECT_EQ(host->count("showIAp"), 1);
    EXPECT_EQ(notice(layer), "This offer ($1.99) is over your\ndaily limit: $0.01 left today.");

    // Past midnight, local time, the day starts again; the same store, still open, sells.
    at(2027, 1, 5, 0, 1);
    advance(IAPLayer::LIMIT_REFRESH);
    EXPECT_EQ(status(layer), "Left today: $5 of $5");
    buy(layer, IAP_10K);
    EXPECT_EQ(host->count("showIAp"), 2);
}

TEST_F(SpendingLimitStoreTest, ARaiseWaitsForTomorrowAndTheStoreSaysSo) {
    IAPLayer* layer = open(LOCALIZATION_CH);
    ASSERT_NE(layer, nullptr);
    tapPath(layer, "limit_bar/button_limit_1"); // $5
    tapPath(layer, "limit_bar/button_limit_3"); // $50: from tomorrow
    EXPECT_EQ(status(layer), "今日剩余 $5（限额 $5） · 明天起：$50");
    auto* fifty = dynamic_cast<ui::Button*>(layoutNode(layer, "limit_bar/button_limit_3"));
    ASSERT_NE(fifty, nullptr);
    buy(layer, IAP_200K); // $19.99: still over today's $5
    EXPECT_EQ(host->count("showIAp"), 0);

    // A restart the next day finds the raise in force.
    at(2027, 1, 5, 9, 0);
    UserDefault::getInstance()->reload();
    layer->removeFromParent();
    layer = IAPLayer::create();
    screen->addChild(layer, 5);
    advance(1.0);
    EXPECT_EQ(status(layer), "今日剩余 $50（限额 $50）");
    buy(layer, IAP_200K);
    EXPECT_EQ(host->count("showIAp"), 1);
}

} // namespace
