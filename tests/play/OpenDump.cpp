/*
 * Writes a step script for one target and language, runs the program on it and parses the scene
 * dump that run leaves. The two finders then walk the parsed tree. They return pointers into the
 * caller's tree, so it must outlive them.
 */
#include "OpenDump.h"

#include "ProgramChild.h"

#include <gtest/gtest.h>

#include <cctype>

namespace kt {

nlohmann::json openAndDump(const TempDir& dir, const std::string& target, const std::string& lang,
                           const OpenDumpOptions& options) {
    // "hint:3" with "zh" becomes "hint_3_zh". Calls that share a name and folder also share the
    // default data directory, so the second starts on the first's save.
    std::string name;
    for (char c : target + "-" + lang) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    const std::string dump = dir.file(name + ".json");
    std::string script = "wait " + std::to_string(options.settle) + "\n" + options.steps;
    if (!options.shot.empty()) {
        script += "shot " + options.shot + "\n";
    }
    script += "dump " + dump + "\nquit\n";
    kt::writeFile(dir.file(name + ".txt"), script);
    const std::string data = options.data.empty() ? dir.file("data-" + name) : options.data;
    kt::ProgramRun run = kt::runKobalSlots(dir, {"--headless", "--mute", "--lang", lang, "--open", target,
                                                 "--data-dir", data, "--script", dir.file(name + ".txt")});
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_EQ(run.status, 0) << target << " " << lang << ": " << run.output;
    if (run.status != 0) {
        return nlohmann::json();
    }
    return nlohmann::json::parse(kt::readFile(dump));
}

const nlohmann::json* dumpFindType(const nlohmann::json& node, const std::string& type) {
    // A node without a type is passed over, but its children are still searched.
    if (node.contains("type") && node.at("type") == type) {
        return &node;
    }
    for (const nlohmann::json& child : node.at("children")) {
        if (const nlohmann::json* found = dumpFindType(child, type)) {
            return found;
        }
    }
    return nullptr;
}

const nlohmann::json* dumpChild(const nlohmann::json& node, const std::string& path) {
    const nlohmann::json* at = &node;
    std::size_t from = 0;
    while (at) {
        const std::size_t slash = path.find('/', from);
        // For "pays/symbol_0" the first pass takes "pays", the second "symbol_0", and the missing
        // slash ends the loop.
        const std::string name =
            path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        const nlohmann::json* next = nullptr;
        // The first child of that name wins; a later namesake is not tried if the rest of the path
        // fails.
        for (const nlohmann::json& child : at->at("children")) {
            if (child.contains("name") && child.at("name") == name) {
                next = &child;
                break;
            }
        }
        at = next;
        if (slash == std::string::npos) {
            break;
        }
        from = slash + 1;
    }
    return at;
}

} // namespace kt
