// The atlas packer: pictures on pages without overlap and with their borders, in the order given, and the
// atlas the build made of the content: every picture on its page exactly as its own file has it.
#include "AtlasPacker.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using atlas::Layout;
using atlas::Picture;

struct Box {
    int page, x, y, w, h;
};

bool overlap(const Box& a, const Box& b) {
    return a.page == b.page && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Every placed picture with its border inside its page and clear of every other one's.
void expectSound(const std::vector<Picture>& pictures, const Layout& layout, int pageSize, int padding) {
    ASSERT_EQ(layout.placements.size(), pictures.size());
    std::vector<Box> boxes;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const atlas::Placement& p = layout.placements[i];
        if (p.page < 0) {
            continue;
        }
        ASSERT_LT(static_cast<std::size_t>(p.page), layout.pageWidth.size());
        Box box{p.page, p.x - padding, p.y - padding, pictures[i].width + 2 * padding,
                pictures[i].height + 2 * padding};
        EXPECT_GE(box.x, 0) << pictures[i].path;
        EXPECT_GE(box.y, 0) << pictures[i].path;
        EXPECT_LE(box.x + box.w, layout.pageWidth[static_cast<std::size_t>(p.page)]) << pictures[i].path;
        EXPECT_LE(box.y + box.h, layout.pageHeight[static_cast<std::size_t>(p.page)]) << pictures[i].path;
        for (const Box& other : boxes) {
            EXPECT_FALSE(overlap(box, other)) << pictures[i].path;
        }
        boxes.push_back(box);
    }
    for (std::size_t page = 0; page < layout.pageWidth.size(); ++page) {
        EXPECT_LE(layout.pageWidth[page], pageSize);
        EXPECT_LE(layout.pageHeight[page], pageSize);
    }
}

TEST(AtlasPacker, PlacesEveryPictureOnAPageWithItsBorderAndNoOverlap) {
    // A mix like the content's: wide, tall, square, tiny, and some that fill a page almost alone.
    std::vector<Picture> pictures;
    const int sizes[][2] = {{640, 112}, {600, 800}, {512, 512}, {36, 36},   {300, 286},
                            {1, 1},     {620, 140}, {90, 20},   {200, 200}, {256, 256},
                            {460, 460}, {48, 96},   {1000, 40}, {40, 1000}};
    for (int round = 0; round < 6; ++round) {
        for (const auto& s : sizes) {
            pictures.push_back(
                {"p" + std::to_string(pictures.size()), std::max(1, s[0] - round), s[1] + round % 3});
        }
    }
    pictures.push_back({"too-wide", 1030, 10});
    const Layout layout = atlas::pack(pictures, 1024, 2);
    expectSound(pictures, layout, 1024, 2);
    for (std::size_t i = 0; i + 1 < pictures.size(); ++i) {
        EXPECT_GE(layout.placements[i].page, 0) << pictures[i].path;
    }
    EXPECT_EQ(layout.placements.back().page, -1) << "larger than a page with its border: not placed";
}

// Each picture goes on the first page with room: a small one after a page has filled up fills a hole of
// that page rather than a later one, and pages are cut down to what they hold.
TEST(AtlasPacker, TakesTheFirstPageWithRoomAndCutsPagesToWhatTheyHold) {
    const std::vector<Picture> pictures = {
        {"big", 96, 96}, {"second", 96, 96}, {"small", 20, 20}, {"tiny", 4, 4}};
    const Layout layout = atlas::pack(pictures, 128, 2);
    expectSound(pictures, layout, 128, 2);
    EXPECT_EQ(layout.placements[0].page, 0);
    EXPECT_EQ(layout.placements[1].page, 1) << "no room left beside the first";
    EXPECT_EQ(layout.placements[2].page, 0) << "into the first page's free strip";
    EXPECT_EQ(layout.placements[3].page, 0);
    EXPECT_EQ(layout.placements[0].x, 2);
    EXPECT_EQ(layout.placements[0].y, 2);
    ASSERT_EQ(layout.pageWidth.size(), 2u);
    EXPECT_EQ(layout.pageWidth[1], 100);
    EXPECT_EQ(layout.pageHeight[1], 100);
}

// A group (one screen's pictures) starts on a page of its own, and no later group's picture fills a hole
// of an earlier group's page, so a screen needs only its own pages and those it shares.
TEST(AtlasPacker, AGroupsPicturesShareNoPageWithAnotherGroup) {
    const std::vector<Picture> pictures = {{"frame", 96, 96, 0}, {"frame small", 20, 20, 0},
                                           {"lobby", 40, 40, 1}, {"lobby tiny", 4, 4, 1},
                                           {"slot", 96, 96, 2},  {"slot small", 20, 20, 2}};
    const Layout layout = atlas::pack(pictures, 128, 2);
    expectSound(pictures, layout, 128, 2);
    const int want[] = {0, 0, 1, 1, 2, 2};
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(layout.placements[i].page, want[i]) << pictures[i].path;
    }
    ASSERT_EQ(layout.pageWidth.size(), 3u);
    EXPECT_EQ(layout.pageWidth[1], 52) << "the lobby's page holds only its own";
}

TEST(AtlasPacker, TheBorderRepeatsThePicturesEdgePixels) {
    ke::Image picture;
    picture.width = 2;
    picture.height = 2;
    picture.rgba = {10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 40, 0, 0, 128};
    ke::Image page;
    page.width = 5;
    page.height = 5;
    page.rgba.assign(5 * 5 * 4, 0);
    atlas::blit(page, picture, 2, 2, 2); // the border's right and bottom parts run off the page: clipped
    auto red = [&](int x, int y) { return page.pixel(x, y)[0]; };
    EXPECT_EQ(red(2, 2), 10);
    EXPECT_EQ(red(3, 3), 40);
    EXPECT_EQ(page.pixel(3, 3)[3], 128);
    EXPECT_EQ(red(0, 0), 10) << "the corner";
    EXPECT_EQ(red(1, 3), 30) << "left of the bottom row";
    EXPECT_EQ(red(3, 0), 20) << "above the top row";
    EXPECT_EQ(red(4, 2), 20) << "right of the top row, up to the page's edge";
    EXPECT_EQ(red(4, 4), 40) << "the far corner";
}

TEST(AtlasPacker, TheIndexListsEveryPlacedPictureWithItsPageAndRectangle) {
    const std::vector<Picture> pictures = {
        {"image/a.png", 4, 4}, {"image/b.png", 6, 3}, {"huge.png", 999, 9}};
    const Layout layout = atlas::pack(pictures, 64, 2);
    const nlohmann::json index =
        nlohmann::json::parse(atlas::indexJson(pictures, layout, {"atlas/atlas_0.png"}));
    EXPECT_EQ(index.at("format"), 1);
    ASSERT_EQ(index.at("pages").size(), 1u);
    EXPECT_EQ(index.at("pages")[0].at("file"), "atlas/atlas_0.png");
    EXPECT_EQ(index.at("pages")[0].at("width"), layout.pageWidth[0]);
    const nlohmann::json& b = index.at("images").at("image/b.png");
    EXPECT_EQ(b.at("page"), 0);
    EXPECT_EQ(b.at("x"), layout.placements[1].x);
    EXPECT_EQ(b.at("y"), layout.placements[1].y);
    EXPECT_EQ(b.at("width"), 6);
    EXPECT_EQ(b.at("height"), 3);
    EXPECT_FALSE(index.at("images").contains("huge.png"));
}

// Whether a point lies inside (or on) a convex outline.
bool inside(const ke::PictureOutline& o, double x, double y) {
    int side = 0;
    for (int i = 0; i < ke::PictureOutline::kCorners; ++i) {
        const int j = (i + 1) % ke::PictureOutline::kCorners;
        const double cross = (o.x[j] - o.x[i]) * (y - o.y[i]) - (o.y[j] - o.y[i]) * (x - o.x[i]);
        const int sign = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (sign != 0 && side != 0 && sign != side) {
            return false;
        }
        side = sign != 0 ? sign : side;
    }
    return true;
}

// A picture's outline holds every pixel of non-zero alpha with the one-pixel reach of linear filtering
// around it (inside the picture), cuts what the pictures leave transparent, and is left out where it would
// save too little.
TEST(AtlasPacker, AnOutlineHoldsWhatFilteringCanReachAndCutsTheTransparentMargins) {
    struct Case {
        const char* what;
        int w, h;
        bool (*visible)(int x, int y);
        bool outlined;
        double mostArea; // of the rectangle's, when outlined
    };
    const Case cases[] = {
        {"a soft disc", 32, 32, [](int x, int y) { return std::hypot(x - 15.5, y - 15.5) < 15.5; }, true,
         0.9},
        {"one pixel", 16, 16, [](int x, int y) { return x == 5 && y == 9; }, true, 9.0 / 256},
        {"a pixel in a corner", 16, 16, [](int x, int y) { return x == 0 && y == 15; }, true, 4.0 / 256},
        {"a diagonal stroke", 40, 40, [](int x, int y) { return std::abs(x - y) <= 1; }, true, 0.3},
        {"a ring with a hole", 30, 30,
         [](int x, int y) { return std::abs(std::hypot(x - 14.5, y - 14.5) - 10) < 2; }, true, 0.75},
        {"opaque to the edges", 20, 10, [](int, int) { return true; }, false, 1},
        {"a frame along the edges", 20, 20,
         [](int x, int y) { return x == 0 || y == 0 || x == 19 || y == 19; }, false, 1},
        {"wholly transparent", 8, 8, [](int, int) { return false; }, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ke::Image image;
        image.width = c.w;
        image.height = c.h;
        image.rgba.assign(static_cast<std::size_t>(c.w) * c.h * 4, 0);
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                image.pixel(x, y)[3] = c.visible(x, y) ? 1 : 0; // the faintest alpha counts
                image.pixel(x, y)[0] = 200;                     // colour under alpha 0 does not
            }
        }
        const ke::PictureOutline o = atlas::outline(image, {0.10, 0});
        ASSERT_EQ(o.present, c.outlined);
        if (!o.present) {
            continue;
        }
        EXPECT_TRUE(o.isValidFor(c.w, c.h));
        EXPECT_LE(o.doubleArea(), 2.0 * c.mostArea * c.w * c.h);
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                if (!c.visible(x, y)) {
                    continue;
                }
                for (int corner = 0; corner < 4; ++corner) {
                    const int cx = std::clamp(x + (corner % 2 ? 2 : -1), 0, c.w);
                    const int cy = std::clamp(y + (corner / 2 ? 2 : -1), 0, c.h);
                    ASSERT_TRUE(inside(o, cx, cy)) << "pixel (" << x << ", " << y << ")";
                }
            }
        }
    }
    const ke::Image tight = [] {
        ke::Image image;
        image.width = image.height = 16;
        image.rgba.assign(16 * 16 * 4, 0);
        image.pixel(5, 9)[3] = 255;
        return image;
    }();
    EXPECT_TRUE(atlas::outline(tight, {0.96, 0}).present);
    EXPECT_FALSE(atlas::outline(tight, {0.97, 0}).present) << "a share asked for above what it cuts";
    EXPECT_TRUE(atlas::outline(tight, {0.10, 247}).present);
    EXPECT_FALSE(atlas::outline(tight, {0.10, 248}).present) << "more pixels asked for than it cuts";
    EXPECT_FALSE(atlas::outline(tight).present) << "too few pixels saved to pay for its triangles";
}

TEST(AtlasPacker, TheIndexGivesOutlinesWhereThereAreAny) {
    const std::vector<Picture> pictures = {{"image/a.png", 16, 16}, {"image/b.png", 6, 3}};
    ke::PictureOutline o;
    const int16_t xs[8] = {4, 8, 8, 8, 8, 4, 4, 4}, ys[8] = {8, 8, 8, 11, 11, 11, 11, 8};
    std::copy(xs, xs + 8, o.x);
    std::copy(ys, ys + 8, o.y);
    o.present = true;
    const Layout layout = atlas::pack(pictures, 64, 2);
    const nlohmann::json index =
        nlohmann::json::parse(atlas::indexJson(pictures, layout, {"atlas/atlas_0.png"}, {o, {}}));
    EXPECT_EQ(index.at("images").at("image/a.png").at("outline"),
              nlohmann::json({4, 8, 8, 8, 8, 8, 8, 11, 8, 11, 4, 11, 4, 11, 4, 8}));
    EXPECT_FALSE(index.at("images").at("image/b.png").contains("outline"));
}

ke::Image readPNG(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ke::Image image;
    std::string error;
    EXPECT_TRUE(ke::decodePNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, error))
        << path << ": " << error;
    return image;
}

// The atlas the build made: every picture of the content up to 1024 on a side is on a page, pixel for pixel
// as its own file, inside a border of its edge pixels, and no two overlap.
TEST(BuiltAtlas, HoldsEveryPictureExactlyAsItsOwnFile) {
    const std::string root = std::string(KOBAL_RESOURCES_DIR) + "/";
    const nlohmann::json index = nlohmann::json::parse(kt::readFile(root + "atlas/atlas.json"));
    std::vector<ke::Image> pages;
    for (const nlohmann::json& page : index.at("pages")) {
        pages.push_back(readPNG(root + page.at("file").get<std::string>()));
        EXPECT_EQ(pages.back().width, page.at("width"));
        EXPECT_EQ(pages.back().height, page.at("height"));
        EXPECT_LE(pages.back().width, 2048);
        EXPECT_LE(pages.back().height, 2048);
    }
    const nlohmann::json& images = index.at("images");
    // Every rendered picture and font page that fits is listed.
    for (const char* folder : {"image", "particle", "fonts"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root + folder)) {
            if (entry.path().extension() != ".png") {
                continue;
            }
            const std::string path = entry.path().string().substr(root.size());
            const ke::Image own = readPNG(entry.path().string());
            EXPECT_EQ(images.contains(path), own.width <= 1024 && own.height <= 1024) << path;
        }
    }
    std::vector<Box> boxes;
    for (auto it = images.begin(); it != images.end(); ++it) {
        SCOPED_TRACE(it.key());
        const int p = it.value().at("page"), x = it.value().at("x"), y = it.value().at("y");
        const int w = it.value().at("width"), h = it.value().at("height");
        ASSERT_LT(static_cast<std::size_t>(p), pages.size());
        const ke::Image& page = pages[static_cast<std::size_t>(p)];
        const ke::Image own = readPNG(root + it.key());
        ASSERT_EQ(own.width, w);
        ASSERT_EQ(own.height, h);
        int wrong = 0;
        for (int py = -2; py < h + 2; ++py) {
            for (int px = -2; px < w + 2; ++px) {
                const int tx = x + px, ty = y + py;
                if (tx < 0 || ty < 0 || tx >= page.width || ty >= page.height) {
                    continue;
                }
                const uint8_t* want = own.pixel(std::clamp(px, 0, w - 1), std::clamp(py, 0, h - 1));
                wrong += std::memcmp(page.pixel(tx, ty), want, 4) != 0;
            }
        }
        EXPECT_EQ(wrong, 0) << "pixels that differ from the picture or its border";
        const Box box{p, x - 2, y - 2, w + 4, h + 4};
        for (const Box& other : boxes) {
            EXPECT_FALSE(overlap(box, other));
        }
        boxes.push_back(box);
    }
}

} // namespace
