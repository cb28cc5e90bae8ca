// The loading screen, the game's first scene. While it is built it opens the player record, reads the
// language file and preloads the sounds; then 70 coins slide one by one into the progress bar while the
// percentage climbs, and when the last has landed the lobby takes over.
#pragma once

#include "render/LayerColor.h"

#include <deque>
#include <functional>

namespace ke {
class Node;
class Sprite;
namespace ui {
class Text;
}
} // namespace ke

class LoadingLayer : public ke::LayerColor {
public:
    static LoadingLayer* create();
    ~LoadingLayer() override;

    bool init() override;
    void onEnterTransitionDidFinish() override;
    const char* getTypeName() const override { return "LoadingLayer"; }

    void load();
    // What loading starts, in its order: the player record, the language file, the sounds, and the line
    // slot marked seen (the preference "key_777"). Also for a start that skips this screen.
    static void startServices();
    ke::Sprite* createCoin();
    void updateCoinMoveLogic(float dt);
    void coinMoveOver(ke::Node* coin);

    // The screen that follows loading instead of the lobby (tests); nullptr restores the lobby. A factory
    // that gives no screen leaves the loading screen at 100 %.
    static void setNextScreenFactory(std::function<ke::Node*()> factory);

    int getArrivedCoins() const { return arrivedCoins; }
    std::size_t getWaitingCoinCount() const { return waitingCoins.size(); }

    static constexpr int COIN_COUNT = 70;

private:
    float nextCoinX = 0.f;
    std::deque<ke::Sprite*> waitingCoins; // each holds a reference
    int arrivedCoins = 0;
    bool handedOver = false; // the next screen is asked for (it may wait for its pictures)
    ke::ui::Text* labelPercent = nullptr;
    ke::Node* barContainer = nullptr;
};
