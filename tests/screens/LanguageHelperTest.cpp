// The one language switch of the screens: which "_ch" / "_en" twins show at which depth, buttons disabled
// with their hiding, named pairs with a missing twin, and the pictures' "_chi" / "_eng" paths.
#include "LanguageHelper.h"
#include "EngineTest.h"
#include "LocalizationReader.h"
#include "scene/Node.h"
#include "ui/Button.h"

#include <string>

namespace {

using namespace ke;

// Checks how LanguageHelper turns language twins on and off and how it builds picture paths. The
// helper takes no language argument but reads it from the LocalizationReader singleton, so the
// tests set that first and then call it. build() makes a small tree with everything switched off,
// which means a node found visible, or a button found enabled, owes it to the helper. TearDown
// returns the language to English for the tests that follow.
class LanguageHelperTest : public kt::EngineTest {
protected:
    void TearDown() override {
        LocalizationReader::getInstance()->language = LOCALIZATION_EN;
        kt::EngineTest::TearDown();
    }

    // root: title_ch, title_en, "logo", "bench", "text_english", group (hidden): rule_ch, button_en
    // (a button). Every node starts hidden, the button also disabled, so a shown one was switched on.
    void build() {
        // Called once per case, as a switch leaves its mark on the nodes; the old root is removed
        // at the end of the round.
        root = Node::create();
        scene->addChild(root);
        for (const char* name : {"title_ch", "title_en", "logo", "bench", "text_english"}) {
            root->addChild(named(Node::create(), name));
        }
        group = named(Node::create(), "group");
        root->addChild(group);
        group->addChild(named(Node::create(), "rule_ch"));
        button = ui::Button::create();
        button->setEnabled(false);
        group->addChild(named(button, "button_en"));
    }
    // Hands the node back so that naming, hiding and adding fit in one expression.
    static Node* named(Node* node, const char* name) {
        node->setName(name);
        node->setVisible(false);
        return node;
    }
    // Reads the node's own flag and not whether its parents are visible, so "rule_ch" can count as
    // shown inside the hidden group. The name must exist, since the result of the lookup is used
    // unchecked.
    bool shown(Node* parent, const char* name) const { return parent->getChildByName(name)->isVisible(); }

    Node* root = nullptr;
    Node* group = nullptr;
    ui::Button* button = nullptr;
};

// The last two columns tell the two calls apart. In Chinese, showLanguageChildren() turns on
// title_ch alone, while showLanguageSubtree() also reaches rule_ch inside the group.
TEST_F(LanguageHelperTest, ChildrenSwitchTheTopLevelOnlyAndSubtreesEveryDepth) {
    struct {
        LOCALIZATION_KIND language;
        bool subtree;
        bool titleCh, titleEn, ruleCh, buttonEn;
    } const cases[] = {
        {LOCALIZATION_CH, false, true, false, false, false},
        {LOCALIZATION_EN, false, false, true, false, false},
        {LOCALIZATION_CH, true, true, false, true, false},
        {LOCALIZATION_EN, true, false, true, false, true},
    };
    for (const auto& c : cases) {
        build();
        LocalizationReader::getInstance()->language = c.language;
        if (c.subtree) {
            LanguageHelper::showLanguageSubtree(root);
        } else {
            LanguageHelper::showLanguageChildren(root);
        }
        const std::string what = std::string(c.language == LOCALIZATION_CH ? "Chinese" : "English") +
                                 (c.subtree ? ", subtree" : ", children");
        EXPECT_EQ(shown(root, "title_ch"), c.titleCh) << what;
        EXPECT_EQ(shown(root, "title_en"), c.titleEn) << what;
        EXPECT_EQ(shown(group, "rule_ch"), c.ruleCh) << what;
        EXPECT_EQ(button->isVisible(), c.buttonEn) << what;
        EXPECT_EQ(button->isEnabled(), c.buttonEn) << what << ": a button is enabled exactly when shown";
        // Names that only look like a twin are left alone, and so is the root.
        for (const char* other : {"logo", "bench", "text_english", "group"}) {
            EXPECT_FALSE(shown(root, other)) << what << ": " << other;
        }
        EXPECT_TRUE(root->isVisible()) << what;
        root->removeFromParent();
    }
    // A null root is accepted by both calls and must simply do nothing.
    LanguageHelper::showLanguageChildren(nullptr);
    LanguageHelper::showLanguageSubtree(nullptr);
}

TEST_F(LanguageHelperTest, APairShowsOneTwinHidesAndDisablesTheOtherAndSkipsAMissingOne) {
    for (LOCALIZATION_KIND language : {LOCALIZATION_CH, LOCALIZATION_EN}) {
        LocalizationReader::getInstance()->language = language;
        const bool chinese = language == LOCALIZATION_CH;
        ui::Button* ch = ui::Button::create();
        ui::Button* en = ui::Button::create();
        // Each button starts enabled the wrong way round: in Chinese the Chinese one is disabled
        // and the English one enabled. Both must therefore be changed by the call.
        ch->setEnabled(!chinese);
        en->setEnabled(chinese);
        LanguageHelper::showLanguagePair(ch, en);
        EXPECT_EQ(ch->isVisible(), chinese);
        EXPECT_EQ(ch->isEnabled(), chinese);
        EXPECT_EQ(en->isVisible(), !chinese);
        EXPECT_EQ(en->isEnabled(), !chinese);

        // The same node first plays the English twin and then the Chinese one, so its visibility
        // has to flip between the two calls.
        Node* only = Node::create();
        LanguageHelper::showLanguagePair(nullptr, only);
        EXPECT_EQ(only->isVisible(), !chinese);
        LanguageHelper::showLanguagePair(only, nullptr);
        EXPECT_EQ(only->isVisible(), chinese);
    }
}

// Callers pass the path without its extension; the helper adds both the language ending and
// ".png".
TEST_F(LanguageHelperTest, PicturesTakeTheLanguagesEnding) {
    LocalizationReader::getInstance()->language = LOCALIZATION_CH;
    EXPECT_TRUE(LanguageHelper::isChinese());
    EXPECT_EQ(LanguageHelper::imagePath("image/pop/levelup"), "image/pop/levelup_chi.png");
    LocalizationReader::getInstance()->language = LOCALIZATION_EN;
    EXPECT_FALSE(LanguageHelper::isChinese());
    EXPECT_EQ(LanguageHelper::imagePath("image/dailybonus/sign_accepted"),
              "image/dailybonus/sign_accepted_eng.png");
}

} // namespace
