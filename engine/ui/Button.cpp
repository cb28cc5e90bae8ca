/*
 * Keeps up to three sprites, one for each image slot, and picks one to draw according to the
 * widget's state. Loading fills a slot, and state changes arrive through the widget's callbacks.
 * Both lead to refreshLook, which settles the current look and colours the sprites, and to
 * placeRenderers, which centres and scales them. Drawing then only reads the settled look and
 * falls back to the normal sprite when the wanted slot is empty.
 */
#include "ui/Button.h"

#include "base/Log.h"

#include "render/Sprite.h"

namespace ke {
namespace ui {

namespace {
const std::string kNoImage;
} // namespace

Button* Button::create() {
    return createRef<Button>();
}

Button* Button::create(const std::string& normalImage, const std::string& pressedImage,
                       const std::string& disabledImage) {
    return createRef<Button>(normalImage, pressedImage, disabledImage);
}

bool Button::init() {
    if (!Widget::init()) {
        return false;
    }
    setTouchEnabled(true);
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

bool Button::init(const std::string& normalImage, const std::string& pressedImage,
                  const std::string& disabledImage) {
    if (!init()) {
        return false;
    }
    loadTextures(normalImage, pressedImage, disabledImage);
    return true;
}

Button::~Button() {
    // The loop variable is a reference to the slot itself, so the assignment clears the array
    // entry and not a copy. Each filled slot holds one reference taken in loadSlot, which is given
    // back here.
    for (Sprite*& s : renderers_) {
        if (s) {
            s->release();
        }
        s = nullptr;
    }
}

void Button::loadTextures(const std::string& normalImage, const std::string& pressedImage,
                          const std::string& disabledImage) {
    loadTextureNormal(normalImage);
    loadTexturePressed(pressedImage);
    loadTextureDisabled(disabledImage);
}

void Button::loadTextureNormal(const std::string& path) {
    normalImage_ = path;
    loadSlot(NormalSlot, path);
    // The size follows the image only until setContentSize is called on the button. The base class
    // version is called by name because the override would clear sizeFromImage_, and a later
    // normal image would then no longer resize the button.
    if (sizeFromImage_ && renderers_[NormalSlot]) {
        Widget::setContentSize(renderers_[NormalSlot]->getContentSize());
    }
    placeRenderers();
    // A newly loaded sprite has none of the button's colour or opacity yet; refreshLook ends in
    // pushColors, which gives it both.
    refreshLook();
}

void Button::loadTexturePressed(const std::string& path) {
    pressedImage_ = path;
    loadSlot(PressedSlot, path);
    placeRenderers();
    refreshLook();
}

void Button::loadTextureDisabled(const std::string& path) {
    disabledImage_ = path;
    loadSlot(DisabledSlot, path);
    placeRenderers();
    refreshLook();
}

void Button::loadSlot(Slot slot, const std::string& path) {
    // The old sprite goes first, so an empty path or a failed load leaves the slot null and the
    // button falls back to its normal image.
    if (renderers_[slot]) {
        renderers_[slot]->release();
        renderers_[slot] = nullptr;
    }
    if (path.empty()) {
        return;
    }
    Sprite* sprite = Sprite::create(path);
    if (!sprite || !sprite->getTexture()) {
        KE_LOG_WARN("Button '%s': image '%s' could not be loaded", name_.c_str(), path.c_str());
        return;
    }
    // The sprites are not children, so this reference is what keeps them alive. The middle anchor
    // makes the zoom grow evenly around the button's centre.
    sprite->retain();
    sprite->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    renderers_[slot] = sprite;
}

bool Button::hasNormalImage() const {
    return renderers_[NormalSlot] != nullptr;
}

void Button::setPressedActionEnabled(bool enabled) {
    zoomOnPress_ = enabled;
    placeRenderers();
}

const std::string& Button::getImagePath() const {
    switch (look_) {
    case Look::Pressed:
        return pressedImage_.empty() ? normalImage_ : pressedImage_;
    case Look::Disabled:
        return disabledImage_.empty() ? normalImage_ : disabledImage_;
    case Look::Normal:
        break;
    }
    return normalImage_.empty() ? kNoImage : normalImage_;
}

void Button::setContentSize(const Size& size) {
    // An explicit size wins for good: normal images loaded later no longer change it. The sprites
    // are centred again but not stretched to the new size.
    sizeFromImage_ = false;
    Widget::setContentSize(size);
    placeRenderers();
}

void Button::onHighlightChanged() {
    // The look must be settled first, because placeRenderers reads it to decide on the zoom.
    refreshLook();
    placeRenderers();
}

void Button::onLookStateChanged() {
    refreshLook();
    placeRenderers();
}

void Button::refreshLook() {
    // Disabled is tested before highlighted, so a button that is both shows the disabled look.
    if (showsDisabledLook()) {
        look_ = Look::Disabled;
    } else if (isHighlighted()) {
        look_ = Look::Pressed;
    } else {
        look_ = Look::Normal;
    }
    pushColors();
}

void Button::placeRenderers() {
    Vec2 centre(contentSize_.width / 2.f, contentSize_.height / 2.f);
    // With the default zoom scale of 0.1 a pressed button draws at 1 + 0.1 = 1.1 times its size.
    // Every slot gets the same scale, so the normal sprite also zooms when it stands in for a
    // missing pressed image.
    float zoom = (zoomOnPress_ && look_ == Look::Pressed) ? 1.f + zoomScale_ : 1.f;
    for (Sprite* s : renderers_) {
        if (s) {
            s->setPosition(centre);
            s->setScale(zoom);
        }
    }
}

void Button::displayedOpacityChanged() {
    Widget::displayedOpacityChanged();
    pushColors();
}

void Button::displayedColorChanged() {
    Widget::displayedColorChanged();
    pushColors();
}

void Button::pushColors() {
    for (int i = 0; i < 3; ++i) {
        Sprite* s = renderers_[i];
        if (!s) {
            continue;
        }
        Color3B c = displayedColor_;
        // No disabled image of its own: the normal image stands in, greyed.
        if (i == NormalSlot && look_ == Look::Disabled && !renderers_[DisabledSlot]) {
            // Halving is integer division, so white (255, 255, 255) becomes (127, 127, 127). The
            // tint starts from the displayed colour each time, so repeated calls do not darken it
            // further.
            c = Color3B(static_cast<uint8_t>(c.r / 2), static_cast<uint8_t>(c.g / 2),
                        static_cast<uint8_t>(c.b / 2));
        }
        s->setColor(c);
        s->setOpacity(displayedOpacity_);
    }
}

void Button::draw(Renderer* renderer, const AffineTransform& transform) {
    Sprite* shown = nullptr;
    switch (look_) {
    case Look::Pressed:
        shown = renderers_[PressedSlot] ? renderers_[PressedSlot] : renderers_[NormalSlot];
        break;
    case Look::Disabled:
        shown = renderers_[DisabledSlot] ? renderers_[DisabledSlot] : renderers_[NormalSlot];
        break;
    case Look::Normal:
        shown = renderers_[NormalSlot];
        break;
    }
    // Nothing is drawn when the normal slot is empty too, as in a button created without images.
    if (shown && renderer) {
        shown->visit(renderer, transform);
    }
}

} // namespace ui
} // namespace ke
