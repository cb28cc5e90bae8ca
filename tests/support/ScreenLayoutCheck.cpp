#include "ScreenLayoutCheck.h"

#include "TempDir.h"
#include "render/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>

namespace kt {

namespace {

using nlohmann::json;

std::string str(const json& node, const char* key) {
    return node.contains(key) && node.at(key).is_string() ? node.at(key).get<std::string>() : std::string();
}

constexpr float kDesignWidth = 640.f;
constexpr float kDesignHeight = 1136.f;
constexpr float kInsideTolerance = 0.5f; // a text may stand this far past its picture's edge (rounding)
constexpr float kOverlapTolerance = 1.f; // two texts overlapping by this much or less only touch
constexpr int kVeilAlpha = 128;
constexpr float kRimMargin = 4.f; // words keep this far from the sides of the picture they are on          //
                                  // a colour layer this opaque hides what lies under it

struct Point {
    float x, y;
};
using Quad = std::array<Point, 4>; // counter-clockwise: lower left, lower right, upper right, upper left

// A picture's alpha, read from the built content once per run, and the box of its inked pixels.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> alpha;                // rows top first
    int inkX0 = 0, inkY0 = 0, inkX1 = 0, inkY1 = 0; // [x0, x1) x [y0, y1), rows top first
    std::uint8_t at(int x, int y) const {
        return alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)];
    }
};

constexpr std::uint8_t kInkAlpha = 32; // a pixel this opaque is drawn

const Picture* pictureOf(const std::string& image) {
    static std::map<std::string, std::unique_ptr<Picture>> cache;
    auto it = cache.find(image);
    if (it != cache.end()) {
        return it->second.get();
    }
    std::unique_ptr<Picture> picture;
    const std::string path = std::string(KOBAL_RESOURCES_DIR) + "/" + image;
    const std::string bytes = ::access(path.c_str(), R_OK) == 0 ? readFile(path) : std::string();
    ke::Image decoded;
    std::string error;
    if (!bytes.empty() &&
        ke::decodePNG(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), decoded, error)) {
        picture = std::make_unique<Picture>();
        picture->width = decoded.width;
        picture->height = decoded.height;
        picture->alpha.resize(static_cast<std::size_t>(decoded.width) *
                              static_cast<std::size_t>(decoded.height));
        picture->inkX0 = decoded.width;
        picture->inkY0 = decoded.height;
        for (int y = 0; y < decoded.height; ++y) {
            for (int x = 0; x < decoded.width; ++x) {
                const std::uint8_t a = decoded.pixel(x, y)[3];
                picture->alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(decoded.width) +
                               static_cast<std::size_t>(x)] = a;
                if (a >= kInkAlpha) {
                    picture->inkX0 = std::min(picture->inkX0, x);
                    picture->inkY0 = std::min(picture->inkY0, y);
                    picture->inkX1 = std::max(picture->inkX1, x + 1);
                    picture->inkY1 = std::max(picture->inkY1, y + 1);
                }
            }
        }
        if (picture->inkX1 <= picture->inkX0) {
            picture->inkX0 = picture->inkY0 = picture->inkX1 = picture->inkY1 = 0;
        }
    }
    return (cache[image] = std::move(picture)).get();
}

struct Entry {
    const json* node;
    int parent; // index in the flat list, -1 for the root
    bool shown;
    bool clipped; // under a clipping node
    int screen;   // how many veils were drawn before it
    Quad quad;
    const Picture* picture; // the sprite's or button's image, when it could be read
    int order = 0;          // place in drawing order
    // Under clipping nodes: the world box that shows through, or unknown (a clip without a stencil box, an
    // inverted one).
    bool windowKnown = true;
    float wx0 = -1e9f, wy0 = -1e9f, wx1 = 1e9f, wy1 = 1e9f;
};

// The point of a node's quad at the fractions (u, v) of its width and height (v upward).
Point along(const Quad& q, float u, float v) {
    return {q[0].x + u * (q[1].x - q[0].x) + v * (q[3].x - q[0].x),
            q[0].y + u * (q[1].y - q[0].y) + v * (q[3].y - q[0].y)};
}

// The fractions (u, v) of a world point in a node's quad; false for a degenerate quad.
bool fractions(const Quad& q, Point p, float& u, float& v) {
    const float ax = q[1].x - q[0].x, ay = q[1].y - q[0].y;
    const float bx = q[3].x - q[0].x, by = q[3].y - q[0].y;
    const float det = ax * by - ay * bx;
    if (std::fabs(det) < 1e-6f) {
        return false;
    }
    const float px = p.x - q[0].x, py = p.y - q[0].y;
    u = (px * by - py * bx) / det;
    v = (ax * py - ay * px) / det;
    return true;
}

// Whether a picture is drawn (inked) at a world point.
bool inkedAt(const Entry& e, Point p) {
    if (!e.windowKnown || p.x < e.wx0 || p.x > e.wx1 || p.y < e.wy0 || p.y > e.wy1) {
        return false; // clipped away, or shown where it cannot be told
    }
    float u = 0.f, v = 0.f;
    if (!fractions(e.quad, p, u, v) || u < 0.f || u > 1.f || v < 0.f || v > 1.f) {
        return false;
    }
    if (!e.picture) {
        return true; // no picture to look at: its box is all there is
    }
    const int x = std::min(e.picture->width - 1, static_cast<int>(u * static_cast<float>(e.picture->width)));
    const int y =
        std::min(e.picture->height - 1, static_cast<int>((1.f - v) * static_cast<float>(e.picture->height)));
    return e.picture->at(x, y) > 0;
}

// What a text covers: the inked part of a caption picture, or a label's box less the room above and below
// the letters that every line keeps (18 % of a line at the top and at the bottom).
Quad inkOf(const Entry& e) {
    if (!e.picture || e.picture->inkX1 <= e.picture->inkX0) {
        const std::string text = str(*e.node, "text");
        const float lines = 1.f + static_cast<float>(std::count(text.begin(), text.end(), '\n'));
        const float room = 0.18f / lines;
        return {along(e.quad, 0.f, room), along(e.quad, 1.f, room), along(e.quad, 1.f, 1.f - room),
                along(e.quad, 0.f, 1.f - room)};
    }
    const Picture& p = *e.picture;
    const float u0 = static_cast<float>(p.inkX0) / static_cast<float>(p.width);
    const float u1 = static_cast<float>(p.inkX1) / static_cast<float>(p.width);
    const float v0 = 1.f - static_cast<float>(p.inkY1) / static_cast<float>(p.height);
    const float v1 = 1.f - static_cast<float>(p.inkY0) / static_cast<float>(p.height);
    return {along(e.quad, u0, v0), along(e.quad, u1, v0), along(e.quad, u1, v1), along(e.quad, u0, v1)};
}

Quad quadOf(const json& node) {
    Quad q{};
    if (node.contains("corners") && node.at("corners").size() == 8) {
        const json& c = node.at("corners");
        for (int i = 0; i < 4; ++i) {
            q[i] = {c[2 * i].get<float>(), c[2 * i + 1].get<float>()};
        }
        return q;
    }
    const json& b = node.at("box");
    const float x = b[0].get<float>(), y = b[1].get<float>(), w = b[2].get<float>(), h = b[3].get<float>();
    return {Point{x, y}, Point{x + w, y}, Point{x + w, y + h}, Point{x, y + h}};
}

Quad rectQuad(float x0, float y0, float x1, float y1) {
    return {Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}};
}

struct Bounds {
    float x0, y0, x1, y1;
};

Bounds boundsOf(const Quad& q) {
    Bounds b{q[0].x, q[0].y, q[0].x, q[0].y};
    for (const Point& p : q) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

float area(const Quad& q) {
    float a = 0.f;
    for (int i = 0; i < 4; ++i) {
        const Point& p = q[i];
        const Point& n = q[(i + 1) % 4];
        a += p.x * n.y - n.x * p.y;
    }
    return a / 2.f; // signed: positive counter-clockwise
}

// Whether p lies inside the convex quad, allowing `tolerance` past its edges.
bool contains(const Quad& q, Point p, float tolerance) {
    const float orientation = area(q) >= 0.f ? 1.f : -1.f;
    for (int i = 0; i < 4; ++i) {
        const Point& a = q[i];
        const Point& b = q[(i + 1) % 4];
        const float ex = b.x - a.x, ey = b.y - a.y;
        const float length = std::hypot(ex, ey);
        if (length <= 0.f) {
            continue;
        }
        // Distance of p to the edge's line, positive on the inner side.
        const float inner = orientation * (ex * (p.y - a.y) - ey * (p.x - a.x)) / length;
        if (inner < -tolerance) {
            return false;
        }
    }
    return true;
}

bool inside(const Quad& inner, const Quad& outer) {
    for (const Point& p : inner) {
        if (!contains(outer, p, kInsideTolerance)) {
            return false;
        }
    }
    return true;
}

// Separating axes: the quads overlap when their shadows on every edge normal overlap by more than the
// tolerance.
bool overlap(const Quad& a, const Quad& b) {
    for (const Quad* q : {&a, &b}) {
        for (int i = 0; i < 4; ++i) {
            const Point& p = (*q)[i];
            const Point& n = (*q)[(i + 1) % 4];
            float ax = -(n.y - p.y), ay = n.x - p.x;
            const float length = std::hypot(ax, ay);
            if (length <= 0.f) {
                continue;
            }
            ax /= length;
            ay /= length;
            float minA = 1e9f, maxA = -1e9f, minB = 1e9f, maxB = -1e9f;
            for (const Point& v : a) {
                const float d = v.x * ax + v.y * ay;
                minA = std::min(minA, d);
                maxA = std::max(maxA, d);
            }
            for (const Point& v : b) {
                const float d = v.x * ax + v.y * ay;
                minB = std::min(minB, d);
                maxB = std::max(maxB, d);
            }
            if (std::min(maxA, maxB) - std::max(minA, minB) <= kOverlapTolerance) {
                return false;
            }
        }
    }
    return true;
}

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}
bool startsWith(const std::string& s, const std::string& start) {
    return s.compare(0, start.size(), start) == 0;
}

int intOf(const json& node, const char* key, int otherwise) {
    if (node.contains(key)) {
        const json& v = node.at(key);
        if (v.is_number()) {
            return v.get<int>();
        }
    }
    return otherwise;
}

bool boolOf(const json& node, const char* key, bool otherwise) {
    if (node.contains(key)) {
        const json& v = node.at(key);
        if (v.is_boolean()) {
            return v.get<bool>();
        }
    }
    return otherwise;
}

bool hasArea(const Quad& q) {
    return std::fabs(area(q)) >= 1.f;
}

// A picture whose words are the text (see the header).
bool isCaptionPicture(const std::vector<Entry>& all, const Entry& e) {
    const std::string image = str(*e.node, "image");
    if (!endsWith(image, "_chi.png") && !endsWith(image, "_eng.png")) {
        return false;
    }
    const std::string name = str(*e.node, "name");
    if (endsWith(name, "_ch") || endsWith(name, "_en") || startsWith(name, "text_") ||
        startsWith(name, "title")) {
        return true;
    }
    return name.empty() && e.parent >= 0 && str(*all[e.parent].node, "type") == "Button";
}

bool isText(const std::vector<Entry>& all, const Entry& e) {
    if (!e.shown || !hasArea(e.quad)) {
        return false;
    }
    const std::string text = str(*e.node, "text");
    if (text.find_first_not_of(" \t\n") != std::string::npos) {
        return true;
    }
    return isCaptionPicture(all, e);
}

// A tag pinned over a corner of its panel ("image/iap/badge_hot_eng.png"): made to stand out of it.
bool isBadge(const Entry& e) {
    const std::string image = str(*e.node, "image");
    return startsWith(image.substr(image.find_last_of('/') + 1), "badge_");
}

// Lights, glows and sparks are drawn over and behind the art and carry no words.
bool isDecoration(const std::string& image) {
    const std::string file = image.substr(image.find_last_of('/') + 1);
    for (const char* word : {"glow", "light", "shine", "rays", "spark"}) {
        if (file.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool isPicture(const std::vector<Entry>& all, const Entry& e) {
    if (!e.shown || !hasArea(e.quad) || isCaptionPicture(all, e)) {
        return false;
    }
    return str(*e.node, "type") == "Button" || !str(*e.node, "image").empty();
}

bool isVeil(const Entry& e) {
    if (!e.shown || !e.node->contains("color")) {
        return false;
    }
    const json& color = e.node->at("color");
    const Bounds b = boundsOf(e.quad);
    return color.size() == 4 && color[3].get<int>() >= kVeilAlpha && b.x0 <= 0.5f && b.y0 <= 0.5f &&
           b.x1 >= kDesignWidth - 0.5f && b.y1 >= kDesignHeight - 0.5f;
}

// Drawing order: the children below the parent's z first, then the node, then the others.
struct Window {
    bool known = true;
    float x0 = -1e9f, y0 = -1e9f, x1 = 1e9f, y1 = 1e9f;
};

void flatten(const json& node, int parent, bool shown, bool clipped, Window window, int& screen, int& order,
             std::vector<Entry>& out) {
    const bool visible = boolOf(node, "visible", true) && intOf(node, "opacity", 255) > 0;
    const json& children = node.at("children");
    std::size_t i = 0;
    const bool nowShown = shown && visible;
    const bool nowClipped = clipped || str(node, "type") == "ClippingNode";
    const int self = static_cast<int>(out.size());
    const std::string image = str(node, "image");
    out.push_back(Entry{&node, parent, nowShown, clipped, screen, quadOf(node),
                        image.empty() ? nullptr : pictureOf(image)});
    out[self].windowKnown = window.known;
    out[self].wx0 = window.x0;
    out[self].wy0 = window.y0;
    out[self].wx1 = window.x1;
    out[self].wy1 = window.y1;
    if (str(node, "type") == "ClippingNode") {
        if (node.contains("stencil") && !boolOf(node, "inverted", false)) {
            const json& st = node.at("stencil");
            window.x0 = std::max(window.x0, st[0].get<float>());
            window.y0 = std::max(window.y0, st[1].get<float>());
            window.x1 = std::min(window.x1, st[0].get<float>() + st[2].get<float>());
            window.y1 = std::min(window.y1, st[1].get<float>() + st[3].get<float>());
        } else {
            window.known = false;
        }
    }
    // The children below the node's z are drawn before it.
    for (; i < children.size() && intOf(children[i], "z", 0) < 0; ++i) {
        flatten(children[i], self, nowShown, nowClipped, window, screen, order, out);
    }
    // A veil covers what was drawn before it: it and everything after it are a new screen.
    if (isVeil(out[self])) {
        ++screen;
    }
    out[self].screen = screen;
    out[self].order = order++;
    for (; i < children.size(); ++i) {
        flatten(children[i], self, nowShown, nowClipped, window, screen, order, out);
    }
}

// --- what the art says about itself ---------------------------------------------------------------------
// Boxes in a picture's own pixels (x to the right, y down from its top), from the pictures' sources in
// content/art/.
struct PixelBox {
    float x0, y0, x1, y1;
};

// Pictures whose drawn part is larger than the part that takes words: a title ribbon's folded ends lie
// behind its front band, a sign's gold rim around its plate.
struct WritingArea {
    const char* image;
    PixelBox box;
};
const WritingArea kWritingAreas[] = {
    {"image/common/title_ribbon.png", {56.f, 10.f, 424.f, 78.f}},
    {"image/line/sign_plate.png", {11.f, 11.f, 333.f, 65.f}},
};

// Words drawn into art, read from the picture's SVG source in content/art/ (its <text> elements, under
// translate / scale groups), for the pictures whose words overlays must leave alone: the lobby's machine
// buttons (image/gameicon/). Text marked class="art" is part of the picture (the 777 button's reels of
// sevens), not words. A line's box is estimated from its font size and letters: capitals and digits
// about 0.74 em wide, small letters 0.62, Chinese 1 em; from 0.74 em above the baseline (0.88 with Chinese)
// to 0.12 em below.
const char* const kPicturesWithWords[] = {"image/gameicon/"};

struct Words {
    std::string text;
    PixelBox box;
};

struct SvgTransform {
    float scale = 1.f, dx = 0.f, dy = 0.f; // p' = p * scale + d
    SvgTransform then(const SvgTransform& outer) const {
        return {scale * outer.scale, dx * outer.scale + outer.dx, dy * outer.scale + outer.dy};
    }
};

std::string attribute(const std::string& attrs, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const std::size_t at = (" " + attrs).find(key);
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t from = at + key.size() - 1;
    const std::size_t to = attrs.find('"', from);
    return to == std::string::npos ? "" : attrs.substr(from, to - from);
}

float number(const std::string& text, float otherwise) {
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    return end == text.c_str() ? otherwise : v;
}

// "translate(8,-4) scale(0.96)": applied right to left, as SVG does. False for anything else.
bool parseTransform(const std::string& text, SvgTransform& out) {
    out = SvgTransform{};
    std::vector<SvgTransform> steps;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == ',')) {
            ++at;
        }
        if (at >= text.size()) {
            break;
        }
        const std::size_t open = text.find('(', at), close = text.find(')', at);
        if (open == std::string::npos || close == std::string::npos) {
            return false;
        }
        const std::string op = text.substr(at, open - at);
        std::string args = text.substr(open + 1, close - open - 1);
        std::replace(args.begin(), args.end(), ',', ' ');
        float a = 0.f, b = 0.f;
        const int n = std::sscanf(args.c_str(), "%f %f", &a, &b);
        if (op == "translate" && n >= 1) {
            steps.push_back({1.f, a, n >= 2 ? b : 0.f});
        } else if (op == "scale" && n >= 1 && (n == 1 || a == b)) {
            steps.push_back({a, 0.f, 0.f});
        } else {
            return false;
        }
        at = close + 1;
    }
    // The rightmost step applies first.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        out = out.then(*it);
    }
    return true;
}

// Decodes one UTF-8 code point at `at`, moving past it.
unsigned nextCodePoint(const std::string& s, std::size_t& at) {
    const auto c = static_cast<unsigned char>(s[at]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    unsigned cp = extra == 3 ? c & 0x07u : extra == 2 ? c & 0x0Fu : extra == 1 ? c & 0x1Fu : c;
    ++at;
    while (extra-- > 0 && at < s.size()) {
        cp = (cp << 6) | (static_cast<unsigned char>(s[at++]) & 0x3Fu);
    }
    return cp;
}

std::vector<Words> readWords(const std::string& svgPath) {
    std::vector<Words> out;
    if (::access(svgPath.c_str(), R_OK) != 0) {
        return out;
    }
    const std::string svg = readFile(svgPath);
    std::vector<SvgTransform> stack{SvgTransform{}};
    std::vector<bool> pushed;
    std::size_t at = 0;
    while ((at = svg.find('<', at)) != std::string::npos) {
        const std::size_t end = svg.find('>', at);
        if (end == std::string::npos) {
            break;
        }
        const std::string tag = svg.substr(at + 1, end - at - 1);
        at = end + 1;
        const bool selfClosing = !tag.empty() && tag.back() == '/';
        if (tag.rfind("g", 0) == 0 && (tag.size() == 1 || tag[1] == ' ')) {
            if (!selfClosing) {
                SvgTransform t;
                const std::string transform = attribute(tag, "transform");
                if (!transform.empty() && !parseTransform(transform, t)) {
                    t = SvgTransform{0.f, -1e6f, -1e6f}; // unknown: its words are left out
                }
                stack.push_back(t.then(stack.back()));
            }
        } else if (tag == "/g") {
            if (stack.size() > 1) {
                stack.pop_back();
            }
        } else if (tag.rfind("text", 0) == 0 && tag.size() > 4 && tag[4] == ' ' &&
                   attribute(tag, "class") != "art") {
            const std::size_t close = svg.find("</text>", at);
            if (close == std::string::npos) {
                break;
            }
            std::string text;
            bool inTag = false;
            for (std::size_t i = at; i < close; ++i) {
                inTag = svg[i] == '<' ? true : svg[i] == '>' ? false : inTag;
                if (!inTag && svg[i] != '>') {
                    text += svg[i];
                }
            }
            at = close + 7;
            const SvgTransform& t = stack.back();
            if (t.scale <= 0.f) {
                continue;
            }
            const float size = number(attribute(tag, "font-size"), 16.f);
            const float spacing = number(attribute(tag, "letter-spacing"), 0.f);
            float width = 0.f;
            bool chinese = false;
            int letters = 0;
            for (std::size_t i = 0; i < text.size();) {
                const unsigned cp = nextCodePoint(text, i);
                float em = 0.65f;
                if (cp >= 0x2E80) {
                    em = 1.f;
                    chinese = true;
                } else if (cp == ' ') {
                    em = 0.35f;
                } else if ((cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9')) {
                    em = 0.74f;
                } else if (cp >= 'a' && cp <= 'z') {
                    em = 0.62f;
                }
                width += em * size + spacing;
                ++letters;
            }
            if (letters == 0) {
                continue;
            }
            const float x = number(attribute(tag, "x"), 0.f), y = number(attribute(tag, "y"), 0.f);
            const std::string anchor = attribute(tag, "text-anchor");
            const float x0 = anchor == "middle" ? x - width / 2.f : anchor == "end" ? x - width : x;
            const float top = y - (chinese ? 0.88f : 0.74f) * size, bottom = y + 0.12f * size;
            out.push_back(Words{text,
                                {x0 * t.scale + t.dx, top * t.scale + t.dy, (x0 + width) * t.scale + t.dx,
                                 bottom * t.scale + t.dy}});
        }
    }
    return out;
}

const std::vector<Words>& wordsOf(const std::string& image) {
    static std::map<std::string, std::vector<Words>> cache;
    auto it = cache.find(image);
    if (it == cache.end()) {
        std::vector<Words> words;
        for (const char* prefix : kPicturesWithWords) {
            if (startsWith(image, prefix) && endsWith(image, ".png")) {
                words = readWords(std::string(KOBAL_SOURCE_DIR) + "/content/art/" +
                                  image.substr(0, image.size() - 4) + ".svg");
            }
        }
        it = cache.emplace(image, std::move(words)).first;
    }
    return it->second;
}

// The frame a scrolling list passes under (the lobby's bottom bar, the title bar): what lies under it is out
// of sight.
bool isFrame(const std::string& image) {
    return image == "image/lobby/bottom_bar.png" || image == "image/title/titlebar_bg.png";
}

// Pictures made to go over words: the daily bonus's stamps, the coin store's strike through the old amount.
bool isStamp(const std::string& image) {
    return image.find("/sign_accepted") != std::string::npos || image.find("/strike") != std::string::npos;
}

// A box of a picture's pixels in the world.
Quad quadOfPixels(const Entry& e, const PixelBox& box) {
    const float w = static_cast<float>(e.picture->width), h = static_cast<float>(e.picture->height);
    const float u0 = box.x0 / w, u1 = box.x1 / w, v0 = 1.f - box.y1 / h, v1 = 1.f - box.y0 / h;
    return {along(e.quad, u0, v0), along(e.quad, u1, v0), along(e.quad, u1, v1), along(e.quad, u0, v1)};
}

// Words on a button keep clear of its rounded ends: a tenth of its width at either side.
bool clearOfEnds(const Quad& ink, const Quad& button) {
    return inside(ink, {along(button, 0.1f, 0.f), along(button, 0.9f, 0.f), along(button, 0.9f, 1.f),
                        along(button, 0.1f, 1.f)});
}

// The middle 80 % of a text's width.
Quad mostOf(const Quad& q) {
    return {along(q, 0.1f, 0.f), along(q, 0.9f, 0.f), along(q, 0.9f, 1.f), along(q, 0.1f, 1.f)};
}

// The samples of a text's ink: a grid pulled 1.5 px in from its edges.
std::vector<Point> samplesOf(const Quad& ink, int columns, int rows) {
    std::vector<Point> out;
    const Bounds b = boundsOf(ink);
    const float inset = 1.5f;
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c) {
            const Point p = along(ink, static_cast<float>(c) / static_cast<float>(columns),
                                  static_cast<float>(r) / static_cast<float>(rows));
            out.push_back(
                {std::clamp(p.x, b.x0 + inset, b.x1 - inset), std::clamp(p.y, b.y0 + inset, b.y1 - inset)});
        }
    }
    return out;
}

// Whether a text's ink lies on its picture: inside the picture's box, and over its drawn pixels (or its
// writing area) everywhere, sampled on a grid, a few misses allowed for antialiased rims.
bool liesOn(const Quad& ink, const Entry& host) {
    if (!host.picture) {
        return inside(ink, host.quad);
    }
    const std::string image = str(*host.node, "image");
    for (const WritingArea& area : kWritingAreas) {
        if (image == area.image) {
            return inside(ink, quadOfPixels(host, area.box));
        }
    }
    int misses = 0;
    for (const Point& q : samplesOf(ink, 24, 8)) {
        if (!contains(host.quad, q, kInsideTolerance)) {
            return false;
        }
        // Drawn there, and a little way to either side: words keep clear of their picture's rim.
        const bool drawn = inkedAt(host, q) && inkedAt(host, {q.x - kRimMargin, q.y}) &&
                           inkedAt(host, {q.x + kRimMargin, q.y});
        misses += drawn ? 0 : 1;
    }
    return misses <= 2;
}

std::string describe(const Entry& e) {
    const json& n = *e.node;
    std::string what = str(n, "text");
    if (what.empty()) {
        what = str(n, "image");
    }
    for (char& c : what) {
        c = c == '\n' ? '|' : c;
    }
    const Bounds b = boundsOf(e.quad);
    char box[96];
    std::snprintf(box, sizeof box, " [%.0f, %.0f, %.0f x %.0f]", static_cast<double>(b.x0),
                  static_cast<double>(b.y0), static_cast<double>(b.x1 - b.x0),
                  static_cast<double>(b.y1 - b.y0));
    const std::string name = str(n, "name");
    return (name.empty() ? str(n, "type") : name) + " \"" + what + "\"" + box;
}

bool isAncestor(const std::vector<Entry>& all, int ancestor, int node) {
    for (int at = all[node].parent; at >= 0; at = all[at].parent) {
        if (at == ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string LayoutReport::describe() const {
    std::string out;
    for (const std::string& fault : faults) {
        out += fault + "\n";
    }
    return out;
}

LayoutReport checkScreenLayout(const json& tree, const std::string& screen) {
    LayoutReport report;
    report.screen = screen;
    std::vector<Entry> all;
    int screens = 0;
    int order = 0;
    flatten(tree, -1, true, false, Window{}, screens, order, all);
    report.screens = screens + 1;

    struct Text {
        int index;        // the text's node, or the picture its words are drawn into
        Quad quad;        // what it covers
        std::string what; // for the messages
        bool drawnIn;     // words of a picture's own art
    };
    std::vector<Text> texts;
    static const json kDesignAreaNode = {{"name", "design area"}, {"children", json::array()}};
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
        const Entry& e = all[i];
        // Words drawn into a picture.
        if (e.shown && e.picture && !isCaptionPicture(all, e)) {
            for (const Words& words : wordsOf(str(*e.node, "image"))) {
                texts.push_back(Text{i, quadOfPixels(e, words.box),
                                     "the words \"" + words.text + "\" of " + describe(e), true});
            }
        }
        if (!isText(all, e)) {
            continue;
        }
        const Quad ink = inkOf(e);
        const Bounds b = boundsOf(ink);
        const Point middle{(b.x0 + b.x1) / 2.f, (b.y0 + b.y1) / 2.f};
        // The picture it is written on.
        int host = -1;
        for (int at = e.parent; at >= 0 && host < 0; at = all[at].parent) {
            if (isPicture(all, all[at])) {
                host = at;
            }
        }
        if (host < 0) {
            // The topmost picture drawn under its middle whose box holds most of it (the middle 80 % of its
            // width: a picture it overhangs a little is still the one it is on, a small one it covers is
            // not); failing that, the topmost under its middle (which it then leaves).
            int under = -1;
            int underOrder = -1, hostOrder = -1;
            for (int j = 0; j < static_cast<int>(all.size()); ++j) {
                const Entry& p = all[j];
                if (p.order < e.order && p.screen == e.screen && isPicture(all, p) &&
                    !isDecoration(str(*p.node, "image")) && inkedAt(p, middle)) {
                    if (p.order > underOrder) {
                        under = j;
                        underOrder = p.order;
                    }
                    if (inside(mostOf(ink), p.quad) && p.order > hostOrder) {
                        host = j;
                        hostOrder = p.order;
                    }
                }
            }
            host = host >= 0 ? host : under;
        }
        const Entry designArea{
            &kDesignAreaNode, -1, true, false, e.screen, rectQuad(0.f, 0.f, kDesignWidth, kDesignHeight),
            nullptr};
        const Entry& area = host >= 0 ? all[host] : designArea;
        Quad quad = ink;
        if (e.clipped) {
            // Cut to what shows through its clipping window: only that counts.
            if (!e.windowKnown) {
                continue; // where it shows cannot be told
            }
            const float x0 = std::max(b.x0, e.wx0), y0 = std::max(b.y0, e.wy0);
            const float x1 = std::min(b.x1, e.wx1), y1 = std::min(b.y1, e.wy1);
            if (x1 - x0 <= kOverlapTolerance || y1 - y0 <= kOverlapTolerance) {
                continue; // scrolled out of sight
            }
            quad = rectQuad(x0, y0, x1, y1);
        } else if (!liesOn(ink, isBadge(e) ? designArea : area) ||
                   (host >= 0 && str(*area.node, "type") == "Button" && !clearOfEnds(ink, area.quad))) {
            report.faults.push_back(screen + ": " + describe(e) + " leaves " + describe(area));
        }
        texts.push_back(Text{i, quad, describe(e), false});
    }
    // What a frame drawn later covers has scrolled out of sight.
    texts.erase(std::remove_if(texts.begin(), texts.end(),
                               [&](const Text& t) {
                                   const std::vector<Point> samples = samplesOf(t.quad, 12, 4);
                                   for (const Entry& p : all) {
                                       if (p.order > all[t.index].order && p.shown &&
                                           p.screen == all[t.index].screen &&
                                           isFrame(str(*p.node, "image"))) {
                                           for (const Point& q : samples) {
                                               if (inkedAt(p, q)) {
                                                   return true;
                                               }
                                           }
                                       }
                                   }
                                   return false;
                               }),
                texts.end());
    report.texts = static_cast<int>(texts.size());

    // No two texts of a screen over each other (the words of one picture are one text).
    for (std::size_t a = 0; a < texts.size(); ++a) {
        for (std::size_t b = a + 1; b < texts.size(); ++b) {
            const int ia = texts[a].index, ib = texts[b].index;
            if (all[ia].screen != all[ib].screen || ia == ib || isAncestor(all, ia, ib) ||
                isAncestor(all, ib, ia)) {
                continue;
            }
            if (overlap(texts[a].quad, texts[b].quad)) {
                report.faults.push_back(screen + ": " + texts[b].what + " covers " + texts[a].what);
            }
        }
    }

    // No picture drawn over a text hides part of it (lights, glows and stamps aside).
    for (const Text& t : texts) {
        const Entry& te = all[t.index];
        const std::vector<Point> samples = samplesOf(t.quad, 12, 4);
        for (int j = 0; j < static_cast<int>(all.size()); ++j) {
            const Entry& p = all[j];
            if (p.order <= te.order || p.screen != te.screen || !isPicture(all, p) || j == t.index ||
                isDecoration(str(*p.node, "image")) || isStamp(str(*p.node, "image")) ||
                isAncestor(all, t.index, j)) {
                continue;
            }
            int hidden = 0;
            for (const Point& q : samples) {
                hidden += inkedAt(p, q) ? 1 : 0;
            }
            if (hidden >= 3) {
                report.faults.push_back(screen + ": " + describe(p) + " is drawn over " + t.what);
            }
        }
    }
    return report;
}

LayoutReport expectTidyLayout(const json& tree, const std::string& screen) {
    LayoutReport report = checkScreenLayout(tree, screen);
    for (const std::string& fault : report.faults) {
        ADD_FAILURE() << fault;
    }
    return report;
}

} // namespace kt
