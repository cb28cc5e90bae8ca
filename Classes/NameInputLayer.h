// The first-run guide and name input ("layer/NameInputLayer.csb"), over the lobby of a player who still
// has the default name. Three guide texts, each moved on by a tap on the nudging arrow, then the name
// field with its OK button, then a last guide text; its arrow hands the lobby back
// (StartMenuLayer::removeNameInputLayer) and the layer removes itself.
//
// A name is one or more ASCII letters, nothing else: an empty field, blanks, underscores, digits,
// punctuation and anything outside ASCII (a Chinese name) are refused with the fail sound and a red
// warning that pulses twice (a press while it pulses does not restart it); the field keeps the keyboard,
// as it has it from the moment it shows. There is no length limit. An
// accepted name replaces the default in the player record and is saved at once; since the default name
// can never be typed, the layer shows once per player record.
//
// The layer swallows every touch while it is open: nothing beneath it can be touched, and nothing but the
// guide's arrow and an accepted name moves it on (no back key, no cancel). So, like every pop-up, it is
// not made without its ways on: a layout without the arrow, the OK button or the name field gives none
// (logged), and the lobby starts without the guide.
#pragma once

#include "render/LayerColor.h"

#include <string>

namespace ke {
class Event;
class Label;
class Ref;
class Sprite;
class Touch;
namespace ui {
class Text;
class TextField;
} // namespace ui
} // namespace ke

class NameInputLayer : public ke::LayerColor {
public:
    static NameInputLayer* create();
    ~NameInputLayer() override;

    bool init() override;
    void onEnterTransitionDidFinish() override;
    const char* getTypeName() const override { return "NameInputLayer"; }

    bool onTouchBegan(ke::Touch* touch, ke::Event* event);
    void onTouchMoved(ke::Touch* touch, ke::Event* event);
    void onTouchEnded(ke::Touch* touch, ke::Event* event);

    // Moves the guide on one step (see the table in the .cpp).
    void nextStep();
    void buttonCallBackOk(ke::Ref* sender, int type);
    void textFieldEvent(ke::Ref* sender, int type);
    // The warning of the current language pulses red twice; nothing while it already pulses.
    void inputIsNotCorrect();
    void showWrongOver(ke::Node* warning);

    // Whether a typed name is acceptable: 1 to Kobal_Sqlite::kMaxNameLetters characters, every byte an
    // ASCII letter. The field itself takes no letter past that length.
    static bool isNameAccepted(const std::string& text);

    static constexpr float GUIDE_FONT_SIZE = 38.f;
    static constexpr int STEP_INPUT = 3; // the name field shows
    static constexpr int STEP_LAST = 4;  // the last guide text
    static constexpr int STEP_DONE = 5;  // the lobby goes on

    int guideStep = 0;
    bool isShowingWrong = false;
    ke::Node* textWarningEn = nullptr; // a text or a caption picture
    ke::Node* textWarningCh = nullptr;
    ke::Node* nodeInput = nullptr;
    ke::Node* textBg = nullptr;
    ke::Sprite* spriteNext = nullptr;
    ke::Node* positionLabel = nullptr;
    ke::Label* labelGuide = nullptr;
    ke::ui::TextField* inputName = nullptr;

private:
    void showGuide(const char* key);
};
