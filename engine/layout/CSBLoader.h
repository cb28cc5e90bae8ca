// layout: layout files and their timelines. This facility builds every node kind (sprites, labels,
// widgets, clipping nodes, particle systems), so it sits above render, text, ui and particles; io below
// it only finds and reads the files.
//
// Layout files keep the paths the game asks for ("layer/LoadingLayer.csb", "anim/anim_cover.csb", ...)
// and hold our own JSON layout format, described in content/README.md ("Layout format"): a node tree and
// an optional key-frame timeline. Each node kind reads its own fields in one function of the reader.
//
// Bad content never crashes: a missing or malformed file is logged (path, and line and column for a
// JSON error, a number out of range included) and gives nullptr, and so does a document nested deeper
// than kMaxJsonDepth; an unknown node type or a field of the wrong kind is logged with the file, the
// node's path and the field, and the node is still built (an unknown type as a plain Node). Nodes nested
// deeper than kMaxNodeDepth are logged once and left out with what lies below them.
#pragma once

#include "layout/Timeline.h"
#include "scene/Node.h"

#include <memory>
#include <string>

namespace ke {

class CSBLoader {
public:
    // Arrays and objects inside one another, counted from the document itself.
    static constexpr int kMaxJsonDepth = 200;
    // Nodes inside one another, the root being the first (a clipping node's stencil counts as a level).
    static constexpr int kMaxNodeDepth = 64;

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
