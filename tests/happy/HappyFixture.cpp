#include "HappyFixture.h"

#include "HappySlotRules.h"
#include "Kobal_Sqlite.h"
#include "RandomCreator.h"
#include "ThirdPartyManager.h"
#include "audio/AudioPlayer.h"
#include "io/FileUtils.h"
#include "platform/Host.h"
#include "render/TextureCache.h"
#include "scene/Director.h"
#include "ui/Button.h"

#include <sqlite3.h>

namespace kt {

void HappyTest::SetUp() {
    EngineTest::SetUp();
    ke::FileUtils::getInstance()->setSearchPaths({KOBAL_RESOURCES_DIR});
    auto backend = std::make_unique<ke::RecordingAudioBackend>();
    audio = backend.get();
    ke::AudioPlayer::setBackend(std::move(backend));
    host = RecordingHost::install();
    RandomCreator::clearScriptedResults();
    ThirdPartyManager::getInstance()->coinQueue.clear();
    if (LocalizationReader::getInstance()->entries.empty()) {
        LocalizationReader::getInstance()->readFile("localization.xml");
    }
    Kobal_Sqlite::resetForTests();
    ASSERT_TRUE(Kobal_Sqlite::getInstance()->init());
    // The happy slot opens at level 5.
    Kobal_Sqlite::getInstance()->expLevel = 5;
    Kobal_Sqlite::getInstance()->currentExp = 0;
}

void HappyTest::TearDown() {
    ke::Director::getInstance()->reset();
    screen = nullptr;
    RandomCreator::clearScriptedResults();
    ThirdPartyManager::getInstance()->coinQueue.clear();
    LocalizationReader::getInstance()->language = LOCALIZATION_EN;
    ke::TextureCache::getInstance()->removeAllTextures();
    ke::Host::setEnvironment(nullptr);
    ke::AudioPlayer::setBackend(nullptr);
    EngineTest::TearDown();
}

void HappyTest::openScreen(LOCALIZATION_KIND language) {
    LocalizationReader::getInstance()->language = language;
    Kobal_Sqlite::getInstance()->saveUserData();
    screen = HappySlotLayer::create();
    ASSERT_NE(screen, nullptr);
    scene->addChild(screen);
    step();
}

std::vector<int> HappyTest::drawsFor(int face) {
    const int h = face / 100, t = (face / 10) % 10, o = face % 10;
    if (h == t && t == o) {
        return {0, h};
    }
    return {face >= HappySlotRules::kHighLow ? HappySlotRules::kTripleRows : HappySlotRules::kHighRows, face};
}

void HappyTest::tapSpin() {
    ke::Node* button = node("button_spin");
    ASSERT_NE(button, nullptr);
    const ke::Size& size = button->getContentSize();
    run.tap(button->convertToWorldSpace(ke::Vec2(size.width / 2.f, size.height / 2.f)));
}

bool HappyTest::runUntilStopped(double seconds) {
    const int frames = static_cast<int>(seconds * 60.0);
    for (int i = 0; i < frames && screen->isSpinning(); ++i) {
        step();
    }
    return !screen->isSpinning();
}

int HappyTest::shownFace() const {
    return screen->shownDigit(0) * 100 + screen->shownDigit(1) * 10 + screen->shownDigit(2);
}

HappyTest::Stored HappyTest::stored() const {
    Stored s;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(Kobal_Sqlite::getInstance()->dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "select money, isDailyBonusUsed, expLevel, currentExp, bonusRemainTime from "
                               "kobal_slotmachine_table where ID = 0",
                               -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            s.money = sqlite3_column_int(st, 0);
            s.isDailyBonusUsed = sqlite3_column_int(st, 1) != 0;
            s.expLevel = sqlite3_column_int(st, 2);
            s.currentExp = sqlite3_column_int(st, 3);
            s.bonusRemainTime = sqlite3_column_int(st, 4);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return s;
}

ke::Node* HappyTest::node(const std::string& name) const {
    return screen && screen->rootNode ? screen->rootNode->getChildByName(name) : nullptr;
}

int HappyTest::popups(const char* typeName) const {
    int found = 0;
    for (ke::Node* child : screen->getChildren()) {
        found += std::string(child->getTypeName()) == typeName ? 1 : 0;
    }
    return found;
}

int HappyTest::lampToggles(double seconds) {
    int toggles = 0;
    bool shown = screen->lightNode->isVisible();
    for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
        step();
        if (screen->lightNode->isVisible() != shown) {
            shown = !shown;
            ++toggles;
        }
    }
    return toggles;
}

} // namespace kt
