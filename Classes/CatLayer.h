// The three-cats scratch card ("layer/CatLayer.csb"): nine covered cat heads in three rows of three.
//
// The player sets a bet of 100 to 1000 in steps of 100 and presses start: the bet is taken and saved and a
// card is dealt whose outcome is already fixed (CatRules): a winning card hides three lucky cats in a line
// and pays the bet times its rate, a losing card hides three that form no line. Tapping a cell uncovers
// it; pressing the button again uncovers the rest and settles the card 0.7 s later. The card settles as
// soon as its third lucky cat shows, with whatever is still covered uncovered at once: a win is paid and
// saved then, the lucky cats celebrate, rates of 5 to 6 open the big-win pop-up, 9 and more (the 888000
// jackpot too) open it with a news message; the result shows 3 s (1 s for a loss) before the next card
// can start. Leaving before the settlement forfeits that card's win; its stake stays taken.
//
// States: idle -> uncovering (start pressed, enough coins) -> uncover-all pending (start pressed again,
// 0.7 s) -> showing result (settled) -> idle. A start without enough coins still re-covers the last card.
#pragma once

#include "BaseLayer.h"

#include <string>

namespace ke {
class NodeGrid;
class Ref;
namespace ui {
class Button;
class Text;
} // namespace ui
} // namespace ke

class CatCoverNode;

class CatLayer : public BaseLayer {
public:
    static constexpr const char* LAYOUT_FILE = "layer/CatLayer.csb";
    static constexpr float SHOW_WIN_TIME = 3.0f;  // a settled winning card shows this long
    static constexpr float SHOW_LOSS_TIME = 1.0f; // and a losing one this long
    static constexpr float AUTO_ERASE_DELAY = 0.7f;
    static constexpr float TITLE_WAVE_TIME = 1.0f;
    static constexpr float BONUS_TICK = 1.0f;
    static constexpr int HINT_Z_ORDER = 5;

    static CatLayer* create();
    ~CatLayer() override;

    bool init() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    bool onTouchBegan(ke::Touch* touch, ke::Event* event) override;
    void onTouchMoved(ke::Touch* touch, ke::Event* event) override;
    void onTouchEnded(ke::Touch* touch, ke::Event* event) override;
    const char* getTypeName() const override { return "CatLayer"; }
    // A card dealt and not yet settled.
    bool isPlayRunning() const override { return isPlaying || isAutoErasing; }

    // Handlers of "button_start", "button_plus", "button_minus" and "button_info"; they act on 2 (ended).
    void buttonCallBackStart(ke::Ref* sender, int type);
    void buttonCallBackPlus(ke::Ref* sender, int type);
    void buttonCallBackMinus(ke::Ref* sender, int type);
    void buttonCallBackInfo(ke::Ref* sender, int type);

    // Lays the dealt card out under the covers: the heads' images and the cells' giftType.
    void setGiftImage(bool win);
    // Settles the card; autoErase is the end of the uncover-all delay; showGiftOver ends the result.
    void showGift();
    void autoErase();
    void showGiftOver();
    // Writes a value into a label, in thousands ("%d k") above 9999.
    void updateLabel(ke::ui::Text* label, int value);
    // The title's wave has ended.
    void titleActionOver();
    // The lobby's timed-bonus countdown, every second.
    void updateDailyBonusLogic(float dt);

    float winRate = 0.f;
    int moneyBet = 100;
    int showPrize = 0;
    int winMoney = 0;
    bool isPlaying = false;
    bool isShowingGift = false;
    bool isAutoErasing = false;
    ke::Node* panel = nullptr;
    ke::NodeGrid* titleGrid = nullptr;   // holds the title; tag 1 while its wave runs, 0 otherwise
    CatCoverNode* coverNodes[3][3] = {}; // [column][row]; owned by the screen until it leaves
    ke::ui::Button* buttonStart = nullptr;
    ke::ui::Button* buttonInfo = nullptr;
    ke::ui::Text* labelShowPrize = nullptr;
    ke::ui::Text* labelWin = nullptr;
    ke::ui::Text* labelMoney = nullptr;
    ke::Node* textStartEn = nullptr;
    ke::Node* textStartCh = nullptr;
    ke::Node* textScratchEn = nullptr;
    ke::Node* textScratchCh = nullptr;

private:
    // A node among `parent`'s children; nullptr, logged with the layout and the node's name, when absent.
    ke::Node* findNode(ke::Node* parent, const char* name, const char* where);
    ke::ui::Button* bindButton(ke::Node* parent, const char* name, const char* where,
                               void (CatLayer::*handler)(ke::Ref*, int));
    void runTitleWave();
    void setStartEnabled(bool enabled);
    // The start caption of the current language, or the uncover caption.
    void showStartCaption(bool start);
    void releaseCells();

    ke::Node* title = nullptr;
};
