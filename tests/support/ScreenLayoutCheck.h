// Whether the words of a screen fit their art: a check on a dumped scene tree (the `dump` step of a script,
// or SceneQuery::dumpJson of a scene in a test), for every screen and pop-up the game shows.
//
// What counts as text: every shown label, text widget or text field with something to read, and every
// caption picture (a "_chi.png" / "_eng.png" image on a node named "..._ch" / "..._en", "text_...",
// "title..." or on an unnamed child of a button: the words of buttons, signs and headlines). Shown means
// visible with all its ancestors and not fully transparent. The machine buttons' own faces are art, not
// captions, though they come in two languages.
//
// The rules:
// - Every text lies on the picture it is written on: inside its box and over its drawn pixels (a caption
//   picture by its inked part; a label by its box less the room every line keeps above and below its
//   letters), keeping 4 px clear of the picture's sides; on a button, clear of its rounded ends by a
//   tenth of its width. The picture is the text's nearest ancestor that is a picture (a sprite or a button);
//   else the topmost picture drawn before it under its middle whose box holds most of it (the middle 80 % of
//   its width), or failing that the topmost one under its middle (lights and glows, which carry no words, are
//   passed over); else the design area. Text
//   under a clipping node is cut to its picture instead (a scrolling news line), and a tag pinned over a
//   panel's corner ("badge_..." pictures) only has to stay on the design area.
// - No two texts of one screen overlap (touching is allowed). A colour layer over the whole design area
//   at alpha 128 or more (a pop-up's veil) starts a new screen: what is drawn under it is not compared with
//   what is drawn over it.
//
// Turned nodes are compared by their corners, not their bounding boxes.
//
//   const nlohmann::json tree = nlohmann::json::parse(SceneQuery::dumpJson(scene));
//   kt::LayoutReport report = kt::checkScreenLayout(tree, "the coin store, English");
//   EXPECT_TRUE(report.faults.empty()) << report.describe();
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kt {

struct LayoutReport {
    std::string screen;              // the name given, for the messages
    int texts = 0;                   // the texts checked
    int screens = 0;                 // the screens found in the tree (the one below and each veiled one)
    std::vector<std::string> faults; // one line each: what is wrong, with names, texts and boxes
    std::string describe() const;    // every fault, one a line
};

LayoutReport checkScreenLayout(const nlohmann::json& tree, const std::string& screen);

// The same as a test step: each fault is a failure of the running test. Returns the report.
LayoutReport expectTidyLayout(const nlohmann::json& tree, const std::string& screen);

} // namespace kt
