/*
 * Lets the user type into a one-box text field: it holds the text as well-formed UTF-8, shows it
 * or a placeholder through a label, and keeps a blinking caret behind the last character. A touch
 * ended inside attaches the field to the shared TextInput, which then feeds insertText and
 * deleteBackward. Focus ends through loseFocus, whether the field, an outside touch or TextInput
 * starts it. Text changes run through refreshLabel, relayout and placeCaret in that order, since
 * each step uses what the one before has set. Handlers are called last or under a retain, because
 * they may remove the field.
 */
#include "ui/TextField.h"

#include "action/Actions.h"
#include "input/EventDispatcher.h"
#include "input/EventListener.h"
#include "input/Touch.h"
#include "render/LayerColor.h"
#include "scene/Director.h"
#include "text/Label.h"

#include <algorithm>
#include <cmath>

namespace ke {
namespace ui {

// --- UTF-8
// ---------------------------------------------------------------------------------------------------

namespace {

// Length of the well-formed character starting at text[i], or 0 when none starts there.
std::size_t charLength(const std::string& text, std::size_t i) {
    // Plain char may be signed, in which case bytes from 0x80 up would be negative and pass the
    // ASCII test below.
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    std::size_t n;
    char32_t cp;
    // The leading bits of the first byte give the length, and the mask keeps its payload bits. A
    // continuation byte (10xxxxxx) matches no branch and yields 0.
    if (c < 0x80) {
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits. For E2 82 AC the value goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Indexed by sequence length, this is the smallest value that needs that many bytes. C0 80
    // decodes to 0, below 0x80, so it is refused as overlong.
    static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0; // overlong, out of range or a surrogate
    }
    return n;
}

} // namespace

// Malformed bytes are removed, not replaced by U+FFFD as decodeUTF8 does. In "a", E2, 82, "b" the
// E2 lacks its third byte and the 82 then stands alone, so the result is "ab".
std::string keepWellFormedUTF8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = charLength(text, i);
        if (n == 0) {
            ++i; // drop the bad byte, go on with the next
            continue;
        }
        out.append(text, i, n);
        i += n;
    }
    return out;
}

std::size_t countUTF8Characters(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text) {
        // Counts every byte that is not a continuation byte, which equals the number of characters
        // only for well-formed text. Code points are counted, so a letter followed by a combining
        // accent counts as two.
        if ((c & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

std::string dropLastUTF8Character(const std::string& text) {
    if (text.empty()) {
        return text;
    }
    std::size_t i = text.size() - 1;
    // Steps back over continuation bytes to the lead byte, so a three-byte character goes as a
    // whole and never leaves a broken tail.
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
        --i;
    }
    return text.substr(0, i);
}

// --- the field
// -----------------------------------------------------------------------------------------------

TextField* TextField::create() {
    return createRef<TextField>();
}

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, float fontSize) {
    return createRef<TextField>(placeholder, fontName, fontSize);
}

bool TextField::init() {
    return init("", "", 24.f);
}

bool TextField::init(const std::string& placeholder, const std::string& fontName, float fontSize) {
    if (!Widget::init()) {
        return false;
    }
    placeholder_ = placeholder;
    fontName_ = fontName;
    fontSize_ = fontSize > 0.f ? fontSize : 24.f;
    setTouchEnabled(true);
    // The caret must exist before rebuildLabel, which ends in placeCaret. It is a child of the
    // field, while the labels are held by reference only.
    auto* caret = LayerColor::create(Color4B::WHITE, 3.f, fontSize_);
    caret->setName("caret");
    caret->setVisible(false);
    caret_ = caret;
    addChild(caret_, 1);
    rebuildLabel();
    return true;
}

TextField::~TextField() {
    // Going away: give the focus back quietly (no handler is called on a dying field).
    eventCallback_ = nullptr;
    // Cleared before detach, so that a call back into didLoseFocus returns at once from loseFocus.
    attached_ = false;
    TextInput::getInstance().detach(this);
    watchOutsideTouches(false);
    if (label_) {
        label_->release();
    }
    if (measure_) {
        measure_->release();
    }
}

std::size_t TextField::getStringLength() const {
    return countUTF8Characters(text_);
}

void TextField::rebuildLabel() {
    if (label_) {
        label_->release();
    }
    if (measure_) {
        measure_->release();
    }
    bool bitmap = fontName_.size() >= 4 && fontName_.compare(fontName_.size() - 4, 4, ".fnt") == 0;
    // Two labels are made with the same font: one is shown, the other only measures. The measuring
    // label never gets a box, so its content size stays that of the text alone even when the shown
    // label fills a fixed field.
    auto make = [&]() {
        Label* l = bitmap ? Label::createWithBMFont(fontName_, "", hAlignment_)
                          : Label::createWithSystemFont("", fontName_, fontSize_, Size::ZERO, hAlignment_,
                                                        vAlignment_);
        l = l ? l : Label::create();
        l->retain();
        return l;
    };
    label_ = make();
    measure_ = make();
    label_->setColor(displayedColor_);
    label_->setOpacity(displayedOpacity_);
    refreshLabel();
}

void TextField::refreshLabel() {
    bool empty = text_.empty();
    // The placeholder is only displayed, never stored in text_, so the string and its length stay
    // empty while it shows.
    label_->setString(empty ? placeholder_ : text_);
    label_->setTextColor(empty ? placeholderColor_ : textColor_);
    relayout();
}

void TextField::relayout() {
    if (fixedSize_) {
        label_->setDimensions(contentSize_);
        label_->setAlignment(hAlignment_, vAlignment_);
    } else {
        label_->setDimensions(Size::ZERO);
        label_->setAlignment(hAlignment_, vAlignment_);
        // The base class version is called by name, because the override would mark the size as
        // fixed and call relayout again. This has to come before the label and caret are placed,
        // as both read contentSize_.
        Widget::setContentSize(label_->getContentSize());
    }
    label_->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    label_->setPosition(contentSize_.width / 2.f, contentSize_.height / 2.f);
    placeCaret();
}

// After the last character of the text as the label aligns it in the field's box; with no text, where the
// first one will go.
void TextField::placeCaret() {
    if (!caret_ || !measure_) {
        return;
    }
    measure_->setString(text_.empty() ? std::string("|") : text_);
    const float lineHeight = measure_->getContentSize().height;
    const float textWidth = text_.empty() ? 0.f : measure_->getContentSize().width;
    const float w = contentSize_.width;
    const float h = contentSize_.height;
    float x = 0.f;
    // For a field 200 wide with text 80 wide, x is 80 on the left, (200 + 80) / 2 = 140 centred
    // and 200 on the right.
    switch (hAlignment_) {
    case TextHAlignment::LEFT:
        x = textWidth;
        break;
    case TextHAlignment::CENTER:
        x = (w + textWidth) / 2.f;
        break;
    case TextHAlignment::RIGHT:
        x = w;
        break;
    }
    float lineMiddle = h / 2.f;
    if (vAlignment_ == TextVAlignment::TOP) {
        // Heights are measured from the bottom edge, so the top line's middle lies half a line
        // below h: with h 60 and a line of 30 it is 45.
        lineMiddle = h - lineHeight / 2.f;
    } else if (vAlignment_ == TextVAlignment::BOTTOM) {
        lineMiddle = lineHeight / 2.f;
    }
    const float caretHeight = std::max(1.f, std::min(lineHeight, fontSize_) * 0.9f);
    caret_->setContentSize(Size(3.f, caretHeight));
    // The caret stands 2 units after the text but is held inside the box. At x = 200 in a field
    // 200 wide it goes to 197, which leaves room for its 3 units. The inner maximum keeps the
    // limit from going negative in a field narrower than the caret.
    caret_->setPosition(std::min(std::max(0.f, x + 2.f), std::max(0.f, w - 3.f)),
                        lineMiddle - caretHeight / 2.f);
    caret_->setColor(Color3B(textColor_.r, textColor_.g, textColor_.b));
}

void TextField::startBlinking() {
    if (!caret_) {
        return;
    }
    // Also serves to stop the blinking, since attached_ decides whether a new action starts. Old
    // actions go first so that blinks do not pile up, and each keystroke restarts the cycle with
    // the caret visible.
    caret_->stopAllActions();
    caret_->setVisible(attached_);
    if (attached_) {
        caret_->runAction(
            RepeatForever::create(Sequence::create(DelayTime::create(kCaretBlinkSeconds), Hide::create(),
                                                   DelayTime::create(kCaretBlinkSeconds), Show::create())));
    }
}

void TextField::setContentSize(const Size& size) {
    // Size::ZERO returns the field to following its text; any other size becomes the box the label
    // is aligned in.
    fixedSize_ = size != Size::ZERO;
    Widget::setContentSize(size);
    if (label_) {
        relayout();
    }
}

void TextField::setString(const std::string& text) {
    std::string clean = keepWellFormedUTF8(text);
    if (maxLengthEnabled_) {
        // Cuts whole characters from the end: with a limit of 5, "hello!" becomes "hello". No
        // event is sent for text set by code.
        while (countUTF8Characters(clean) > maxLength_) {
            clean = dropLastUTF8Character(clean);
        }
    }
    text_ = clean;
    refreshLabel();
}

void TextField::setPlaceHolder(const std::string& placeholder) {
    placeholder_ = placeholder;
    refreshLabel();
}

void TextField::setPlaceHolderColor(const Color4B& color) {
    placeholderColor_ = color;
    refreshLabel();
}

void TextField::setTextColor(const Color4B& color) {
    textColor_ = color;
    refreshLabel();
}

void TextField::setFontName(const std::string& name) {
    fontName_ = name;
    rebuildLabel();
}

void TextField::setFontSize(float size) {
    if (size > 0.f) {
        fontSize_ = size;
        rebuildLabel();
    }
}

void TextField::setTextHorizontalAlignment(TextHAlignment alignment) {
    hAlignment_ = alignment;
    relayout();
}

void TextField::setTextVerticalAlignment(TextVAlignment alignment) {
    vAlignment_ = alignment;
    relayout();
}

void TextField::attachWithIME() {
    if (attached_) {
        return;
    }
    // Set before the rest because startBlinking reads it. The event goes out last, when the field
    // is fully attached and the handler may detach it again.
    attached_ = true;
    TextInput::getInstance().attach(this);
    watchOutsideTouches(true);
    placeCaret();
    startBlinking();
    send(EventType::ATTACH_WITH_IME);
}

void TextField::detachWithIME() {
    loseFocus(true);
}

bool TextField::describeInput(TextInputLook& look) const {
    if (!isVisibleInTree()) {
        return false;
    }
    const Size& size = getContentSize();
    Vec2 a = convertToWorldSpace(Vec2(0.f, 0.f));
    Vec2 b = convertToWorldSpace(Vec2(size.width, size.height));
    Vec2 up = convertToWorldSpace(Vec2(0.f, 1.f));
    // Mirroring can swap the two corners, so the smaller coordinates give the origin and the
    // absolute differences give the size.
    look.box = Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    // The length of one upward unit in world space is the field's scale: at scale 2 a font size of
    // 24 is reported as 48.
    look.fontSize = fontSize_ * (up - a).length();
    look.text = text_;
    return true;
}

void TextField::didLoseFocus() {
    // TextInput is the one reporting here, so it is not told to detach in return.
    loseFocus(false);
}

void TextField::loseFocus(bool tellInput) {
    if (!attached_) {
        return;
    }
    // Cleared first, so that a nested call from detach or a handler stops at the check above and
    // the event is sent once per loss of focus.
    attached_ = false;
    if (tellInput) {
        TextInput::getInstance().detach(this);
    }
    watchOutsideTouches(false);
    startBlinking(); // stops it and hides the caret
    send(EventType::DETACH_WITH_IME);
}

void TextField::watchOutsideTouches(bool watch) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (watch && !outsideWatcher_) {
        // Ahead of every other listener, claiming nothing: a touch beginning outside ends the typing even
        // when a button above would swallow it.
        outsideWatcher_ = EventListenerTouchOneByOne::create();
        outsideWatcher_->retain();
        // The listener reaches the field through a shared pointer cell and not through a captured
        // this. Clearing the cell when the watch ends means that a listener still held elsewhere
        // finds null instead of a field that may be gone.
        auto handle = std::make_shared<TextField*>(this);
        watcherHandle_ = handle;
        outsideWatcher_->onTouchBegan = [handle](Touch* touch, Event*) {
            TextField* field = *handle;
            if (field && field->attached_ && !field->hitTest(touch->getLocation())) {
                field->detachWithIME();
            }
            return false;
        };
        dispatcher->addEventListenerWithFixedPriority(outsideWatcher_, -1000);
    } else if (!watch && outsideWatcher_) {
        if (watcherHandle_) {
            *watcherHandle_ = nullptr;
            watcherHandle_.reset();
        }
        // The dispatcher needs the listener for its removal, so the field's own reference is
        // dropped only afterwards.
        dispatcher->removeEventListener(outsideWatcher_);
        outsideWatcher_->release();
        outsideWatcher_ = nullptr;
    }
}

void TextField::insertText(const std::string& utf8) {
    if (!attached_) {
        return;
    }
    // Hiding a parent does not go through this field's setVisible, so the state is checked again
    // when input arrives; the field then gives up the focus and ignores the text.
    if (!isEnabled() || !isVisibleInTree()) {
        detachWithIME();
        return;
    }
    std::string clean = keepWellFormedUTF8(utf8);
    bool returnPressed = false;
    std::string accepted;
    std::size_t count = countUTF8Characters(text_);
    for (std::size_t i = 0; i < clean.size();) {
        // The text has been cleaned, so n is at least 1 here and the loop moves forward.
        std::size_t n = charLength(clean, i);
        // Return is tested before the length limit, so it still ends the typing in a full field.
        // What follows it is dropped: "ab\ncd" adds "ab" and then detaches.
        if (clean[i] == '\n' || clean[i] == '\r') {
            returnPressed = true;
            break;
        }
        // With "hey" in the field and a limit of 5, typing "abc" adds only "ab".
        if (maxLengthEnabled_ && count >= maxLength_) {
            break;
        }
        accepted.append(clean, i, n);
        ++count;
        i += n;
    }
    if (!accepted.empty()) {
        text_ += accepted;
        refreshLabel();
        startBlinking();
        retain(); // the handler may remove the field
        send(EventType::INSERT_TEXT);
        if (returnPressed) {
            // The reference taken above has to cover this call too, since it touches the field
            // after the handler has run.
            detachWithIME();
        }
        release();
        return;
    }
    if (returnPressed) {
        detachWithIME();
    }
}

void TextField::deleteBackward() {
    if (!attached_ || text_.empty()) {
        return;
    }
    text_ = dropLastUTF8Character(text_);
    refreshLabel();
    startBlinking();
    send(EventType::DELETE_BACKWARD);
}

void TextField::setEnabled(bool enabled) {
    Widget::setEnabled(enabled);
    if (!enabled) {
        // Sends the detach event only if the field was attached; otherwise loseFocus returns
        // without effect.
        detachWithIME();
    }
}

void TextField::setVisible(bool visible) {
    Widget::setVisible(visible);
    if (!visible) {
        detachWithIME();
    }
}

void TextField::onExit() {
    detachWithIME();
    Widget::onExit();
}

void TextField::onTouchEnded(Touch* touch, Event* event) {
    // Worked out before the base class runs, because its handlers may move or remove the field.
    // The parent check below then keeps a removed field from taking the focus.
    bool inside = isEnabled() && isVisibleInTree() && hitTest(touch->getLocation());
    retain();
    Widget::onTouchEnded(touch, event);
    if (inside && getParent()) {
        attachWithIME();
    }
    release();
}

void TextField::send(EventType type) {
    if (eventCallback_) {
        // The handler is copied so that it may replace or clear the field's callback while it is
        // running.
        EventCallback callback = eventCallback_;
        retain();
        callback(this, type);
        release();
    }
}

void TextField::displayedOpacityChanged() {
    Widget::displayedOpacityChanged();
    if (label_) {
        label_->setOpacity(displayedOpacity_);
    }
}

void TextField::displayedColorChanged() {
    Widget::displayedColorChanged();
    if (label_) {
        label_->setColor(displayedColor_);
    }
}

void TextField::draw(Renderer* renderer, const AffineTransform& transform) {
    if (label_ && renderer) {
        // Only the shown label is drawn here; the measuring label is never visited, and the caret
        // is a child.
        label_->visit(renderer, transform);
    }
}

} // namespace ui
} // namespace ke
