// The experience bar of the title bar ("layer/ExpBar.csb", its timeline looping) and the rules of levels.
//
// Level L needs getLevelUpTotalExp(L) = 10 (L - 1)^3 + 8000 L points to be completed and pays
// getLevelUpMoney(L) = 50 L + 50 coins. updateBar saves the new level and experience at once, then plays
// the change one segment per level crossed, each segment taking (toScale - fromScale) seconds, so a whole
// bar fills in 1 s. Experience added while segments play waits behind them. When the last level completed
// by one call has been shown, one level-up pop-up opens on the screen with the summed reward of that call.
// Level 599 (Kobal_Sqlite::maxLevel) is the last whose need fits an int: it is never completed, and its
// experience stops one point short of the need.
//
// The record is always ahead of the display; leaving the screen drops the segments still to play, and
// with them a level-up pop-up still to come. The rewards of the levels it would have announced are paid
// into the wallet then, without a pop-up: a level gained is never left unpaid because the player left
// while the bar was filling.
#pragma once

#include "scene/Node.h"

#include <cstdint>
#include <deque>
#include <memory>

namespace ke {
class Sprite;
namespace ui {
class Text;
}
} // namespace ke

// One segment of the bar's animation.
struct event_struct {
    float fromScale = 0.f; // fill fraction at the start
    float toScale = 0.f;   // fill fraction at the end (1.0 when the segment completes a level)
    int32_t levelAdd = 0;  // 1 when the segment completes a level
    int32_t level = 0;     // the level the segment is played in
};

class ExpProgressBar : public ke::Node {
public:
    static ExpProgressBar* create();

    bool init() override;
    void onExit() override;
    const char* getTypeName() const override { return "ExpProgressBar"; }

    // Adds experience points; 0 does nothing.
    void updateBar(int exp);
    static int getLevelUpTotalExp(int level);
    static int getLevelUpMoney(int level);

    void updateShowLabel();
    void excuEvent();
    void excuEventOver();
    void updateBarLogic(float dt);

    static constexpr int LEVEL_UP_Z_ORDER = 200;

    std::size_t getQueuedEventCount() const { return eventQueue.size(); }
    const std::deque<std::unique_ptr<event_struct>>& getEventQueue() const { return eventQueue; }

    int32_t levelUpMoney = 0;
    int32_t showLevel = 0;
    ke::Sprite* barLine = nullptr;
    ke::Node* barBg = nullptr;
    ke::Sprite* barLight = nullptr;
    ke::ui::Text* labelExp = nullptr;
    std::deque<std::unique_ptr<event_struct>> eventQueue;

private:
    // The screen that holds the title bar holding this bar.
    ke::Node* findScreen() const;
};
