// io: the layout loader. Layout files keep the paths the game asks for ("layer/LoadingLayer.csb",
// "anim/anim_cover.csb", ...) and hold our own JSON layout format, described in content/README.md
// ("Layout format"): a node tree and an optional key-frame timeline.
//
// Bad content never crashes: a missing or malformed file is logged (path, and line and column for a
// JSON error) and gives nullptr; an unknown node type or a field of the wrong kind is logged with the
// file, the node's path and the field, and the node is still built (an unknown type as a plain Node).
#pragma once

#include "io/layout/Timeline.h"
#include "scene/Node.h"

#include <memory>
#include <string>

namespace ke {

class CSBLoader {
public:
    // The node tree of the layout file, or nullptr.
    static Node* createNodeFromFile(const char* path);
    // The file's timeline, standing at frame 0 and playing (looping when `loop`), bound to nothing until
    // run on a node. A file without a timeline gives an empty one (no tracks, no length); a missing or
    // malformed file gives nullptr.
    static Timeline* createTimeLineFromFile(const char* path, bool loop);
    // The tree with the file's timeline already running on its root, or nullptr.
    static Node* createNodeWithTimeLineFromFile(const char* path, bool loop);

    // The same from JSON text; `source` names it in log lines. For tests and tools.
    static Node* createNodeFromString(const std::string& json, const std::string& source);
    static Timeline* createTimeLineFromString(const std::string& json, const std::string& source, bool loop);

    // Whether the file would load (parses, has a root node); logs what is wrong as the loaders do.
    static bool checkFile(const char* path);
};

} // namespace ke
