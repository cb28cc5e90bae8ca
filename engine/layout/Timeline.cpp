/*
 * Turns shared, read-only key-frame data into property changes on a node tree. startWithTarget()
 * looks up one node per track and shows the current frame; after that each step() moves the
 * playhead frame_ and passes it through applyFrame() to applyTrack(), which works out a value and
 * writes it only if it differs from the last one written. The bindings run parallel to the data's
 * tracks by index and hold that last value. When the end frame is reached, step() shows it, runs
 * the callback, then either finishes or wraps round.
 */
#include "layout/Timeline.h"

#include "base/Log.h"
#include "scene/Node.h"
#include "ui/Button.h"

#include <algorithm>
#include <cmath>

#include "render/Sprite.h"

namespace ke {

namespace {

// Frame positions summed from 1/60 s steps carry float rounding; this close to a whole frame counts as on it.
constexpr double kFrameEpsilon = 1e-4;

const char* propertyName(TimelineTrack::Property p) {
    switch (p) {
    case TimelineTrack::Property::Position:
        return "position";
    case TimelineTrack::Property::Scale:
        return "scale";
    case TimelineTrack::Property::Rotation:
        return "rotation";
    case TimelineTrack::Property::Anchor:
        return "anchor";
    case TimelineTrack::Property::Opacity:
        return "opacity";
    case TimelineTrack::Property::Color:
        return "color";
    case TimelineTrack::Property::Visible:
        return "visible";
    case TimelineTrack::Property::Image:
        return "image";
    }
    return "?";
}

// Step properties cannot be blended; applyTrack() compares them by key index instead of by value.
bool isStepProperty(TimelineTrack::Property p) {
    return p == TimelineTrack::Property::Visible || p == TimelineTrack::Property::Image;
}

// Maps linear progress 0..1 to eased progress. InOut joins two parabolas that meet at 0.5: t =
// 0.25 gives 0.125 and t = 0.75 gives 0.875. Step stays at 0, the value of the key being left.
float eased(TimelineKey::Ease ease, float t) {
    switch (ease) {
    case TimelineKey::Ease::Linear:
        return t;
    case TimelineKey::Ease::Step:
        return 0.f;
    case TimelineKey::Ease::In:
        return t * t;
    case TimelineKey::Ease::Out:
        return t * (2.f - t);
    case TimelineKey::Ease::InOut:
        return t < 0.5f ? 2.f * t * t : -1.f + (4.f - 2.f * t) * t;
    }
    return t;
}

// A node is tested before its children, so of several nodes with the same name the first in
// depth-first order wins.
Node* findByName(Node* node, const std::string& name) {
    if (node->getName() == name) {
        return node;
    }
    for (Node* child : node->getChildren()) {
        if (Node* found = findByName(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// A target without a slash is searched through the whole tree; one with a slash is walked down
// from the root, a direct child at a time. Empty and "." parts are skipped, so "./a//b" is the
// same as "a/b". Gives nullptr as soon as one part is not found.
Node* resolve(Node* root, const std::string& target) {
    if (target.empty() || target == ".") {
        return root;
    }
    if (target.find('/') == std::string::npos) {
        return findByName(root, target);
    }
    Node* node = root;
    std::size_t begin = 0;
    while (node && begin <= target.size()) {
        std::size_t slash = target.find('/', begin);
        std::string part =
            target.substr(begin, slash == std::string::npos ? std::string::npos : slash - begin);
        if (!part.empty() && part != ".") {
            node = node->getChildByName(part);
        }
        if (slash == std::string::npos) {
            break;
        }
        begin = slash + 1;
    }
    return node;
}

// Clamped before the cast, since a value such as 256 would otherwise wrap round to 0.
uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 255.f)));
}

} // namespace

Timeline* Timeline::create(std::shared_ptr<const TimelineData> data) {
    if (!data) {
        return nullptr;
    }
    auto* t = new Timeline();
    t->data_ = std::move(data);
    t->end_ = std::max(0, t->data_->duration);
    t->autorelease();
    return t;
}

// The callback is copied along with the play state. Bindings are not: the copy looks up its own
// nodes once it is run on a target.
Timeline* Timeline::clone() const {
    Timeline* copy = create(data_);
    copy->frame_ = frame_;
    copy->start_ = start_;
    copy->end_ = end_;
    copy->loop_ = loop_;
    copy->playing_ = playing_;
    copy->speed_ = speed_;
    copy->lastFrameCallback_ = lastFrameCallback_;
    return copy;
}

void Timeline::gotoFrameAndPlay(int startFrame, bool loop) {
    gotoFrameAndPlay(startFrame, getDuration(), loop);
}

// The end is clamped to the start as well as to the duration: with 60 frames, a call for 50 to 20
// plays 50 to 50 and is over at the next step. Clearing done_ lets a timeline that has played out
// run again. Without a target only the state is set, and startWithTarget() shows the frame later.
void Timeline::gotoFrameAndPlay(int startFrame, int endFrame, bool loop) {
    int duration = getDuration();
    start_ = std::clamp(startFrame, 0, duration);
    end_ = std::clamp(endFrame, start_, duration);
    loop_ = loop;
    playing_ = true;
    done_ = false;
    frame_ = start_;
    if (target_) {
        applyFrame(frame_);
    }
}

// The range and done_ stay as they were, so resume() plays on from this frame to the old end
// frame.
void Timeline::gotoFrameAndPause(int frame) {
    frame_ = std::clamp(frame, 0, getDuration());
    playing_ = false;
    if (target_) {
        applyFrame(frame_);
    }
}

void Timeline::pause() {
    playing_ = false;
}

void Timeline::resume() {
    if (!done_) {
        playing_ = true;
    }
}

int Timeline::getCurrentFrame() const {
    // Rounding noise must not report the previous frame: 29.99995 gives 30, not 29.
    return static_cast<int>(std::floor(frame_ + kFrameEpsilon));
}

void Timeline::startWithTarget(Node* target) {
    // Read before the base class call, so the decision to start over does not depend on what that
    // call does to done_.
    bool finished = done_;
    Action::startWithTarget(target);
    if (finished) {
        // Run again after it had played out: start over.
        frame_ = start_;
        playing_ = true;
    }
    bindTargets();
    applyFrame(frame_);
}

void Timeline::stop() {
    // Lets go of the held nodes. The size no longer matches the track count, which makes
    // applyFrame() bind afresh if it is needed again.
    bindings_.clear();
    Action::stop();
}

void Timeline::bindTargets() {
    // Fresh bindings have applied unset, so every track that has a node and keys writes its value
    // at the next applyFrame(), even if it equals the previous one.
    bindings_.assign(data_->tracks.size(), Binding{});
    if (!target_) {
        return;
    }
    for (std::size_t i = 0; i < data_->tracks.size(); ++i) {
        const TimelineTrack& track = data_->tracks[i];
        bindings_[i].node = resolve(target_, track.target);
        if (!bindings_[i].node) {
            KE_LOG_WARN("CSBLoader: %s: timeline track '%s' (%s): no node of that name under '%s'",
                        data_->source.c_str(), track.target.c_str(), propertyName(track.property),
                        target_->getName().c_str());
        }
    }
}

// Returns the seconds of dt left unused: all of it once done, 0 while running or paused. At 60 fps
// and speed 1, ending at frame 30 with the playhead at 30.5 leaves half a frame, about 0.0083 s.
double Timeline::step(double dt) {
    if (done_) {
        return dt;
    }
    if (!playing_ || !target_) {
        return 0;
    }
    double fps = getFramesPerSecond();
    frame_ += dt * fps * speed_;
    if (frame_ + kFrameEpsilon < end_) {
        applyFrame(frame_);
        return 0;
    }
    double overshoot = std::max(0.0, frame_ - end_);
    // A loop of no length must end here too, because the wrap below would take a remainder by
    // zero.
    if (!loop_ || end_ <= start_) {
        frame_ = end_;
        applyFrame(frame_);
        if (!loop_) {
            done_ = true;
            playing_ = false;
        } else {
            playing_ = false; // a loop of no length: nothing more to play
        }
        // Called after the flags are set, so a callback may restart the timeline with
        // gotoFrameAndPlay(); done_ is then false again and no leftover time is returned.
        finishRound();
        return (done_ && fps > 0) ? overshoot / (fps * std::max(speed_, 1e-6f)) : 0;
    }
    // Looping: show the end frame's round as finished, then carry on from the start.
    double span = end_ - start_;
    // For a loop from 0 to 30 and a playhead at 35.5, the overshoot is 5.5 and play carries on at
    // frame 5.5.
    double into = std::fmod(overshoot, span);
    if (into < kFrameEpsilon) {
        into = 0;
    }
    frame_ = end_;
    applyFrame(frame_);
    finishRound();
    if (done_ || !target_) {
        return 0; // the callback stopped us
    }
    frame_ = start_ + into;
    applyFrame(frame_);
    return 0;
}

void Timeline::finishRound() {
    if (lastFrameCallback_) {
        // Works on a copy because the callback may replace or clear lastFrameCallback_ while it
        // runs; the extra reference keeps the timeline alive meanwhile.
        std::function<void()> callback = lastFrameCallback_;
        retain();
        callback();
        release();
    }
}

void Timeline::applyFrame(double frame) {
    if (!target_) {
        return;
    }
    if (bindings_.size() != data_->tracks.size()) {
        bindTargets();
    }
    for (std::size_t i = 0; i < data_->tracks.size(); ++i) {
        if (bindings_[i].node) {
            applyTrack(data_->tracks[i], bindings_[i], frame);
        }
    }
}

void Timeline::applyTrack(const TimelineTrack& track, Binding& binding, double frame) {
    const auto& keys = track.keys;
    if (keys.empty()) {
        return;
    }
    // The key at or before the frame (the first key before it starts).
    std::size_t k = 0;
    // With several keys on the same frame the last one wins.
    while (k + 1 < keys.size() && keys[k + 1].frame <= frame + kFrameEpsilon) {
        ++k;
    }
    Node* node = binding.node.get();
    if (isStepProperty(track.property)) {
        // Without this check an image would be set again on every frame, and the warning below
        // would be logged as often.
        if (binding.applied && binding.lastKey == static_cast<int>(k)) {
            return;
        }
        binding.applied = true;
        binding.lastKey = static_cast<int>(k);
        const TimelineKey& key = keys[k];
        if (track.property == TimelineTrack::Property::Visible) {
            node->setVisible(key.flag);
            return;
        }
        if (auto* button = dynamic_cast<ui::Button*>(node)) {
            button->loadTextureNormal(key.text);
            return;
        }
        if (auto* sprite = dynamic_cast<Sprite*>(node)) {
            sprite->setTexture(key.text);
            return;
        }
        KE_LOG_WARN("CSBLoader: %s: timeline track '%s' (image): node is a %s, which shows no image",
                    data_->source.c_str(), track.target.c_str(), node->getTypeName());
        return;
    }

    float v[4];
    const TimelineKey& a = keys[k];
    // Nothing to blend: the frame is not past this key, this is the last key, or the key holds its
    // value.
    if (frame <= a.frame || k + 1 >= keys.size() || a.ease == TimelineKey::Ease::Step) {
        std::copy(a.v, a.v + 4, v);
    } else {
        const TimelineKey& b = keys[k + 1];
        float span = b.frame - a.frame;
        float t = span > 0.f ? static_cast<float>((frame - a.frame) / span) : 1.f;
        // From 100 at frame 10 to 200 at frame 20, frame 15 has t = 0.5: linear gives 150,
        // Ease::In gives 125.
        t = eased(a.ease, std::clamp(t, 0.f, 1.f));
        for (int i = 0; i < 4; ++i) {
            v[i] = a.v[i] + (b.v[i] - a.v[i]) * t;
        }
    }
    // Compares with what this track last wrote, not with the node's present value, so a position
    // set by other code stays until the track's own value changes.
    if (binding.applied && std::equal(v, v + 4, binding.last)) {
        return;
    }
    binding.applied = true;
    std::copy(v, v + 4, binding.last);
    switch (track.property) {
    case TimelineTrack::Property::Position:
        node->setPosition(v[0], v[1]);
        break;
    case TimelineTrack::Property::Scale:
        node->setScale(v[0], v[1]);
        break;
    case TimelineTrack::Property::Rotation:
        node->setRotationSkewX(v[0]);
        node->setRotationSkewY(v[1]);
        break;
    case TimelineTrack::Property::Anchor:
        node->setAnchorPoint(Vec2(v[0], v[1]));
        break;
    case TimelineTrack::Property::Opacity:
        node->setOpacity(toByte(v[0]));
        break;
    case TimelineTrack::Property::Color:
        node->setColor(Color3B(toByte(v[0]), toByte(v[1]), toByte(v[2])));
        break;
    case TimelineTrack::Property::Visible:
    case TimelineTrack::Property::Image:
        break;
    }
}

} // namespace ke
