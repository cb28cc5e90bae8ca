/*
 * Builds the pop-up in one pass and then lets actions drive it. init first turns down a bad
 * machine kind or a layout without a way out, before any animation starts. The padlock's shake
 * ends by calling showUnlock, while two endless timers on the layer itself call
 * showLevelUpParticleEffect. Both button handlers finish by removing the pop-up from its parent.
 */
#include "UnlockNewGameLayer.h"
#include "ScreenLoader.h"

#include "LanguageHelper.h"
#include "RandomCreator.h"
#include "SoundManager.h"
#include "StartMenuLayer.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "layout/CSBLoader.h"
#include "particles/ParticleSystem.h"
#include "render/Sprite.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "ui/Button.h"

namespace {

const char* const kLayout = "layer/UnlockNewGameLayer.csb";
const char* const kStarburst = "image/pop/level_up_starburst 1.png";
const char* const kLockOpen = "image/unlockgame/lock_open.png";
const char* const kParticle = "particle/effect_levelup.plist";

constexpr int kTouchEnded = static_cast<int>(ke::ui::Widget::TouchEventType::ENDED);

} // namespace

UnlockNewGameLayer* UnlockNewGameLayer::create(KIND_GAME game) {
    return ke::createRef<UnlockNewGameLayer>(game);
}

bool UnlockNewGameLayer::init(KIND_GAME game) {
    if (!PopLayer::init()) {
        return false;
    }
    // The kind is used further down as an index into game_button_list, so this check has to come
    // before it.
    if (game < GAME_HAPPYSLOT || game > GAME_END) {
        ke::logAt(ke::LogLevel::Warning, "game", "UnlockNewGameLayer: no machine of kind %d",
                  static_cast<int>(game));
        return false;
    }

    ke::Node* root = ke::CSBLoader::createNodeFromFile(kLayout);
    if (root) {
        addChild(root, LAYOUT_Z_ORDER);
    }
    ke::Node* content = root ? root->getChildByName("node_content") : nullptr;
    if (!content) {
        ke::logAt(ke::LogLevel::Warning, "game", "%s: no node \"node_content\"", kLayout);
    }
    // Logs an absent name only when "node_content" itself exists; otherwise the single warning
    // above stands for all the lookups, which then return null.
    auto find = [content](const char* name) -> ke::Node* {
        ke::Node* node = content ? content->getChildByName(name) : nullptr;
        if (content && !node) {
            ke::logAt(ke::LogLevel::Warning, "game", "%s: no node \"%s\" in \"node_content\"", kLayout, name);
        }
        return node;
    };

    // Going to the lobby and continuing are the ways out; a pop-up with neither is not opened.
    auto* go = dynamic_cast<ke::ui::Button*>(find("button_totogame"));
    auto* cont = dynamic_cast<ke::ui::Button*>(find("button_continue"));
    // One button is enough: the continue button is passed on when there is no go button, so the
    // argument is null only if both are absent.
    if (!PopLayer::hasWayOut(go ? static_cast<ke::Node*>(go) : cont, kLayout,
                             "button \"button_totogame\" or \"button_continue\" in \"node_content\"")) {
        return false;
    }

    if (content) {
        // Springs open from nothing: up to 1.2 in 0.1 s, then back to 1.0 in 0.04 s.
        content->setScale(0.f);
        content->runAction(
            ke::Sequence::create(ke::ScaleTo::create(0.1f, 1.2f), ke::ScaleTo::create(0.04f, 1.0f)));
    }

    if (ke::Node* lock = find("sprite_lock")) {
        // The turns add up to 10 - 20 + 10 = 0 degrees, so the lock is upright again after each
        // 0.4 s shake and no tilt builds up over the three.
        ke::FiniteTimeAction* shake =
            ke::Sequence::create(ke::RotateBy::create(0.1f, 10.f), ke::RotateBy::create(0.2f, -20.f),
                                 ke::RotateBy::create(0.1f, 10.f));
        lock->runAction(ke::Sequence::create(ke::Repeat::create(shake, 3),
                                             ke::CallFuncN::create([this](ke::Node* n) { showUnlock(n); })));
    }

    if (go) {
        go->addTouchEventListener([this](ke::Ref* sender, ke::ui::Widget::TouchEventType type) {
            buttonCallBackGoto(sender, static_cast<int>(type));
        });
    }
    if (cont) {
        cont->addTouchEventListener([this](ke::Ref* sender, ke::ui::Widget::TouchEventType type) {
            buttonCallBackContinue(sender, static_cast<int>(type));
        });
    }

    if (auto* icon = dynamic_cast<ke::Sprite*>(find("sprite_game"))) {
        const data_game_button& row = game_button_list[game];
        // Shows the machine's idle picture in the player's language, the row being chosen by the
        // kind.
        icon->setTexture(LanguageHelper::isChinese() ? row.idleImageCh : row.idleImageEn);
    }
    // Each base name stands for two nodes: "title" leads to "title_ch" and "title_en", of which
    // one language is shown.
    for (const char* base : {"title", "text_goto", "text_continue"}) {
        const std::string name(base);
        ke::Node* ch = find((name + "_ch").c_str());
        ke::Node* en = find((name + "_en").c_str());
        LanguageHelper::showLanguagePair(ch, en);
    }

    if (ke::Sprite* burst = ke::Sprite::create(kStarburst)) {
        if (content) {
            // The position comes from the layout's space while the starburst is a child of the
            // layer, so the two match as long as the layout root stays unmoved.
            burst->setPosition(content->getPosition());
        }
        burst->setScale(2.f);
        // Turning and fading run side by side as separate endless actions: one turn takes 6 s, one
        // dip to opacity 50 and back takes 2 s.
        burst->runAction(ke::RepeatForever::create(ke::RotateBy::create(6.f, 360.f)));
        burst->runAction(ke::RepeatForever::create(
            ke::Sequence::create(ke::FadeTo::create(1.f, 50), ke::FadeTo::create(1.f, 255))));
        // EFFECT_Z_ORDER is below LAYOUT_Z_ORDER, which keeps the starburst and the particles
        // behind the buttons and the lock.
        addChild(burst, EFFECT_Z_ORDER);
    }

    // Two loops with different periods make the bursts look irregular: they fall at 1, 1.5, 2 and
    // 3 s, where both meet, so five bursts come in 3 s.
    runAction(ke::RepeatForever::create(ke::Sequence::create(
        ke::DelayTime::create(1.f), ke::CallFunc::create([this] { showLevelUpParticleEffect(); }))));
    runAction(ke::RepeatForever::create(ke::Sequence::create(
        ke::DelayTime::create(1.5f), ke::CallFunc::create([this] { showLevelUpParticleEffect(); }))));
    return true;
}

void UnlockNewGameLayer::showUnlock(ke::Node* lock) {
    // The sound below plays even if the node is no sprite and its picture cannot be changed.
    if (auto* sprite = dynamic_cast<ke::Sprite*>(lock)) {
        sprite->setTexture(kLockOpen);
    }
    SoundManager::playEffect(EFFECT_LOCKOPEN, false);
}

void UnlockNewGameLayer::showLevelUpParticleEffect() {
    ke::ParticleSystem* burst = ke::ParticleSystem::create(kParticle);
    if (!burst) {
        return; // the description is missing: logged by the loader
    }
    RandomCreator* random = RandomCreator::getInstance();
    const int x = random->getRandomByRange(40, 600);
    const int y = random->getRandomByRange(200, 900);
    burst->setPosition(static_cast<float>(x), static_cast<float>(y));
    // Without this, finished bursts would pile up as children for as long as the pop-up stays
    // open.
    burst->setAutoRemoveOnFinish(true);
    addChild(burst, EFFECT_Z_ORDER);
}

void UnlockNewGameLayer::buttonCallBackGoto(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    ScreenLoader::open(ScreenLoader::Screen::Lobby,
                       [] { return static_cast<ke::Node*>(StartMenuLayer::create()); });
    // Kept last, because removal may destroy this pop-up; no member may be touched after it.
    removeFromParent();
}

void UnlockNewGameLayer::buttonCallBackContinue(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    // Closes the pop-up alone and opens no other screen. As in buttonCallBackGoto, nothing may
    // follow the removal.
    removeFromParent();
}
