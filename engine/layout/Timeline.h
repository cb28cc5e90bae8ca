// layout: the key-frame timeline of a layout file, run as an action on the layout's root.
//
// A timeline has a frame rate, a length in frames and tracks: one property of one named node, with key
// frames. Between two keys a value moves linearly (or eased, per key); visibility and images switch at
// their keys. Before its first key a track holds the first key's value, after its last key the last value.
// The playhead runs from the start frame to the end frame (the last frame, inclusive) in
// (end - start) / fps seconds; looping wraps it back to the start frame. Tracks find their nodes under
// the node the timeline runs on: "name" is searched anywhere in the tree (the root included, depth first),
// "a/b/c" is a path of direct-child names, "" is the root itself.
//
// A track changes its property only when its value changes, so code may still move a node between keys.
#pragma once

#include "action/Action.h"
#include "base/Geometry.h"
#include "base/Ref.h"
#include "scene/Node.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ke {

class Node;

struct TimelineKey {
    enum class Ease { Linear, Step, In, Out, InOut };
    float frame = 0.f;
    float v[4] = {0.f, 0.f, 0.f, 0.f}; // numeric values (position x,y; scale x,y; colour r,g,b; ...)
    bool flag = false;                 // visibility
    std::string text;                  // image path
    Ease ease = Ease::Linear;          // how the value moves from this key to the next
};

struct TimelineTrack {
    enum class Property { Position, Scale, Rotation, Anchor, Opacity, Color, Visible, Image };
    std::string target;
    Property property = Property::Position;
    std::vector<TimelineKey> keys; // sorted by frame
};

struct TimelineData {
    std::string source; // the file it came from, for log lines
    float fps = 60.f;
    int duration = 0; // frames; the last frame of the whole timeline
    std::vector<TimelineTrack> tracks;
};

class Timeline : public Action {
public:
    // The timeline stands at frame 0, playing, not looping, until told otherwise.
    static Timeline* create(std::shared_ptr<const TimelineData> data);
    // A new timeline over the same key frames, in the same play state, bound to no node yet.
    Timeline* clone() const;

    // Plays from `startFrame` to the last frame (or `endFrame`), once or looping.
    void gotoFrameAndPlay(int startFrame, bool loop);
    void gotoFrameAndPlay(int startFrame, int endFrame, bool loop);
    // Shows one frame and stops there.
    void gotoFrameAndPause(int frame);
    void pause();
    void resume();
    bool isPlaying() const { return playing_; }
    bool isLoop() const { return loop_; }

    int getCurrentFrame() const;
    double getCurrentFramePrecise() const { return frame_; }
    int getStartFrame() const { return start_; }
    int getEndFrame() const { return end_; }
    int getDuration() const { return data_ ? data_->duration : 0; }
    float getFramesPerSecond() const { return data_ ? data_->fps : 60.f; }
    // Playback speed factor (1 = the file's frame rate).
    void setTimeSpeed(float speed) { speed_ = speed > 0.f ? speed : 0.f; }
    float getTimeSpeed() const { return speed_; }

    // Called each time the playhead reaches the end frame (every round when looping).
    void setLastFrameCallFunc(std::function<void()> callback) { lastFrameCallback_ = std::move(callback); }
    void clearLastFrameCallFunc() { lastFrameCallback_ = nullptr; }

    const TimelineData* getData() const { return data_.get(); }

    void startWithTarget(Node* target) override;
    void stop() override;
    double step(double dt) override;
    bool isDone() const override { return done_; }

private:
    struct Binding {
        RefPtr<Node> node; // held, so code removing a node mid-play leaves no dangling track
        bool applied = false;
        int lastKey = -1; // step tracks: the key last applied
        float last[4] = {0.f, 0.f, 0.f, 0.f};
    };

    void bindTargets();
    void applyFrame(double frame);
    void applyTrack(const TimelineTrack& track, Binding& binding, double frame);
    void finishRound();

    std::shared_ptr<const TimelineData> data_;
    std::vector<Binding> bindings_;
    double frame_ = 0;
    int start_ = 0;
    int end_ = 0;
    bool loop_ = false;
    bool playing_ = true;
    float speed_ = 1.f;
    std::function<void()> lastFrameCallback_;
};

} // namespace ke
