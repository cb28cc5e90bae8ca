/*
 * Fixes the clock and the zone, stores a named player whose daily bonus is already taken, and
 * finds the lobby's parts for the tests. SetUp sets the zone before the base set-up and saves the
 * record after it, with the day that beforeRecord worked out. openLobby keeps the new layer in
 * lobby, where button and nameInput search; machineOpened looks at the running scene instead.
 * stored reads the saved columns, so a test can tell them from the record in memory.
 */
#include "LobbyFixture.h"

#include "BaseLayer.h"
#include "GameButton.h"
#include "Kobal_Sqlite.h"
#include "NameInputLayer.h"
#include "StartMenuGameButtonLayer.h"
#include "StartMenuLayer.h"
#include "TimerTools.h"
#include "platform/Clock.h"
#include "render/Sprite.h"
#include "scene/Director.h"

namespace kt {

namespace {

// 13:00 UTC on 10 March 2026; the tests' zone is UTC.
constexpr int64_t kNoonAndAnHour = 1773147600;

} // namespace

void LobbyTest::SetUp() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // A failed ASSERT leaves only the function it stands in, so the failure is asked for here
    // before the record is touched.
    GameScreenTest::SetUp();
    if (HasFatalFailure()) {
        return;
    }
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    record->setName("Tester");
    record->day = today;
    record->isDailyBonusGet = true;
    ASSERT_TRUE(record->saveUserData());
}

void LobbyTest::beforeRecord() {
    // The clock is fixed before the day is read, so today belongs to the fixed time and not to the
    // day of the run.
    ke::Clock::setFixed(kNoonAndAnHour);
    today = TimerTools().getDay();

    LocalizationReader* texts = LocalizationReader::getInstance();
    // The reader is shared between tests; finding one known text shows that the file has been read
    // already.
    if (!texts->readerFromLocalizationXML("guide_0", LOCALIZATION_EN)) {
        ASSERT_TRUE(texts->readFile("localization.xml"));
    }
}

void LobbyTest::TearDown() {
    ke::Director::getInstance()->reset();
    lobby = nullptr;
    ke::Clock::clearOverride();
    GameScreenTest::TearDown();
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
    s.name = storedText("name");
    s.money = static_cast<int>(storedColumn("money"));
    s.bonusLevel = static_cast<int>(storedColumn("bonusLevel"));
    s.bonusRemainTime = static_cast<int>(storedColumn("bonusRemainTime"));
    s.day = static_cast<int>(storedColumn("day"));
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

// The button's images hang below its origin, so the centre is half a height down: for a height of
// 200, the local point (0, -100).
ke::Vec2 LobbyTest::centreOfButton(GameButton* button) {
    return button->convertToWorldSpace(ke::Vec2(0.f, -button->getButtonHeight() / 2.f));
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
