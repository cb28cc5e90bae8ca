// ui: the push button: normal, pressed and disabled images, the pressed look while a press is held inside,
// an optional zoom on press, touch events to a handler (see Widget for the event rules).
//
// The images are the button's own renderers, drawn beneath its children and not part of its child list, so
// a layout's children of a button (its captions) are the only children code finds. The button's size is
// the normal image's unless set otherwise. Missing pressed image: the normal one is shown (zoomed when zoom
// on press is on). Missing disabled image: the normal one, greyed.
#pragma once

#include "ui/Widget.h"

#include <string>

namespace ke {

class Sprite;

namespace ui {

class Button : public Widget {
public:
    static Button* create();
    static Button* create(const std::string& normalImage, const std::string& pressedImage = "",
                          const std::string& disabledImage = "");
    bool init() override;
    bool init(const std::string& normalImage, const std::string& pressedImage,
              const std::string& disabledImage);
    Button() { colorsGoToParts_ = true; } // its look follows its displayed colours
    ~Button() override;

    void loadTextures(const std::string& normalImage, const std::string& pressedImage,
                      const std::string& disabledImage);
    void loadTextureNormal(const std::string& path);
    void loadTexturePressed(const std::string& path);
    void loadTextureDisabled(const std::string& path);
    const std::string& getNormalImage() const { return normalImage_; }
    // Whether the normal image was loaded (it then gives the button its size).
    bool hasNormalImage() const;
    const std::string& getPressedImage() const { return pressedImage_; }
    const std::string& getDisabledImage() const { return disabledImage_; }

    // Zoom on press: while held inside, the images grow by `zoomScale` (0.1 = 10 % larger).
    void setPressedActionEnabled(bool enabled);
    bool isPressedActionEnabled() const { return zoomOnPress_; }
    void setZoomScale(float scale) { zoomScale_ = scale; }
    float getZoomScale() const { return zoomScale_; }

    // Which image shows now: 0 normal, 1 pressed, 2 disabled.
    enum class Look { Normal = 0, Pressed = 1, Disabled = 2 };
    Look getLook() const { return look_; }
    // The image path of the look now showing.
    const std::string& getImagePath() const;

    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const AffineTransform& transform) override;
    const char* getTypeName() const override { return "Button"; }

protected:
    void onHighlightChanged() override;
    void onLookStateChanged() override;
    void displayedOpacityChanged() override;
    void displayedColorChanged() override;

private:
    enum Slot { NormalSlot = 0, PressedSlot = 1, DisabledSlot = 2 };
    void loadSlot(Slot slot, const std::string& path);
    void refreshLook();
    void placeRenderers();
    void pushColors();

    Sprite* renderers_[3] = {nullptr, nullptr, nullptr};
    std::string normalImage_, pressedImage_, disabledImage_;
    bool zoomOnPress_ = false;
    float zoomScale_ = 0.1f;
    bool sizeFromImage_ = true;
    Look look_ = Look::Normal;
};

} // namespace ui
} // namespace ke
