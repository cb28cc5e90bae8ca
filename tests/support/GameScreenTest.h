// The game-screen fixture under every screen's tests: the headless engine with the built content, a real
// player database in a temp dir, a recording host and a recording audio player, no scripted draws and an
// empty coin queue. Each screen's own fixture derives from it, builds its screen into the scene and drives
// it with taps and virtual time; TearDown puts every singleton it touched back.
#pragma once

#include "EngineTest.h"
#include "LocalizationReader.h"
#include "RecordingHost.h"
#include "audio/RecordingAudioBackend.h"

#include <string>
#include <vector>

namespace ke {
class Node;
}

namespace kt {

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

    ke::RecordingAudioBackend* audio = nullptr;
    RecordingHost* host = nullptr;
};

} // namespace kt
