// One cell of the three-cats scratch card: a head sprite of the card's layout and the cover over it.
//
// The cover is a tree loaded from "anim/anim_cover.csb" with four pieces "parts0" ... "parts3". Uncovering
// plays the cover's own timeline on it (the pieces fly apart) and the pieces' timeline of
// "anim/anim_coverParts.csb" on each piece (they spin and fade). At construction the cover hangs in the
// card's panel at the head's position; every reset removes the broken cover and hangs a whole one inside
// the head, at its centre (the layout centres the heads' anchor points, so both places coincide).
//
// The cell is not a node: the card screen creates nine, owns them and releases them when it leaves. The
// head belongs to the layout, the cover to the scene graph.
#pragma once

#include "base/Ref.h"

namespace ke {
class Node;
class Sprite;
class Touch;
} // namespace ke

class CatCoverNode : public ke::Ref {
public:
    static constexpr const char* COVER_FILE = "anim/anim_cover.csb";
    static constexpr const char* PARTS_FILE = "anim/anim_coverParts.csb";
    static constexpr const char* PARTICLE_FILE = "particle/gift_sprite_effect.plist";
    static constexpr int PART_COUNT = 4;
    static constexpr float SPARK_LAP = 1.2f; // one round of the spark about the head
    static constexpr int SPARK_LAPS = 2;
    static constexpr float PULSE_TIME = 0.66f; // one pulse of the head
    static constexpr int PULSES = 3;

    // Hangs a new cover over `headSprite` in `parent` (the card's panel). A cover file that cannot be
    // loaded leaves the head bare (the loader logs why); the cell still answers touches. Without a head or
    // a parent the cell has no cover and answers no touch.
    CatCoverNode(int index, bool isErased, ke::Sprite* headSprite, ke::Node* parent);
    ~CatCoverNode() override = default;

    // Breaks the cover up with its timelines and the scratch sound.
    void eraseCover();
    // A whole cover again, inside the head; the cell turns plain.
    void resetCover();
    // Whether the touch falls inside the head's box (covered or not).
    bool isTouchCover(ke::Touch* touch) const;
    // The lucky cat's celebration: a spark circles the head twice while the head pulses three times.
    void showCatParticleEffect();
    // The end of the spark: takes it off the head (it needs nothing of the cell, which may be gone).
    static void removeNode(ke::Node* node);

    int index = 0;
    int giftType = 2;
    ke::Sprite* headSprite = nullptr; // belongs to the layout
    bool isErased = false;
    ke::Node* coverNode = nullptr; // belongs to the scene graph; nullptr when there is none
};
