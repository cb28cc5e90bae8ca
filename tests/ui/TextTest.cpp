// The text widget: string, colour and size follow what the game sets; a bitmap font by its ".fnt" name.
#include "ui/Text.h"
#include "EngineTest.h"
#include "action/Actions.h"
#include "text/Label.h"

namespace {

using namespace ke;

// Sets properties on a text widget and reads them back twice, from the widget and from the inner
// node that getVirtualRenderer() returns, so a value that stops at the widget is noticed. The
// fixture adds nothing to EngineTest, whose scene, step() and log the tests use.
class TextTest : public kt::EngineTest {};

TEST_F(TextTest, StringColourAndSizeFollowWhatIsSet) {
    auto* text = ui::Text::create("1", "Arail", 30);
    ASSERT_NE(text, nullptr);
    scene->addChild(text);
    EXPECT_EQ(text->getString(), "1");
    EXPECT_STREQ(text->getTypeName(), "Text");
    EXPECT_FALSE(text->isBitmapFont());
    // Kept so that the four characters set below can be compared with one at the same font size;
    // no exact width is assumed.
    float narrow = text->getContentSize().width;
    EXPECT_GT(narrow, 0.f);
    text->setString("100%");
    EXPECT_EQ(text->getString(), "100%");
    EXPECT_GT(text->getContentSize().width, narrow);
    EXPECT_EQ(text->getVirtualRenderer()->getString(), "100%");

    text->setTextColor(Color4B(255, 0, 0, 255));
    EXPECT_EQ(text->getTextColor(), Color4B(255, 0, 0, 255));
    EXPECT_EQ(text->getVirtualRenderer()->getTextColor(), Color4B(255, 0, 0, 255));

    text->setTextAreaSize(Size(200, 80));
    EXPECT_EQ(text->getContentSize(), Size(200, 80));
    text->setTextHorizontalAlignment(TextHAlignment::CENTER);
    EXPECT_EQ(text->getVirtualRenderer()->getHorizontalAlignment(), TextHAlignment::CENTER);
}

TEST_F(TextTest, OpacityAndColourOfTheParentReachTheLetters) {
    Node* parent = Node::create();
    scene->addChild(parent);
    auto* text = ui::Text::create("x", "", 20);
    parent->addChild(text);
    // Set after the child is attached, so the values have to travel down two levels, from parent
    // to widget to inner node.
    parent->setOpacity(100);
    parent->setColor(Color3B(10, 20, 30));
    EXPECT_EQ(text->getVirtualRenderer()->getDisplayedOpacity(), 100);
    EXPECT_EQ(text->getVirtualRenderer()->getDisplayedColor(), Color3B(10, 20, 30));
}

TEST_F(TextTest, AFadingTextTakesItsLettersAlongEveryFrame) {
    auto* text = ui::Text::create("x", "", 20);
    scene->addChild(text);
    text->runAction(FadeTo::create(0.5f, 0));
    // The fade lasts 0.5 s, about 30 frames at 60 a second, so 40 steps run past its end.
    for (int frame = 1; frame <= 40; ++frame) {
        step();
        ASSERT_EQ(text->getVirtualRenderer()->getDisplayedOpacity(), text->getDisplayedOpacity())
            << "frame " << frame;
    }
    // The loop alone would also pass if neither opacity ever moved.
    EXPECT_EQ(text->getVirtualRenderer()->getDisplayedOpacity(), 0);
}

TEST_F(TextTest, ABitmapFontThatCannotBeLoadedLeavesAnEmptyButWorkingText) {
    auto* text = ui::Text::create("12", "fonts/none.fnt", 0);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isBitmapFont());
    text->setString("34");
    EXPECT_EQ(text->getString(), "34");
    EXPECT_TRUE(log.contains("fonts/none.fnt")) << log.dump();
}

} // namespace
