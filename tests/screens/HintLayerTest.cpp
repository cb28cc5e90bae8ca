// The rules pop-up: its three pages and what it fills in by language, the pay tables against the
// machines' rules, the elastic opening, and the tap that closes it only once it has opened.
#include "HintLayer.h"
#include "EngineTest.h"
#include "LineRules.h"
#include "LocalizationReader.h"
#include "io/FileUtils.h"
#include "layout/CSBLoader.h"
#include "render/Sprite.h"
#include "text/Label.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ke;

class HintLayerTest : public kt::EngineTest {
protected:
    void SetUp() override {
        kt::EngineTest::SetUp();
        // Layouts, pictures and fonts are named by relative paths, so the search path must point
        // at the built resources before a page is opened.
        FileUtils::getInstance()->setSearchPaths({KOBAL_RESOURCES_DIR});
        LocalizationReader::getInstance()->language = LOCALIZATION_EN;
    }
    void TearDown() override {
        // The language lives in a singleton that outlasts the test. Several tests end with Chinese
        // selected or can stop halfway on a failed ASSERT, so it is put back here.
        LocalizationReader::getInstance()->language = LOCALIZATION_EN;
        kt::EngineTest::TearDown();
    }

    // Null when creation fails, which callers assert on. The returned pointer is not an owning
    // one: a test that looks at the pop-up after it has closed must hold it in a RefPtr.
    HintLayer* open(KIND_GAME game) {
        HintLayer* layer = HintLayer::create(game);
        if (layer) {
            scene->addChild(layer, 5);
        }
        return layer;
    }
    // The labels a node holds that no layout made: they have no name.
    static std::vector<Label*> addedLabels(Node* parent) {
        // Looks at direct children only, so labels added inside a subgroup must be asked for with
        // that subgroup as the parent.
        std::vector<Label*> out;
        for (Node* child : parent->getChildren()) {
            auto* label = dynamic_cast<Label*>(child);
            if (label && label->getName().empty()) {
                out.push_back(label);
            }
        }
        return out;
    }
    // Walks one name per slash: "container/wild/icon" looks up container, then wild inside it,
    // then icon. A missing step ends the walk with null, and a null parent gives null too, so
    // callers need to check only the result.
    static Node* child(Node* parent, const std::string& path) {
        Node* node = parent;
        std::size_t from = 0;
        while (node && from <= path.size()) {
            std::size_t slash = path.find('/', from);
            // For the last name slash is npos, so the length is far too large and substr simply
            // stops at the end of the path.
            node = node->getChildByName(path.substr(from, slash - from));
            if (slash == std::string::npos) {
                break;
            }
            from = slash + 1;
        }
        return node;
    }
};

TEST_F(HintLayerTest, EachLayoutHasTheNodesThePopUpLooksUp) {
    struct Page {
        const char* file;
        std::vector<std::string> nodes;
    };
    // Eleven paths: the container and the label_gift of each of its ten rows.
    std::vector<std::string> happy = {"container"};
    for (int i = 1; i <= 10; ++i) {
        happy.push_back("container/content_" + std::to_string(i) + "/label_gift");
    }
    const Page pages[] = {
        {HintLayer::HAPPY_SLOT_LAYOUT, happy},
        {HintLayer::CAT_LAYOUT,
         {"container", "container/label_title", "container/label_match", "container/label_content"}},
        {HintLayer::LINE_LAYOUT,
         {"container", "container/wild/label_wild", "container/wild/label_content",
          "container/scatter/label_scatter", "container/scatter/label_content"}},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.file);
        Node* root = CSBLoader::createNodeFromFile(page.file);
        ASSERT_NE(root, nullptr) << log.dump();
        for (const std::string& path : page.nodes) {
            // EXPECT rather than ASSERT, so that one run lists every missing node of every page.
            EXPECT_NE(child(root, path), nullptr) << path;
        }
    }
    EXPECT_EQ(log.count("CSBLoader:"), 0) << log.dump();
}

// The line page is opened as a pop-up because its pictures and multipliers are filled in from the
// rule tables. The other two pages are loaded as bare layouts, since their prizes are fixed text
// that has to agree with the machines by itself.
TEST_F(HintLayerTest, ThePayTablesStateTheMachinesRealPrizes) {
    // Line slot: every symbol that pays shows the reels' picture of it and its multiplier of the line bet,
    // filled in from the rules in both languages.
    for (LOCALIZATION_KIND language : {LOCALIZATION_EN, LOCALIZATION_CH}) {
        SCOPED_TRACE(language);
        LocalizationReader::getInstance()->language = language;
        HintLayer* page = open(GAME_LINE);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->container, nullptr);
        for (const fruit_struct& fruit : fruit_table) {
            SCOPED_TRACE(fruit.kind);
            if (fruit.kind == FRUIT_SCATTER) {
                continue; // it pays free spins, stated in its own group
            }
            // The nodes are numbered by symbol kind: kind 2 is looked up as pays/symbol_2 and
            // pays/pay_2, and its multiplier is line_gift_table[2]. Renumbering the kinds means
            // renaming these nodes.
            const std::string k = std::to_string(fruit.kind);
            auto* sprite = dynamic_cast<Sprite*>(child(page->container, "pays/symbol_" + k));
            ASSERT_NE(sprite, nullptr);
            EXPECT_EQ(sprite->getImagePath(), fruit.image);
            EXPECT_NE(sprite->getTexture(), nullptr);
            auto* pay = dynamic_cast<Label*>(child(page->container, "pays/pay_" + k));
            ASSERT_NE(pay, nullptr);
            EXPECT_EQ(pay->getString(), "×" + std::to_string(line_gift_table[fruit.kind]));
        }
        auto* wild = dynamic_cast<Sprite*>(child(page->container, "wild/icon"));
        auto* dice = dynamic_cast<Sprite*>(child(page->container, "scatter/icon"));
        ASSERT_NE(wild, nullptr);
        ASSERT_NE(dice, nullptr);
        // Here fruit_table is indexed by kind, so its rows must stand in the order of the kinds.
        EXPECT_EQ(wild->getImagePath(), fruit_table[FRUIT_WILD].image);
        EXPECT_EQ(dice->getImagePath(), fruit_table[FRUIT_SCATTER].image);
        page->removeFromParent();
    }
    LocalizationReader::getInstance()->language = LOCALIZATION_EN;
    Node* line = CSBLoader::createNodeFromFile(HintLayer::LINE_LAYOUT);
    ASSERT_NE(line, nullptr);
    // Happy slot: three equal digits d pay d x 1111, three zeros 5000; a spin costs 555 after the free one.
    Node* happy = CSBLoader::createNodeFromFile(HintLayer::HAPPY_SLOT_LAYOUT);
    ASSERT_NE(happy, nullptr);
    for (int i = 1; i <= 10; ++i) {
        auto* prize = dynamic_cast<Label*>(child(happy, "container/content_" + std::to_string(i) + "/prize"));
        ASSERT_NE(prize, nullptr) << i;
        // Row 3 states 3333 and row 9 states 9999; row 10 stands for three zeros and breaks the
        // pattern with 5000 instead of 11110.
        EXPECT_EQ(prize->getString(), std::to_string(i == 10 ? 5000 : i * 1111)) << i;
    }
    for (const char* rules : {"container/rules_en", "container/rules_ch"}) {
        auto* label = dynamic_cast<Label*>(child(happy, rules));
        ASSERT_NE(label, nullptr) << rules;
        // Only the cost is looked for, so the wording of the rules can change freely in either
        // language.
        EXPECT_NE(label->getString().find("555"), std::string::npos) << rules;
    }

    // Cats: rates of 1 to 3, 5 to 6 and 9 to 10 times the bet, and the 888000 jackpot.
    Node* cat = CSBLoader::createNodeFromFile(HintLayer::CAT_LAYOUT);
    ASSERT_NE(cat, nullptr);
    const char* rates[] = {"×1-3", "×5-6", "×9-10"};
    for (int i = 0; i < 3; ++i) {
        // The nodes count from 1 and the array from 0: rate_1 goes with rates[0].
        auto* rate = dynamic_cast<Label*>(child(cat, "container/rate_" + std::to_string(i + 1)));
        ASSERT_NE(rate, nullptr);
        EXPECT_EQ(rate->getString(), rates[i]);
    }
    auto* jackpot = dynamic_cast<Label*>(child(cat, "container/jackpot"));
    ASSERT_NE(jackpot, nullptr);
    EXPECT_EQ(jackpot->getString(), "888000");
}

TEST_F(HintLayerTest, TheHappySlotPageShowsItsTenFacesInBothLanguages) {
    EXPECT_EQ(HintLayer::happySlotEntryText(1), "111");
    EXPECT_EQ(HintLayer::happySlotEntryText(9), "999");
    EXPECT_EQ(HintLayer::happySlotEntryText(10), "000");
    for (LOCALIZATION_KIND language : {LOCALIZATION_EN, LOCALIZATION_CH}) {
        SCOPED_TRACE(language);
        LocalizationReader::getInstance()->language = language;
        HintLayer* layer = open(GAME_HAPPYSLOT);
        ASSERT_NE(layer, nullptr);
        ASSERT_NE(layer->container, nullptr);
        EXPECT_EQ(layer->container->getName(), "container");
        for (int i = 1; i <= 10; ++i) {
            Node* content = layer->container->getChildByName("content_" + std::to_string(i));
            ASSERT_NE(content, nullptr);
            Node* gift = content->getChildByName("label_gift");
            // The layout's label only marks the place: it is hidden, and a bitmap-font label
            // without a name is added at its position.
            EXPECT_FALSE(gift->isVisible());
            std::vector<Label*> added = addedLabels(content);
            // Exactly one added label per row: none would leave the face blank, and two would draw
            // it twice.
            ASSERT_EQ(added.size(), 1u) << i;
            EXPECT_TRUE(added[0]->isBMFont());
            EXPECT_EQ(added[0]->getBMFontFilePath(), "fonts/bmfont_3.fnt");
            // Row 4 reads 444. Row 10 needs its own case, as 10 x 111 would give 1110 rather than
            // three digits.
            EXPECT_EQ(added[0]->getString(), i == 10 ? "000" : std::to_string(i * 111));
            EXPECT_EQ(added[0]->getPosition(), gift->getPosition());
        }
        // The page's own captions follow the language.
        EXPECT_EQ(layer->container->getChildByName("rules_en")->isVisible(), language == LOCALIZATION_EN);
        EXPECT_EQ(layer->container->getChildByName("rules_ch")->isVisible(), language == LOCALIZATION_CH);
        layer->removeFromParent();
    }
}

TEST_F(HintLayerTest, InChineseTheCatAndLinePagesGetTheirTextsInEnglishTheyKeepTheLayouts) {
    // One caption that Chinese replaces: where the layout's label sits, the text put in its place
    // and its font size.
    struct Text {
        const char* group; // "" for the container itself
        const char* node;
        const char* chinese;
        float size;
    };
    struct Page {
        KIND_GAME game;
        std::vector<Text> texts;
    };
    const Page pages[] = {
        {GAME_CAT,
         {{"", "label_title", "翻出藏起来的喵", 35.f},
          {"", "label_match", "翻到3只", 36.f},
          {"", "label_content", "组成1行或1列\n即可赢取奖金", 36.f}}},
        {GAME_LINE,
         {{"wild", "label_wild", "百搭", 36.f},
          {"wild", "label_content", "可与任意图形\n搭配", 36.f},
          {"scatter", "label_scatter", "骰子", 36.f},
          {"scatter", "label_content", "集齐三个可触\n发免费旋转", 36.f}}},
    };
    for (const Page& page : pages) {
        for (LOCALIZATION_KIND language : {LOCALIZATION_CH, LOCALIZATION_EN}) {
            SCOPED_TRACE(std::to_string(page.game) + (language == LOCALIZATION_CH ? " Chinese" : " English"));
            LocalizationReader::getInstance()->language = language;
            HintLayer* layer = open(page.game);
            ASSERT_NE(layer, nullptr);
            ASSERT_NE(layer->container, nullptr);
            for (const Text& t : page.texts) {
                // An empty group name means that the label sits directly in the container, as on
                // the cat page; the line page keeps its labels in wild and scatter.
                Node* parent = *t.group ? layer->container->getChildByName(t.group) : layer->container;
                ASSERT_NE(parent, nullptr) << t.group;
                Node* layoutLabel = parent->getChildByName(t.node);
                ASSERT_NE(layoutLabel, nullptr) << t.node;
                std::vector<Label*> added = addedLabels(parent);
                if (language == LOCALIZATION_EN) {
                    EXPECT_TRUE(layoutLabel->isVisible()) << t.node;
                    // In English nothing may be added, or two texts would lie on top of each
                    // other.
                    EXPECT_TRUE(added.empty()) << t.node;
                    continue;
                }
                EXPECT_FALSE(layoutLabel->isVisible()) << t.node;
                Label* mine = nullptr;
                // The cat page adds its three labels to the same container, so the right one is
                // picked by its text and not by its order.
                for (Label* label : added) {
                    if (label->getString() == t.chinese) {
                        mine = label;
                    }
                }
                ASSERT_NE(mine, nullptr) << t.node;
                EXPECT_EQ(mine->getSystemFontName(), "Arail");
                EXPECT_FLOAT_EQ(mine->getSystemFontSize(), t.size);
                EXPECT_EQ(mine->getPosition(), layoutLabel->getPosition());
                // The two pages style their texts differently: the cat page outlines them by 2,
                // while the line page has no outline and anchors them at the middle of the left
                // edge, so that they grow to the right from the layout's position.
                if (page.game == GAME_CAT) {
                    EXPECT_EQ(mine->getOutlineWidth(), 2);
                } else {
                    EXPECT_EQ(mine->getAnchorPoint(), Vec2(0.f, 0.5f));
                    EXPECT_FALSE(mine->isOutlineEnabled());
                }
            }
            layer->removeFromParent();
        }
    }
}

TEST_F(HintLayerTest, ItSpringsOpenAndATapClosesItOnlyOnceItHasOpened) {
    HintLayer* layer = open(GAME_LINE);
    ASSERT_NE(layer, nullptr);
    Node* container = layer->container;
    EXPECT_EQ(container->getScale(), 0.f);
    EXPECT_FALSE(layer->canClose);

    // The elastic keys, on frames of 0.01 s: 1.04 at 0.06 s, 0.96 at 0.12 s, 1.02 at 0.21 s, 0.98 at 0.3 s,
    // 1 at 0.4 s, when it has opened.
    run.setFrameSeconds(0.01f);
    struct Key {
        int frame;
        float scale;
    };
    const Key keys[] = {{6, 1.04f}, {12, 0.96f}, {21, 1.02f}, {30, 0.98f}, {40, 1.0f}};
    int frame = 0;
    for (const Key& key : keys) {
        // The frame count carries on from key to key, 6 steps to the first and 6 more to the
        // second. canClose is checked before each step, so it must stay false on frames 0 to 39
        // and be true after the 40th.
        while (frame < key.frame) {
            EXPECT_FALSE(layer->canClose) << "frame " << frame;
            step();
            ++frame;
        }
        EXPECT_NEAR(container->getScale(), key.scale, 0.002f) << "frame " << frame;
    }
    EXPECT_TRUE(layer->canClose);
    // The taps below are timed at the usual 60 frames a second.
    run.setFrameSeconds(1.f / 60.f);

    // Taps: during the opening nothing, after it the first one closes (0.3 s) and removes the pop-up.
    layer->removeFromParent();
    struct Case {
        double tapAt;
        bool closes;
    };
    // The cases lie on both sides of the 0.4 s opening: 0.35 s is still too early, 0.45 s is just
    // late enough.
    const Case cases[] = {{0.0, false}, {0.1, false}, {0.35, false}, {0.45, true}, {2.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tapAt);
        // Closing takes the pop-up out of the scene, which could free it; this reference keeps it
        // alive so that its parent can still be read.
        RefPtr<HintLayer> hint = open(GAME_CAT);
        step();
        if (c.tapAt > 0) {
            advance(c.tapAt);
        }
        run.tap(Vec2(600.f, 100.f)); // anywhere
        if (c.closes) {
            // The closing tap clears canClose at once, so a further tap during the 0.3 s of
            // closing finds it false.
            EXPECT_FALSE(hint->canClose) << "closing";
        }
        // A little longer than the closing takes. For an early tap it also covers the rest of the
        // opening: tapped at 0.1 s, the pop-up is past 0.45 s here and has opened.
        advance(0.35);
        EXPECT_EQ(hint->getParent() == nullptr, c.closes);
        if (!c.closes) {
            EXPECT_TRUE(hint->canClose) << "it opened all the same";
            // The early tap was dropped, not remembered: the pop-up is still there and needs a
            // second tap to go.
            run.tap(Vec2(320.f, 568.f));
            advance(0.35);
            EXPECT_EQ(hint->getParent(), nullptr) << "the next tap closes it";
        }
    }
}

TEST_F(HintLayerTest, WithoutAPageItOpensEmptyAndClosesOnATap) {
    // GAME_END is the end marker of the kinds and 77 lies outside them. Both must still give a
    // pop-up with an empty container, because the opening scales that container and a tap has to
    // be able to close it.
    for (int kind : {static_cast<int>(GAME_END), 77}) { // kinds with no machine
        SCOPED_TRACE(kind);
        RefPtr<HintLayer> hint = open(static_cast<KIND_GAME>(kind));
        ASSERT_TRUE(hint);
        ASSERT_NE(hint->container, nullptr);
        EXPECT_EQ(hint->container->getChildrenCount(), 0u);
        // Longer than the 0.4 s opening, which runs the same without a page.
        advance(0.5);
        EXPECT_TRUE(hint->canClose);
        run.tap(Vec2(320.f, 568.f));
        advance(0.4);
        EXPECT_EQ(hint->getParent(), nullptr);
    }
}

} // namespace
