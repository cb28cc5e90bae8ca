// Recipe: reading and validating the key=value font recipes of the content pipeline.
#include "Recipe.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace bmfont {

namespace {

// Only the ends are trimmed. Text that is all blanks has no first character to cut from and gives
// an empty string.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) {
        return {};
    }
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Base 0 lets recipes write decimal or hex, so 65 and 0x41 are the same; a leading 0 means octal.
// out changes only on success.
bool parseInt(const std::string& text, long low, long high, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 0);
    // The empty text needs its own test, because strtol then stops at the closing zero and it
    // would pass as 0.
    if (text.empty() || *end != '\0' || v < low || v > high) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

bool parseFloat(const std::string& text, float low, float high, float& out) {
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // The range test is negated as a whole so that "nan", which strtof accepts, fails as well.
    if (text.empty() || *end != '\0' || !(v >= low && v <= high)) {
        return false;
    }
    out = v;
    return true;
}

// An empty item in the middle is kept, but a separator at the very end adds none: "a,,b" gives
// three parts, "a," gives one.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, sep)) {
        parts.push_back(trim(part));
    }
    return parts;
}

// Reads a list such as "#ffffff@0, #000000@1", a colour and its position from 0 to 1 in each item.
// On failure out may hold the stops read so far.
bool parseGradient(const std::string& text, std::vector<GradientStop>& out) {
    out.clear();
    for (const auto& item : split(text, ',')) {
        const auto at = item.find('@');
        if (at == std::string::npos) {
            return false;
        }
        GradientStop stop;
        if (!parseColour(trim(item.substr(0, at)), stop.colour) ||
            !parseFloat(trim(item.substr(at + 1)), 0.0f, 1.0f, stop.pos)) {
            return false;
        }
        out.push_back(stop);
    }
    // fillAt() needs the stops in rising order. The stable sort keeps the written order of two
    // stops at one position, which gives a hard change of colour there.
    std::stable_sort(out.begin(), out.end(),
                     [](const GradientStop& a, const GradientStop& b) { return a.pos < b.pos; });
    return !out.empty();
}

} // namespace

bool parseColour(const std::string& text, Colour& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') {
        return false;
    }
    // Starts with full alpha, which the six-digit form leaves as it is; eight digits replace it.
    unsigned v[4] = {0, 0, 0, 255};
    const std::size_t components = (text.size() - 1) / 2;
    for (std::size_t i = 0; i < components; ++i) {
        const std::string hex = text.substr(1 + i * 2, 2);
        char* end = nullptr;
        v[i] = static_cast<unsigned>(std::strtoul(hex.c_str(), &end, 16));
        // strtoul would skip a blank or take a sign in front, so the first character must be a hex
        // digit itself; the end check covers the second.
        if (*end != '\0' || !std::isxdigit(static_cast<unsigned char>(hex[0]))) {
            return false;
        }
    }
    out = {static_cast<float>(v[0]) / 255.0f, static_cast<float>(v[1]) / 255.0f,
           static_cast<float>(v[2]) / 255.0f, static_cast<float>(v[3]) / 255.0f};
    return true;
}

bool parseChars(const std::string& text, std::vector<std::uint32_t>& out) {
    out.clear();
    for (const auto& item : split(text, ',')) {
        // The search starts at the second character, so a leading minus is not taken for a range.
        // Such an item then fails as a number below 32.
        const auto dash = item.find('-', 1);
        int first = 0;
        int last = 0;
        if (dash == std::string::npos) {
            if (!parseInt(item, 32, 0x10FFFF, first)) {
                return false;
            }
            last = first;
        } else if (!parseInt(trim(item.substr(0, dash)), 32, 0x10FFFF, first) ||
                   !parseInt(trim(item.substr(dash + 1)), 32, 0x10FFFF, last) || last < first) {
            return false;
        }
        for (int c = first; c <= last; ++c) {
            out.push_back(static_cast<std::uint32_t>(c));
        }
    }
    // unique() drops equal neighbours only, so the sort must come first. The ranges 48-57 and
    // 50-60 together give 48 to 60, each code once.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return !out.empty();
}

// Gives the fill colour at position t, held at the first and last stop's colour outside their
// range. Without stops the fill is opaque white.
Colour Recipe::fillAt(float t) const {
    if (fill.empty()) {
        return {1, 1, 1, 1};
    }
    if (t <= fill.front().pos) {
        return fill.front().colour;
    }
    for (std::size_t i = 1; i < fill.size(); ++i) {
        // The first stop at or past t ends the segment that holds it. From white at 0 to black at
        // 1, t = 0.25 gives k = 0.25 and channels of 0.75.
        if (t <= fill[i].pos) {
            const auto& a = fill[i - 1];
            const auto& b = fill[i];
            const float span = b.pos - a.pos;
            const float k = span > 0 ? (t - a.pos) / span : 1.0f;
            return {a.colour.r + (b.colour.r - a.colour.r) * k, a.colour.g + (b.colour.g - a.colour.g) * k,
                    a.colour.b + (b.colour.b - a.colour.b) * k, a.colour.a + (b.colour.a - a.colour.a) * k};
        }
    }
    return fill.back().colour;
}

bool loadRecipe(const std::string& path, Recipe& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open the recipe";
        return false;
    }
    // Starts from the defaults, so keys absent from the file keep them and nothing is left from an
    // earlier load. After an error out may be partly filled.
    out = Recipe{};
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string text = trim(line);
        // Only a # at the start of a line makes a comment; further on it belongs to the value, as
        // colours need it.
        if (text.empty() || text[0] == '#') {
            continue;
        }
        // Splits at the first equals sign, so a value may contain more of them.
        const auto eq = text.find('=');
        const std::string where = path + ":" + std::to_string(lineNo) + ": ";
        if (eq == std::string::npos) {
            error = where + "expected key=value, got \"" + text + "\"";
            return false;
        }
        const std::string key = trim(text.substr(0, eq));
        const std::string value = trim(text.substr(eq + 1));
        // Stays true for keys that take any text, such as face. A key given twice takes its last
        // value, lists included, since their parsers clear them first.
        bool ok = true;
        if (key == "font") {
            out.font = value;
            ok = !value.empty();
        } else if (key == "face") {
            out.face = value;
        } else if (key == "size") {
            ok = parseInt(value, 6, 512, out.size);
        } else if (key == "chars") {
            ok = parseChars(value, out.chars);
        } else if (key == "fill") {
            ok = parseGradient(value, out.fill);
        } else if (key == "outline") {
            ok = parseColour(value, out.outline);
        } else if (key == "outline_width") {
            ok = parseInt(value, 0, 32, out.outlineWidth);
        } else if (key == "glow") {
            ok = parseColour(value, out.glow);
        } else if (key == "glow_radius") {
            ok = parseInt(value, 0, 32, out.glowRadius);
        } else if (key == "shadow") {
            ok = parseColour(value, out.shadow);
        } else if (key == "shadow_offset") {
            ok = parseInt(value, 0, 32, out.shadowOffset);
        } else if (key == "bevel") {
            ok = parseFloat(value, 0.0f, 1.0f, out.bevel);
        } else if (key == "spacing") {
            ok = parseInt(value, -32, 64, out.spacing);
        } else if (key == "page_width") {
            ok = parseInt(value, 64, 4096, out.pageWidth);
        } else {
            // An unknown key stops the load, so a misspelt one is reported instead of quietly
            // leaving a default.
            error = where + "unknown key \"" + key + "\"";
            return false;
        }
        if (!ok) {
            error = where + "bad value for " + key + ": \"" + value + "\"";
            return false;
        }
    }
    // Only font and chars must be given. A bad value has already ended the loop, so an empty field
    // here means the file had no line for it.
    if (out.font.empty()) {
        error = path + ": no font given";
        return false;
    }
    if (out.chars.empty()) {
        error = path + ": no chars given";
        return false;
    }
    return true;
}

} // namespace bmfont
