#include "CatFixture.h"

#include "CatCoverNode.h"
#include "Kobal_Sqlite.h"
#include "ThirdPartyManager.h"
#include "audio/AudioPlayer.h"
#include "io/FileUtils.h"
#include "platform/Host.h"
#include "render/Sprite.h"
#include "render/TextureCache.h"
#include "scene/Director.h"
#include "ui/Button.h"

#include <sqlite3.h>

namespace kt {

void CatScreenTest::SetUp() {
    EngineTest::SetUp();
    ke::FileUtils::getInstance()->setSearchPaths({KOBAL_RESOURCES_DIR});
    auto backend = std::make_unique<ke::RecordingAudioBackend>();
    audio = backend.get();
    ke::AudioPlayer::setBackend(std::move(backend));
    host = RecordingHost::install();
    RandomCreator::clearScriptedResults();
    RandomCreator::setThreadDrawSource(&DrawRecorder::draw, &draws);
    ThirdPartyManager::getInstance()->coinQueue.clear();
    Kobal_Sqlite::resetForTests();
    ASSERT_TRUE(Kobal_Sqlite::getInstance()->init());
}

void CatScreenTest::TearDown() {
    ke::Director::getInstance()->reset();
    cats = nullptr;
    RandomCreator::setThreadDrawSource(nullptr, nullptr);
    ThirdPartyManager::getInstance()->coinQueue.clear();
    LocalizationReader::getInstance()->language = LOCALIZATION_EN;
    ke::TextureCache::getInstance()->removeAllTextures();
    ke::Host::setEnvironment(nullptr);
    ke::AudioPlayer::setBackend(nullptr);
    EngineTest::TearDown();
}

void CatScreenTest::openCard(LOCALIZATION_KIND language, int money) {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    record->money = money;
    ASSERT_TRUE(record->saveUserData());
    LocalizationReader::getInstance()->language = language;
    cats = CatLayer::create();
    ASSERT_NE(cats, nullptr) << log.dump();
    scene->addChild(cats);
    step();
    advance(0.7); // the panel's pop-in
}

std::vector<int> CatScreenTest::winningCard(int r, int k, int d, int e) {
    return {1, r, k, d, e, 0, 1, 2, 3, 4, 5};
}

std::vector<int> CatScreenTest::jackpotCard(int d, int e) {
    return {0, d, e, 0, 1, 2, 3, 4, 5};
}

std::vector<int> CatScreenTest::losingCard(int a, int b, int c, int figure) {
    return {1, 50, figure, a, b, c, 0, 1, 2, 3, 4, 5};
}

void CatScreenTest::deal(const std::vector<int>& list) {
    draws.answers.insert(draws.answers.end(), list.begin(), list.end());
}

int CatScreenTest::storedMoney() const {
    int money = -1;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(Kobal_Sqlite::getInstance()->dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "select money from kobal_slotmachine_table where ID = 0", -1, &st,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            money = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return money;
}

ke::Vec2 CatScreenTest::centreOf(ke::Node* node) {
    const ke::Size& size = node->getContentSize();
    return node->convertToWorldSpace(ke::Vec2(size.width / 2.f, size.height / 2.f));
}

void CatScreenTest::tapNode(ke::Node* node) {
    ASSERT_NE(node, nullptr);
    run.tap(centreOf(node));
}

void CatScreenTest::pressStart() {
    tapNode(cats->buttonStart);
}

void CatScreenTest::tapCell(int column, int row) {
    ASSERT_NE(cell(column, row), nullptr);
    tapNode(cell(column, row)->headSprite);
}

ke::Node* CatScreenTest::layoutNode(const std::string& path) const {
    ke::Node* root = nullptr;
    for (ke::Node* child : cats->getChildren()) {
        if (child->getName() == "cat_root") {
            root = child;
        }
    }
    ke::Node* node = root;
    std::size_t start = 0;
    while (node && start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        node = node->getChildByName(path.substr(start, slash == std::string::npos ? slash : slash - start));
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return node;
}

int CatScreenTest::uncovered() const {
    int n = 0;
    for (auto& column : cats->coverNodes) {
        for (CatCoverNode* c : column) {
            n += c && c->isErased ? 1 : 0;
        }
    }
    return n;
}

std::vector<ke::Node*> CatScreenTest::childrenOfType(const char* typeName) const {
    std::vector<ke::Node*> found;
    for (ke::Node* child : cats->getChildren()) {
        if (std::string(child->getTypeName()) == typeName) {
            found.push_back(child);
        }
    }
    return found;
}

} // namespace kt
