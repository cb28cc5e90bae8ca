// The band that tells the player their progress cannot be saved, and the retries behind it.
//
// Every full-screen screen carries one (BaseLayer), above its pop-ups. While the record cannot be saved
// (Kobal_Sqlite::canSave: the start could not read it, or the last save failed) the band shows "your
// progress cannot be saved: <reason>" in the player's language, and the save is tried again every
// RETRY_SECONDS. Meanwhile the machines take no stake and the store starts no purchase (BaseLayer::
// saveWorks, which also tries again at each attempt). The band hides as soon as a save goes through; when
// that was the first read of a record the start could not read, the screen gives way to a fresh lobby,
// which shows the player's own record.
#pragma once

#include "scene/Node.h"

#include <string>

namespace ke {
class Label;
class LayerColor;
} // namespace ke

class SaveNotice : public ke::Node {
public:
    static SaveNotice* create();

    bool init() override;
    void onEnter() override;
    const char* getTypeName() const override { return "SaveNotice"; }

    // Shows or hides the band for the record's state now.
    void refresh();
    // The band pulses: an attempt to play was refused.
    void pulse();
    // The notice in the player's language, for the record's problem ("" when it can be saved).
    static std::string text();
    // Tries to save again; on the first read of the record, replaces the running screen with a fresh
    // lobby. True when saving works.
    static bool retry();

    static constexpr float RETRY_SECONDS = 3.f;
    static constexpr int Z_ORDER = 300; // above the level-up and unlock pop-ups (200)

    ke::LayerColor* band = nullptr;
    ke::Label* label = nullptr;

private:
    void tick(float dt);
    float sinceRetry_ = 0.f;
};
