/*
 * Builds the happy slot screen on a prepared record and drives it frame by frame. SetUp raises the
 * record to level 5 and a test may change it further; openScreen then saves it and puts the screen
 * into the running scene. drawsFor turns a wanted face into draws to be scripted before the spin,
 * and runUntilStopped steps frames until the reels rest. shownFace reads the reels while stored
 * reads the database, so a test can compare what is shown with what is saved.
 */
#include "HappyFixture.h"

#include "HappySlotRules.h"
#include "Kobal_Sqlite.h"
#include "scene/Director.h"
#include "ui/Button.h"

namespace kt {

void HappyTest::beforeRecord() {
    if (LocalizationReader::getInstance()->entries.empty()) {
        LocalizationReader::getInstance()->readFile("localization.xml");
    }
}

void HappyTest::SetUp() {
    GameScreenTest::SetUp();
    if (HasFatalFailure()) {
        return;
    }
    // The happy slot opens at level 5.
    Kobal_Sqlite::getInstance()->expLevel = 5;
    Kobal_Sqlite::getInstance()->currentExp = 0;
}

void HappyTest::TearDown() {
    // The director lets go of the scene before the base class takes its surroundings down, and the
    // screen pointer is cleared because it must not outlive that scene.
    ke::Director::getInstance()->reset();
    screen = nullptr;
    GameScreenTest::TearDown();
}

void HappyTest::openScreen(LOCALIZATION_KIND language) {
    LocalizationReader::getInstance()->language = language;
    // Saving first makes the database agree with the fields a test has set in memory, so stored()
    // is meaningful even before a spin.
    Kobal_Sqlite::getInstance()->saveUserData();
    screen = HappySlotLayer::create();
    ASSERT_NE(screen, nullptr);
    scene->addChild(screen);
    step();
}

std::vector<int> HappyTest::drawsFor(int face) {
    // 777 splits into 7, 7, 7 and gives {0, 7}; 45 splits into 0, 4, 5 and gives its band's row
    // followed by 45. Face 0 counts as a triple and gives {0, 0}.
    const int h = face / 100, t = (face / 10) % 10, o = face % 10;
    if (h == t && t == o) {
        return {0, h};
    }
    return {face >= HappySlotRules::kHighLow ? HappySlotRules::kTripleRows : HappySlotRules::kHighRows, face};
}

void HappyTest::tapSpin() {
    tapNode(node("button_spin"));
}

bool HappyTest::runUntilStopped(double seconds) {
    // The limit is a number of 60 Hz frames, 300 for the default 5 s; with longer frames it covers
    // more virtual time.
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
    s.money = static_cast<int>(storedColumn("money"));
    s.isDailyBonusUsed = storedColumn("isDailyBonusUsed") == 1;
    s.expLevel = static_cast<int>(storedColumn("expLevel"));
    s.currentExp = static_cast<int>(storedColumn("currentExp"));
    s.bonusRemainTime = static_cast<int>(storedColumn("bonusRemainTime"));
    return s;
}

ke::Node* HappyTest::node(const std::string& name) const {
    return screen && screen->rootNode ? screen->rootNode->getChildByName(name) : nullptr;
}

int HappyTest::popups(const char* typeName) const {
    return static_cast<int>(childrenOfType(screen, typeName).size());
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
