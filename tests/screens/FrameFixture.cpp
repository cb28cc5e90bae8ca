#include "FrameFixture.h"

#include "Kobal_Sqlite.h"
#include "RandomCreator.h"
#include "ThirdPartyManager.h"
#include "TitleLayer.h"
#include "audio/AudioPlayer.h"
#include "io/FileUtils.h"
#include "platform/Host.h"
#include "render/TextureCache.h"
#include "scene/Director.h"

#include <sqlite3.h>

namespace kt {

PlainScreen* PlainScreen::create(KIND_GAME kind) {
    return ke::createRef<PlainScreen>(kind);
}

bool PlainScreen::init(KIND_GAME kind) {
    if (!BaseLayer::init()) {
        return false;
    }
    gameKind = kind;
    return true;
}

bool PlainScreen::onTouchBegan(ke::Touch* touch, ke::Event* event) {
    ++touchesBegan;
    return BaseLayer::onTouchBegan(touch, event);
}

void FrameTest::SetUp() {
    EngineTest::SetUp();
    ke::FileUtils::getInstance()->setSearchPaths({KOBAL_RESOURCES_DIR});
    auto backend = std::make_unique<ke::RecordingAudioBackend>();
    audio = backend.get();
    ke::AudioPlayer::setBackend(std::move(backend));
    host = RecordingHost::install();
    RandomCreator::clearScriptedResults();
    ThirdPartyManager::getInstance()->coinQueue.clear();
    Kobal_Sqlite::resetForTests();
    ASSERT_TRUE(Kobal_Sqlite::getInstance()->init());
}

void FrameTest::TearDown() {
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

void FrameTest::openScreen(LOCALIZATION_KIND language, KIND_GAME kind) {
    LocalizationReader::getInstance()->language = language;
    screen = PlainScreen::create(kind);
    ASSERT_NE(screen, nullptr);
    scene->addChild(screen);
    step();
}

FrameTest::Stored FrameTest::stored() const {
    Stored s;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(Kobal_Sqlite::getInstance()->dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "select money, expLevel, currentExp, canTouchAdRemainTime, isSoundOpen from "
                               "kobal_slotmachine_table where ID = 0",
                               -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            s.money = sqlite3_column_int(st, 0);
            s.expLevel = sqlite3_column_int(st, 1);
            s.currentExp = sqlite3_column_int(st, 2);
            s.canTouchAdRemainTime = sqlite3_column_int(st, 3);
            s.isSoundOpen = sqlite3_column_int(st, 4) != 0;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return s;
}

TitleLayer* FrameTest::title() const {
    return screen ? screen->titleLayer : nullptr;
}

ke::Node* FrameTest::titleRoot() const {
    return title() && !title()->getChildren().empty() ? title()->getChildren()[0] : nullptr;
}

ke::Node* FrameTest::find(ke::Node* from, const std::string& path) {
    ke::Node* node = from;
    std::size_t start = 0;
    while (node && start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        node = node->getChildByName(name);
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return node;
}

ke::Vec2 FrameTest::centreOf(ke::Node* node) {
    const ke::Size& size = node->getContentSize();
    return node->convertToWorldSpace(ke::Vec2(size.width / 2.f, size.height / 2.f));
}

void FrameTest::tapNode(ke::Node* node) {
    ASSERT_NE(node, nullptr);
    run.tap(centreOf(node));
}

std::vector<ke::Node*> FrameTest::popups(const char* typeName) const {
    std::vector<ke::Node*> found;
    if (screen) {
        for (ke::Node* child : screen->getChildren()) {
            if (std::string(child->getTypeName()) == typeName) {
                found.push_back(child);
            }
        }
    }
    return found;
}

} // namespace kt
