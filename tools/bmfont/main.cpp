// bmfont-gen: makes an AngelCode BMFont text font (.fnt) and its single page PNG from a TrueType font and a
// recipe of size, characters, colours and effects.
//
//   bmfont-gen <recipe> <output.fnt>
//
// The page is written beside the .fnt as "<name>_0.png" and referenced by that file name.
#include "Raster.h"
#include "Recipe.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bmfont::Image;
using bmfont::Mask;
using bmfont::Recipe;

// Filled in two steps: run sets the metrics and the cell while rasterising, then pack sets x and y
// through pointers. A blank character keeps a zero-sized cell at 0,0 and still reaches the .fnt,
// because its advance matters.
struct Glyph {
    std::uint32_t id = 0;
    Image cell; // padded, effects applied; empty for blank characters
    int xoffset = 0;
    int yoffset = 0;
    int xadvance = 0;
    int x = 0; // place on the page
    int y = 0;
};

std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The "." lets the caller append "/" and a name in either case. For "/a.fnt" the result is empty,
// and the same appending gives a path in the root directory.
std::string dirName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Cuts at the last dot only: "ui.big.fnt" gives "ui.big". It expects a bare file name, since a dot
// in a directory name would be cut at too.
std::string stem(const std::string& name) {
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // No error handlers were given to libpng, so a failure in a later png_ call jumps back to this
    // setjmp, which then returns non-zero and takes the clean-up path. The null tests come first
    // because png_jmpbuf needs a live png.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, &rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// Shelf packing in order of decreasing height. Returns the page height (a power of two), or 0 when the
// glyphs do not fit in a page of that width.
int pack(std::vector<Glyph*>& glyphs, int pageWidth, int gap) {
    // Tallest first, so the first cell placed on a shelf fixes its height and little room is lost
    // under the rest. Only the pointers move, not the glyphs.
    std::sort(glyphs.begin(), glyphs.end(),
              [](const Glyph* a, const Glyph* b) { return a->cell.height > b->cell.height; });
    int x = gap;
    int y = gap;
    int shelf = 0;
    for (Glyph* g : glyphs) {
        if (g->cell.width + 2 * gap > pageWidth) {
            return 0;
        }
        // With a page width of 512 and a gap of 1, a cell 40 wide still fits at x = 471 (471 + 40
        // + 1 = 512); at 472 it starts the next shelf.
        if (x + g->cell.width + gap > pageWidth) {
            x = gap;
            y += shelf + gap;
            shelf = 0;
        }
        g->x = x;
        g->y = y;
        x += g->cell.width + gap;
        shelf = std::max(shelf, g->cell.height);
    }
    int height = 1;
    // y = 101 with a shelf of 40 and a gap of 1 needs 142 rows, which gives 256. With no glyphs at
    // all the need is 2, so the result is still non-zero and does not read as a failure.
    while (height < y + shelf + gap) {
        height *= 2;
    }
    return height;
}

// The face stays open until the kerning, style and family name have been read, so each failure
// exit after FT_New_Face has to release it and the library by hand. The page is written before the
// .fnt, so a failed page leaves the .fnt untouched.
int run(const std::string& recipePath, const std::string& outPath) {
    Recipe recipe;
    std::string error;
    if (!bmfont::loadRecipe(recipePath, recipe, error)) {
        std::cerr << "bmfont-gen: " << error << "\n";
        return 1;
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::cerr << "bmfont-gen: cannot start FreeType\n";
        return 1;
    }
    if (FT_New_Face(library, recipe.font.c_str(), 0, &face) != 0) {
        std::cerr << "bmfont-gen: " << recipePath << ": cannot open font \"" << recipe.font << "\"\n";
        FT_Done_FreeType(library);
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(recipe.size));

    // Margin on each side of a cell: the reaches of the effects added up, plus one pixel. An
    // outline of 2, a glow of 4 and a shadow of 3 give 10.
    const int pad = recipe.outlineWidth + recipe.glowRadius + recipe.shadowOffset + 1;
    // FreeType gives these in 1/64 pixel, hence the shift by 6. The descender is negative below
    // the baseline and is negated so that it can be added to the ascender.
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    const int descender = static_cast<int>(-(face->size->metrics.descender >> 6));
    const int lineHeight = ascender + descender + 2 * recipe.outlineWidth;
    const int base = ascender + recipe.outlineWidth;

    // The gradient runs from the top of the digits to the baseline, the same for every character.
    int capHeight = recipe.size * 7 / 10;
    if (FT_Load_Char(face, '0', FT_LOAD_DEFAULT) == 0) {
        // The floor of 1 keeps the gradient's division below from dividing by zero.
        capHeight = std::max(1, static_cast<int>(face->glyph->metrics.horiBearingY >> 6));
    }

    std::vector<Glyph> glyphs;
    std::vector<std::uint32_t> missing;
    for (const std::uint32_t code : recipe.chars) {
        const FT_UInt index = FT_Get_Char_Index(face, code);
        // Index 0 means the font has no such character. The code is only collected here: the run
        // goes on and can still succeed without it.
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) {
            missing.push_back(code);
            continue;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        Glyph g;
        g.id = code;
        g.xadvance = static_cast<int>(slot->advance.x >> 6) + recipe.outlineWidth + recipe.spacing;
        if (bm.width > 0 && bm.rows > 0) {
            const int w = static_cast<int>(bm.width);
            const int h = static_cast<int>(bm.rows);
            Mask cov(w + 2 * pad, h + 2 * pad);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // pitch is the byte step between rows and can be larger than the width, so it
                    // must be used for y.
                    cov.ref(x + pad, y + pad) = static_cast<float>(bm.buffer[y * bm.pitch + x]) / 255.0f;
                }
            }
            const int top = slot->bitmap_top + pad; // height above the baseline of the cell's row 0
            // Turns a cell row into a gradient position. With capHeight 34, bitmap_top 34 and pad
            // 10, top is 44: row 10 gives 0 and row 44, the baseline, gives 1. Rows above cap
            // height come out negative.
            g.cell = bmfont::compose(cov, recipe, [&](int row) {
                const float above = static_cast<float>(top - row);
                return (static_cast<float>(capHeight) - above) / static_cast<float>(capHeight);
            });
            // The advance grew by the whole outline width, so half of it is put before the
            // character; the pad is taken off because the cell starts that much further left.
            g.xoffset = slot->bitmap_left - pad + recipe.outlineWidth / 2;
            g.yoffset = base - top;
        }
        glyphs.push_back(std::move(g));
    }
    for (const std::uint32_t code : missing) {
        std::cerr << "bmfont-gen: " << recipePath << ": font has no glyph for U+" << std::hex << code
                  << std::dec << ", left out\n";
    }

    // These point into glyphs, so that vector must not grow or be reordered until the page has
    // been painted; the sort by id comes after that.
    std::vector<Glyph*> drawn;
    for (auto& g : glyphs) {
        if (g.cell.width > 0) {
            drawn.push_back(&g);
        }
    }
    // The narrowest power-of-two page, from the recipe's width up, that holds everything in the least area.
    const int gap = 1;
    int pageWidth = 0;
    int pageHeight = 0;
    for (int w = recipe.pageWidth; w <= 4096; w *= 2) {
        const int h = pack(drawn, w, gap);
        // On equal areas the strict comparison keeps the earlier, narrower page: 512 x 1024 wins
        // over 1024 x 512.
        if (h > 0 && h <= 4096 && (pageWidth == 0 || w * h < pageWidth * pageHeight)) {
            pageWidth = w;
            pageHeight = h;
        }
    }
    if (pageWidth == 0) {
        std::cerr << "bmfont-gen: " << recipePath << ": characters do not fit a 4096 page\n";
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return 1;
    }
    // Each trial overwrote x and y, leaving the places for the last width tried, so the chosen
    // width is packed again.
    pack(drawn, pageWidth, gap);

    std::vector<unsigned char> page(
        static_cast<std::size_t>(pageWidth) * static_cast<std::size_t>(pageHeight) * 4, 0);
    for (const Glyph* g : drawn) {
        for (int y = 0; y < g->cell.height; ++y) {
            for (int x = 0; x < g->cell.width; ++x) {
                const float* src =
                    &g->cell.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(g->cell.width) +
                                   static_cast<std::size_t>(x)) *
                                  4];
                unsigned char* dst =
                    &page[(static_cast<std::size_t>(g->y + y) * static_cast<std::size_t>(pageWidth) +
                           static_cast<std::size_t>(g->x + x)) *
                          4];
                for (int c = 0; c < 4; ++c) {
                    dst[c] = static_cast<unsigned char>(std::lround(src[c] * 255.0f));
                }
            }
        }
    }

    const std::string pageFile = stem(baseName(outPath)) + "_0.png";
    const std::string pagePath = dirName(outPath) + "/" + pageFile;
    if (!writePng(pagePath, pageWidth, pageHeight, page)) {
        std::cerr << "bmfont-gen: cannot write " << pagePath << "\n";
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return 1;
    }

    std::vector<std::string> kernings;
    if (FT_HAS_KERNING(face)) {
        // Each ordered pair is asked for, since "AV" and "VA" can differ, so n characters cost n *
        // n lookups.
        for (const auto& a : glyphs) {
            for (const auto& b : glyphs) {
                FT_Vector k;
                if (FT_Get_Kerning(face, FT_Get_Char_Index(face, a.id), FT_Get_Char_Index(face, b.id),
                                   FT_KERNING_DEFAULT, &k) == 0 &&
                    (k.x >> 6) != 0) {
                    kernings.push_back("kerning first=" + std::to_string(a.id) + " second=" +
                                       std::to_string(b.id) + " amount=" + std::to_string(k.x >> 6));
                }
            }
        }
    }

    std::sort(glyphs.begin(), glyphs.end(), [](const Glyph& a, const Glyph& b) { return a.id < b.id; });
    std::ostringstream fnt;
    const std::string faceName =
        !recipe.face.empty() ? recipe.face : std::string(face->family_name ? face->family_name : "font");
    fnt << "info face=\"" << faceName << "\" size=" << recipe.size
        << " bold=" << ((face->style_flags & FT_STYLE_FLAG_BOLD) ? 1 : 0)
        << " italic=" << ((face->style_flags & FT_STYLE_FLAG_ITALIC) ? 1 : 0)
        << " charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=" << pad << "," << pad << "," << pad
        << "," << pad << " spacing=" << gap << "," << gap << " outline=" << recipe.outlineWidth << "\n";
    fnt << "common lineHeight=" << lineHeight << " base=" << base << " scaleW=" << pageWidth
        << " scaleH=" << pageHeight << " pages=1 packed=0 alphaChnl=0 redChnl=0 greenChnl=0 blueChnl=0\n";
    fnt << "page id=0 file=\"" << pageFile << "\"\n";
    fnt << "chars count=" << glyphs.size() << "\n";
    for (const auto& g : glyphs) {
        fnt << "char id=" << g.id << " x=" << g.x << " y=" << g.y << " width=" << g.cell.width
            << " height=" << g.cell.height << " xoffset=" << g.xoffset << " yoffset=" << g.yoffset
            << " xadvance=" << g.xadvance << " page=0 chnl=15\n";
    }
    fnt << "kernings count=" << kernings.size() << "\n";
    for (const auto& k : kernings) {
        fnt << k << "\n";
    }

    FT_Done_Face(face);
    FT_Done_FreeType(library);

    std::ofstream out(outPath, std::ios::binary);
    out << fnt.str();
    // Closing first flushes the text, so a late write error is in the stream state when it is
    // tested.
    out.close();
    if (!out) {
        std::cerr << "bmfont-gen: cannot write " << outPath << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: bmfont-gen <recipe> <output.fnt>\n";
        return 2;
    }
    return run(argv[1], argv[2]);
}
