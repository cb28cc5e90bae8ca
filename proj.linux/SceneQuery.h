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

// The tree under `root` as JSON: type, name, tag, visible, opacity, world box [x, y, w, h], text of
// labels, image of sprites, children.
std::string dumpJson(const ke::Node* root);

} // namespace SceneQuery
