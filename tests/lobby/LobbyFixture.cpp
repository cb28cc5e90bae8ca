#include "LobbyFixture.h"

#include "BaseLayer.h"
#include "GameButton.h"
#include "Kobal_Sqlite.h"
#include "NameInputLayer.h"
#include "RandomCreator.h"
#include "StartMenuGameButtonLayer.h"
#include "StartMenuLayer.h"
#include "ThirdPartyManager.h"
#include "TimerTools.h"
#include "audio/AudioPlayer.h"
#include "io/FileUtils.h"
#include "platform/Clock.h"
#include "platform/Host.h"
#include "render/Sprite.h"
#include "render/TextureCache.h"
#include "scene/Director.h"

#include <sqlite3.h>

namespace kt {

namespace {

// 13:00 UTC on 10 March 2026; the tests' zone is UTC.
constexpr int64_t kNoonAndAnHour = 1773147600;

} // namespace

void LobbyTest::SetUp() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EngineTest::SetUp();
    ke::FileUtils::getInstance()->setSearchPaths({KOBAL_RESOURCES_DIR});
    auto backend = std::make_unique<ke::RecordingAudioBackend>();
    audio = backend.get();
    ke::AudioPlayer::setBackend(std::move(backend));
    host = RecordingHost::install();
    RandomCreator::clearScriptedResults();
    ThirdPartyManager::getInstance()->coinQueue.clear();
    ke::Clock::setFixed(kNoonAndAnHour);
    today = TimerTools().getDay();

    LocalizationReader* texts = LocalizationReader::getInstance();
    if (!texts->readerFromLocalizationXML("guide_0", LOCALIZATION_EN)) {
        ASSERT_TRUE(texts->readFile("localization.xml"));
    }

    Kobal_Sqlite::resetForTests();
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    ASSERT_TRUE(record->init());
    record->setName("Tester");
    record->day = today;
    record->isDailyBonusGet = true;
    ASSERT_TRUE(record->saveUserData());
}

void LobbyTest::TearDown() {
    ke::Director::getInstance()->reset();
    lobby = nullptr;
    RandomCreator::clearScriptedResults();
    ThirdPartyManager::getInstance()->coinQueue.clear();
    LocalizationReader::getInstance()->language = LOCALIZATION_EN;
    ke::TextureCache::getInstance()->removeAllTextures();
    ke::Clock::clearOverride();
    ke::Host::setEnvironment(nullptr);
    ke::AudioPlayer::setBackend(nullptr);
    EngineTest::TearDown();
}

void LobbyTest::openLobby(LOCALIZATION_KIND language) {
    LocalizationReader::getInstance()->language = language;
    lobby = StartMenuLayer::create();
    ASSERT_NE(lobby, nullptr);
    scene->addChild(lobby);
    step();
}

LobbyTest::Stored LobbyTest::stored() const {
    Stored s;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(Kobal_Sqlite::getInstance()->dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(
                db,
                "select name, money, bonusLevel, bonusRemainTime, day from kobal_slotmachine_table "
                "where ID = 0",
                -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* name = sqlite3_column_text(st, 0);
            s.name = name ? reinterpret_cast<const char*>(name) : "";
            s.money = sqlite3_column_int(st, 1);
            s.bonusLevel = sqlite3_column_int(st, 2);
            s.bonusRemainTime = sqlite3_column_int(st, 3);
            s.day = sqlite3_column_int(st, 4);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return s;
}

GameButton* LobbyTest::button(KIND_GAME kind) const {
    if (!lobby || !lobby->gameButtonLayer) {
        return nullptr;
    }
    for (GameButton* b : lobby->gameButtonLayer->gameButtons) {
        if (b->kind == kind) {
            return b;
        }
    }
    return nullptr;
}

ke::Vec2 LobbyTest::centreOfButton(GameButton* button) {
    return button->convertToWorldSpace(ke::Vec2(0.f, -button->getButtonHeight() / 2.f));
}

ke::Vec2 LobbyTest::centreOf(ke::Node* node) {
    const ke::Size size = node->getContentSize();
    return node->convertToWorldSpace(ke::Vec2(size.width / 2.f, size.height / 2.f));
}

NameInputLayer* LobbyTest::nameInput() const {
    if (!lobby) {
        return nullptr;
    }
    for (ke::Node* child : lobby->getChildren()) {
        if (auto* input = dynamic_cast<NameInputLayer*>(child)) {
            return input;
        }
    }
    return nullptr;
}

bool LobbyTest::machineOpened(KIND_GAME kind) const {
    ke::Scene* running = ke::Director::getInstance()->getRunningScene();
    if (running == scene || !running || running->getChildren().empty()) {
        return false;
    }
    auto* screen = dynamic_cast<BaseLayer*>(running->getChildren().front());
    return screen && screen->gameKind == kind;
}

} // namespace kt
