// While the record cannot be saved, the game takes no stake and starts no purchase, says so on the
// screen, tries again every few seconds and at each attempt to play, and keeps what the host reports
// bought until it is stored. The lucky wheel stands for every machine (they all stake through
// BaseLayer::takeMoney); the faults come from the fault-injecting file system under a real database.
#include "FaultVfs.h"
#include "GameScreenTest.h"
#include "IAPLayer.h"
#include "Kobal_Sqlite.h"
#include "LuckySpinLayer.h"
#include "SaveNotice.h"
#include "StartMenuLayer.h"
#include "ThirdPartyManager.h"
#include "TitleLayer.h"
#include "base/Log.h"
#include "scene/Director.h"
#include "text/Label.h"
#include "ui/Button.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kt::FaultKind;
using kt::FaultVfs;

class SaveRefusalTest : public kt::GameScreenTest {
protected:
    static void SetUpTestSuite() { FaultVfs::install(); }
    static void TearDownTestSuite() { FaultVfs::uninstall(); }

    void beforeRecord() override {
        LocalizationReader* texts = LocalizationReader::getInstance();
        if (!texts->readerFromLocalizationXML("save_failed", LOCALIZATION_EN)) {
            ASSERT_TRUE(texts->readFile("localization.xml"));
        }
    }

    void TearDown() override {
        FaultVfs::reset();
        ke::Director::getInstance()->reset();
        GameScreenTest::TearDown();
    }

    void openWheel(int money) {
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        record->money = money;
        ASSERT_TRUE(record->saveUserData());
        LocalizationReader::getInstance()->language = LOCALIZATION_EN;
        wheel = LuckySpinLayer::create();
        ASSERT_NE(wheel, nullptr);
        scene->addChild(wheel);
        step();
    }

    void pressSpin() {
        const ke::Vec2 centre = centreOf(wheel->buttonSpin);
        run.touchDown(centre);
        run.touchUp(centre);
        step();
    }

    // The notice as the player sees it on the wheel: its text, or "" when none shows.
    std::string notice() const {
        SaveNotice* n = wheel->saveNotice;
        return n && n->isVisible() ? n->label->getString() : "";
    }

    int failSounds() const { return audio->count("playEffect", "sound/tap_fail.mp3"); }

    LuckySpinLayer* wheel = nullptr;
};

TEST_F(SaveRefusalTest, MachinesTakeNoStakeWhileSavesFailAndPlayResumesOnceOneGoesThrough) {
    openWheel(50000);
    FaultVfs::reset();
    FaultVfs::arm(FaultKind::Write, 1, true); // the disk takes nothing from now on

    // The spin whose stake's save fails still plays (its stake is taken): the failure is only known now.
    pressSpin();
    advance(15.0); // the wheel turns, stops and pays (that save fails too)
    const int held = Kobal_Sqlite::getInstance()->money;
    EXPECT_LT(held, 50000 + 10 * 100);
    EXPECT_EQ(storedColumn("money"), 50000);
    EXPECT_FALSE(Kobal_Sqlite::getInstance()->canSave());
    EXPECT_EQ(notice(),
              "Your progress cannot be saved: the save could not be written\nMachines and the store "
              "wait until it can.");

    // Now every attempt is refused, with the fail sound; each tries the save once more.
    const int writesBefore = FaultVfs::counts().write;
    const int soundsBefore = failSounds();
    for (int i = 0; i < 3; ++i) {
        pressSpin();
        EXPECT_EQ(wheel->remainSpinAngle, 0.f) << "no spin";
        EXPECT_EQ(Kobal_Sqlite::getInstance()->money, held) << "no stake";
    }
    EXPECT_EQ(failSounds(), soundsBefore + 3);
    EXPECT_EQ(log.count("a stake refused: the progress cannot be saved"), 3) << log.dump();
    EXPECT_GE(FaultVfs::counts().write, writesBefore + 3) << "each attempt tried the save";

    // The disk takes writes again: within a few seconds the retry stores what the game holds.
    FaultVfs::disarm();
    advance(SaveNotice::RETRY_SECONDS + 0.5);
    EXPECT_TRUE(Kobal_Sqlite::getInstance()->canSave());
    EXPECT_EQ(storedColumn("money"), held);
    EXPECT_EQ(notice(), "");
    pressSpin();
    EXPECT_GT(wheel->remainSpinAngle, 0.f) << "the spin is taken again";
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, held - 100);
    EXPECT_EQ(storedColumn("money"), held - 100);
}

TEST_F(SaveRefusalTest, TheStoreStartsNoPurchaseWhileSavesFailAndKeepsOneTheHostReports) {
    openWheel(50000);
    LocalizationReader::getInstance()->language = LOCALIZATION_CH;
    FaultVfs::reset();
    FaultVfs::arm(FaultKind::Write, 1, true);
    Kobal_Sqlite::getInstance()->isRateUsed = true;
    EXPECT_FALSE(Kobal_Sqlite::getInstance()->saveUserData()); // any save, here a timer's
    step();
    EXPECT_EQ(notice(), "无法保存你的进度：存档写入失败\n恢复保存之前，机器和商店暂停。");

    wheel->titleLayer->buttonCallBackBuyCoins(nullptr, 2);
    step(30);
    auto stores = childrenOfType(wheel, "IAPLayer");
    ASSERT_EQ(stores.size(), 1u);
    ke::Node* buy = findPath(stores[0], "offer_5/iapnode_root/button_buy");
    ASSERT_NE(buy, nullptr);
    tapNode(buy);
    step();
    EXPECT_EQ(host->count("showIAp"), 0) << "nothing is bought that could not be kept";

    // A purchase started before the failure completes now: it is credited, and kept until stored.
    ThirdPartyManager::getInstance()->insertEvent(EVENT_IAP_SUCCESS, 12000);
    step();
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 62000);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->unsavedPurchases(), 12000);
    EXPECT_EQ(storedColumn("money"), 50000);

    FaultVfs::disarm();
    advance(SaveNotice::RETRY_SECONDS + 0.5);
    EXPECT_EQ(storedColumn("money"), 62000);
    EXPECT_EQ(storedColumn("isRateUsed"), 1) << "with everything else the game held";
    EXPECT_EQ(Kobal_Sqlite::getInstance()->unsavedPurchases(), 0);
    EXPECT_EQ(notice(), "");
    tapNode(buy);
    step();
    EXPECT_EQ(host->count("showIAp"), 1);
}

// A record the start could not read (another program held it): play waits; a purchase the host reports
// meanwhile is added to the player's own wallet once the record can be read, and the lobby starts again
// from that record.
TEST_F(SaveRefusalTest, APurchaseReportedBeforeTheRecordCouldBeReadIsAddedToTheStoredWallet) {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    record->money = 1234;
    record->setName("Lucky Lin");
    ASSERT_TRUE(record->saveUserData());
    Kobal_Sqlite::setBusyTimeoutForTests(0);
    Kobal_Sqlite::resetForTests();
    record = Kobal_Sqlite::getInstance();
    FaultVfs::reset();
    FaultVfs::arm(FaultKind::Busy, 1, true);
    EXPECT_FALSE(record->init());
    EXPECT_EQ(record->money, 50000) << "the default record";

    LocalizationReader::getInstance()->language = LOCALIZATION_EN;
    wheel = LuckySpinLayer::create();
    ASSERT_NE(wheel, nullptr);
    scene->addChild(wheel);
    step();
    EXPECT_EQ(notice(),
              "Your progress cannot be saved: the save is in use by another program\nMachines and the "
              "store wait until it can.");
    pressSpin();
    EXPECT_EQ(wheel->remainSpinAngle, 0.f);
    ThirdPartyManager::getInstance()->insertEvent(EVENT_IAP_SUCCESS, 12000);
    step();
    EXPECT_EQ(record->unsavedPurchases(), 12000);

    FaultVfs::disarm();
    advance(SaveNotice::RETRY_SECONDS + 0.5);
    Kobal_Sqlite::setBusyTimeoutForTests(Kobal_Sqlite::kBusyTimeoutMs);
    EXPECT_TRUE(record->canSave());
    EXPECT_STREQ(record->name, "Lucky Lin");
    EXPECT_EQ(record->money, 1234 + 12000);
    EXPECT_EQ(storedColumn("money"), 1234 + 12000);
    EXPECT_EQ(record->unsavedPurchases(), 0);
    ke::Scene* running = ke::Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(childrenOfType(running, "StartMenuLayer").size(), 1u)
        << "a fresh lobby shows the player's record";
}

} // namespace
