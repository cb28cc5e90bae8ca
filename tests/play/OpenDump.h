// The scene tree of the real program showing one `--open` target, as its `dump` step writes it: run
// headless in a language, let it settle, optionally shoot it, and read the JSON back.
//
//   nlohmann::json tree = kt::openAndDump(dir, "hint:3", "zh");
//   const nlohmann::json* page = kt::dumpFindType(tree, "HintLayer");
#pragma once

#include "TempDir.h"

#include <nlohmann/json.hpp>
#include <string>

namespace kt {

struct OpenDumpOptions {
    std::string steps; // script steps run before the dump (after the settling wait)
    double settle = 1; // seconds of game time before them
    std::string shot;  // a screenshot taken with the dump, when not empty
    std::string data;  // the data directory; "" for a new player's in the test's folder
};

// Runs `kobal-slots --headless --mute --lang LANG --open TARGET` and returns its dump (null when the run
// failed; the test has been told why).
nlohmann::json openAndDump(const TempDir& dir, const std::string& target, const std::string& lang,
                           const OpenDumpOptions& options = {});

// The first node of a type (depth first), or nullptr.
const nlohmann::json* dumpFindType(const nlohmann::json& node, const std::string& type);
// A node by its path of names from `node` ("container/pays/symbol_0": direct children), or nullptr.
const nlohmann::json* dumpChild(const nlohmann::json& node, const std::string& path);

} // namespace kt
