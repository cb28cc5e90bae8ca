/*
 * Brings up a headless game session for each test and takes it down again, with helpers to find
 * and tap nodes and to read what was saved. Stored values come from a separate read-only
 * connection to the database file, so a test sees what was really written and not the singleton's
 * fields. SetUp installs the recording audio and host before the beforeRecord hook, and opens the
 * player record last.
 */
#include "GameScreenTest.h"

#include "GameButton.h"
#include "Kobal_Sqlite.h"
#include "RandomCreator.h"
#include "ThirdPartyManager.h"
#include "audio/AudioPlayer.h"
#include "io/FileUtils.h"
#include "io/UserDefault.h"
#include "platform/Host.h"
#include "render/TextureCache.h"
#include "scene/Director.h"

#include <sqlite3.h>

namespace kt {

void readTexts() {
    LocalizationReader* texts = LocalizationReader::getInstance();
    // One known text serves as the sign that the file has been read, so later calls skip it.
    if (!texts->readerFromLocalizationXML("reminder_title", LOCALIZATION_EN)) {
        ASSERT_TRUE(texts->readFile("localization.xml"));
    }
}

void GameScreenTest::SetUp() {
    EngineTest::SetUp();
    ke::FileUtils::getInstance()->setSearchPaths({KOBAL_RESOURCES_DIR});
    auto backend = std::make_unique<ke::RecordingAudioBackend>();
    // The raw pointer is kept before ownership moves to the player. It is good only until TearDown
    // replaces the backend.
    audio = backend.get();
    ke::AudioPlayer::setBackend(std::move(backend));
    host = RecordingHost::install();
    RandomCreator::clearScriptedResults();
    ThirdPartyManager::getInstance()->coinQueue.clear();
    ThirdPartyManager::getInstance()->endAdRequest();
    beforeRecord();
    // A fatal assertion inside beforeRecord returns only from that hook, so SetUp has to check for
    // it before opening the record.
    if (HasFatalFailure()) {
        return;
    }
    Kobal_Sqlite::resetForTests();
    ASSERT_TRUE(Kobal_Sqlite::getInstance()->init());
}

void GameScreenTest::TearDown() {
    // Goes first, while the host and audio backend are still installed, so that anything the
    // screens do as they go still finds them.
    ke::Director::getInstance()->reset();
    RandomCreator::clearScriptedResults();
    ThirdPartyManager::getInstance()->coinQueue.clear();
    ThirdPartyManager::getInstance()->endAdRequest();
    LocalizationReader::getInstance()->language = LOCALIZATION_EN;
    ke::TextureCache::getInstance()->removeAllTextures();
    ke::Host::setEnvironment(nullptr);
    ke::AudioPlayer::setBackend(nullptr);
    EngineTest::TearDown();
}

namespace {

// The first column of the player's row under `sql`, read from the database file; false when there is none.
bool readStored(const std::string& sql, long long* number, std::string* text) {
    bool found = false;
    sqlite3* db = nullptr;
    // Read-only mode without the create flag makes a missing file fail here and not appear as an
    // empty database.
    if (sqlite3_open_v2(Kobal_Sqlite::getInstance()->dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            found = true;
            if (number) {
                *number = sqlite3_column_int64(st, 0);
            }
            if (text) {
                // SQLite returns a null pointer for a NULL column, which may not be assigned to a
                // string.
                const unsigned char* value = sqlite3_column_text(st, 0);
                *text = value ? reinterpret_cast<const char*>(value) : "";
            }
        }
        // Harmless when the prepare failed, as finalizing a null statement does nothing.
        sqlite3_finalize(st);
    }
    // Also needed after a failed open, which usually still hands back a handle.
    sqlite3_close(db);
    return found;
}

// The column goes into the query unescaped, so pass only a literal column name.
std::string selectOf(const char* column) {
    return std::string("select ") + column + " from kobal_slotmachine_table where ID = 0";
}

} // namespace

long long GameScreenTest::storedColumn(const char* column) {
    // A NULL column reads as 0, not -1, since SQLite converts it to an integer.
    long long value = -1;
    return readStored(selectOf(column), &value, nullptr) ? value : -1;
}

std::string GameScreenTest::storedText(const char* column) {
    std::string value;
    return readStored(selectOf(column), nullptr, &value) ? value : "";
}

ke::Vec2 GameScreenTest::centreOf(ke::Node* node) {
    const ke::Size& size = node->getContentSize();
    return node->convertToWorldSpace(ke::Vec2(size.width / 2.f, size.height / 2.f));
}

void GameScreenTest::tapNode(ke::Node* node) {
    ASSERT_NE(node, nullptr);
    run.tap(centreOf(node));
}

// For "panel_option/button_share_en" the first slash is at 12, so the first 12 characters name the
// child and the search goes on from 13. A missing step ends the loop with null, as does a null
// `from`.
ke::Node* GameScreenTest::findPath(ke::Node* from, const std::string& path) {
    ke::Node* node = from;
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

std::vector<ke::Node*> GameScreenTest::childrenOfType(ke::Node* parent, const char* typeName) {
    std::vector<ke::Node*> found;
    if (parent) {
        for (ke::Node* child : parent->getChildren()) {
            // Exact match on the type name; only direct children are looked at, in their order.
            if (std::string(child->getTypeName()) == typeName) {
                found.push_back(child);
            }
        }
    }
    return found;
}

void GameScreenTest::visitThroughCarousel(KIND_GAME kind, const char* openedKey, const char* music,
                                          const char* what, CarouselVisit* visit) {
    ke::UserDefault::getInstance()->setBoolForKey(openedKey, false);
    GameButton* button = GameButton::create();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->initButtonByName(game_button_list[kind]));
    // Noted before the press, since the button's scene is replaced afterwards and the button must
    // not be used again.
    visit->newSignBefore = button->spriteNew != nullptr;
    scene->addChild(button);
    step();
    button->changeToGame();
    step();
    ke::Scene* running = ke::Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    // Must be fatal, because the next line takes the first child.
    ASSERT_EQ(running->getChildren().size(), 1u) << what << " alone in its new scene";
    visit->opened = running->getChildren()[0];
    EXPECT_TRUE(ke::UserDefault::getInstance()->getBoolForKey(openedKey, false));
    step();
    EXPECT_EQ(audio->count("playMusic", music), 1) << "entered and playing";
}

} // namespace kt
