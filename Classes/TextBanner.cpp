/*
 * Scrolls queued messages one at a time from right to left through a clipped window on a
 * background picture that fades in when needed and out when the queue is empty. An insert method
 * builds the text, queues it and calls showBg; the end of the fade starts updateQueueLogic, which
 * sets the front message moving, and oneEventMoveOver drops it and frees the way for the next.
 * isBgShowing covers the time from the first request until closing, isBgShown begins when the fade
 * is complete, and isEventMoving keeps two messages from running together.
 */
#include "TextBanner.h"

#include "LocalizationReader.h"
#include "RandomCreator.h"
#include "ThirdPartyManager.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "render/ClippingNode.h"
#include "render/DrawNode.h"
#include "render/Sprite.h"
#include "text/Label.h"

#include <cstdio>

namespace {

// In the background sprite's coordinates, because the lamp is its child and not the banner's.
const ke::Vec2 kLightPosition(288.5f, 48.f);

} // namespace

// The list must hold exactly INVENTED_NAME_COUNT names: a shorter one compiles but ends in null
// pointers, and inventPlayerName would build a string from one.
const char* const TextBanner::invented_name_list[TextBanner::INVENTED_NAME_COUNT] = {
    "Derrick",   "Devin",    "Dick",       "Dominic", "Don",     "Donahue",  "Donald",   "Douglas",
    "Drew",      "Duke",     "Duncan",     "Dunn",    "Dwight",  "Dylan",    "Earl",     "Ed",
    "Eden",      "Edgar",    "Edmund",     "Edison",  "Edward",  "Edwiin",   "Egbert",   "Eli",
    "Elijah",    "Elliot",   "Ellis",      "Elmer",   "Elroy",   "Elton",    "Elvis",    "Emmanuel",
    "Enoch",     "Eric",     "Ernest",     "Eugene",  "Evan",    "Everley",  "Fabian",   "Felix",
    "Ferdinand", "Fitch",    "Fitzgerald", "Ford",    "Francis", "Frank",    "Franklin", "Frederic",
    "Gabriel",   "Gale",     "Gary",       "Gavin",   "Gene",    "Geoffrey", "Geoff",    "George",
    "Gerald",    "Gilbert",  "Giles",      "Glenn",   "Goddard", "Godfery",  "Gordon",   "Greg",
    "Gregary",   "Griffith", "Grover",     "Gustave", "Guy",     "Hale",     "Haley",    "Hamiltion",
    "Hardy",     "Harlan",   "Harley",     "Harold",  "Ingram",  "Ira",      "Isaac",    "Isidore",
    "Ivan",      "Ives",     "Jack",       "Jacob",   "James",   "Jared",    "Jason",    "Jay",
    "Jeff",      "Jeffrey",  "Jeremy",     "Jerome",  "Jerry",   "Jonathan", "Joseph",   "Joshua",
    "Joyce",     "Julian",   "King",       "Kyle",
};

TextBanner* TextBanner::create(ke::Sprite* bgSprite) {
    return ke::createRef<TextBanner>(bgSprite);
}

TextBanner::~TextBanner() = default; // the queued entries go with the queue, their nodes with clipNode

// The banner attaches itself to the given sprite, so the caller must not add it to another parent.
// The background starts fully transparent and stays so until the first message is queued.
bool TextBanner::init(ke::Sprite* bg) {
    if (!bg) {
        ke::log("TextBanner: no background sprite; the banner is not built");
        return false;
    }
    if (!ke::Node::init()) {
        return false;
    }
    // Only the background picture fades: the messages and the lamp on it keep their own opacity.
    bg->setCascadeColorEnabled(false);
    bg->setCascadeOpacityEnabled(false);
    bg->setOpacity(0);

    isUpdating = false;
    isBgShown = false;
    isEventMoving = false;
    isBgShowing = false;
    bgSprite = bg;
    bgSprite->addChild(this);

    // Message nodes hang under this node and show only inside the text window. The lamp is added
    // to the background instead, so the window does not cut it off.
    clipNode = ke::ClippingNode::create();
    addChild(clipNode);

    const ke::Size bgSize = bgSprite->getContentSize();
    // Centres the window on the background. If the background were 500 wide and TEXT_WIDTH 400,
    // the window would run from x 50 to x 450.
    textRectOrigin = ke::Vec2((bgSize.width - TEXT_WIDTH) / 2.f, (bgSize.height - TEXT_HEIGHT) / 2.f);
    textRectEnd = textRectOrigin + ke::Vec2(TEXT_WIDTH, TEXT_HEIGHT);
    ke::DrawNode* window = ke::DrawNode::create();
    window->drawSolidRect(textRectOrigin, textRectEnd, ke::Color4F(1.f, 0.f, 0.f, 1.f));
    clipNode->setStencil(window);

    lightSprite = ke::Sprite::create(LIGHT_IMAGE);
    lightSprite->setPosition(kLightPosition);
    lightSprite->setColor(ke::Color3B::WHITE);
    lightSprite->setVisible(false);
    bgSprite->addChild(lightSprite);
    return true;
}

void TextBanner::onEnterTransitionDidFinish() {
    ke::Node::onEnterTransitionDidFinish();
}

// A draw of 0 takes a name from the list. Otherwise the name is a drawn number of letters, each
// with its own draw for upper or lower case, so three letters may give "Qxb".
std::string TextBanner::inventPlayerName() {
    RandomCreator* random = RandomCreator::getInstance();
    if (random->getRandomByRange(4) == 0) {
        return invented_name_list[random->getRandomByRange(INVENTED_NAME_COUNT)];
    }
    std::string name;
    const int letters = random->getRandomByRange(1, 10);
    for (int i = 0; i < letters; ++i) {
        const bool upper = random->getRandomByRange(2) == 0;
        name += static_cast<char>(upper ? random->getRandomByRange('A', 'Z')
                                        : random->getRandomByRange('a', 'z'));
    }
    return name;
}

// Without a network the message is dropped, not kept for later. A null player name is replaced by
// an invented one, a null game name by empty text.
void TextBanner::insertMessageEvent(const char* playerName, int win, const char* gameName) {
    if (!ThirdPartyManager::isNetOk()) {
        ke::log("net is useless");
        return;
    }
    char amount[16];
    std::snprintf(amount, sizeof amount, "%d", win);
    // The runs below point into name and amount, so both must live until createEventNode has built
    // the labels. The name is fixed once here because it appears twice in the sentence.
    const std::string name = playerName ? std::string(playerName) : inventPlayerName();
    const char* game = gameName ? gameName : "";

    const ke::Color3B white = ke::Color3B::WHITE;
    const ke::Color3B yellow = ke::Color3B::YELLOW;
    const ke::Color3B red = ke::Color3B::RED;
    std::vector<label_data> runs;
    // Each run becomes one label with its own colour. The word order depends on the language:
    // English names the amount before the game, the other branch the game before the amount.
    if (LocalizationReader::getInstance()->language == LOCALIZATION_EN) {
        runs = {{name.c_str(), yellow}, {" win ", white}, {amount, red},
                {" in ", white},        {game, red},      {", congratulations to ", white},
                {name.c_str(), yellow}, {" !", white}};
    } else {
        runs = {{name.c_str(), yellow}, {" 在 ", white}, {game, red},
                {" 中获得了 ", white},  {amount, red},   {" 金币, 恭喜 ", white},
                {name.c_str(), yellow}, {" !", white}};
    }
    // Queued before showBg is called, because updateQueueLogic closes the banner as soon as it
    // finds the queue empty.
    bannerEvents.push_back(createEventNode(runs, EVENT_BANNER_MESSAGE));
    showBg();
}

// Needs no network, unlike insertMessageEvent, and its entry runs without the blinking lamp.
void TextBanner::insertSpinEvent(int winCoins, int freeSpins) {
    char coins[16];
    char spins[16];
    std::snprintf(coins, sizeof coins, "%d", winCoins);
    std::snprintf(spins, sizeof spins, "%d", freeSpins);

    const ke::Color3B white = ke::Color3B::WHITE;
    const ke::Color3B yellow = ke::Color3B::YELLOW;
    std::vector<label_data> runs;
    if (LocalizationReader::getInstance()->language == LOCALIZATION_EN) {
        runs = {{"Congratulations!You win ", white},
                {coins, yellow},
                {" coins in ", white},
                {spins, yellow},
                {" free spins!", white}};
    } else {
        runs = {{"恭喜！您在 ", white},
                {spins, yellow},
                {" 局免费旋转中共获得 ", white},
                {coins, yellow},
                {" 金币!", white}};
    }
    bannerEvents.push_back(createEventNode(runs, EVENT_BANNER_SPIN));
    showBg();
}

// Lays the runs side by side, starting at the window's right edge and so out of sight. With that
// edge at x 450, runs 60, 40 and 50 wide start at 450, 510 and 550, and the entry's width is 150.
// The entry only points to its node; clipNode holds it as a child.
std::unique_ptr<event_text_spin> TextBanner::createEventNode(const std::vector<label_data>& runs,
                                                             KIND_EVENT_BANNER kind) {
    ke::Node* node = ke::Node::create();
    clipNode->addChild(node);
    ke::Vec2 pen(textRectEnd.x, textRectOrigin.y);
    for (const label_data& run : runs) {
        ke::Label* label = ke::Label::createWithSystemFont(run.text ? run.text : "", FONT_NAME, FONT_SIZE);
        label->setAnchorPoint(ke::Vec2(0.f, 0.f));
        label->setPosition(pen);
        label->setColor(run.color);
        node->addChild(label);
        pen.x += label->getContentSize().width;
    }
    auto event = std::make_unique<event_text_spin>();
    event->kind = kind;
    event->node = node;
    event->width = pen.x - textRectEnd.x;
    // The time depends on the kind alone, so a longer text of the same kind crosses the window
    // faster.
    event->duration = kind == EVENT_BANNER_SPIN ? SPIN_DURATION : MESSAGE_DURATION;
    return event;
}

// Does nothing while the background is fading in or already up; a message queued then simply waits
// its turn.
void TextBanner::showBg() {
    if (isBgShowing) {
        return;
    }
    isBgShowing = true;
    // Ends a fade-out that closeUpdate may have left running, which would otherwise work against
    // the fade-in.
    bgSprite->stopAllActions();
    bgSprite->runAction(ke::Sequence::create(ke::FadeIn::create(BG_FADE_TIME),
                                             ke::CallFunc::create([this] { bgShowOver(); })));
}

// The flag has to be set as well as the schedule, since updateQueueLogic starts no message without
// it.
void TextBanner::bgShowOver() {
    isBgShown = true;
    openUpdate();
}

void TextBanner::openUpdate() {
    if (isUpdating) {
        return;
    }
    ke::log("openUpdate");
    isUpdating = true;
    schedule(&TextBanner::updateQueueLogic);
}

// Clears both background flags, so the next message goes through showBg and its fade-in again. The
// opening guard keeps a repeated call from starting a second fade-out.
void TextBanner::closeUpdate() {
    if (!isUpdating) {
        return;
    }
    isUpdating = false;
    isBgShown = false;
    isBgShowing = false;
    unschedule(&TextBanner::updateQueueLogic);
    bgSprite->runAction(ke::FadeOut::create(BG_FADE_TIME));
}

void TextBanner::updateQueueLogic(float /*dt*/) {
    if (bannerEvents.empty()) {
        closeUpdate();
        return;
    }
    if (!isBgShown || isEventMoving) {
        return;
    }
    // Set before the move starts, so the ticks that follow leave the running message alone. The
    // entry stays at the front of the queue, where oneEventMoveOver reads its kind and node. For a
    // text 150 wide in a window of 400 the move is 550 to the left.
    isEventMoving = true;
    const event_text_spin& front = *bannerEvents.front();
    // In at the window's right edge, out once the last letter has passed its left edge.
    front.node->runAction(
        ke::Sequence::create(ke::MoveBy::create(front.duration, ke::Vec2(-(front.width + TEXT_WIDTH), 0.f)),
                             ke::CallFunc::create([this] { oneEventMoveOver(); })));
    if (front.kind == EVENT_BANNER_MESSAGE) {
        startLightBlinking();
    }
}

// One round lasts 2 + 0.8 + 2 + 2 + 0.8 = 7.6 seconds and repeats without end, so it has to be
// stopped from outside, which oneEventMoveOver does.
void TextBanner::startLightBlinking() {
    lightSprite->setVisible(true);
    lightSprite->runAction(ke::RepeatForever::create(ke::Sequence::create(
        ke::Blink::create(2.0f, 2), ke::Blink::create(0.8f, 3), ke::Blink::create(2.0f, 2),
        ke::Blink::create(2.0f, 2), ke::Blink::create(0.8f, 3))));
}

void TextBanner::oneEventMoveOver() {
    if (bannerEvents.empty()) {
        return;
    }
    if (bannerEvents.front()->kind == EVENT_BANNER_MESSAGE) {
        // The blinking is stopped before the lamp is hidden, because Blink switches visibility
        // itself and could show it again.
        lightSprite->stopAllActions();
        lightSprite->setVisible(false);
    }
    // The node goes first, since pop_front destroys the entry that points to it. Clearing
    // isEventMoving then lets the next tick start the following message or, if none is left, close
    // the banner.
    bannerEvents.front()->node->removeFromParent();
    bannerEvents.pop_front();
    isEventMoving = false;
}
