// action: frame animation. An Animation is a list of images with a delay per frame; Animate runs it on a
// sprite, changing the sprite's image as time passes (frame k shows from k * delay until (k + 1) * delay;
// the last frame stays at the end). The animation holds its frames' textures, so the cache never drops
// them while it lives.
#pragma once

#include "action/Action.h"
#include "base/Ref.h"

#include <string>
#include <vector>

namespace ke {

class Texture2D;

class Animation : public Ref {
public:
    // Frames that cannot be loaded are logged and skipped.
    static Animation* create(std::vector<std::string> framePaths, float delayPerFrame);
    ~Animation() override;

    const std::vector<std::string>& getFramePaths() const { return paths_; }
    std::size_t getFrameCount() const { return paths_.size(); }
    Texture2D* getFrameTexture(std::size_t index) const;
    float getDelayPerUnit() const { return delay_; }
    float getDuration() const { return delay_ * static_cast<float>(paths_.size()); }
    // Whether the sprite gets its image from before the animation back when the animation stops.
    void setRestoreOriginalFrame(bool restore) { restoreOriginal_ = restore; }
    bool getRestoreOriginalFrame() const { return restoreOriginal_; }

    Animation() = default;

private:
    std::vector<std::string> paths_;
    std::vector<Texture2D*> textures_;
    float delay_ = 0.f;
    bool restoreOriginal_ = false;
};

class Animate : public ActionInterval {
public:
    static Animate* create(Animation* animation);
    ~Animate() override;

    Animation* getAnimation() const { return animation_; }
    // The frame shown last (-1 before the first).
    int getCurrentFrameIndex() const { return currentFrame_; }

    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    Animation* animation_ = nullptr;
    int currentFrame_ = -1;
    Texture2D* originalTexture_ = nullptr;
    std::string originalPath_;
};

} // namespace ke
