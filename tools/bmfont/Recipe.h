// Recipe: the key=value description of one bitmap font (source TTF, pixel size, characters, colours and
// effects) that bmfont-gen turns into a .fnt file and its page image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bmfont {

struct Colour {
    float r = 0, g = 0, b = 0, a = 1; // 0..1, straight alpha
};

struct GradientStop {
    float pos = 0; // 0 = cap height, 1 = baseline
    Colour colour;
};

struct Recipe {
    std::string font;                 // path of the TrueType file
    std::string face;                 // name written to the info line (defaults to the font's family)
    int size = 48;                    // pixel size of the em
    std::vector<std::uint32_t> chars; // code points to rasterise, sorted, unique
    std::vector<GradientStop> fill;   // vertical fill gradient, sorted by pos
    Colour outline{0, 0, 0, 1};
    int outlineWidth = 0;
    Colour glow{1, 1, 1, 0};
    int glowRadius = 0;
    Colour shadow{0, 0, 0, 0};
    int shadowOffset = 0;
    float bevel = 0; // strength of the lit-from-above emboss on the fill, 0..1
    int spacing = 0; // extra advance added to every character
    int pageWidth = 512;

    Colour fillAt(float t) const;
};

// Reads a recipe file. On failure returns false and puts a message naming the file and line in `error`.
bool loadRecipe(const std::string& path, Recipe& out, std::string& error);

// Parses "#rrggbb" or "#rrggbbaa".
bool parseColour(const std::string& text, Colour& out);

// Parses a character list such as "32-126,0xD7": decimal or hex code points and inclusive ranges.
bool parseChars(const std::string& text, std::vector<std::uint32_t>& out);

} // namespace bmfont
