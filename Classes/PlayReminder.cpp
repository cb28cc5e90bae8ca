/*
 * Measures play time and opens the reminder pop-up when the chosen interval has passed. After
 * start, the scheduler calls tick every frame; it adds to played, compares it with countFrom
 * through isDue and, if the running screen is idle, calls open. While showing is set no second
 * pop-up opens, so reminderClosed must be called when the first one goes.
 */
#include "PlayReminder.h"

#include "BaseLayer.h"
#include "ReminderLayer.h"
#include "ThirdPartyManager.h"
#include "base/Log.h"
#include "io/UserDefault.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "schedule/Scheduler.h"

#include <algorithm>

PlayReminder* PlayReminder::getInstance() {
    static PlayReminder* instance = new PlayReminder();
    return instance;
}

void PlayReminder::start() {
    ke::Scheduler* scheduler = ke::Director::getInstance()->getScheduler();
    if (scheduler->isScheduled("play_reminder", this)) {
        return;
    }
    scheduler->schedule([this](float dt) { tick(dt); }, this, 0.f, false, "play_reminder");
}

void PlayReminder::tick(float dt) {
    if (dt > 0.f) {
        // A frame of 3 s after a stall adds only 0.25 s.
        played += std::min(dt, LONGEST_FRAME);
    }
    if (!showing && isDue() && mayOpenNow()) {
        open();
    }
}

void PlayReminder::addStake(int64_t coins) {
    if (coins > 0) {
        staked += coins;
    }
}

void PlayReminder::addWin(int64_t coins) {
    if (coins > 0) {
        won += coins;
    }
}

int PlayReminder::intervalMinutes() const {
    if (interval < 0) { // read once a game: the frame step asks every frame
        const int64_t minutes = ke::UserDefault::getInstance()->getIntegerForKey(KEY_INTERVAL, 0);
        // Off is the starting value, so a stored number that matches no choice, such as 45, ends
        // as 0.
        interval = 0;
        for (int choice : CHOICES) {
            if (minutes == choice) {
                interval = choice;
            }
        }
    }
    return interval;
}

int PlayReminder::nextChoice() const {
    const int current = intervalMinutes();
    for (int i = 0; i < 3; ++i) {
        if (CHOICES[i] == current) {
            return CHOICES[(i + 1) % 3];
        }
    }
    return CHOICES[0];
}

void PlayReminder::setIntervalMinutes(int minutes) {
    ke::UserDefault::getInstance()->setIntegerForKey(KEY_INTERVAL, minutes);
    // Dropping the cached value makes the next intervalMinutes call, already in the log line
    // below, read the store again and check it against CHOICES.
    interval = -1; // as the store now holds it
    countFrom = played;
    ke::log("play-time reminder: %s", intervalMinutes() == 0 ? "off" : "on");
}

bool PlayReminder::isDue() const {
    const int minutes = intervalMinutes();
    // With 30 minutes and countFrom at 200 s, the reminder is due from 2000 s played. The test for
    // minutes above 0 is needed because an interval of 0 would otherwise be due at once.
    return minutes > 0 && played - countFrom >= minutes * 60.0;
}

void PlayReminder::reminderClosed() {
    showing = false;
    // Time spent with the pop-up open was added to played, but does not count towards the next
    // reminder.
    countFrom = played;
}

void PlayReminder::reset() {
    played = countFrom = 0;
    interval = -1;
    staked = won = 0;
    showing = false;
}

bool PlayReminder::mayOpenNow() {
    ke::Scene* scene = ke::Director::getInstance()->getRunningScene();
    auto* screen =
        scene ? dynamic_cast<BaseLayer*>(scene->getChildByTag(ThirdPartyManager::SCREEN_TAG)) : nullptr;
    return screen && !screen->isPlayRunning();
}

void PlayReminder::open() {
    ke::Scene* scene = ke::Director::getInstance()->getRunningScene();
    ReminderLayer* layer = ReminderLayer::create();
    if (!scene || !layer) {
        countFrom = played; // said in the log; try again an interval later rather than every frame
        return;
    }
    ke::log("play-time reminder: %.0f s played, %lld staked, %lld won", played,
            static_cast<long long>(staked), static_cast<long long>(won));
    scene->addChild(layer, Z_ORDER);
    showing = true;
}
