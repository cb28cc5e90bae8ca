// ui: the one-line text field. A touch released on it takes the keyboard focus (ke::TextInput); typed text
// is inserted at the end and backspace deletes the last character, both by whole UTF-8 characters
// (malformed bytes in typed text are dropped). A touch that begins anywhere outside the field, a Return in
// the typed text, hiding, disabling or removing the field give the focus back. The placeholder shows
// while the field is empty. While the field has the focus a caret blinks after the text (on for 0.5 s, off
// for 0.5 s, on again at once after each change), where the next character will go.
//
// Events to the handler: ATTACH_WITH_IME (0) on taking the focus, DETACH_WITH_IME (1) on losing it,
// INSERT_TEXT (2) after text went in, DELETE_BACKWARD (3) after a character was deleted. Nothing inserted
// (full, or only bad bytes) or nothing to delete: no event.
#pragma once

#include "base/Color.h"
#include "input/TextInput.h"
#include "text/TextTypes.h"
#include "ui/Widget.h"

#include <functional>
#include <memory>
#include <string>

namespace ke {

class EventListenerTouchOneByOne;
class Label;

namespace ui {

class TextField : public Widget, public TextInputDelegate {
public:
    enum class EventType { ATTACH_WITH_IME = 0, DETACH_WITH_IME = 1, INSERT_TEXT = 2, DELETE_BACKWARD = 3 };
    using EventCallback = std::function<void(Ref*, EventType)>;

    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontName, float fontSize);
    bool init() override;
    bool init(const std::string& placeholder, const std::string& fontName, float fontSize);
    TextField() { colorsGoToParts_ = true; } // its look follows its displayed colours
    ~TextField() override;

    void addEventListener(EventCallback callback) { eventCallback_ = std::move(callback); }

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    // Characters (not bytes) in the text.
    std::size_t getStringLength() const;

    void setPlaceHolder(const std::string& placeholder);
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setPlaceHolderColor(const Color4B& color);
    const Color4B& getPlaceHolderColor() const { return placeholderColor_; }
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return textColor_; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return fontName_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }

    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const { return hAlignment_; }
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const { return vAlignment_; }

    // At most this many characters when enabled (off by default).
    void setMaxLengthEnabled(bool enabled) { maxLengthEnabled_ = enabled; }
    bool isMaxLengthEnabled() const { return maxLengthEnabled_; }
    void setMaxLength(std::size_t length) { maxLength_ = length; }
    std::size_t getMaxLength() const { return maxLength_; }

    // Takes / gives back the keyboard focus (with the events above).
    void attachWithIME();
    void detachWithIME();
    bool getAttachWithIME() const { return attached_; }

    // A set size makes the field's box (the text aligns in it); otherwise the box follows the text.
    void setContentSize(const Size& size) override;
    void setEnabled(bool enabled) override;
    void setVisible(bool visible) override;
    void onExit() override;

    // Whether the placeholder is what shows now.
    bool isShowingPlaceHolder() const { return text_.empty(); }
    Label* getVirtualRenderer() const { return label_; }
    // The blinking caret (a child named "caret"; shown only while the field has the focus).
    Node* getCaret() const { return caret_; }
    static constexpr float kCaretBlinkSeconds = 0.5f;

    void draw(Renderer* renderer, const AffineTransform& transform) override;
    const char* getTypeName() const override { return "TextField"; }

    // TextInputDelegate
    void insertText(const std::string& utf8) override;
    void deleteBackward() override;
    void didLoseFocus() override;
    // The field's box on screen, its font size as drawn and its text.
    bool describeInput(TextInputLook& look) const override;

protected:
    void onTouchEnded(Touch* touch, Event* event) override;
    void displayedOpacityChanged() override;
    void displayedColorChanged() override;

private:
    void rebuildLabel();
    void refreshLabel();
    void relayout();
    void send(EventType type);
    void placeCaret();
    void startBlinking();
    void watchOutsideTouches(bool watch);
    void loseFocus(bool tellInput);

    Label* label_ = nullptr;
    Label* measure_ = nullptr; // the text alone, unaligned: how wide it is
    Node* caret_ = nullptr;
    EventListenerTouchOneByOne* outsideWatcher_ = nullptr;
    std::shared_ptr<TextField*> watcherHandle_;
    EventCallback eventCallback_;
    std::string text_;
    std::string placeholder_;
    std::string fontName_;
    float fontSize_ = 24.f;
    Color4B textColor_ = Color4B::WHITE;
    Color4B placeholderColor_ = Color4B(160, 160, 160, 255);
    TextHAlignment hAlignment_ = TextHAlignment::LEFT;
    TextVAlignment vAlignment_ = TextVAlignment::TOP;
    bool fixedSize_ = false;
    bool maxLengthEnabled_ = false;
    std::size_t maxLength_ = 0;
    bool attached_ = false;
};

// UTF-8 helpers the field uses (exposed for tests): the well-formed characters of `text` (malformed bytes
// dropped), the character count, and the text less its last character.
std::string keepWellFormedUTF8(const std::string& text);
std::size_t countUTF8Characters(const std::string& text);
std::string dropLastUTF8Character(const std::string& text);

} // namespace ui
} // namespace ke
