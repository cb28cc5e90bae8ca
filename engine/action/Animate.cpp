/*
 * Plays a list of images on a sprite by picking one from the share of time that has passed. An
 * Animation keeps the frames that loaded, each path paired with a retained texture, and its frame
 * count sets the duration an Animate is created with. Starting notes the sprite's current image,
 * updates change the image only when the frame index moves, and stopping can put the noted image
 * back.
 */
#include "action/Animate.h"

#include "base/Log.h"
#include "render/Sprite.h"
#include "render/Texture2D.h"
#include "render/TextureCache.h"

#include <algorithm>
#include <cmath>

namespace ke {

Animation* Animation::create(std::vector<std::string> framePaths, float delayPerFrame) {
    auto* animation = new Animation();
    animation->delay_ = std::max(0.f, delayPerFrame);
    // A skipped frame also shortens the duration: four paths at 0.1 s with one missing give three
    // frames and 0.3 s.
    for (std::string& path : framePaths) {
        Texture2D* texture = TextureCache::getInstance()->addImage(path);
        if (!texture) {
            KE_LOG_WARN("Animation: frame '%s' skipped", path.c_str());
            continue;
        }
        texture->retain();
        animation->textures_.push_back(texture);
        // The path is moved only once its texture is in, which keeps paths_ and textures_ aligned
        // by index.
        animation->paths_.push_back(std::move(path));
    }
    animation->autorelease();
    return animation;
}

Animation::~Animation() {
    for (Texture2D* texture : textures_) {
        texture->release();
    }
}

Texture2D* Animation::getFrameTexture(std::size_t index) const {
    return index < textures_.size() ? textures_[index] : nullptr;
}

Animate* Animate::create(Animation* animation) {
    if (!animation) {
        KE_LOG_ERROR("Animate: no animation");
        return nullptr;
    }
    auto* action = new Animate();
    action->initWithDuration(animation->getDuration());
    animation->retain();
    action->animation_ = animation;
    action->autorelease();
    return action;
}

Animate::~Animate() {
    if (originalTexture_) {
        originalTexture_->release();
    }
    if (animation_) {
        animation_->release();
    }
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No real index equals -1, so the first update after a start sets an image.
    currentFrame_ = -1;
    // An action started again still holds the texture from its previous run, which must be
    // released before a new one is noted.
    if (originalTexture_) {
        originalTexture_->release();
        originalTexture_ = nullptr;
    }
    if (auto* sprite = dynamic_cast<Sprite*>(target)) {
        originalTexture_ = sprite->getTexture();
        if (originalTexture_) {
            originalTexture_->retain();
        }
        originalPath_ = sprite->getImagePath();
    } else {
        KE_LOG_WARN("Animate: target '%s' is not a sprite; nothing is animated",
                    target ? target->getName().c_str() : "");
    }
}

void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(target_);
    std::size_t count = animation_->getFrameCount();
    // An empty animation has to leave here, since count - 1 below would wrap around for zero.
    if (!sprite || count == 0) {
        return;
    }
    // A hair of slack so frame boundaries reached by summed frame times are not missed by rounding.
    auto index = static_cast<std::size_t>(std::floor(t * static_cast<float>(count) + 1e-4f));
    // With four frames, t = 0.5 gives index 2, while t = 1 gives 4 and is pulled back to 3, the
    // last frame.
    index = std::min(index, count - 1);
    if (static_cast<int>(index) == currentFrame_) {
        return;
    }
    currentFrame_ = static_cast<int>(index);
    // By path, so a frame on an atlas page shows its own rectangle (the animation holds the texture).
    sprite->setTexture(animation_->getFramePaths()[index]);
}

void Animate::stop() {
    if (animation_->getRestoreOriginalFrame()) {
        if (auto* sprite = dynamic_cast<Sprite*>(target_)) {
            // The path comes first because it names one image even on a shared atlas page; the
            // retained texture serves sprites without a path.
            if (!originalPath_.empty()) {
                sprite->setTexture(originalPath_);
            } else if (originalTexture_) {
                sprite->setTexture(originalTexture_);
            }
        }
    }
    ActionInterval::stop();
}

} // namespace ke
