#include "StartMenuGameButtonLayer.h"

#include "GameButton.h"
#include "GameData.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "input/Touch.h"
#include "layout/CSBLoader.h"

#include <cmath>
#include <cstring>

namespace {

const char* const kLayout = "layer/GameButtonLayer.csb";

// The placeholders of the machines, by row of game_button_list.
const char* const kPlaceholders[] = {"game_happyslot", "game_luckyspin", "game_cat", "game_line"};

} // namespace

StartMenuGameButtonLayer* StartMenuGameButtonLayer::create() {
    return ke::createRef<StartMenuGameButtonLayer>();
}

int StartMenuGameButtonLayer::rowOfPlaceholder(const char* name) {
    for (int row = 0; row < 4; ++row) {
        if (name && std::strcmp(name, kPlaceholders[row]) == 0) {
            return row;
        }
    }
    return GAME_END;
}

bool StartMenuGameButtonLayer::init() {
    if (!ke::Layer::init()) {
        return false;
    }
    moveSpeed = 0.f;
    moveResistance = MOVE_RESISTANCE;

    ke::Node* root = ke::CSBLoader::createNodeFromFile(kLayout);
    if (!root) {
        return true; // logged by the loader: a lobby without machines
    }
    addChild(root);
    ke::Node* container = root->getChildByName("button_container");
    if (!container) {
        ke::logAt(ke::LogLevel::Warning, "game",
                  "%s: no node \"button_container\"; the lobby has no machines", kLayout);
        return true;
    }
    // The children are copied first: building a button changes nothing of the container, but the order
    // must be the layout's.
    const std::vector<ke::Node*> placeholders = container->getChildren();
    for (ke::Node* placeholder : placeholders) {
        const ke::Vec2 world = container->convertToWorldSpace(placeholder->getPosition());
        initGameButton(placeholder->getName().c_str(), world);
        placeholder->setVisible(false);
    }
    return true;
}

void StartMenuGameButtonLayer::initGameButton(const char* name, const ke::Vec2& position) {
    GameButton* button = GameButton::create();
    if (!button) {
        return;
    }
    button->initButtonByName(game_button_list[rowOfPlaceholder(name)]);
    button->setPosition(position);
    addChild(button);
    gameButtons.push_back(button);
}

void StartMenuGameButtonLayer::onEnterTransitionDidFinish() {
    ke::Layer::onEnterTransitionDidFinish();
    schedule(&StartMenuGameButtonLayer::updateButtonMove);
}

void StartMenuGameButtonLayer::onExit() {
    ke::Layer::onExit();
    unschedule(&StartMenuGameButtonLayer::updateButtonMove);
}

void StartMenuGameButtonLayer::updateButtonMove(float dt) {
    if (moveSpeed == 0.f || gameButtons.empty()) {
        return;
    }
    float dy = moveSpeed * dt;

    // The first button's top never sinks below the top bound; the speed runs on.
    const float top = gameButtons.front()->getPositionY();
    if (top + dy < TOP_BOUND) {
        dy = TOP_BOUND - top;
    }
    // The last button's lower edge never rises above the bottom bound; there the list stops dead.
    const GameButton* last = gameButtons.back();
    const float bottom = last->getPositionY() - last->getButtonHeight();
    if (bottom > BOTTOM_BOUND) {
        dy = 0.f;
        moveSpeed = 0.f;
    } else if (bottom + dy > BOTTOM_BOUND) {
        dy = BOTTOM_BOUND - bottom;
        moveSpeed = 0.f;
    }

    for (GameButton* button : gameButtons) {
        button->setPositionY(button->getPositionY() + dy);
    }

    const float slowDown = moveResistance * dt;
    if (std::fabs(moveSpeed) <= slowDown) {
        moveSpeed = 0.f;
    } else {
        moveSpeed -= moveSpeed > 0.f ? slowDown : -slowDown;
    }
}

bool StartMenuGameButtonLayer::onTouchBegan(ke::Touch* touch, ke::Event* /*event*/) {
    moveSpeed = 0.f;
    // Only the band between the lobby's bottom bar and the title bar shows the list: a touch on either bar
    // (the bonus clock, say) must not press a button hidden under it.
    const float y = touch->getLocation().y;
    if (y < BOTTOM_BOUND || y > TOP_BOUND) {
        return true;
    }
    for (GameButton* button : gameButtons) {
        if (button->isTouchButton(touch)) {
            button->stopShakeButton();
            button->stopAllActions();
            button->setScale(1.f);
            button->press();
            break;
        }
    }
    return true;
}

void StartMenuGameButtonLayer::onTouchMoved(ke::Touch* touch, ke::Event* /*event*/) {
    const bool wasStill = moveSpeed == 0.f;
    moveSpeed = (touch->getLocation().y - touch->getPreviousLocation().y) * SPEED_PER_MOVE;
    if (wasStill && moveSpeed != 0.f) {
        for (GameButton* button : gameButtons) {
            button->stopAllActions(); // the wobble of the last release would undo the shrink
            button->setScale(DRAG_SCALE);
        }
    }
}

void StartMenuGameButtonLayer::onTouchEnded(ke::Touch* touch, ke::Event* /*event*/) {
    for (GameButton* button : gameButtons) {
        const bool pressed = button->release();
        if (moveSpeed == 0.f && pressed && button->isTouchButton(touch)) {
            button->changeToGame();
        }
    }
    for (GameButton* button : gameButtons) {
        button->shakeButton();
        button->runAction(
            ke::Sequence::create(ke::ScaleTo::create(0.06f, 1.04f), ke::ScaleTo::create(0.06f, 0.96f),
                                 ke::ScaleTo::create(0.09f, 1.02f), ke::ScaleTo::create(0.09f, 0.98f),
                                 ke::ScaleTo::create(0.1f, 1.0f)));
    }
}
