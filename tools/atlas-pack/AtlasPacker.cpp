/*
 * Decides where pictures go on atlas pages, copies their pixels there, finds octagons around their
 * visible parts and writes the results as index text. pack() works from sizes alone, so its layout
 * gives the page sizes a caller must allocate before blit() can fill them, while outline() looks
 * at one picture by itself. indexJson() joins the results by position: picture i, placement i and
 * outline i belong together, so the order of the pictures must not change between the calls. No
 * state is kept from one call to the next.
 */
#include "AtlasPacker.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstring>

namespace atlas {

namespace {

// The right and bottom edges are exclusive, so boxes that merely touch do not overlap. A box
// contains itself, which matters when place() meets two equal ones.
struct Box {
    int x, y, w, h;
    bool contains(const Box& o) const {
        return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h;
    }
    bool overlaps(const Box& o) const { return o.x < x + w && o.x + o.w > x && o.y < y + h && o.y + o.h > y; }
};

// One page's free space as maximal free rectangles.
class Page {
public:
    explicit Page(int size) : free_{{0, 0, size, size}} {}

    // The free rectangle that grows the page's used box the least (the page stays compact, and a group's
    // last page is cut down to little more than it holds); of those, best short side fit: the one that
    // leaves the least on its shorter side.
    bool insert(int w, int h, Box& out) {
        long bestGrowth = LONG_MAX;
        int bestShort = INT_MAX, bestLong = INT_MAX;
        bool found = false;
        const long usedArea = static_cast<long>(usedW_) * usedH_;
        for (const Box& f : free_) {
            if (w <= f.w && h <= f.h) {
                // The growth is that of the bounding box of all used boxes, counted from the
                // page's origin. With 40 x 30 used, a 20 x 30 box at (40, 0) makes it 60 x 30 and
                // costs 600; at (0, 30) it makes it 40 x 60 and costs 1200, so the first wins.
                const long growth =
                    static_cast<long>(std::max(usedW_, f.x + w)) * std::max(usedH_, f.y + h) - usedArea;
                int leftW = f.w - w, leftH = f.h - h;
                int shortSide = std::min(leftW, leftH), longSide = std::max(leftW, leftH);
                if (growth < bestGrowth ||
                    (growth == bestGrowth &&
                     (shortSide < bestShort || (shortSide == bestShort && longSide < bestLong)))) {
                    out = {f.x, f.y, w, h};
                    bestGrowth = growth;
                    bestShort = shortSide;
                    bestLong = longSide;
                    found = true;
                }
            }
        }
        // Placing waits until the search is over, because place() rebuilds the list the loop
        // walks. On failure neither the page nor `out` is changed.
        if (found) {
            place(out);
        }
        return found;
    }

    int usedWidth() const { return usedW_; }
    int usedHeight() const { return usedH_; }

private:
    // Free rectangles may overlap each other, so every one the used box touches is split, not just
    // the one it was put in. A 40 x 30 box in the corner of an empty 100 x 100 page leaves {40, 0,
    // 60, 100} and {0, 30, 100, 70}, which share the lower right 60 x 70. A free rectangle wholly
    // covered leaves no part and disappears.
    void place(const Box& used) {
        usedW_ = std::max(usedW_, used.x + used.w);
        usedH_ = std::max(usedH_, used.y + used.h);
        std::vector<Box> next;
        for (const Box& f : free_) {
            if (!f.overlaps(used)) {
                next.push_back(f);
                continue;
            }
            // The parts of f left, right, above and below the used box.
            if (used.x > f.x) {
                next.push_back({f.x, f.y, used.x - f.x, f.h});
            }
            if (used.x + used.w < f.x + f.w) {
                next.push_back({used.x + used.w, f.y, f.x + f.w - used.x - used.w, f.h});
            }
            if (used.y > f.y) {
                next.push_back({f.x, f.y, f.w, used.y - f.y});
            }
            if (used.y + used.h < f.y + f.h) {
                next.push_back({f.x, used.y + used.h, f.w, f.y + f.h - used.y - used.h});
            }
        }
        // Keep only the maximal ones.
        free_.clear();
        // A rectangle inside another offers no extra place and would only lengthen later searches.
        // The index test keeps one of two equal boxes; without it each would remove the other and
        // their free space would be lost.
        for (std::size_t i = 0; i < next.size(); ++i) {
            bool inside = false;
            for (std::size_t j = 0; j < next.size() && !inside; ++j) {
                if (i != j && next[j].contains(next[i]) &&
                    (!next[i].contains(next[j]) || j < i)) { // of two equal boxes keep the first
                    inside = true;
                }
            }
            if (!inside) {
                free_.push_back(next[i]);
            }
        }
    }

    std::vector<Box> free_;
    int usedW_ = 0, usedH_ = 0;
};

} // namespace

Layout pack(const std::vector<Picture>& pictures, int pageSize, int padding) {
    Layout layout;
    std::vector<Page> pages;
    std::size_t groupStart = 0;
    int group = pictures.empty() ? 0 : pictures.front().group;
    for (const Picture& picture : pictures) {
        // Moving groupStart past the existing pages closes them to the new group. Only a change
        // from the picture before is noticed, so a group's pictures must stand together: a group
        // that comes back later gets new pages.
        if (picture.group != group) {
            group = picture.group;
            groupStart = pages.size();
        }
        Placement placement;
        const int w = picture.width + 2 * padding, h = picture.height + 2 * padding;
        // A picture without area, or too large once its border is added on both sides, keeps page
        // -1 but still gets its entry in placements.
        if (picture.width > 0 && picture.height > 0 && w <= pageSize && h <= pageSize) {
            Box box{};
            std::size_t page = groupStart;
            while (page < pages.size() && !pages[page].insert(w, h, box)) {
                ++page;
            }
            // The size was checked above, so the insert into an empty page cannot fail and its
            // result is not needed.
            if (page == pages.size()) {
                pages.emplace_back(pageSize);
                pages.back().insert(w, h, box);
            }
            placement.page = static_cast<int>(page);
            // The box includes the border, the placement does not: with padding 2, a picture in
            // the box at (0, 0) is placed at (2, 2).
            placement.x = box.x + padding;
            placement.y = box.y + padding;
        }
        layout.placements.push_back(placement);
    }
    for (const Page& page : pages) {
        layout.pageWidth.push_back(page.usedWidth());
        layout.pageHeight.push_back(page.usedHeight());
    }
    return layout;
}

void blit(ke::Image& page, const ke::Image& picture, int x, int y, int padding) {
    if (picture.empty()) {
        return;
    }
    // The loops run over the picture and its border, and clamping maps each border position to the
    // nearest edge pixel: px of -2 and -1 both read column 0, and the border's corners repeat the
    // picture's corner pixels. The clamps need at least one row and column, hence the return for
    // an empty picture.
    for (int py = -padding; py < picture.height + padding; ++py) {
        const int ty = y + py;
        if (ty < 0 || ty >= page.height) {
            continue;
        }
        const int sy = std::clamp(py, 0, picture.height - 1);
        for (int px = -padding; px < picture.width + padding; ++px) {
            const int tx = x + px;
            if (tx < 0 || tx >= page.width) {
                continue;
            }
            const int sx = std::clamp(px, 0, picture.width - 1);
            std::memcpy(page.pixel(tx, ty), picture.pixel(sx, sy), 4);
        }
    }
}

ke::PictureOutline outline(const ke::Image& picture, const OutlineRule& rule) {
    const int w = picture.width, h = picture.height;
    // The supports of the grown pixels along x, y, x + y and x - y.
    int x0 = w, x1 = 0, y0 = h, y1 = 0;
    // Each minimum starts at the largest value it could take and each maximum at the smallest, so
    // the first visible pixel replaces them all.
    int s0 = w + h, s1 = 0, d0 = w, d1 = -h;
    bool any = false;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (picture.pixel(x, y)[3] == 0) {
                continue;
            }
            any = true;
            // The grown pixel runs from left to right and top to bottom, with the far edges
            // exclusive: x + 2 is one pixel for the visible one itself and one for the growth.
            // Each diagonal support uses the corner furthest out in its direction, such as bottom
            // left for the least x - y.
            const int left = std::max(0, x - 1), right = std::min(w, x + 2);
            const int top = std::max(0, y - 1), bottom = std::min(h, y + 2);
            x0 = std::min(x0, left);
            x1 = std::max(x1, right);
            y0 = std::min(y0, top);
            y1 = std::max(y1, bottom);
            s0 = std::min(s0, left + top);
            s1 = std::max(s1, right + bottom);
            d0 = std::min(d0, left - bottom);
            d1 = std::max(d1, right - top);
        }
    }
    ke::PictureOutline out;
    if (!any) {
        return out;
    }
    // Around the octagon from the top edge's left end; a corner the picture does not cut repeats.
    const int corners[ke::PictureOutline::kCorners][2] = {
        {std::max(x0, s0 - y0), y0}, {std::min(x1, d1 + y0), y0}, {x1, std::max(y0, x1 - d1)},
        {x1, std::min(y1, s1 - x1)}, {std::min(x1, s1 - y1), y1}, {std::max(x0, d0 + y1), y1},
        {x0, std::min(y1, x0 - d0)}, {x0, std::max(y0, s0 - x0)}};
    // Each corner is where a diagonal meets a side of the bounding box. With visible pixels at (2,
    // 5) and (5, 2), x0 and y0 are 1 and s0 is 5, so the top edge starts at (4, 1) and the left
    // edge at (1, 4), cutting off the empty corner between them. Corners stay within the picture,
    // whose sides must therefore fit 16 bits.
    for (int i = 0; i < ke::PictureOutline::kCorners; ++i) {
        out.x[i] = static_cast<int16_t>(corners[i][0]);
        out.y[i] = static_cast<int16_t>(corners[i][1]);
    }
    out.present = true;
    // Both areas are doubled, and so is minPixels below. Both limits must be met: at the default
    // rule a 100 x 100 picture must save 1024 pixels, not just its tenth of 1000, while for a 200
    // x 200 one the tenth, 4000, decides.
    const double rectangle = 2.0 * w * h, kept = static_cast<double>(out.doubleArea());
    if (kept > (1.0 - rule.minShare) * rectangle ||
        rectangle - kept < 2.0 * static_cast<double>(rule.minPixels)) {
        return ke::PictureOutline{};
    }
    return out;
}

std::string indexJson(const std::vector<Picture>& pictures, const Layout& layout,
                      const std::vector<std::string>& pageFiles,
                      const std::vector<ke::PictureOutline>& outlines) {
    // The ordered type keeps keys as inserted, so the same input gives the same text, with pages
    // and pictures in the order given.
    nlohmann::ordered_json index;
    index["format"] = 1;
    index["pages"] = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < pageFiles.size(); ++i) {
        index["pages"].push_back(
            {{"file", pageFiles[i]}, {"width", layout.pageWidth[i]}, {"height", layout.pageHeight[i]}});
    }
    index["images"] = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Placement& p = layout.placements[i];
        // An unplaced picture is left out of the index. Of two pictures with the same path, the
        // later entry replaces the earlier.
        if (p.page >= 0) {
            nlohmann::ordered_json entry = {{"page", p.page},
                                            {"x", p.x},
                                            {"y", p.y},
                                            {"width", pictures[i].width},
                                            {"height", pictures[i].height}};
            // The outlines may be fewer than the pictures, or none at all; a picture without one
            // simply has no "outline" key.
            if (i < outlines.size() && outlines[i].present) {
                const ke::PictureOutline& o = outlines[i];
                nlohmann::ordered_json corners = nlohmann::ordered_json::array();
                for (int k = 0; k < ke::PictureOutline::kCorners; ++k) {
                    corners.push_back(o.x[k]);
                    corners.push_back(o.y[k]);
                }
                entry["outline"] = corners;
            }
            index["images"][pictures[i].path] = entry;
        }
    }
    return index.dump(1) + "\n";
}

} // namespace atlas
