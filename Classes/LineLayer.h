// LineLayer: the "777" line slot screen (GAME_LINE), built from "layer/LineLayer.csb".
//
// Three reels of three cells (130 px each) under five pay lines; the player picks the bet per line
// (100 ... 1000 in steps of 100) and the lines (1 ... 5), then spins with the spin button or the lever, or
// starts a series of 5, 10 or 20 automatic spins (the wallet must cover the whole series). The rules are
// LineRules'; this screen runs them as a play:
//
//   spin        stake taken and saved, fed as experience (free spins take and give none); the result drawn
//               and judged at once with the visit's totals, the win fixed but not yet paid;
//   reels       each reel's strip (the resting cells, 30/38/47 random symbols or 15/19/23 in automatic
//               play, the result) runs at +500 px/s² for the first half of its travel and -500 after,
//               blurred from 600 px/s, and stops with a sound and a bounce; 0.4 s after the last one:
//   settle      the win paid and saved, free spins (3 a scatter line) added to both the free and the
//               automatic counters, the winning lines flashing, the big-win pop-up for a best line of x7 or
//               x8 (x100: its mega form), the win or free-spin sign for 1, 2 or 4 s; then the next
//               automatic spin, or idle. A finished series of free spins is reported to the spin banner.
//
// Leaving the screen abandons a spin in progress: its stake stays taken, its win is never paid, pending
// automatic and free spins are dropped. The visit's totals start at 0 with every new screen.
//
// Indexing: resultFruits and showFruits are [row][reel], row 0 the top row of the windows, reel 0 the left.
// A symbol sprite's tag is its symbol id; a pay-line node's tag is its line's result after a spin.
#pragma once

#include "BaseLayer.h"
#include "LineRules.h"
#include "base/Color.h"
#include "base/Ref.h"

#include <string>
#include <vector>

namespace ke {
class Label;
class Ref;
class Sprite;
class Touch;
class Event;
namespace ui {
class Button;
class Text;
} // namespace ui
} // namespace ke

class SpinStick;

// One reel's strip for a spin: where it is in its travel and the sprites it moves (entry 0 the lowest).
struct scroll_struct {
    float totalDistance = 0.f; // pixels the strip travels downward this spin
    float movedDistance = 0.f;
    float speed = 0.f;        // pixels per second, downward positive
    float acceleration = 0.f; // +500 in the first half of the travel, -500 after
    bool isBlurred = false;
    std::vector<ke::RefPtr<ke::Sprite>> sprites;
};

class LineLayer : public BaseLayer {
public:
    static constexpr const char* LAYOUT_FILE = "layer/LineLayer.csb";
    static constexpr const char* WIN_FONT = "fonts/bmfont_4.fnt";
    static constexpr const char* BG_PARTICLE_FILE = "particle/777_bg_particle.plist";

    // Reels.
    static constexpr float CELL_PITCH = 130.f;
    static constexpr float FIRST_CELL_Y = 65.f;
    static constexpr float ACCELERATION = 500.f;
    static constexpr float BLUR_SPEED = 600.f;
    static constexpr int SPIN_COUNTS[3] = {30, 38, 47};
    static constexpr int AUTO_SPIN_COUNTS[3] = {15, 19, 23};
    static constexpr float BOUNCE_DEPTH = 20.f;
    static constexpr float BOUNCE_DOWN_TIME = 0.2f;
    static constexpr float BOUNCE_UP_TIME = 0.1f;
    static constexpr float STOP_PAUSE = 0.4f; // from the last reel's stop to the settlement

    // Play.
    static constexpr int MIN_BET = 100;
    static constexpr int MAX_BET = 1000;
    static constexpr int BET_STEP = 100;
    static constexpr int MAX_LINES = LineRules::kLineCount;
    static constexpr int HINT_Z_ORDER = 5;
    static constexpr float SIGN_TIME_NOTHING = 1.0f;
    static constexpr float SIGN_TIME_WIN = 2.0f;  // a win or free spins alone
    static constexpr float SIGN_TIME_BOTH = 4.0f; // a win and free spins: the free-spin sign after 2 s

    static LineLayer* create();
    ~LineLayer() override;

    bool init() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    const char* getTypeName() const override { return "LineLayer"; }
    // Reels turning, or spins of an automatic series or free spins still to come.
    bool isPlayRunning() const override { return isSpinning || autoTime > 0 || freeTime > 0; }

    bool onTouchBegan(ke::Touch* touch, ke::Event* event) override;
    void onTouchMoved(ke::Touch* touch, ke::Event* event) override;
    void onTouchEnded(ke::Touch* touch, ke::Event* event) override;

    // --- buttons (touch-event types: 0 began, 1 moved, 2 ended, 3 cancelled) ---
    void buttonCallBackSpin(ke::Ref* sender, int type);
    void buttonCallBackMaxBet(ke::Ref* sender, int type);
    void buttonCallBackLineMinus(ke::Ref* sender, int type);
    void buttonCallBackLinePlus(ke::Ref* sender, int type);
    void buttonCallBackMoneyMinus(ke::Ref* sender, int type);
    void buttonCallBackMoneyPlus(ke::Ref* sender, int type);
    void buttonCallBackAuto(ke::Ref* sender, int type);
    void buttonCallBackAuto5(ke::Ref* sender, int type);
    void buttonCallBackAuto10(ke::Ref* sender, int type);
    void buttonCallBackAuto20(ke::Ref* sender, int type);
    void buttonCallBackInfo(ke::Ref* sender, int type);

    // --- rules on screen ---
    // Draws the spin's result into resultFruits (new sprites, not yet on a reel).
    void createResultMartrix();
    // The result of one line from its three sprites' tags, in reel order.
    int checkThreeElement(ke::Sprite* s0, ke::Sprite* s1, ke::Sprite* s2);
    // Judges all five lines into the pay-line nodes' tags (and lineResults).
    void checkResultMartrix();

    // --- reels ---
    // A symbol sprite of the row's still image, tagged with its id.
    ke::Sprite* createFruit(const fruit_struct& fruit);
    void clearScrollLines();
    void initScrollLines(scroll_struct& reel, int count, int column, ke::Node* reelNode);
    // One frame of one reel; true exactly on the frame it arrives.
    bool moveScroll(scroll_struct& reel, float dt);
    void updateScrollLineLogic(float dt);

    // --- play flow ---
    void spinButtonFunc();
    void startAutoPlay(int spins);
    void switchAutoFunction(bool on);
    void cancelAutoPlay();
    void waitingForScrollMoveOver();
    void scrollMoveOverInAutoTime();
    void scrollMoveOver();
    void showResultLines();
    void stopShowResultLines();
    void playLineSound(ke::Node* node);
    void showResultFromTitle();
    void showWinMoneyFromTitle(int amount);
    void showFreeSpinFromTitle();
    void showNothingFromTitle();
    void spriteLightShowOver();
    void showResultTitleOver();
    void showResultTitleOverInAutoTime();
    void hideWinCongratulations() override;
    void updateDailyBonusLogic(float dt);

    // --- display ---
    void showLines();
    void updateLabelLine();
    void updateLabelMoneyBet(int delta);
    void updateLabelShowAutoTime();
    void updateFreeLabel();
    void buttonFuncAble();
    void buttonFuncDisable();

    // --- decoration ---
    void createParticleBg();
    void particleMoveOver(ke::Node* particle);

    // --- play state ---
    unsigned int spinEffectId = 0;
    int maxLineMultiple = 0;
    bool isWelcomeShowing = true;
    bool isAutoRound = false;
    bool isFreeRound = false;
    int autoTime = 0;
    int lineCount = MAX_LINES;
    int moneyBet = MIN_BET;
    int64_t totalBet = 0;
    int64_t totalWin = 0;
    int winMoney = 0;
    int freeTime = 0;
    bool isSpinning = false;
    int freeSpinCount = 0;
    int freeSpinWin = 0;

    // --- layout nodes ---
    ke::Node* root = nullptr;
    ke::Sprite* spriteLight = nullptr;
    ke::Sprite* spriteWelcom = nullptr;
    ke::Sprite* spriteFreeSpin = nullptr;
    ke::Node* spinBar = nullptr;
    ke::Sprite* spriteSeven = nullptr;
    ke::Sprite* spriteShowAutoTime = nullptr;
    ke::ui::Text* labelShowAutoTime = nullptr;
    ke::Sprite* spriteWin = nullptr;
    ke::Sprite* spriteBg = nullptr;
    ke::Node* particleAnchors[3] = {}; // "particle_create_position_0" ... "_2" under "sprite_bg"
    ke::Node* positionWinMoney = nullptr;
    ke::Label* labelWinMoney = nullptr;
    ke::Node* scrollNodes[3] = {};
    ke::Node* buttonNode = nullptr;
    ke::ui::Button* buttonAuto5 = nullptr;
    ke::ui::Button* buttonAuto10 = nullptr;
    ke::ui::Button* buttonAuto20 = nullptr;
    ke::ui::Button* buttonAuto = nullptr;
    ke::ui::Button* buttonMax = nullptr;
    ke::ui::Button* buttonLineMinus = nullptr;
    ke::ui::Button* buttonLinePlus = nullptr;
    ke::ui::Button* buttonMoneyMinus = nullptr;
    ke::ui::Button* buttonMoneyPlus = nullptr;
    ke::ui::Button* buttonSpin = nullptr;
    ke::ui::Button* buttonInfo = nullptr;
    std::vector<ke::RefPtr<ke::Sprite>> lineSprites; // "line_1" ... "line_5"
    ke::ui::Text* labelLine = nullptr;
    ke::ui::Text* labelMoney = nullptr;
    ke::Node* textFreeCh = nullptr;
    ke::Node* textFreeEn = nullptr;
    ke::Node* textSpinEn = nullptr;
    ke::Node* textSpinCh = nullptr;
    ke::Node* textMaxbetEn = nullptr;
    ke::Node* textMaxbetCh = nullptr;
    ke::Node* textLineEn = nullptr;
    ke::Node* textLineCh = nullptr;
    ke::Node* textBetEn = nullptr;
    ke::Node* textBetCh = nullptr;
    ke::Node* textAutoEn = nullptr;
    ke::Node* textAutoCh = nullptr;
    ke::Node* textCancelCh = nullptr;
    ke::Node* textCancelEn = nullptr;
    SpinStick* spinStick = nullptr;

    // --- reels and result ---
    scroll_struct scrollLines[3];
    ke::Sprite* resultFruits[3][3] = {};     // this spin's result, [row][reel]
    ke::RefPtr<ke::Sprite> showFruits[3][3]; // the cells resting in the windows, [row][reel]
    int lineResults[LineRules::kLineCount] = {LINE_NO_WIN, LINE_NO_WIN, LINE_NO_WIN, LINE_NO_WIN,
                                              LINE_NO_WIN};
    ke::Color3B lightColor;

private:
    // A layout node by name among `parent`'s children, of kind T. A missing node (or one of another kind) is
    // logged with the layout and the name and replaced by a hidden stand-in, so play goes on without it.
    template <class T> T* need(ke::Node* parent, const char* name, const char* where);
    ke::ui::Button* bindButton(ke::Node* parent, const char* name, void (LineLayer::*handler)(ke::Ref*, int),
                               const char* where);
    // The resting cells of the layout's reels, and a blank cell for any that is missing.
    void takeRestingFruits();
    // Shows `shown` and hides the other three texts of the automatic-play button.
    void showAutoButtonText(ke::Node* shown);
    // The lamp's idle pulse.
    void runLampPulse();
    // The sprite's image of its tag's row: blurred or still.
    static void setFruitImage(ke::Sprite* sprite, bool blurred);
    void setLineResult(int line, int result);
    // Shows the strip's cells that lie in (or partly in) the reel's window and hides the rest.
    static void showWindowCells(scroll_struct& reel);
};
