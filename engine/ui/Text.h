// ui: the text widget: a label placed by a layout, whose string and colour the game changes at run time.
// A font name ending in ".fnt" is a bitmap font; anything else is a system font family. The widget's size
// is the text's box (or the text area when one is set); its label is its own renderer, not a child.
#pragma once

#include "base/Color.h"
#include "text/TextTypes.h"
#include "ui/Widget.h"

#include <string>

namespace ke {

class Label;

namespace ui {

class Text : public Widget {
public:
    static Text* create();
    static Text* create(const std::string& text, const std::string& fontName, float fontSize);
    bool init() override;
    bool init(const std::string& text, const std::string& fontName, float fontSize);
    Text() { colorsGoToParts_ = true; } // its look follows its displayed colours
    ~Text() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    // The letters' colour (white by default).
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return textColor_; }

    void setFontName(const std::string& name);
    const std::string& getFontName() const { return fontName_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    bool isBitmapFont() const;

    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const { return hAlignment_; }
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const { return vAlignment_; }
    // A fixed box the text wraps and aligns in; Size::ZERO to follow the text.
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const { return areaSize_; }

    void enableOutline(const Color4B& color, int width = 1);
    void enableShadow(const Color4B& color = Color4B::BLACK, const Size& offset = Size(2.f, -2.f));
    void disableEffect();

    Label* getVirtualRenderer() const { return label_; }

    void draw(Renderer* renderer, const AffineTransform& transform) override;
    const char* getTypeName() const override { return "Text"; }

protected:
    void displayedOpacityChanged() override;
    void displayedColorChanged() override;

private:
    void rebuildLabel();
    void relayout();

    Label* label_ = nullptr;
    std::string text_;
    std::string fontName_;
    float fontSize_ = 24.f;
    Color4B textColor_ = Color4B::WHITE;
    TextHAlignment hAlignment_ = TextHAlignment::LEFT;
    TextVAlignment vAlignment_ = TextVAlignment::TOP;
    Size areaSize_;
    bool outline_ = false;
    Color4B outlineColor_ = Color4B::BLACK;
    int outlineWidth_ = 1;
    bool shadow_ = false;
    Color4B shadowColor_ = Color4B::BLACK;
    Size shadowOffset_ = Size(2.f, -2.f);
};

} // namespace ui
} // namespace ke
