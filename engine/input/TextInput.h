// input: the keyboard's text sink. One text field at a time holds the keyboard focus; the window (text
// input and backspace), the scripted `type` step and tests all feed typed text through here, and it goes
// to the focused field. The window asks hasFocus() / watches the focus callback to switch its own text
// input (an on-screen keyboard, an IME) on and off.
#pragma once

#include "base/Geometry.h"

#include <functional>
#include <string>

namespace ke {

// Where a focused field sits and what it holds, for a window that shows its own editor over it (a web
// page's text input, which is what brings up a phone's keyboard).
struct TextInputLook {
    Rect box;             // in design coordinates, origin bottom-left
    float fontSize = 0.f; // in design units, as drawn
    std::string text;     // the field's text as it stands
};

// What a focusable field implements. TextInput calls these only while the delegate holds the focus.
class TextInputDelegate {
public:
    virtual ~TextInputDelegate();
    // Typed text, UTF-8 (one character or a whole pasted or scripted string).
    virtual void insertText(const std::string& utf8) = 0;
    virtual void deleteBackward() = 0;
    // The focus was taken away (another field attached, or detachAll()).
    virtual void didLoseFocus() {}
    // Fills `look` and answers true when the delegate is shown somewhere an editor can cover it.
    virtual bool describeInput(TextInputLook& /*look*/) const { return false; }
};

class TextInput {
public:
    static TextInput& getInstance();

    // Hands typed text to the focused field. False (and nothing happens) when no field has the focus.
    bool insertText(const std::string& utf8);
    // Deletes the character before the caret of the focused field. False when no field has the focus.
    bool deleteBackward();

    // Gives the focus to `delegate`; the previous holder (if another) gets didLoseFocus() first.
    void attach(TextInputDelegate* delegate);
    // Takes the focus from `delegate` if it holds it (no didLoseFocus(): the delegate asked for it).
    void detach(TextInputDelegate* delegate);
    // Takes the focus from whoever holds it, telling them.
    void detachAll();

    TextInputDelegate* getFocused() const { return focused_; }
    bool hasFocus() const { return focused_ != nullptr; }

    // Called with true when some field takes the focus and false when none has it any more.
    void setFocusChangedCallback(std::function<void(bool)> callback) {
        onFocusChanged_ = std::move(callback);
    }

private:
    void setFocused(TextInputDelegate* delegate);

    TextInputDelegate* focused_ = nullptr;
    std::function<void(bool)> onFocusChanged_;
};

} // namespace ke
