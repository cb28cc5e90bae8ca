#include "AtlasPacker.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstring>

namespace atlas {

namespace {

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
        if (found) {
            place(out);
        }
        return found;
    }

    int usedWidth() const { return usedW_; }
    int usedHeight() const { return usedH_; }

private:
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
        if (picture.group != group) {
            group = picture.group;
            groupStart = pages.size();
        }
        Placement placement;
        const int w = picture.width + 2 * padding, h = picture.height + 2 * padding;
        if (picture.width > 0 && picture.height > 0 && w <= pageSize && h <= pageSize) {
            Box box{};
            std::size_t page = groupStart;
            while (page < pages.size() && !pages[page].insert(w, h, box)) {
                ++page;
            }
            if (page == pages.size()) {
                pages.emplace_back(pageSize);
                pages.back().insert(w, h, box);
            }
            placement.page = static_cast<int>(page);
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

std::string indexJson(const std::vector<Picture>& pictures, const Layout& layout,
                      const std::vector<std::string>& pageFiles) {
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
        if (p.page >= 0) {
            index["images"][pictures[i].path] = {{"page", p.page},
                                                 {"x", p.x},
                                                 {"y", p.y},
                                                 {"width", pictures[i].width},
                                                 {"height", pictures[i].height}};
        }
    }
    return index.dump(1) + "\n";
}

} // namespace atlas
