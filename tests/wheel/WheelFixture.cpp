/*
 * Drives the wheel screen for tests: it stores a wallet, opens the wheel, presses its buttons at
 * their centres, scripts its random draws and steps frames until the disc rests. openWheel sets
 * the shared wheel pointer and TearDown clears it, so the helpers that read the screen need
 * openWheel first. Draws are scripted before the press that starts the spin.
 */
#include "WheelFixture.h"

#include "Kobal_Sqlite.h"
#include "LuckySpinRules.h"
#include "RandomCreator.h"
#include "TextBanner.h"
#include "TitleLayer.h"
#include "scene/Director.h"
#include "text/Label.h"
#include "ui/Button.h"

#include <cmath>

namespace kt {

void WheelTest::TearDown() {
    ke::Director::getInstance()->reset();
    // The wheel was handed to the scene as a child, so this pointer is only borrowed and is
    // dropped with the reset.
    wheel = nullptr;
    RandomCreator::setThreadDrawSource(nullptr, nullptr);
    GameScreenTest::TearDown();
}

void WheelTest::openWheel(int money, LOCALIZATION_KIND language) {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    record->money = money;
    record->saveUserData();
    // Set before create(), so whatever the layer builds while it is created already sees this
    // language.
    LocalizationReader::getInstance()->language = language;
    wheel = LuckySpinLayer::create();
    // A failed ASSERT returns from this helper only; the calling test goes on unless it checks for
    // the failure.
    ASSERT_NE(wheel, nullptr);
    scene->addChild(wheel);
    step();
}

int WheelTest::storedMoney() const {
    return static_cast<int>(storedColumn("money"));
}

void WheelTest::press(ke::Node* button) {
    ASSERT_NE(button, nullptr);
    const ke::Vec2 centre = centreOf(button);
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
    // The count must match what the spin draws. For r = 4 a pushed pick would be taken as the
    // offset and shift the numbers after it.
    if (r >= 25) {
        RandomCreator::pushScriptedResults({r, pick, offset, side});
    } else {
        RandomCreator::pushScriptedResults({r, offset, side});
    }
}

void WheelTest::scriptSector(int sector, int offset, int side) {
    // Both tables are indexed by sector, 0 to 7. Even sectors have an r of their own below 25, odd
    // ones share r = 25 and differ by pick: sector 5 gives r 25, pick 2.
    static const int firstR[8] = {1, 25, 3, 25, 0, 25, 2, 25};
    static const int pick[8] = {0, 0, 0, 1, 0, 2, 0, 3};
    scriptSpin(firstR[sector], pick[sector], offset, side);
}

int WheelTest::runToStop(int limitFrames) {
    int frames = 0;
    // Without a spin under way this returns 0 at once; the frame limit ends the loop for a disc
    // that does not come to rest.
    while (wheel->remainSpinAngle > 0.f && frames < limitFrames) {
        step();
        ++frames;
    }
    return frames;
}

float WheelTest::aimFromTop(int sector) const {
    ke::Node* aim = wheel->stdPoints.at(static_cast<std::size_t>(sector));
    // The position is relative to the aim's parent, so the parent has to convert it.
    const ke::Vec2 p = aim->getParent()->convertToWorldSpace(aim->getPosition());
    const float angle = LuckySpinRules::angleToTop(p, wheel->wheelCentre); // 0 ... 360 clockwise to the top
    // The angle still to go to the top is turned into the angle already past it: 350 gives 10, 90
    // gives -90.
    return angle > 180.f ? 360.f - angle : -angle;
}

std::vector<ke::Node*> WheelTest::popups(const char* typeName) const {
    return childrenOfType(wheel, typeName);
}

std::vector<std::string> WheelTest::newsTexts() const {
    std::vector<std::string> texts;
    // A message may be split over several labels; they are joined in child order, and other
    // children are skipped.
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
