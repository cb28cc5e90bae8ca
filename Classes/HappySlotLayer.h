// The happy slot ("layer/HappySlotLayer.csb"): three digit reels whose centre digits, read as a number,
// are the prize (HappySlotRules holds the draw and the prizes). The first spin of each day is free
// (the record's isDailyBonusUsed, cleared by the daily reset, is set and saved on that spin); every other
// spin costs 555 coins. Every spin feeds 555 experience to the title bar.
//
// A reel is ten cells in a fixed column on a 150 px pitch: cell 1 is the centre of the reel window, cell
// 0 one pitch below it, cells 2 ... 9 stacked above. Cells never move; the ten digit sprites (each tagged
// with its digit) run down through them and are handed on from cell to cell: a sprite that falls a whole
// pitch below cell 0 goes back on top, above the sprite of cell 9. The digit a reel shows is the tag of
// the sprite in its cell 1.
//
// A spin sets each reel's distance to travel; the per-frame update runs the reels at 1500 px/s until the
// distance turns negative, then snaps the reel's sprites back onto their cells and plays the stop sound.
// A long frame is run in passes of less than one pitch, so a reel never skips a hand-over and always
// stops on its drawn digit. In the frame the last reel stops the prize is paid and saved: leaving the
// screen while the reels run forfeits it (the stake was taken and saved at the press).
//
// Prizes of 556 or more start the lamp's celebration (until the next spin); 656 to 999 also open the
// big-win pop-up, 1000 or more open it as a mega win with its news message.
#pragma once

#include "BaseLayer.h"
#include "HappySlotRules.h"
#include "base/Geometry.h"

#include <vector>

namespace ke {
class Ref;
class Sprite;
namespace ui {
class Button;
}
} // namespace ke

// One cell of a reel: its rest position inside the reel and the sprite it holds now.
struct scroll_content_struct {
    ke::Vec2 stdPosition;
    ke::Sprite* sprite = nullptr;
};

class HappySlotLayer : public BaseLayer {
public:
    static constexpr const char* LAYOUT_FILE = "layer/HappySlotLayer.csb";
    static constexpr const char* REEL_WINDOW_IMAGE = "image/happyslot/yyl_scroll.png";
    static constexpr const char* DIGIT_IMAGE = "image/font_num/type1/%d.png";
    static constexpr int LAYOUT_Z_ORDER = 2;
    static constexpr int HINT_Z_ORDER = 5;
    // A frame's travel is run in passes of at most this many pixels (below one pitch).
    static constexpr float MAX_PASS = 120.f;

    static HappySlotLayer* create();
    ~HappySlotLayer() override;

    bool init() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    const char* getTypeName() const override { return "HappySlotLayer"; }
    bool isPlayRunning() const override { return isSpinning(); }

    // Act on touch-event type 2 (ended) only.
    void buttonCallBackSpin(ke::Ref* sender, int eventType);
    void buttonCallBackInfo(ke::Ref* sender, int eventType);

    // Every frame: runs the reels, and once none runs, pays what is owed and enables the spin button.
    void updateScroll(float dt);
    // Every second: the lobby's timed-bonus countdown.
    void updateDailyBonusLogic(float dt);
    // The lamp back to its idle blinking.
    void celebrationOver();

    // Reel operations, each on one reel (0 ... 2).
    void initScrollContent();
    // Puts the sprite of `digit` into cell 1 with every sprite on its cell.
    void setScrollContentToStdPosition(int digit, int line);
    // The wrap-around: sprites that fell a pitch below cell 0 go back on top, handed on cell by cell.
    void placeScrollContentToRightPosition(int line);
    // The first cell holding the sprite of `digit`; 0 when none does.
    int findSpriteInScrollLine(int digit, int line) const;
    // Stops a reel: the stop sound, and every sprite back on its cell.
    void replaceScrollByStd(int line);

    // The digit reel `line` shows (the tag of its cell 1's sprite); -1 when the reel is not built.
    int shownDigit(int line) const;
    bool isSpinning() const;

    ke::Node* lightNode = nullptr;
    ke::ui::Button* spinButton = nullptr;
    ke::Node* rootNode = nullptr;
    int winMoney = 0; // the prize of the spin in progress, paid when the last reel stops
    float remainScrollDistance[HappySlotRules::kReelCount] = {};
    std::vector<scroll_content_struct*> scrollLines[HappySlotRules::kReelCount];
    ke::Node* scrollBackgrounds[HappySlotRules::kReelCount] = {};

private:
    // The free-spin hints and the cost sign that takes their place once the day's free spin is used.
    ke::Node* hintEn = nullptr;
    ke::Node* hintCh = nullptr;
    ke::Node* costSign = nullptr;

    void freeScrollContent();
    void moveReel(int line, float distance);
    void runIdleBlinking();
    void runCelebration();
    // The free-spin hint or the cost sign, as the record's flag says.
    void updateCostSign();
    // A node of the layout's root; a missing one is logged with the layout and the name (each is looked
    // up once, when the screen is built).
    ke::Node* findNode(const char* name) const;
};
