#include "WheelFixture.h"

#include "Kobal_Sqlite.h"
#include "LuckySpinRules.h"
#include "RandomCreator.h"
#include "TextBanner.h"
#include "ThirdPartyManager.h"
#include "TitleLayer.h"
#include "audio/AudioPlayer.h"
#include "io/FileUtils.h"
#include "platform/Host.h"
#include "render/TextureCache.h"
#include "scene/Director.h"
#include "text/Label.h"
#include "ui/Button.h"

#include <cmath>
#include <sqlite3.h>

namespace kt {

void WheelTest::SetUp() {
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

void WheelTest::TearDown() {
    ke::Director::getInstance()->reset();
    wheel = nullptr;
    RandomCreator::clearScriptedResults();
    RandomCreator::setThreadDrawSource(nullptr, nullptr);
    ThirdPartyManager::getInstance()->coinQueue.clear();
    LocalizationReader::getInstance()->language = LOCALIZATION_EN;
    ke::TextureCache::getInstance()->removeAllTextures();
    ke::Host::setEnvironment(nullptr);
    ke::AudioPlayer::setBackend(nullptr);
    EngineTest::TearDown();
}

void WheelTest::openWheel(int money, LOCALIZATION_KIND language) {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    record->money = money;
    record->saveUserData();
    LocalizationReader::getInstance()->language = language;
    wheel = LuckySpinLayer::create();
    ASSERT_NE(wheel, nullptr);
    scene->addChild(wheel);
    step();
}

int WheelTest::storedMoney() const {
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

void WheelTest::press(ke::Node* button) {
    ASSERT_NE(button, nullptr);
    const ke::Size& size = button->getContentSize();
    const ke::Vec2 centre = button->convertToWorldSpace(ke::Vec2(size.width / 2.f, size.height / 2.f));
    run.touchDown(centre);
    run.touchUp(centre);
}

void WheelTest::pressSpin() {
    press(wheel->buttonSpin);
}

void WheelTest::pressPlus() {
    press(wheel->rootNode->getChildByName("button_plus"));
}

void WheelTest::pressMinus() {
    press(wheel->rootNode->getChildByName("button_minus"));
}

void WheelTest::scriptSpin(int r, int pick, int offset, int side) {
    if (r >= 25) {
        RandomCreator::pushScriptedResults({r, pick, offset, side});
    } else {
        RandomCreator::pushScriptedResults({r, offset, side});
    }
}

void WheelTest::scriptSector(int sector, int offset, int side) {
    static const int firstR[8] = {1, 25, 3, 25, 0, 25, 2, 25};
    static const int pick[8] = {0, 0, 0, 1, 0, 2, 0, 3};
    scriptSpin(firstR[sector], pick[sector], offset, side);
}

int WheelTest::runToStop(int limitFrames) {
    int frames = 0;
    while (wheel->remainSpinAngle > 0.f && frames < limitFrames) {
        step();
        ++frames;
    }
    return frames;
}

float WheelTest::aimFromTop(int sector) const {
    ke::Node* aim = wheel->stdPoints.at(static_cast<std::size_t>(sector));
    const ke::Vec2 p = aim->getParent()->convertToWorldSpace(aim->getPosition());
    const float angle = LuckySpinRules::angleToTop(p, wheel->wheelCentre); // 0 ... 360 clockwise to the top
    return angle > 180.f ? 360.f - angle : -angle;
}

std::vector<ke::Node*> WheelTest::popups(const char* typeName) const {
    std::vector<ke::Node*> found;
    for (ke::Node* child : wheel->getChildren()) {
        if (std::string(child->getTypeName()) == typeName) {
            found.push_back(child);
        }
    }
    return found;
}

std::vector<std::string> WheelTest::newsTexts() const {
    std::vector<std::string> texts;
    for (const auto& event : wheel->titleLayer->messageBanner->bannerEvents) {
        std::string line;
        for (ke::Node* piece : event->node->getChildren()) {
            if (auto* label = dynamic_cast<ke::Label*>(piece)) {
                line += label->getString();
            }
        }
        texts.push_back(line);
    }
    return texts;
}

} // namespace kt
