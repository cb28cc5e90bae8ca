// The pop-up fixture: the screen frame of tests/screens (headless engine, built content, a real player
// database in a temp dir, recording host and audio) plus what the lobby's pop-ups need to be checked as a
// player meets them: the pop-up on the screen, its layout's nodes by path, and the record as stored.
#pragma once

#include "FrameFixture.h"

#include <string>

namespace kt {

class PopUpTest : public FrameTest {
protected:
    // One integer column of the stored row ("money", "isDailyBonusGet", ...), read fresh from the file;
    // -1 when it cannot be read.
    int storedColumn(const std::string& column) const;

    // The first child of the screen of that type name, or nullptr.
    ke::Node* popup(const char* typeName) const;
    // A node by path from a pop-up's layout root (its first child that holds the path's first name).
    static ke::Node* layoutNode(ke::Node* popup, const std::string& path);
    // Tapped by its centre, as a finger would.
    void tapPath(ke::Node* popup, const std::string& path);
};

} // namespace kt
