// The game-screen fixture under every screen's tests: the headless engine with the built content, a real
// player database in a temp dir, a recording host and a recording audio player, no scripted draws and an
// empty coin queue. Each screen's own fixture derives from it, builds its screen into the scene and drives
// it with taps and virtual time; TearDown puts every singleton it touched back.
#pragma once

#include "EngineTest.h"
#include "GameData.h"
#include "LocalizationReader.h"
#include "RecordingHost.h"
#include "audio/RecordingAudioBackend.h"

#include <string>
#include <vector>

class GameButton;
namespace ke {
class Node;
}

namespace kt {

// Reads the game's named texts ("localization.xml" of the built content) once, as the game does at start.
void readTexts();

class GameScreenTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs in SetUp just before the fresh record is opened (clock overrides, texts, draw sources).
    virtual void beforeRecord() {}

    // One column of the player's row as the database file holds it (a fresh read, not the singleton's
    // fields); -1 when it cannot be read.
    static long long storedColumn(const char* column);
    // The same as text; "" when it is NULL or cannot be read.
    static std::string storedText(const char* column);
    // The middle of a node's box, in the world.
    static ke::Vec2 centreOf(ke::Node* node);
    // Taps the middle of a node's box.
    void tapNode(ke::Node* node);
    // A node found by a path of direct-child names from `from` ("panel_option/button_share_en").
    static ke::Node* findPath(ke::Node* from, const std::string& path);
    // The children of `parent` of one type name ("MegaWinLayer"); none when `parent` is null.
    static std::vector<ke::Node*> childrenOfType(ke::Node* parent, const char* typeName);

    // What a press on a machine's carousel button led to.
    struct CarouselVisit {
        bool newSignBefore = false; // the button showed its new sign before the press
        ke::Node* opened = nullptr; // the screen alone in the new scene
    };
    // The lobby's button of `kind`, built alone in the scene with its opened flag `openedKey` cleared, is
    // pressed: the machine's screen must come alone in a new scene (`what` names it), the flag be set and
    // the machine's `music` be playing once the screen has entered. Call under ASSERT_NO_FATAL_FAILURE.
    void visitThroughCarousel(KIND_GAME kind, const char* openedKey, const char* music, const char* what,
                              CarouselVisit* visit);

    ke::RecordingAudioBackend* audio = nullptr;
    RecordingHost* host = nullptr;
};

} // namespace kt
