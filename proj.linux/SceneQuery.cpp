/*
 * Finds a node by the tail of its name path and writes a node tree out as JSON. A lookup splits
 * the path once, then walks the visible tree and compares each node's own name and its ancestors'
 * names with the parts. The dump is a separate recursion that also goes into hidden nodes and
 * reports their state. No state is kept between calls, so every answer describes the tree as it
 * stands at that moment.
 */
#include "SceneQuery.h"

#include "scene/Node.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "render/ClippingNode.h"
#include "render/LayerColor.h"
#include "render/Sprite.h"
#include "text/Label.h"
#include "ui/Button.h"
#include "ui/Text.h"
#include "ui/TextField.h"

namespace SceneQuery {

namespace {

// Compares from the last name upwards: for "panel/button_start" the node itself must be
// button_start and its parent panel. What lies above panel is not looked at, so a path need not
// start at the root.
bool matchesPath(const ke::Node* node, const std::vector<std::string>& parts) {
    const ke::Node* n = node;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!n || n->getName() != *it) {
            return false;
        }
        n = n->getParent();
    }
    return true;
}

// Walks in drawing order; the last match is the one drawn on top.
void search(ke::Node* node, const std::vector<std::string>& parts, ke::Node*& found) {
    // Returning here skips the whole subtree, which is how a hidden ancestor rules out all its
    // descendants.
    if (!node->isVisible()) {
        return;
    }
    const auto& children = node->getChildren();
    std::size_t i = 0;
    // Children with a negative z are drawn before their parent, so they are searched before the
    // parent is tested. The loop stops at the first child at 0 or above and so counts on the list
    // being sorted by z: for -1, 0, 2 the order is -1, the node, 0, 2.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
        search(children[i], parts, found);
    }
    if (matchesPath(node, parts)) {
        found = node;
    }
    for (; i < children.size(); ++i) {
        search(children[i], parts, found);
    }
}

nlohmann::json describe(const ke::Node* node) {
    nlohmann::json j;
    j["type"] = node->getTypeName();
    j["name"] = node->getName();
    j["tag"] = node->getTag();
    j["visible"] = node->isVisible();
    j["opacity"] = node->getDisplayedOpacity();
    j["z"] = node->getLocalZOrder();
    const ke::Size& size = node->getContentSize();
    const ke::AffineTransform world = node->getNodeToWorldTransform();
    ke::Rect box = world.apply(ke::Rect(0.f, 0.f, size.width, size.height));
    j["box"] = {box.origin.x, box.origin.y, box.size.width, box.size.height};
    nlohmann::json corners = nlohmann::json::array();
    for (const ke::Vec2& corner : {ke::Vec2(0.f, 0.f), ke::Vec2(size.width, 0.f),
                                   ke::Vec2(size.width, size.height), ke::Vec2(0.f, size.height)}) {
        const ke::Vec2 p = world.apply(corner);
        corners.push_back(p.x);
        corners.push_back(p.y);
    }
    j["corners"] = std::move(corners);
    if (auto* clip = dynamic_cast<const ke::ClippingNode*>(node)) {
        // What shows through: the stencil's box in the world (it is drawn in the clipping node's space).
        const ke::Node* stencil = clip->getStencil();
        if (stencil && stencil->getContentSize().width > 0.f && stencil->getContentSize().height > 0.f) {
            // The stencil's own transform comes first, taking its box into the clipping node's
            // space, and `world` then takes it on from there.
            const ke::Rect window = stencil->getNodeToParentTransform().then(world).apply(
                ke::Rect(0.f, 0.f, stencil->getContentSize().width, stencil->getContentSize().height));
            j["stencil"] = {window.origin.x, window.origin.y, window.size.width, window.size.height};
            j["inverted"] = clip->isInverted();
        }
    }
    if (auto* layer = dynamic_cast<const ke::LayerColor*>(node)) {
        const ke::Color3B& c = layer->getDisplayedColor();
        j["color"] = {c.r, c.g, c.b, layer->getDisplayedOpacity()};
    }
    if (auto* label = dynamic_cast<const ke::Label*>(node)) {
        j["text"] = label->getString();
    }
    if (auto* text = dynamic_cast<const ke::ui::Text*>(node)) {
        j["text"] = text->getString();
    }
    if (auto* field = dynamic_cast<const ke::ui::TextField*>(node)) {
        j["text"] = field->getString();
    }
    if (auto* sprite = dynamic_cast<const ke::Sprite*>(node)) {
        j["image"] = sprite->getImagePath();
    }
    if (auto* button = dynamic_cast<const ke::ui::Button*>(node)) {
        j["image"] = button->getImagePath(); // the look showing now
    }
    nlohmann::json children = nlohmann::json::array();
    for (const ke::Node* child : node->getChildren()) {
        children.push_back(describe(child));
    }
    j["children"] = std::move(children);
    return j;
}

} // namespace

bool splitPath(const std::string& path, std::vector<std::string>& parts) {
    parts.clear();
    std::size_t from = 0;
    for (;;) {
        std::size_t slash = path.find('/', from);
        std::string part = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        // A trailing '/' ends up here too: for "a/" `from` is 2, the length of the string, where
        // substr() is still valid and gives an empty part.
        if (part.empty()) {
            parts.clear();
            return false;
        }
        parts.push_back(std::move(part));
        if (slash == std::string::npos) {
            return true;
        }
        from = slash + 1;
    }
}

ke::Node* findTopmostVisible(ke::Node* root, const std::string& path) {
    std::vector<std::string> parts;
    if (!root || !splitPath(path, parts)) {
        return nullptr;
    }
    ke::Node* found = nullptr;
    search(root, parts, found);
    return found;
}

ke::Vec2 worldCentre(const ke::Node* node) {
    const ke::Size& size = node->getContentSize();
    // The midpoint is taken in the node's own space and then converted, so it stays the middle of
    // a turned or scaled node.
    return node->convertToWorldSpace(ke::Vec2(size.width / 2.f, size.height / 2.f));
}

std::string dumpJson(const ke::Node* root) {
    return root ? describe(root).dump(2) : "null";
}

} // namespace SceneQuery
