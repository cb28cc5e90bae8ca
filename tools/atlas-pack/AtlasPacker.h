// tools/atlas-pack: the content's pictures packed into atlas pages.
//
// Pictures are placed in the order given (the build lists the ones drawn together next to each other),
// in groups (the pictures of one screen): each on the first page of its group with room, by the
// maximal-rectangles method (best short side fit); a new page is opened when none has room. A group starts on
// a page of its own, so a screen needs only its own pages and those of the groups it shares. Every picture
// keeps a border of `padding` pixels around it filled with copies of its edge pixels, so linear filtering at
// its edge samples what it would sample on a texture of its own. Pictures are never rotated or trimmed. A
// page is cut down to the box its pictures use.
//
// The index ("atlas/atlas.json" beside the pages) is read by the engine's texture cache:
//
//     {"format": 1,
//      "pages": [{"file": "atlas/atlas_0.png", "width": 2040, "height": 1996}, ...],
//      "images": {"image/title/titlebar_bg.png": {"page": 0, "x": 2, "y": 2, "width": 640, "height": 112},
//                 ...}}
//
// x and y are the picture's top-left pixel on its page (rows top first), width and height its size. A
// picture whose transparent margins are worth leaving out also has an "outline": [x0, y0, ... x7, y7], the
// corners of a convex polygon in its own pixels (origin its top-left) holding every pixel it can draw
// non-zero (see outline() and render/PictureOutline.h). An index without outlines stays good: those pictures
// draw as their rectangles.
#pragma once

#include "render/Image.h"
#include "render/PictureOutline.h"

#include <string>
#include <vector>

namespace atlas {

struct Picture {
    std::string path; // content path, the key of the index
    int width = 0;
    int height = 0;
    int group = 0; // pictures of one group share pages with no other group's
};

struct Placement {
    int page = -1;    // -1: not placed (larger than a page)
    int x = 0, y = 0; // the picture's top-left pixel, inside its border
};

struct Layout {
    std::vector<Placement> placements;      // one per picture, in the pictures' order
    std::vector<int> pageWidth, pageHeight; // the boxes the pages were cut down to
};

// Places pictures on pages of at most pageSize x pageSize pixels.
Layout pack(const std::vector<Picture>& pictures, int pageSize, int padding);

// Copies `picture` onto `page` with its top-left pixel at (x, y) and its edge pixels repeated `padding`
// times outwards (clipped to the page).
void blit(ke::Image& page, const ke::Image& picture, int x, int y, int padding);

// The outline of a picture: the octagon of edges across, up and down and at 45 degrees that most tightly
// holds each pixel of non-zero alpha grown by one pixel on every side (linear filtering at a point reads the
// texels within one texel of it, so a pixel next to a visible one may be drawn non-zero), inside the
// picture. Corners are whole pixels. None when the picture is wholly transparent or the octagon would leave
// out too little of the rectangle (see OutlineRule).
//
// What an outline must leave out to be worth its four more triangles. A rasteriser pays for each triangle
// as well as for each pixel: llvmpipe here sets up a triangle for about what it fills 150 pixels for, so
// four more triangles must save well over 600 pixels (at the picture's own size), and a share of the
// rectangle besides, so that pictures drawn smaller still gain.
struct OutlineRule {
    double minShare = 0.10;
    long minPixels = 1024;
};
ke::PictureOutline outline(const ke::Image& picture, const OutlineRule& rule = {});

// The index text for a layout; pageFiles are content paths of the pages, outlines (none, or one a picture)
// the pictures' outlines.
std::string indexJson(const std::vector<Picture>& pictures, const Layout& layout,
                      const std::vector<std::string>& pageFiles,
                      const std::vector<ke::PictureOutline>& outlines = {});

} // namespace atlas
