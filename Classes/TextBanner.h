// A one-line news ticker built on a background sprite of the title bar: coloured messages scroll one at a
// time through a 504 x 47 window centred in the background, right to left, each kind in a fixed time (a
// free-spin report in 15 s, a win announcement in 20 s, so a longer message scrolls faster).
//
// Show cycle: the first message fades the background in over 1 s; then the queue runs, the front message
// scrolling while the others wait, the next starting once the front has left the window; the first frame
// that finds the queue empty fades the background out over 1 s. A message arriving during the fade-out
// starts a fresh fade-in. Only the background picture fades: its colour and opacity pass on to none of
// its children (the messages and the lamp). The lamp ("image/option/info_light.png") blinks while a win
// announcement scrolls and goes dark when it has left.
//
// Win announcements need the network (without it they are dropped with the log line "net is useless");
// one without a player name gets an invented name: one of 100 given names, or 1 to 10 random letters.
// The banner attaches itself to its background; the queued messages are its own and go with it.
#pragma once

#include "base/Color.h"
#include "base/Geometry.h"
#include "scene/Node.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace ke {
class ClippingNode;
class Sprite;
} // namespace ke

// One coloured run of a message. The text is not owned: it must stay valid while the message is built.
struct label_data {
    const char* text;
    ke::Color3B color;
};

enum KIND_EVENT_BANNER {
    EVENT_BANNER_SPIN = 0,    // a free-spin report
    EVENT_BANNER_MESSAGE = 1, // a win announcement
};

// One queued message.
struct event_text_spin {
    KIND_EVENT_BANNER kind;
    ke::Node* node; // holds the message's labels; a child of the banner's clipping node
    float width;    // the labels' total width, in pixels
    float duration; // seconds to scroll through the window
};

class TextBanner : public ke::Node {
public:
    static constexpr float TEXT_WIDTH = 504.f;
    static constexpr float TEXT_HEIGHT = 47.f;
    static constexpr float SPIN_DURATION = 15.f;
    static constexpr float MESSAGE_DURATION = 20.f;
    static constexpr float BG_FADE_TIME = 1.f;
    static constexpr float FONT_SIZE = 34.f;
    static constexpr const char* FONT_NAME = "Arail";
    static constexpr const char* LIGHT_IMAGE = "image/option/info_light.png";
    static constexpr int INVENTED_NAME_COUNT = 100;
    // The given names an announcement without a player name may take, drawn with getRandomByRange(100).
    static const char* const invented_name_list[INVENTED_NAME_COUNT];

    // Builds the banner on its background sprite and attaches it there; nullptr without a background.
    static TextBanner* create(ke::Sprite* bgSprite);
    ~TextBanner() override;

    using ke::Node::init;
    virtual bool init(ke::Sprite* bgSprite);
    void onEnterTransitionDidFinish() override;
    const char* getTypeName() const override { return "TextBanner"; }

    // Queues "<name> win <amount> in <game>, congratulations to <name> !" (or its Chinese form);
    // playerName nullptr invents a name.
    void insertMessageEvent(const char* playerName, int win, const char* gameName);
    // Queues "Congratulations!You win <coins> coins in <spins> free spins!" (or its Chinese form).
    void insertSpinEvent(int winCoins, int freeSpins);
    // Lays the runs out left to right in one node, starting just right of the window.
    std::unique_ptr<event_text_spin> createEventNode(const std::vector<label_data>& runs,
                                                     KIND_EVENT_BANNER kind);

    void showBg();
    void bgShowOver();
    void openUpdate();
    void closeUpdate();
    void updateQueueLogic(float dt);
    void oneEventMoveOver();

    // The name an announcement without a player name shows (draws from RandomCreator).
    static std::string inventPlayerName();

    ke::ClippingNode* clipNode = nullptr;
    std::deque<std::unique_ptr<event_text_spin>> bannerEvents; // the front entry is the one shown
    ke::Sprite* bgSprite = nullptr;
    bool isUpdating = false;
    ke::Sprite* lightSprite = nullptr; // a child of the background
    ke::Vec2 textRectOrigin;           // lower-left corner of the window, in the background's space
    ke::Vec2 textRectEnd;              // upper-right corner
    bool isBgShown = false;
    bool isEventMoving = false;
    bool isBgShowing = false;

private:
    void startLightBlinking();
};
