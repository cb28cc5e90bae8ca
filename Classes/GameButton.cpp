/*
 * Draws one lobby machine's button and carries a tap through to that machine's screen. create()
 * gives a bare node; initButtonByName() must run next, once, since it makes the images that
 * press(), release() and the shake use without a null check. A tap then runs from isTouchButton()
 * to press() and release(), and release() alone weighs the lock: its true answer is the go-ahead
 * for changeToGame(). The opened-once flag ties the ends together: changeToGame() sets it, and the
 * next button built for that row reads it to leave out the new sign.
 */
#include "GameButton.h"
#include "HappySlotLayer.h"
#include "ScreenLoader.h"

#include "CatLayer.h"
#include "Kobal_Sqlite.h"
#include "LanguageHelper.h"
#include "LineLayer.h"
#include "LocalizationReader.h"
#include "LuckySpinLayer.h"
#include "SoundManager.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "input/Touch.h"
#include "io/UserDefault.h"
#include "render/Sprite.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "text/Label.h"

#include <cstdio>

namespace {

const char* const kLockImage = "image/unlockgame/lock_close.png";
const char* const kBannerImage = "image/unlockgame/unlock_bg.png";
const char* const kNewSignImage = "image/unlockgame/sig_new.png";
constexpr float kBannerFontSize = 30.f;

// A sprite of the image, or an empty one (the cache has logged the missing file) so the button keeps
// working without its look.
ke::Sprite* spriteOf(const char* path) {
    // A null path and a failed load end in the same fallback, so the callers here use the result
    // without a check.
    ke::Sprite* sprite = path ? ke::Sprite::create(path) : nullptr;
    if (!sprite) {
        ke::logAt(ke::LogLevel::Warning, "game", "GameButton: no image %s", path ? path : "(none)");
        sprite = ke::Sprite::create();
    }
    return sprite;
}

// "5级解锁" in Chinese, "Unlocks at level 5" in English.
std::string bannerText(int level) {
    const char* text = LocalizationReader::getInstance()->readerFromLocalizationXML("fromlevel");
    // A null must not reach the %s below, which would be undefined behaviour; with the empty text
    // the banner still shows the level.
    if (!text) {
        ke::logAt(ke::LogLevel::Warning, "game", "GameButton: no text \"fromlevel\"");
        text = "";
    }
    char out[160];
    if (LanguageHelper::isChinese()) {
        std::snprintf(out, sizeof out, "%d%s", level, text);
    } else {
        // snprintf cuts a text too long for the buffer and still terminates it, so a long
        // translation loses its end rather than overrunning.
        std::snprintf(out, sizeof out, "%s %d", text, level);
    }
    return out;
}

} // namespace

const char* GameButton::nodeNameOf(KIND_GAME kind) {
    switch (kind) {
    case GAME_HAPPYSLOT:
        return "game_button_happyslot";
    case GAME_LUCKYSPIN:
        return "game_button_luckyspin";
    case GAME_CAT:
        return "game_button_cat";
    case GAME_LINE:
        return "game_button_line";
    // Takes GAME_END and also a value outside the enum, so the result is never null.
    default:
        return "game_button_end";
    }
}

GameButton* GameButton::create() {
    return ke::createRef<GameButton>();
}

bool GameButton::init() {
    if (!ke::Node::init()) {
        return false;
    }
    isPressed = false;
    isShowingLock = false;
    return true;
}

// The key pointer is kept, not copied, so the row's text must outlive the button; the rows of
// game_button_list do. A second call would add a second set of images over the first.
bool GameButton::initButtonByName(const data_game_button& row) {
    kind = row.kind;
    key = row.key;
    unlockLevel = row.unlockLevel;
    setName(nodeNameOf(kind));

    const bool chinese = LanguageHelper::isChinese();
    spriteIdle = spriteOf(chinese ? row.idleImageCh : row.idleImageEn);
    spritePressed = spriteOf(chinese ? row.pressedImageCh : row.pressedImageEn);
    // Both images share one anchor and one place, so press() and release() can swap them by
    // visibility alone without a jump.
    for (ke::Sprite* sprite : {spriteIdle, spritePressed}) {
        sprite->setAnchorPoint(ke::Vec2(0.5f, 1.f));
        sprite->setPosition(ke::Vec2::ZERO);
        addChild(sprite);
    }
    spriteIdle->setName("sprite_idle");
    spritePressed->setName("sprite_pressed");
    spritePressed->setVisible(false);

    // The badges sit near the image's upper left corner.
    const ke::Vec2 badgePlace(-spritePressed->getContentSize().width / 2.f + BADGE_FROM_LEFT,
                              -BADGE_BELOW_TOP);
    // With an unlock level of 5, a player at level 4 gets the padlock and one at level 5 does not.
    // This branch returns early, so a locked button never carries the new sign as well.
    if (isLocked()) {
        spriteLock = spriteOf(kLockImage);
        spriteLock->setName("sprite_lock");
        spriteLock->setPosition(badgePlace);
        addChild(spriteLock);

        // The banner rolls out of the lock to the right; collapsed until a tap unrolls it.
        const ke::Size lockSize = spriteLock->getContentSize();
        spriteUnlockBg = spriteOf(kBannerImage);
        spriteUnlockBg->setName("sprite_unlock_bg");
        spriteUnlockBg->setAnchorPoint(ke::Vec2(0.f, 0.5f));
        // Width 0 with the anchor on the left edge: scaling x up to 1 then moves just the right
        // edge, which gives the unrolling.
        spriteUnlockBg->setScale(0.f, 1.f);
        spriteUnlockBg->setVisible(false); // rolled up it shows nothing: not drawn at all until unrolled
        // The position is in the lock's own space, so half the lock's size is its centre.
        spriteUnlockBg->setPosition(lockSize.width / 2.f, lockSize.height / 2.f);
        spriteLock->addChild(spriteUnlockBg, -1);

        ke::Label* text = ke::Label::createWithSystemFont(bannerText(unlockLevel), "Arail", kBannerFontSize);
        text->setName("label_unlock");
        const ke::Size bannerSize = spriteUnlockBg->getContentSize();
        text->setPosition(bannerSize.width / 2.f, bannerSize.height / 2.f);
        // As a child of the banner the text is squeezed, unrolled and hidden with it, and needs no
        // action of its own.
        spriteUnlockBg->addChild(text);
        return true;
    }
    // The null test on the key must come before the store is asked for it. The flag read here is
    // the one changeToGame() writes.
    if (kind != GAME_LINE && kind != GAME_END && key && !ke::UserDefault::getInstance()->getBoolForKey(key)) {
        spriteNew = spriteOf(kNewSignImage);
        spriteNew->setName("sprite_new");
        spriteNew->setPosition(badgePlace);
        // One blink lasts 0.5 s out and 0.5 s in, 1 s in all.
        spriteNew->runAction(ke::RepeatForever::create(
            ke::Sequence::create(ke::FadeOut::create(SIGN_BLINK_TIME), ke::FadeIn::create(SIGN_BLINK_TIME))));
        addChild(spriteNew);
    }
    return true;
}

bool GameButton::isLocked() const {
    // The level is read from the record at each call, so release() judges by the level at the
    // moment of the tap, while the padlock stays as it was drawn at build time.
    return Kobal_Sqlite::getInstance()->expLevel < unlockLevel;
}

void GameButton::press() {
    spritePressed->setVisible(true);
    spriteIdle->setVisible(false);
    isPressed = true;
}

bool GameButton::release() {
    // Kept before the flag is cleared. A release without a press just restores the idle look,
    // silently, and answers false.
    const bool wasPressed = isPressed;
    spriteIdle->setVisible(true);
    spritePressed->setVisible(false);
    isPressed = false;
    if (!wasPressed) {
        return false;
    }
    if (isLocked()) {
        SoundManager::playEffect(EFFECT_TAP_FAIL, false);
        showLockButton();
        return false;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    return true;
}

bool GameButton::isTouchButton(ke::Touch* touch) const {
    if (!touch || !spriteIdle) {
        return false;
    }
    // The images are children of this node, so the touch is brought into its space before the
    // comparison. The idle image serves as the target even while the pressed one is showing.
    return spriteIdle->getBoundingBox().containsPoint(convertToNodeSpace(touch->getLocation()));
}

float GameButton::getButtonHeight() const {
    return spriteIdle ? spriteIdle->getContentSize().height : 0.f;
}

// The lock is not tested here; release() has to have answered true first.
void GameButton::changeToGame() {
    // One case per machine: its screen and how it is built, once its pictures are ready.
    ScreenLoader::Screen screen = ScreenLoader::Screen::Line;
    // Each KIND_GAME value either sets this pointer or returns from the switch. A new machine
    // needs its own case, or the builder below would call a null pointer.
    ke::Node* (*make)() = nullptr;
    switch (kind) {
    case GAME_HAPPYSLOT:
        screen = ScreenLoader::Screen::Happy;
        make = []() -> ke::Node* { return HappySlotLayer::create(); };
        break;
    case GAME_LUCKYSPIN:
        screen = ScreenLoader::Screen::Wheel;
        make = []() -> ke::Node* { return LuckySpinLayer::create(); };
        break;
    case GAME_CAT:
        screen = ScreenLoader::Screen::Cats;
        make = []() -> ke::Node* { return CatLayer::create(); };
        break;
    case GAME_LINE:
        screen = ScreenLoader::Screen::Line;
        make = []() -> ke::Node* { return LineLayer::create(); };
        break;
    case GAME_END:
        return; // the continue button opens nothing
    }
    const KIND_GAME machine = kind;
    const std::string seenKey = key ? key : "";
    // The builder runs once the pictures are ready, so it captures copies and not the button,
    // which may be gone by then. A null key becomes an empty string, which means no flag to write.
    ScreenLoader::open(screen, [make, machine, seenKey]() -> ke::Node* {
        ke::Node* built = make();
        if (!built) {
            ke::logAt(ke::LogLevel::Error, "game", "GameButton: the screen of machine %d could not be built",
                      static_cast<int>(machine));
            return nullptr;
        }
        // Written only after the screen was built: a failed build leaves the machine marked as
        // new.
        if (!seenKey.empty()) {
            ke::UserDefault::getInstance()->setBoolForKey(seenKey.c_str(), true);
        }
        return built;
    });
}

void GameButton::shakeButton() {
    // From rest: a shake started over another would take the moving place as home and leave the images
    // off their place.
    stopShakeButton();
    // Both images get the same moves, so a swap of looks in mid-shake stays in place. The moves
    // are relative and cancel out: 0 + 5 - 5 = 0, up in 0.1 s and down in 0.2 s.
    for (ke::Sprite* sprite : {spriteIdle, spritePressed}) {
        sprite->runAction(ke::Sequence::create(ke::MoveBy::create(0.1f, ke::Vec2(0.f, SHAKE_HEIGHT)),
                                               ke::MoveBy::create(0.2f, ke::Vec2(0.f, -SHAKE_HEIGHT))));
    }
}

void GameButton::stopShakeButton() {
    for (ke::Sprite* sprite : {spriteIdle, spritePressed}) {
        // A relative move stopped halfway leaves its offset behind, hence the reset of the
        // position. The blinking sign runs its action on its own sprite and goes on.
        sprite->stopAllActions();
        sprite->setPosition(ke::Vec2::ZERO);
    }
}

void GameButton::showLockButton() {
    // The banner exists only on a button built locked. The flag keeps a second tap from running
    // another sequence on the same banner; 0.5 s out, 2 s held and 0.5 s back pass before it is
    // cleared.
    if (!spriteUnlockBg || isShowingLock) {
        return;
    }
    isShowingLock = true;
    spriteUnlockBg->setVisible(true);
    spriteUnlockBg->runAction(ke::Sequence::create(
        ke::ScaleTo::create(BANNER_ROLL_TIME, 1.f, 1.f), ke::DelayTime::create(BANNER_HOLD_TIME),
        ke::ScaleTo::create(BANNER_ROLL_TIME, 0.f, 1.f), ke::CallFunc::create([this] { showLockOver(); })));
}

void GameButton::showLockOver() {
    // Last step of the banner's sequence; without this reset no later tap could unroll it again.
    isShowingLock = false;
    if (spriteUnlockBg) {
        spriteUnlockBg->setVisible(false);
    }
}
