/*
 * Shows the rules of one game as a pop-up page that bounces open and shrinks away at a touch. init
 * picks the page by game, and a builder loads its layout, sets container and fills in texts and
 * pictures, after which addOdds puts the shared block of odds on it. Both animations scale
 * container, so init makes sure there is one even when a page fails to load. The canClose flag
 * links the stages: the end of the opening sets it, and the touch that starts the closing clears
 * it.
 */
#include "HintLayer.h"

#include "GameOdds.h"
#include "LanguageHelper.h"
#include "LineRules.h"
#include "LuckySpinRules.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "layout/CSBLoader.h"
#include "render/Sprite.h"
#include "text/Label.h"
#include "ui/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr float kLineTextSize = 36.f;
const ke::Color4B kCatOutline(255, 0, 0, 255);
constexpr int kCatOutlineWidth = 2;

// A layout label's stand-in: the new label takes its place and the layout label hides.
ke::Label* replaceLabel(ke::Node* layoutLabel, const char* text, float size) {
    // Copies only the position, so the caller must add the new label to the same parent as the old
    // one, and set outline or anchor itself. The old label is hidden, not removed.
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
    // Touches are ignored until the opening animation ends and openOver sets this.
    canClose = false;
    // Stored before the switch because addOdds reads the member, not the parameter, to choose the
    // figures.
    game = kind;
    switch (game) {
    case GAME_HAPPYSLOT:
        initHappySLot();
        addOdds(HAPPY_SLOT_LAYOUT);
        break;
    case GAME_CAT:
        initCat();
        addOdds(CAT_LAYOUT);
        break;
    case GAME_LINE:
        initLine();
        addOdds(LINE_LAYOUT);
        break;
    case GAME_LUCKYSPIN:
        initLuckySpin();
        addOdds(LUCKY_SPIN_LAYOUT);
        break;
    default:
        ke::log("HintLayer: no rules page for game %d", static_cast<int>(game));
        break;
    }
    // Still null here for a game without a page, for a layout that did not load, or for one
    // without a node of this name. The animation below and onTouchBegan use container without a
    // test, so one must exist.
    if (!container) {
        // No page to show: an empty one still opens and closes like the others.
        container = ke::Node::create();
        container->setPosition(getContentSize().width / 2.f, getContentSize().height / 2.f);
        addChild(container);
    }
    // Starts invisible at scale 0, then swings around full size with shrinking overshoot: 1.04,
    // 0.96, 1.02, 0.98, 1. The five steps take 0.4 seconds, and openOver runs after the last one.
    container->setScale(0.f);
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
    // Added before the search for the container, so a page that lacks one is still on screen,
    // though the animations do not affect it.
    addChild(root);
    container = root->getChildByName("container");
    if (!container) {
        ke::log("%s: no node \"container\"; the page shows unscaled", layoutFile);
        // The false result tells the builders to stop before they use container, which is null
        // here.
        return false;
    }
    LanguageHelper::showLanguageSubtree(container); // the page's "..._ch" / "..._en" nodes, at any depth
    return true;
}

std::string HintLayer::happySlotEntryText(int entry) {
    // The last entry is the triple zero, which the multiplication below cannot produce. An earlier
    // entry is its digit three times: entry 4 gives 4 * 111, so "444".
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
    // Entries count from 1 to match both the node names and the digits of happySlotEntryText.
    for (int i = 1; i <= HAPPY_SLOT_ENTRIES; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "content_%d", i);
        ke::Node* content = container->getChildByName(name);
        ke::Node* gift = content ? content->getChildByName("label_gift") : nullptr;
        // A missing entry is logged and skipped, so one gap in the layout does not cost the rest
        // of the list.
        if (!gift) {
            ke::log("%s: no node \"container/%s/label_gift\"", HAPPY_SLOT_LAYOUT, name);
            continue;
        }
        ke::Label* number = ke::Label::createWithBMFont(NUMBER_FONT, happySlotEntryText(i));
        number->setPosition(gift->getPosition());
        gift->setVisible(false);
        // The copied position is relative to the parent of the hidden label, so the number has to
        // go under that same node.
        gift->getParent()->addChild(number);
    }
}

void HintLayer::initCat() {
    // The order of the tests matters: the page is loaded in either language, and only the Chinese
    // one goes on to replace the labels.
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
    if (!loadPage(LINE_LAYOUT)) {
        return;
    }
    // Pictures and multipliers are filled in for each language; only the wording is specific to
    // Chinese.
    fillLinePayTable();
    if (LanguageHelper::isChinese()) {
        replaceLineTexts();
    }
}

void HintLayer::fillLinePayTable() {
    // The reels' own pictures and the multipliers the machine pays, so the page cannot tell another story.
    ke::Node* pays = container->getChildByName("pays");
    // Logged once here; the tests of pays in the loop then keep quiet about each symbol. The
    // method goes on, because the wild and scatter icons at the end do not depend on this node.
    if (!pays) {
        ke::log("%s: no node \"container/pays\"", LINE_LAYOUT);
    }
    for (const fruit_struct& fruit : fruit_table) {
        if (fruit.kind == FRUIT_SCATTER) {
            continue; // it pays free spins, stated in its own group
        }
        // The layout names its nodes by the number of the kind, so kind 3 would fill symbol_3 and
        // pay_3. Renumbering the kinds means renaming those nodes.
        const std::string symbolName = "symbol_" + std::to_string(fruit.kind);
        const std::string payName = "pay_" + std::to_string(fruit.kind);
        auto* symbol = pays ? dynamic_cast<ke::Sprite*>(pays->getChildByName(symbolName)) : nullptr;
        auto* pay = pays ? dynamic_cast<ke::Label*>(pays->getChildByName(payName)) : nullptr;
        if (symbol) {
            symbol->setTexture(fruit.image);
        } else if (pays) {
            ke::log("%s: no sprite \"container/pays/%s\"", LINE_LAYOUT, symbolName.c_str());
        }
        if (pay) {
            pay->setString(linePayText(fruit.kind));
        } else if (pays) {
            ke::log("%s: no label \"container/pays/%s\"", LINE_LAYOUT, payName.c_str());
        }
    }
    // The wild's and the scatter's groups show their symbols as the reels do.
    const struct {
        const char* group;
        int symbol;
    } icons[] = {{"wild", FRUIT_WILD}, {"scatter", FRUIT_SCATTER}};
    for (const auto& icon : icons) {
        ke::Node* group = container->getChildByName(icon.group);
        auto* sprite = group ? dynamic_cast<ke::Sprite*>(group->getChildByName("icon")) : nullptr;
        if (sprite) {
            // Here the kind serves as an index, so fruit_table has to keep each of these symbols
            // at the position equal to its kind.
            sprite->setTexture(fruit_table[icon.symbol].image);
        } else {
            ke::log("%s: no sprite \"container/%s/icon\"", LINE_LAYOUT, icon.group);
        }
    }
}

std::string HintLayer::linePayText(int symbol) {
    // The multiple is asked of LineRules, so a change to the pay rules reaches the page without an
    // edit here.
    return "×" + std::to_string(LineRules::lineMultiple(symbol));
}

void HintLayer::replaceLineTexts() {
    struct Text {
        const char* group;
        const char* node;
        const char* text;
    };
    // The group is part of the key, because label_content occurs in both groups with different
    // texts.
    const Text texts[] = {
        {"wild", "label_wild", "百搭"},
        {"wild", "label_content", "可与任意图形\n搭配"},
        {"scatter", "label_scatter", "骰子"},
        {"scatter", "label_content", "集齐三个可触\n发免费旋转"},
    };
    for (const Text& t : texts) {
        ke::Node* group = container->getChildByName(t.group);
        ke::Node* layoutLabel = group ? group->getChildByName(t.node) : nullptr;
        if (!layoutLabel) {
            ke::log("%s: no node \"container/%s/%s\"", LINE_LAYOUT, t.group, t.node);
            continue;
        }
        ke::Label* label = replaceLabel(layoutLabel, t.text, kLineTextSize);
        // Anchored at the middle of its left edge, so the text begins at the copied position and
        // grows to the right whatever its length.
        label->setAnchorPoint(ke::Vec2(0.f, 0.5f));
        group->addChild(label);
    }
}

std::vector<HintLayer::WheelRow> HintLayer::wheelRows() {
    std::vector<WheelRow> rows;
    for (int r = 0; r < LuckySpinRules::kDrawRange; ++r) {
        // Tells whether a draw r leaves a further choice: if picks 0 and 3 lead to the same
        // sector, the pick is taken not to matter and r counts once; otherwise picks 0 to 3 are
        // gone through. This relies on a row that varies also differing between its first and last
        // pick.
        const int picks = LuckySpinRules::bingoIndexFor(r, 0) == LuckySpinRules::bingoIndexFor(r, 3) ? 1 : 4;
        for (int pick = 0; pick < picks; ++pick) {
            const float rate = LuckySpinRules::sectorRate(LuckySpinRules::bingoIndexFor(r, pick));
            // Each r has an equal share of the draw, split evenly among its picks: with four
            // picks, each gets a quarter of 1 / kDrawRange. The shares of all rows therefore add
            // up to 1, apart from rounding.
            const double chance = 1.0 / LuckySpinRules::kDrawRange / picks;
            // Sectors with the same multiplier are merged into one row. The comparison is exact,
            // so equal multipliers have to be the identical float value.
            auto same = std::find_if(rows.begin(), rows.end(),
                                     [rate](const WheelRow& row) { return row.rate == rate; });
            if (same == rows.end()) {
                rows.push_back({rate, chance});
            } else {
                same->chance += chance;
            }
        }
    }
    // Highest multiplier first, which is the order in which initLuckySpin fills the page from
    // row_0 on.
    std::sort(rows.begin(), rows.end(), [](const WheelRow& a, const WheelRow& b) { return a.rate > b.rate; });
    return rows;
}

void HintLayer::initLuckySpin() {
    if (!loadPage(LUCKY_SPIN_LAYOUT)) {
        return;
    }
    const std::vector<WheelRow> rows = wheelRows();
    for (int i = 0; i < LUCKY_SPIN_ROWS; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "row_%d", i);
        ke::Node* row = container->getChildByName(name);
        auto* rate = row ? dynamic_cast<ke::ui::Text*>(row->getChildByName("text_rate")) : nullptr;
        auto* chance = row ? dynamic_cast<ke::ui::Text*>(row->getChildByName("text_chance")) : nullptr;
        // Tested ahead of the row count, so a layout row lacking its texts is logged even when
        // there is no multiplier for it.
        if (!rate || !chance) {
            ke::log("%s: no texts \"container/%s/text_rate\" and \"text_chance\"", LUCKY_SPIN_LAYOUT, name);
            continue;
        }
        if (i >= static_cast<int>(rows.size())) {
            row->setVisible(false); // the wheel has fewer multipliers than the page has rows
            continue;
        }
        char text[24];
        // The two escaped bytes are the multiplication sign in UTF-8, and %g leaves out needless
        // zeros.
        std::snprintf(text, sizeof text, "\xc3\x97%g", static_cast<double>(rows[i].rate)); // "×10", "×0.5"
        rate->setString(text);
        chance->setString(percentText(rows[i].chance));
    }
}

std::string HintLayer::percentText(double share, int decimals) {
    char text[32];
    // The share is a fraction of 1 and the text is rounded: 0.123 with one decimal becomes
    // "12.3%".
    std::snprintf(text, sizeof text, "%.*f", decimals, share * 100.0);
    std::string out = text;
    // Drops a lone zero decimal, so 0.25 gives "25.0" and then "25%". With two decimals "25.00"
    // does not end in ".0" and stays as it is.
    if (decimals > 0 && out.size() > 2 && out.compare(out.size() - 2, 2, ".0") == 0) {
        out.erase(out.size() - 2);
    }
    return out + "%";
}

std::string HintLayer::oddsText(KIND_GAME game) {
    const game_odds* odds = oddsOf(game);
    // A game without figures yields an empty text.
    if (!odds) {
        return std::string();
    }
    // The line game's text is also the fallback, so a further game with odds needs a branch of its
    // own here.
    const char* key = game == GAME_HAPPYSLOT   ? "odds_happy"
                      : game == GAME_LUCKYSPIN ? "odds_wheel"
                      : game == GAME_CAT       ? "odds_cats"
                                               : "odds_line";
    // The same list of values is passed for each game. The first three come from that game's odds,
    // while the others are constants of the cat and line games, whichever page is open.
    return LanguageHelper::fillIn(LanguageHelper::text(key),
                                  {{"rtp", percentText(odds->returnToPlayer)},
                                   {"hit", percentText(odds->hitFrequency)},
                                   {"big", percentText(odds->bigWinFrequency)},
                                   {"top", percentText(cat_odds_top_return)},
                                   {"short", std::to_string(line_odds_short_visit)},
                                   {"shortRtp", percentText(line_odds_short_return, 0)},
                                   {"long", std::to_string(line_odds_long_visit)},
                                   {"longRtp", percentText(line_odds_long_return, 0)}});
}

void HintLayer::addOdds(const char* layoutFile) {
    // Container may be null here, because init calls this whether or not the page loaded. The file
    // name passed in is used just for the log.
    ke::Node* place = container ? container->getChildByName("odds") : nullptr;
    if (!place) {
        ke::log("%s: no node \"container/odds\"; the page shows no odds", layoutFile);
        return;
    }
    // The block is one layout shared by the pages; each page supplies only the node that says
    // where it goes.
    ke::Node* block = ke::CSBLoader::createNodeFromFile(ODDS_LAYOUT);
    if (!block) {
        return; // the loader has said why
    }
    place->addChild(block);
    auto* title = dynamic_cast<ke::ui::Text*>(block->getChildByName("text_title"));
    auto* figures = dynamic_cast<ke::ui::Text*>(block->getChildByName("text_odds"));
    if (!title || !figures) {
        ke::log("%s: no texts \"text_title\" and \"text_odds\"", ODDS_LAYOUT);
        return;
    }
    title->setString(LanguageHelper::text("odds_title"));
    // Uses the game member, which init sets before it builds the page.
    figures->setString(oddsText(game));
}

bool HintLayer::onTouchBegan(ke::Touch* /*touch*/, ke::Event* /*event*/) {
    // Returns true in this case too, so a touch during either animation is claimed but changes
    // nothing.
    if (!canClose) {
        return true;
    }
    // Cleared at once, so a second touch during the closing cannot start the animation again.
    canClose = false;
    // Swells to 1.1 for 0.1 seconds, then shrinks to nothing in 0.2; leaveOver runs after that, so
    // the layer stays in place until the page has vanished.
    container->runAction(ke::Sequence::create(ke::ScaleTo::create(0.1f, 1.1f), ke::ScaleTo::create(0.2f, 0.f),
                                              ke::CallFunc::create([this] { leaveOver(); })));
    return true;
}

void HintLayer::openOver() {
    canClose = true;
}

void HintLayer::leaveOver() {
    // Keep this as the last statement: the parent's hold on the layer ends here, so its members
    // should not be used afterwards.
    removeFromParent();
}
