// The text field and the keyboard sink: focus on touch, typing and deleting whole UTF-8 characters, the
// attach / detach / insert / delete events, losing the focus on a touch elsewhere.
#include "ui/TextField.h"
#include "EngineTest.h"
#include "input/TextInput.h"
#include "text/Label.h"
#include "ui/Button.h"

namespace {

using namespace ke;
using Ev = ui::TextField::EventType;

// The listeners record each event as its number, and the tests compare whole sequences: 0 is
// attach, 1 detach, 2 insert, 3 delete. A missing, repeated or misplaced event therefore fails a
// test even when the final text is right.
class TextFieldTest : public kt::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        field = makeField(Vec2(320, 500), events);
    }
    // The focus sits in a shared instance that outlives the test, so it is given up here or it
    // could carry over into the next one. The event vectors are still alive at this point, so a
    // detach event can still be recorded.
    void TearDown() override {
        TextInput::getInstance().detachAll();
        EngineTest::TearDown();
    }
    // The listener keeps a reference to `into`, so the vector has to outlive the field; callers
    // pass members of the fixture, not locals.
    ui::TextField* makeField(const Vec2& at, std::vector<int>& into) {
        auto* f = ui::TextField::create("your name", "Arail", 30);
        f->setContentSize(Size(300, 60));
        f->setPosition(at);
        f->addEventListener([&into](Ref*, Ev type) { into.push_back(static_cast<int>(type)); });
        scene->addChild(f, 1);
        return f;
    }
    // False means no field had the keyboard. True does not promise that text went in: with a
    // hidden parent the call returns true and the string stays empty.
    bool type(const std::string& text) { return TextInput::getInstance().insertText(text); }
    bool backspace() { return TextInput::getInstance().deleteBackward(); }

    // A plain pointer: once a test has removed the field and stepped the engine, it must not be
    // followed.
    ui::TextField* field = nullptr;
    std::vector<int> events;
    std::vector<int> other; // a second field's events
};

TEST_F(TextFieldTest, TouchAttachesTypingInsertsBackspaceDeletesAChineseCharacterTouchElsewhereDetaches) {
    EXPECT_FALSE(type("x")) << "no field has the keyboard yet";
    EXPECT_TRUE(field->isShowingPlaceHolder());

    run.tap(Vec2(320, 500));
    EXPECT_TRUE(field->getAttachWithIME());
    EXPECT_EQ(TextInput::getInstance().getFocused(), field);
    EXPECT_EQ(events, (std::vector<int>{0}));

    // One call gives one insert event, however many characters it carries: "Li" and "小明" add a
    // single 2 each.
    EXPECT_TRUE(type("Li"));
    EXPECT_TRUE(type("小明"));
    EXPECT_EQ(field->getString(), "Li小明");
    // Characters, not bytes: L, i and two Chinese characters make 4, though the string takes 2 + 3
    // + 3 = 8 bytes.
    EXPECT_EQ(field->getStringLength(), 4u);
    EXPECT_FALSE(field->isShowingPlaceHolder());

    EXPECT_TRUE(backspace());
    EXPECT_EQ(field->getString(), "Li小") << "one backspace takes the whole three-byte character";
    EXPECT_EQ(events, (std::vector<int>{0, 2, 2, 3}));

    run.tap(Vec2(320, 100));
    EXPECT_FALSE(field->getAttachWithIME());
    EXPECT_FALSE(TextInput::getInstance().hasFocus());
    EXPECT_EQ(events, (std::vector<int>{0, 2, 2, 3, 1}));
    EXPECT_FALSE(type("more"));
    EXPECT_EQ(field->getString(), "Li小");
}

// While the field has the keyboard a caret blinks where the next character goes: half a second on, half
// off, on again at once after a change; without the keyboard it is gone.
TEST_F(TextFieldTest, ACaretBlinksAfterTheTextWhileTheFieldHasTheKeyboard) {
    Node* caret = field->getCaret();
    ASSERT_NE(caret, nullptr);
    EXPECT_FALSE(caret->isVisible());
    field->setTextHorizontalAlignment(TextHAlignment::CENTER);
    field->attachWithIME();
    EXPECT_TRUE(caret->isVisible());
    const float emptyX = caret->getPosition().x;
    EXPECT_NEAR(emptyX, 150.f, 2.f) << "centred text: the first character goes in the middle";
    // The checks fall at 0.55, 1.05 and 1.55 s, each 0.05 s past a switch of the half-second
    // blink, so none depends on the exact moment of switching.
    advance(0.55);
    EXPECT_FALSE(caret->isVisible());
    advance(0.5);
    EXPECT_TRUE(caret->isVisible());
    advance(0.5);
    // The caret must be off here, or seeing it after the typing would prove nothing.
    ASSERT_FALSE(caret->isVisible());
    EXPECT_TRUE(type("Li"));
    EXPECT_TRUE(caret->isVisible()) << "typing shows it at once";
    // On the old rhythm this is 1.85 s, inside the off phase from 1.5 to 2.0 s, so a visible caret
    // shows that the blink was restarted.
    advance(0.3);
    EXPECT_TRUE(caret->isVisible()) << "and the blink starts over";
    const float textWidth = Label::createWithSystemFont("Li", "Arail", 30)->getContentSize().width;
    // Centred text spreads half its width to either side of 150, so its end lies at 150 + width /
    // 2.
    EXPECT_NEAR(caret->getPosition().x, 150.f + textWidth / 2.f, 3.f) << "after the centred text";
    EXPECT_GT(caret->getContentSize().height, 15.f);
    EXPECT_LE(caret->getContentSize().height, 60.f);

    // Changing the alignment alone has to move the caret; nothing is typed in between.
    field->setTextHorizontalAlignment(TextHAlignment::LEFT);
    EXPECT_NEAR(caret->getPosition().x, textWidth, 3.f) << "after left-aligned text";
    EXPECT_TRUE(backspace());
    EXPECT_TRUE(backspace());
    EXPECT_NEAR(caret->getPosition().x, 0.f, 2.f);

    field->detachWithIME();
    EXPECT_FALSE(caret->isVisible());
    advance(1.0);
    EXPECT_FALSE(caret->isVisible()) << "no blinking without the keyboard";
}

TEST_F(TextFieldTest, DeletingEverythingBringsThePlaceholderBackAndAnEmptyFieldSendsNoDelete) {
    run.tap(Vec2(320, 500));
    type("é");
    backspace();
    EXPECT_EQ(field->getString(), "");
    EXPECT_TRUE(field->isShowingPlaceHolder());
    // The field is already empty, so this adds no second 3 to the events.
    backspace();
    EXPECT_EQ(events, (std::vector<int>{0, 2, 3}));
}

TEST_F(TextFieldTest, ATouchOnASwallowingButtonElsewhereStillEndsTheTyping) {
    auto* ok = ui::Button::create();
    ok->setContentSize(Size(100, 50));
    ok->setPosition(320, 300);
    int okEnded = 0;
    ok->addTouchEventListener([&](Ref*, ui::Widget::TouchEventType t) {
        okEnded += t == ui::Widget::TouchEventType::ENDED;
        // Checked on every event the button reports, not just the last, so the focus must be gone
        // by the first of them.
        EXPECT_FALSE(field->getAttachWithIME()) << "the field let go before the button heard the touch";
    });
    scene->addChild(ok, 9);
    run.tap(Vec2(320, 500));
    type("Bob");
    run.tap(Vec2(320, 300));
    EXPECT_EQ(okEnded, 1);
    EXPECT_EQ(events, (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(field->getString(), "Bob");
}

TEST_F(TextFieldTest, ATouchOnTheFocusedFieldKeepsTheFocus) {
    run.tap(Vec2(320, 500));
    run.tap(Vec2(330, 510));
    EXPECT_TRUE(field->getAttachWithIME());
    // Neither a detach nor a second attach: the tap on the focused field leaves no trace in the
    // events.
    EXPECT_EQ(events, (std::vector<int>{0}));
}

TEST_F(TextFieldTest, TappingASecondFieldMovesTheFocus) {
    ui::TextField* second = makeField(Vec2(320, 800), other);
    run.tap(Vec2(320, 500));
    run.tap(Vec2(320, 800));
    EXPECT_EQ(events, (std::vector<int>{0, 1}));
    EXPECT_EQ(other, (std::vector<int>{0}));
    EXPECT_EQ(TextInput::getInstance().getFocused(), second);
    type("z");
    EXPECT_EQ(second->getString(), "z");
    EXPECT_EQ(field->getString(), "");
}

TEST_F(TextFieldTest, MaxLengthCountsCharactersNotBytes) {
    field->setMaxLengthEnabled(true);
    field->setMaxLength(3);
    field->attachWithIME();
    // Four characters against a limit of three: the text is cut to "中文a", 7 bytes long, and still
    // counts as one insert.
    type("中文ab");
    EXPECT_EQ(field->getString(), "中文a");
    type("c");
    EXPECT_EQ(field->getString(), "中文a");
    EXPECT_EQ(events, (std::vector<int>{0, 2})) << "a full field takes nothing and says nothing";
}

TEST_F(TextFieldTest, MalformedBytesAreDroppedAndReturnEndsTheTyping) {
    field->attachWithIME();
    // 0xff never occurs in UTF-8, 0xc3 lacks its second byte, and 0xe4 0xb8 lacks its third; the
    // plain characters around them stay. The "c" is a separate literal because a hex escape would
    // otherwise swallow it as another digit.
    type(std::string("a\xff\xc3(b\xe4\xb8") + "c");
    EXPECT_EQ(field->getString(), "a(bc");
    // The part before the line break is inserted first, then the field detaches, and the "e" after
    // it is dropped; hence 2 before 1 in the events.
    type("d\ne");
    EXPECT_EQ(field->getString(), "a(bcd");
    EXPECT_FALSE(field->getAttachWithIME());
    EXPECT_EQ(events, (std::vector<int>{0, 2, 2, 1}));
}

TEST_F(TextFieldTest, HidingDisablingOrRemovingTheFieldGivesTheFocusBack) {
    field->attachWithIME();
    field->setVisible(false);
    EXPECT_FALSE(TextInput::getInstance().hasFocus());
    field->setVisible(true);

    field->attachWithIME();
    field->getParent()->setVisible(false); // a hidden parent: typing goes nowhere
    // The call reports true but adds no text and no insert event; by the time it returns, the
    // field has lost the focus.
    EXPECT_TRUE(type("x"));
    EXPECT_EQ(field->getString(), "");
    EXPECT_FALSE(TextInput::getInstance().hasFocus());
    field->getParent()->setVisible(true);

    field->attachWithIME();
    field->setEnabled(false);
    EXPECT_FALSE(TextInput::getInstance().hasFocus());
    run.tap(Vec2(320, 500));
    EXPECT_FALSE(field->getAttachWithIME()) << "a disabled field takes no focus";
    field->setEnabled(true);

    field->attachWithIME();
    field->removeFromParent();
    EXPECT_FALSE(TextInput::getInstance().hasFocus());
    // Four attach and detach pairs, one for each way of losing the focus; the tap on the disabled
    // field added nothing.
    EXPECT_EQ(events, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
    step(2); // the field is gone now
    EXPECT_FALSE(type("y"));
    run.tap(Vec2(320, 100));
}

TEST_F(TextFieldTest, AHandlerMayRemoveTheFieldWhileItTypes) {
    field->addEventListener([this](Ref*, Ev type) {
        events.push_back(static_cast<int>(type));
        if (type == Ev::INSERT_TEXT) {
            field->removeFromParent();
        }
    });
    field->attachWithIME();
    // The line break leaves the field work to do after its insert event, by which time its own
    // handler has removed it from the scene.
    type("abc\n");
    EXPECT_FALSE(TextInput::getInstance().hasFocus());
    step(2);
    EXPECT_FALSE(type("y"));
}

TEST_F(TextFieldTest, TextInputTellsTheWindowWhenTheFocusComesAndGoes) {
    std::vector<bool> changes;
    TextInput::getInstance().setFocusChangedCallback([&](bool on) { changes.push_back(on); });
    ui::TextField* second = makeField(Vec2(320, 800), other);
    run.tap(Vec2(320, 500));
    second->attachWithIME(); // focus handed straight from one field to another: the keyboard stays up
    EXPECT_EQ(changes, (std::vector<bool>{true}));
    // This adds false and then true, unlike the direct handover above, which added nothing.
    run.tap(Vec2(320, 500)); // a touch begun on the other field lets go first, then the tapped one takes it
    run.tap(Vec2(10, 10));
    // The callback refers to the local `changes`, so it is cleared before that vector goes out of
    // scope.
    TextInput::getInstance().setFocusChangedCallback(nullptr);
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));
}

TEST(Utf8Helpers, WellFormedCountAndDropLast) {
    EXPECT_EQ(ui::keepWellFormedUTF8("ok"), "ok");
    // A two-byte spelling of "/", which UTF-8 allows only as one byte; both bytes are dropped.
    EXPECT_EQ(ui::keepWellFormedUTF8("\xc0\xaf"), "") << "overlong";
    EXPECT_EQ(ui::keepWellFormedUTF8("\xed\xa0\x80z"), "z") << "surrogate";
    EXPECT_EQ(ui::keepWellFormedUTF8("\xf0\x9f\x98\x80"), "\xf0\x9f\x98\x80");
    // Sequences of one, three and four bytes: 8 bytes, 3 characters.
    EXPECT_EQ(ui::countUTF8Characters("a名\xf0\x9f\x98\x80"), 3u);
    EXPECT_EQ(ui::dropLastUTF8Character("a\xf0\x9f\x98\x80"), "a");
    EXPECT_EQ(ui::dropLastUTF8Character(""), "");
}

} // namespace
