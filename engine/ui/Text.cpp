/*
 * Wraps a label in a widget and keeps every text setting in its own fields, so the label can be
 * thrown away and made again when the font changes. Setters store the value and pass it on to the
 * live label, then call relayout where the text's box may have changed. The label exists once init
 * has succeeded, and the setters rely on that.
 */
#include "ui/Text.h"

#include "text/Label.h"

namespace ke {
namespace ui {

namespace {
bool endsWith(const std::string& s, const char* suffix) {
    std::size_t n = std::char_traits<char>::length(suffix);
    // The length is checked first because the subtraction is unsigned and would wrap around for a
    // string shorter than the suffix.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}
} // namespace

Text* Text::create() {
    return createRef<Text>();
}

Text* Text::create(const std::string& text, const std::string& fontName, float fontSize) {
    return createRef<Text>(text, fontName, fontSize);
}

bool Text::init() {
    return init("", "", 24.f);
}

bool Text::init(const std::string& text, const std::string& fontName, float fontSize) {
    if (!Widget::init()) {
        return false;
    }
    text_ = text;
    fontName_ = fontName;
    // A size of zero or less falls back to 24, so the stored size is positive; setFontSize keeps
    // it so by ignoring such values.
    fontSize_ = fontSize > 0.f ? fontSize : 24.f;
    rebuildLabel();
    return true;
}

Text::~Text() {
    if (label_) {
        label_->release();
    }
}

bool Text::isBitmapFont() const {
    return endsWith(fontName_, ".fnt");
}

// Makes a new label from the stored fields. Any setting that must outlive a font change has to be
// applied here as well as in its setter. A pointer taken earlier from getVirtualRenderer no longer
// refers to this widget's label afterwards.
void Text::rebuildLabel() {
    if (label_) {
        label_->release();
        label_ = nullptr;
    }
    if (isBitmapFont()) {
        label_ = Label::createWithBMFont(fontName_, text_, hAlignment_);
    } else {
        label_ =
            Label::createWithSystemFont(text_, fontName_, fontSize_, areaSize_, hAlignment_, vAlignment_);
    }
    // When the font gives no label, a plain one takes its place, so the lines below and the
    // setters always have a label to work on.
    if (!label_) {
        label_ = Label::create();
        label_->setString(text_);
    }
    label_->retain();
    label_->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // The bitmap font factory takes no box, unlike the system font one, so the text area is set
    // separately.
    if (isBitmapFont() && areaSize_ != Size::ZERO) {
        label_->setDimensions(areaSize_);
    }
    label_->setAlignment(hAlignment_, vAlignment_);
    label_->setTextColor(textColor_);
    if (outline_) {
        label_->enableOutline(outlineColor_, outlineWidth_);
    }
    if (shadow_) {
        label_->enableShadow(shadowColor_, shadowOffset_);
    }
    label_->setColor(displayedColor_);
    label_->setOpacity(displayedOpacity_);
    relayout();
}

void Text::relayout() {
    // A set text area fixes the widget's size; otherwise the label's own box does. A 120 x 30
    // label makes the widget 120 x 30 and is centred at (60, 15).
    Size size = areaSize_ != Size::ZERO ? areaSize_ : label_->getContentSize();
    Widget::setContentSize(size);
    label_->setPosition(size.width / 2.f, size.height / 2.f);
}

void Text::setString(const std::string& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    label_->setString(text_);
    relayout();
}

void Text::setTextColor(const Color4B& color) {
    textColor_ = color;
    label_->setTextColor(color);
}

void Text::setFontName(const std::string& name) {
    if (name == fontName_) {
        return;
    }
    fontName_ = name;
    rebuildLabel();
}

void Text::setFontSize(float size) {
    if (size <= 0.f || size == fontSize_) {
        return;
    }
    fontSize_ = size;
    // With a bitmap font the size is only stored. It takes effect if the font name later changes
    // to a system font, when rebuildLabel reads it.
    if (!isBitmapFont()) {
        label_->setSystemFontSize(size);
        relayout();
    }
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
    hAlignment_ = alignment;
    label_->setAlignment(hAlignment_, vAlignment_);
    relayout();
}

void Text::setTextVerticalAlignment(TextVAlignment alignment) {
    vAlignment_ = alignment;
    label_->setAlignment(hAlignment_, vAlignment_);
    relayout();
}

void Text::setTextAreaSize(const Size& size) {
    areaSize_ = size;
    label_->setDimensions(size);
    relayout();
}

void Text::enableOutline(const Color4B& color, int width) {
    outline_ = true;
    outlineColor_ = color;
    outlineWidth_ = width;
    label_->enableOutline(color, width);
    // The size is read again because the outline may change the label's box.
    relayout();
}

void Text::enableShadow(const Color4B& color, const Size& offset) {
    shadow_ = true;
    shadowColor_ = color;
    shadowOffset_ = offset;
    label_->enableShadow(color, offset);
}

void Text::disableEffect() {
    outline_ = false;
    shadow_ = false;
    label_->disableEffect();
    relayout();
}

void Text::displayedOpacityChanged() {
    Widget::displayedOpacityChanged();
    // The label is null until rebuildLabel has run. A value that arrives earlier is not lost,
    // since rebuildLabel applies the displayed opacity and colour itself.
    if (label_) {
        label_->setOpacity(displayedOpacity_);
    }
}

void Text::displayedColorChanged() {
    Widget::displayedColorChanged();
    if (label_) {
        label_->setColor(displayedColor_);
    }
}

void Text::draw(Renderer* renderer, const AffineTransform& transform) {
    if (label_ && renderer) {
        label_->visit(renderer, transform);
    }
}

} // namespace ui
} // namespace ke
