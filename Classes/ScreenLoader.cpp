#include "ScreenLoader.h"

#include "io/FileUtils.h"
#include "render/TextureCache.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "schedule/Scheduler.h"

namespace {

// The scheduler's key for the wait of an open().
int waitTarget;
bool preloading = true;

struct Waiting {
    bool active = false;
    bool forContent = false; // holds an arrival wait (FileUtils::beginArrivalWait)
    std::vector<std::string> pictures;
    std::function<ke::Node*()> make;
};

Waiting& waiting() {
    static Waiting w;
    return w;
}

// The frame's pages (and the fonts') are drawn on every screen, some only once a label first draws: they
// stay cached for the whole game, so no screen change lets them go to decode them again.
void keepFramePages() {
    ke::TextureCache::getInstance()->keep(ScreenLoader::picturesOf(ScreenLoader::Screen::Frame));
}

void show(const std::function<ke::Node*()>& make) {
    ke::Node* screen = make ? make() : nullptr;
    keepFramePages();
    if (!screen) {
        return;
    }
    ke::Scene* scene = ke::Scene::create();
    scene->addChild(screen);
    ke::Director::getInstance()->replaceScene(scene);
}

void stopWaiting() {
    Waiting& w = waiting();
    if (w.active) {
        ke::Director::getInstance()->getScheduler()->unscheduleUpdate(&waitTarget);
    }
    if (w.forContent) {
        ke::FileUtils::getInstance()->endArrivalWait();
    }
    w = Waiting();
}

} // namespace

std::vector<std::string> ScreenLoader::picturesOf(Screen screen) {
    if (screen == Screen::Loading) {
        return {"image/loading/", "image/loading/loading_bg.png", "fonts/bmfont_3_0.png"};
    }
    std::vector<std::string> pictures = {"image/title/",
                                         "image/option/",
                                         "image/pop/",
                                         "image/common/",
                                         "fonts/",
                                         "image/hint/",
                                         "image/iap/",
                                         "image/unlockgame/",
                                         "image/iap/store_panel.png"};
    auto add = [&pictures](std::initializer_list<const char*> more) {
        pictures.insert(pictures.end(), more.begin(), more.end());
    };
    switch (screen) {
    case Screen::Loading:
    case Screen::Frame:
        break;
    case Screen::Lobby:
        add({"image/gameicon/", "image/lobby/", "image/guide/", "image/gift/", "image/dailybonus/",
             "image/lobby/lobby_bg.png"});
        break;
    case Screen::Line:
        add({"image/line/", "image/line/line_bg.png"});
        break;
    case Screen::Happy:
        add({"image/happyslot/", "image/font_num/", "image/happyslot/happyslot_bg.png"});
        break;
    case Screen::Wheel:
        add({"image/luckyspin/", "image/luckyspin/luckyspin_bg.png"});
        break;
    case Screen::Cats:
        add({"image/cats/", "image/cats/cats_bg.png"});
        break;
    }
    return pictures;
}

void ScreenLoader::preload(Screen screen) {
    if (!preloading) {
        return;
    }
    ke::TextureCache::getInstance()->preload(picturesOf(screen));
    // What is still on its way is decoded as soon as it has come.
    ke::FileUtils* files = ke::FileUtils::getInstance();
    if (files->isAnythingArriving()) {
        files->whenArrived([screen] { preload(screen); });
    }
}

void ScreenLoader::setPreloading(bool on) {
    preloading = on;
}

namespace {

// Whether the waiting screen can be built now: no content file is still on its way and, where every frame
// is drawn, its pictures are decoded and uploaded (their decoding is started, again once the content has
// come).
bool ready(const std::vector<std::string>& pictures) {
    if (ke::FileUtils::getInstance()->isAnythingArriving()) {
        return false;
    }
    ke::Director* director = ke::Director::getInstance();
    if (!director->drawsEveryFrame() || !director->getRenderer()) {
        return true;
    }
    ke::TextureCache::getInstance()->preload(pictures);
    return ke::TextureCache::getInstance()->isLoaded(pictures);
}

} // namespace

void ScreenLoader::open(Screen screen, std::function<ke::Node*()> make) {
    stopWaiting();
    Waiting& w = waiting();
    w.pictures = picturesOf(screen);
    w.make = std::move(make);
    if (ready(w.pictures)) {
        std::function<ke::Node*()> now = std::move(w.make);
        w = Waiting();
        show(now);
        return;
    }
    w.active = true;
    ke::FileUtils* files = ke::FileUtils::getInstance();
    if (files->isAnythingArriving()) {
        w.forContent = true;
        files->beginArrivalWait();
    }
    ke::Director::getInstance()->getScheduler()->scheduleUpdate(
        [](float) {
            Waiting& now = waiting();
            if (!ready(now.pictures)) {
                return;
            }
            std::function<ke::Node*()> build = std::move(now.make);
            stopWaiting();
            show(build);
        },
        &waitTarget, 0, false);
}

bool ScreenLoader::isWaiting() {
    return waiting().active;
}
