// Finding nodes by name and writing the scene tree out, for scripted play.
#pragma once

#include "base/Geometry.h"

#include <string>
#include <vector>

namespace ke {
class Node;
}

namespace SceneQuery {

// Splits a name path ("panel/button_start") into its names. False, with `parts` empty, when a part is empty:
// a leading, trailing or doubled '/', or no name at all.
bool splitPath(const std::string& path, std::vector<std::string>& parts);

// The topmost (drawn last) node whose name path ends with `path` ("button_start" or
// "panel/button_start": a node named button_start whose parent is named panel) and that is visible
// together with all its ancestors. nullptr when none matches or the path is malformed (see splitPath).
ke::Node* findTopmostVisible(ke::Node* root, const std::string& path);

// The middle of the node's content box, in world (design) coordinates.
ke::Vec2 worldCentre(const ke::Node* node);

// The tree under `root` as JSON, children in drawing order: type, name, tag, z (local z-order), visible,
// opacity (as displayed), world box [x, y, w, h] (the bounding box of the content box in design
// coordinates), corners [x0, y0, ... x3, y3] (the content box's four corners in the world: lower left,
// lower right, upper right, upper left; a turned node's box is wider than its corners), text of labels,
// image of sprites and buttons (the look showing), color [r, g, b, a] of colour layers,
// stencil [x, y, w, h] (the world box of what shows through) and inverted of clipping nodes, children.
std::string dumpJson(const ke::Node* root);

} // namespace SceneQuery
