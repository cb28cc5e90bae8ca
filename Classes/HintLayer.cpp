/*
 * Builds a pop-up with the rules of one game and closes it on a tap. init picks a page builder by
 * game kind; three of the four builders go through loadPage, which sets container, and then put
 * their own labels over the layout's. init then plays the opening on container, and its last step
 * sets canClose. onTouchBegan clears that flag, shrinks container and ends in leaveOver, so
 * container must be set by the time init returns.
 */
#include "HintLayer.h"

#include "LanguageHelper.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "layout/CSBLoader.h"
#include "text/Label.h"

#include <cstdio>
#include <string>

namespace {

constexpr float kLineTextSize = 36.f;
const ke::Color4B kCatOutline(255, 0, 0, 255);
constexpr int kCatOutlineWidth = 2;

// A layout label's stand-in: the new label takes its place and the layout label hides.
ke::Label* replaceLabel(ke::Node* layoutLabel, const char* text, float size) {
    // The new label has no parent yet. The caller must add it beside the layout label, because the
    // copied position counts from that label's parent.
    ke::Label* label = ke::Label::createWithSystemFont(text, HintLayer::TEXT_FONT, size);
    label->setPosition(layoutLabel->getPosition());
    layoutLabel->setVisible(false);
    return label;
}

} // namespace

HintLayer* HintLayer::create(KIND_GAME game) {
    return ke::createRef<HintLayer>(game);
}

bool HintLayer::init(KIND_GAME kind) {
    if (!PopLayer::init()) {
        return false;
    }
    // Stays false until openOver runs at the end of the opening, so an early tap cannot start the
    // shrink while the page still springs.
    canClose = false;
    game = kind;
    switch (game) {
    case GAME_HAPPYSLOT:
        initHappySLot();
        break;
    case GAME_CAT:
        initCat();
        break;
    case GAME_LINE:
        initLine();
        break;
    case GAME_LUCKYSPIN:
        initLuckySpin();
        break;
    default:
        ke::log("HintLayer: no rules page for game %d", static_cast<int>(game));
        break;
    }
    // Null here means an empty builder, an unknown kind, a layout that did not load or one without
    // the node. onTouchBegan uses container unchecked, so it has to be filled in.
    if (!container) {
        // No page to show: an empty one still opens and closes like the others.
        container = ke::Node::create();
        container->setPosition(getContentSize().width / 2.f, getContentSize().height / 2.f);
        addChild(container);
    }
    container->setScale(0.f);
    // The swings narrow from 4% to 2% before resting at 1.0. The steps add up to 0.06 + 0.06 +
    // 0.09 + 0.09 + 0.1 = 0.4 s, the value of OPEN_DURATION, which is not read here: change both
    // together.
    container->runAction(
        ke::Sequence::create(ke::ScaleTo::create(0.06f, 1.04f), ke::ScaleTo::create(0.06f, 0.96f),
                             ke::ScaleTo::create(0.09f, 1.02f), ke::ScaleTo::create(0.09f, 0.98f),
                             ke::ScaleTo::create(0.1f, 1.0f), ke::CallFunc::create([this] { openOver(); })));
    return true;
}

bool HintLayer::loadPage(const char* layoutFile) {
    ke::Node* root = ke::CSBLoader::createNodeFromFile(layoutFile);
    if (!root) {
        return false; // the loader has said why
    }
    // Added before the search for its container, so the art stays on screen even when false is
    // returned.
    addChild(root);
    container = root->getChildByName("container");
    if (!container) {
        ke::log("%s: no node \"container\"; the page shows unscaled", layoutFile);
        return false;
    }
    LanguageHelper::showLanguageSubtree(container); // the page's "..._ch" / "..._en" nodes, at any depth
    return true;
}

std::string HintLayer::happySlotEntryText(int entry) {
    // The tenth entry needs its own case, since 10 * 111 would give "1110"; entry 3 gives "333".
    if (entry == HAPPY_SLOT_ENTRIES) {
        return "000";
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", entry * 111);
    return text;
}

void HintLayer::initHappySLot() {
    if (!loadPage(HAPPY_SLOT_LAYOUT)) {
        return;
    }
    // Counts from 1 because i is both the number in the node's name and the entry passed to
    // happySlotEntryText.
    for (int i = 1; i <= HAPPY_SLOT_ENTRIES; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "content_%d", i);
        ke::Node* content = container->getChildByName(name);
        ke::Node* gift = content ? content->getChildByName("label_gift") : nullptr;
        if (!gift) {
            ke::log("%s: no node \"container/%s/label_gift\"", HAPPY_SLOT_LAYOUT, name);
            // Only this entry keeps its layout label; the others are still filled in.
            continue;
        }
        ke::Label* number = ke::Label::createWithBMFont(NUMBER_FONT, happySlotEntryText(i));
        number->setPosition(gift->getPosition());
        gift->setVisible(false);
        gift->getParent()->addChild(number);
    }
}

void HintLayer::initCat() {
    // loadPage comes first in the test because every language needs the page; only the text
    // replacement below is for Chinese.
    if (!loadPage(CAT_LAYOUT) || !LanguageHelper::isChinese()) {
        return;
    }
    struct Text {
        const char* node;
        const char* text;
        float size;
    };
    const Text texts[] = {
        {"label_title", "翻出藏起来的喵", 35.f},
        {"label_match", "翻到3只", 36.f},
        {"label_content", "组成1行或1列\n即可赢取奖金", 36.f},
    };
    for (const Text& t : texts) {
        ke::Node* layoutLabel = container->getChildByName(t.node);
        if (!layoutLabel) {
            ke::log("%s: no node \"container/%s\"", CAT_LAYOUT, t.node);
            continue;
        }
        ke::Label* label = replaceLabel(layoutLabel, t.text, t.size);
        label->enableOutline(kCatOutline, kCatOutlineWidth);
        container->addChild(label);
    }
}

void HintLayer::initLine() {
    if (!loadPage(LINE_LAYOUT) || !LanguageHelper::isChinese()) {
        return;
    }
    struct Text {
        const char* group;
        const char* node;
        const char* text;
    };
    const Text texts[] = {
        {"wild", "label_wild", "百搭"},
        {"wild", "label_content", "可与任意图形\n搭配"},
        {"scatter", "label_scatter", "骰子"},
        {"scatter", "label_content", "集齐三个可触\n发免费旋转"},
    };
    for (const Text& t : texts) {
        // The group is looked up first because "label_content" occurs in both "wild" and
        // "scatter", so the name alone would not tell them apart.
        ke::Node* group = container->getChildByName(t.group);
        ke::Node* layoutLabel = group ? group->getChildByName(t.node) : nullptr;
        if (!layoutLabel) {
            ke::log("%s: no node \"container/%s/%s\"", LINE_LAYOUT, t.group, t.node);
            continue;
        }
        ke::Label* label = replaceLabel(layoutLabel, t.text, kLineTextSize);
        // Makes the copied position the middle of the text's left edge, so lines of different
        // length start at the same x.
        label->setAnchorPoint(ke::Vec2(0.f, 0.5f));
        group->addChild(label);
    }
}

void HintLayer::initLuckySpin() {}

bool HintLayer::onTouchBegan(ke::Touch* /*touch*/, ke::Event* /*event*/) {
    if (!canClose) {
        return true;
    }
    // Cleared before the shrink starts, so a second tap cannot queue another shrink and another
    // leaveOver.
    canClose = false;
    container->runAction(ke::Sequence::create(ke::ScaleTo::create(0.1f, 1.1f), ke::ScaleTo::create(0.2f, 0.f),
                                              ke::CallFunc::create([this] { leaveOver(); })));
    return true;
}

void HintLayer::openOver() {
    canClose = true;
}

void HintLayer::leaveOver() {
    removeFromParent();
}
