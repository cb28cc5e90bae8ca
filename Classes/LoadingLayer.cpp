/*
 * Flies coins one by one into a clipped bar, shows the share that has landed as a percentage and
 * then opens the next screen. init() builds the bar, queues the hidden coins and runs the start-up
 * work inside the same call, so the percentage counts coins and does not measure that work. After
 * the screen has entered, updateCoinMoveLogic() launches one queued coin per tick, and each flight
 * ends in coinMoveOver(), which raises arrivedCoins. The same tick watches that count and hands
 * over once it reaches COIN_COUNT.
 */
#include "LoadingLayer.h"

#include "ScreenLoader.h"

#include "Kobal_Sqlite.h"
#include "LanguageHelper.h"
#include "LocalizationReader.h"
#include "SoundManager.h"
#include "StartMenuLayer.h"
#include "action/Actions.h"
#include "action/Animate.h"
#include "base/Log.h"
#include "io/UserDefault.h"
#include "layout/CSBLoader.h"
#include "render/ClippingNode.h"
#include "render/Sprite.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "ui/Text.h"

#include <cstdio>
#include <string>

namespace {

// Landing spots run 4, 12, 20 and so on, which puts the 70th coin at 4 + 69 * 8 = 556.
constexpr float kFirstLandingX = 4.f;
constexpr float kLandingStep = 8.f;
constexpr float kCoinSpeed = 2500.f;
constexpr float kDispatchTick = 0.06f;
constexpr float kCoinFrameDelay = 0.1f;
constexpr int kCoinFrames = 6;
const char* const kCoinImage = "image/loading/coins_1.png";

// The static is built on first use and shared by all instances, so a factory set before the screen
// exists is still there when the hand-over reads it.
std::function<ke::Node*()>& nextScreenFactory() {
    static std::function<ke::Node*()> factory;
    return factory;
}

} // namespace

void LoadingLayer::setNextScreenFactory(std::function<ke::Node*()> factory) {
    nextScreenFactory() = std::move(factory);
}

LoadingLayer* LoadingLayer::create() {
    return ke::createRef<LoadingLayer>();
}

LoadingLayer::~LoadingLayer() {
    // Covers the coins still queued. A launched coin has left the queue and given back its
    // reference in updateCoinMoveLogic(), so none is released twice.
    for (ke::Sprite* coin : waitingCoins) {
        coin->release();
    }
}

bool LoadingLayer::init() {
    if (!ke::LayerColor::initWithColor(ke::Color4B(0, 0, 0, 255))) {
        return false;
    }
    arrivedCoins = 0;
    nextCoinX = kFirstLandingX;
    // The lobby's pictures decode on worker threads while the coins fly.
    ScreenLoader::preload(ScreenLoader::Screen::Lobby);

    ke::Node* root = ke::CSBLoader::createNodeFromFile("layer/LoadingLayer.csb");
    if (root) {
        addChild(root);
        if (ke::Node* round = root->getChildByName("spin_round")) {
            round->runAction(ke::RepeatForever::create(ke::RotateBy::create(5.f, 360.f)));
        }
        if (ke::Node* roundPre = root->getChildByName("spin_round_pre")) {
            roundPre->runAction(ke::RepeatForever::create(ke::RotateBy::create(3.f, 360.f)));
        }
        // A missing child and a child of another type both end as null here, which is why later
        // code tests labelPercent before using it.
        labelPercent = dynamic_cast<ke::ui::Text*>(root->getChildByName("label_percent"));
        barContainer = root->getChildByName("bar_container");
    }
    if (!labelPercent) {
        ke::log("layer/LoadingLayer.csb: no text label \"label_percent\"; the percentage is not shown");
    }
    if (!barContainer) {
        // Keep the coins somewhere so loading still runs to its end.
        ke::log("layer/LoadingLayer.csb: no node \"bar_container\"; the coins fly in an empty bar");
        barContainer = ke::Node::create();
        addChild(barContainer);
    }

    auto* clip = ke::ClippingNode::create();
    // Sits at half the bar's height, so coins that start and land at y = 0 stay on its middle
    // line.
    clip->setPosition(0.f, barContainer->getContentSize().height / 2.f);
    barContainer->addChild(clip);

    ke::Sprite* stencil = ke::Sprite::create("image/loading/loadingbar_downbar.png");
    if (stencil) {
        stencil->setPosition(clip->convertToNodeSpace(barContainer->getPosition()));
        clip->setStencil(stencil);
    }
    clip->setAlphaThreshold(0.1f);

    for (int i = 0; i < COIN_COUNT; ++i) {
        ke::Sprite* coin = createCoin();
        clip->addChild(coin);
        // The queue's own reference, on top of the one the parent holds; the launch or the
        // destructor gives it back.
        coin->retain();
        waitingCoins.push_back(coin);
    }

    // Has to come before the captions are picked, because it runs LocalizationReader::init(),
    // which sets the interface language.
    load();
    // The captions of the layout's top level come in pairs "..._ch" / "..._en".
    LanguageHelper::showLanguageChildren(root);
    return true;
}

void LoadingLayer::load() {
    ke::log("load");
    startServices();
}

void LoadingLayer::startServices() {
    Kobal_Sqlite::getInstance()->init();
    LocalizationReader::getInstance()->init();
    SoundManager::init();
    ke::UserDefault::getInstance()->setBoolForKey("key_777", true);
}

ke::Sprite* LoadingLayer::createCoin() {
    ke::Sprite* coin = ke::Sprite::create(kCoinImage);
    if (!coin) {
        coin = ke::Sprite::create(); // the picture is missing (logged by the cache); the flight still counts
    }
    coin->setVisible(false);
    coin->setAnchorPoint(ke::Vec2(0.f, 0.5f));
    // Reads barContainer, so init() must have settled it before the first coin is made. In a bar
    // 600 wide the coin waits at x = 595.
    coin->setPosition(barContainer->getContentSize().width - 5.f, 0.f);

    std::vector<std::string> frames;
    for (int i = 1; i <= kCoinFrames; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "image/loading/coins_%d.png", i);
        frames.emplace_back(path);
    }
    // Starts while the coin is still hidden and loops until coinMoveOver() stops it.
    coin->runAction(
        ke::RepeatForever::create(ke::Animate::create(ke::Animation::create(frames, kCoinFrameDelay))));
    return coin;
}

void LoadingLayer::onEnterTransitionDidFinish() {
    ke::LayerColor::onEnterTransitionDidFinish();
    // Started here and not in init(), so no coin moves during the transition. Seventy launches
    // 0.06 s apart take about 4.2 s.
    schedule(&LoadingLayer::updateCoinMoveLogic, kDispatchTick);
    SoundManager::playMusic(MUSIC_LOADING);
}

void LoadingLayer::updateCoinMoveLogic(float /*dt*/) {
    if (!waitingCoins.empty()) {
        ke::Sprite* coin = waitingCoins.front();
        // A bar narrower than the flight path would give a negative time: land at once then.
        float flight = std::max(0.f, (coin->getPositionX() - nextCoinX) / kCoinSpeed);
        // Speed is fixed, so flights shorten as the bar fills: from x = 595 the first takes (595 -
        // 4) / 2500 = 0.24 s, the last (595 - 556) / 2500 = 0.016 s.
        coin->runAction(
            ke::Sequence::create(ke::Show::create(), ke::MoveTo::create(flight, ke::Vec2(nextCoinX, 0.f)),
                                 ke::CallFuncN::create([this](ke::Node* n) { coinMoveOver(n); })));
        nextCoinX += kLandingStep;
        waitingCoins.pop_front();
        coin->release();
        SoundManager::playEffect(EFFECT_LOADING_COIN, false);
    }
    // Tested outside the queue branch because the last coin lands after the queue has run empty.
    // The ticks go on and the count stays at 70, so without handedOver each later tick would open
    // the next screen again.
    if (arrivedCoins == COIN_COUNT && !handedOver) {
        handedOver = true;
        std::function<ke::Node*()> factory = nextScreenFactory();
        ScreenLoader::open(
            ScreenLoader::Screen::Lobby,
            factory ? factory : [] { return static_cast<ke::Node*>(StartMenuLayer::create()); });
    }
}

void LoadingLayer::coinMoveOver(ke::Node* coin) {
    // Ends the looping animation, which would otherwise go on in the bar; setting the first
    // picture then makes landed coins look alike, whatever frame they stopped on.
    coin->stopAllActions();
    if (auto* sprite = dynamic_cast<ke::Sprite*>(coin)) {
        sprite->setTexture(kCoinImage);
    }
    ++arrivedCoins;
    if (labelPercent) {
        char text[16];
        // Multiplying before dividing keeps the integer result useful: 1 coin gives 100 / 70 = 1,
        // 35 give 50, 69 give 98 and 70 give 100. Dividing first would show 0 until the last coin.
        std::snprintf(text, sizeof text, "%d%%", arrivedCoins * 100 / COIN_COUNT);
        labelPercent->setString(text);
    }
}
