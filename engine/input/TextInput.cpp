/*
 * Routes typed text to the single delegate in focused_ and reports changes of focus. The callback
 * fires only when focus goes from nobody to somebody or back, so moving between two fields stays
 * silent.
 */
#include "input/TextInput.h"

namespace ke {

// A dying field drops its focus here, so focused_ is not left dangling; detach() makes no virtual
// call on it.
TextInputDelegate::~TextInputDelegate() {
    TextInput::getInstance().detach(this);
}

TextInput& TextInput::getInstance() {
    static TextInput instance;
    return instance;
}

bool TextInput::insertText(const std::string& utf8) {
    if (!focused_) {
        return false;
    }
    if (!utf8.empty()) {
        focused_->insertText(utf8);
    }
    return true;
}

bool TextInput::deleteBackward() {
    if (!focused_) {
        return false;
    }
    focused_->deleteBackward();
    return true;
}

void TextInput::attach(TextInputDelegate* delegate) {
    if (delegate == focused_) {
        return;
    }
    TextInputDelegate* previous = focused_;
    bool had = previous != nullptr;
    // Switched before didLoseFocus(), so the old holder already sees the new one in getFocused().
    focused_ = delegate;
    if (previous) {
        previous->didLoseFocus();
    }
    if (onFocusChanged_ && had != (focused_ != nullptr)) {
        onFocusChanged_(focused_ != nullptr);
    }
}

void TextInput::detach(TextInputDelegate* delegate) {
    if (delegate && delegate == focused_) {
        setFocused(nullptr);
    }
}

void TextInput::detachAll() {
    TextInputDelegate* previous = focused_;
    if (!previous) {
        return;
    }
    setFocused(nullptr);
    previous->didLoseFocus();
}

void TextInput::setFocused(TextInputDelegate* delegate) {
    bool had = focused_ != nullptr;
    focused_ = delegate;
    if (onFocusChanged_ && had != (focused_ != nullptr)) {
        onFocusChanged_(focused_ != nullptr);
    }
}

} // namespace ke
