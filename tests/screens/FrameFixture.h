// The screen-frame fixture: the headless engine with the built content, a real player database in a temp
// dir, a recording host and a recording audio player, and one plain machine screen on BaseLayer running
// in the scene, as a player would find it. Tests drive it with taps on named nodes and virtual time.
#pragma once

#include "BaseLayer.h"
#include "GameData.h"
#include "GameScreenTest.h"

#include <string>
#include <vector>

namespace ke {
class Node;
}
class TitleLayer;

namespace kt {

// A machine screen with nothing of its own: the frame alone.
class PlainScreen : public BaseLayer {
public:
    static PlainScreen* create(KIND_GAME kind);
    using BaseLayer::init;
    bool init(KIND_GAME kind);
    const char* getTypeName() const override { return "PlainScreen"; }
    int touchesBegan = 0; // touches that reached the screen itself
    bool onTouchBegan(ke::Touch* touch, ke::Event* event) override;
};

class FrameTest : public GameScreenTest {
protected:
    void TearDown() override;

    // Sets the record (before the screen is built); then opens the screen in the given language.
    void openScreen(LOCALIZATION_KIND language = LOCALIZATION_EN, KIND_GAME kind = GAME_LINE);
    // The record as stored in the database file (a fresh read, not the singleton's fields).
    struct Stored {
        int money = 0;
        int expLevel = 0;
        int currentExp = 0;
        int canTouchAdRemainTime = 0;
        bool isSoundOpen = false;
    };
    Stored stored() const;

    TitleLayer* title() const;
    ke::Node* titleRoot() const;
    // A node found by a path of direct-child names from `from` ("panel_option/button_share_en").
    static ke::Node* find(ke::Node* from, const std::string& path) { return findPath(from, path); }
    // Children of the screen of one type name ("LevelUpLayer").
    std::vector<ke::Node*> popups(const char* typeName) const;
    int effectCount(const char* file) const { return audio->count("playEffect", file); }

    PlainScreen* screen = nullptr;
};

} // namespace kt
