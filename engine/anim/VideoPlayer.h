#pragma once
// Plays a VideoClip on its object: time, play, pause, loop, and an event when the end is reached.
// The clock is real time (media plays on the device clock, unaffected by the time scale),
// advanced at the start of every frame. At the end a looping player wraps to the start; another
// stops there (time stays at the length, isPlaying turns false) and a later Play starts over.

#include <memory>

#include "engine/anim/VideoClip.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Signal.h"

namespace engine {

class VideoPlayer final : public Behaviour {
public:
    VideoPlayer() = default;
    /// A copy (Instantiate) takes the settings, not the playback or the handlers.
    VideoPlayer(const VideoPlayer& other)
        : Behaviour(other),
          clip_(other.clip_),
          isLooping_(other.isLooping_),
          playOnAwake_(other.playOnAwake_),
          playbackSpeed_(other.playbackSpeed_) {}
    ~VideoPlayer() override;

    const std::shared_ptr<VideoClip>& clip() const { return clip_; }
    /// Changing the clip stops the player.
    void set_clip(std::shared_ptr<VideoClip> clip);
    bool isLooping() const { return isLooping_; }
    void set_isLooping(bool loop) { isLooping_ = loop; }
    /// Plays whenever the player becomes enabled on an active object (default true).
    bool playOnAwake() const { return playOnAwake_; }
    void set_playOnAwake(bool on) { playOnAwake_ = on; }
    /// Multiplies the clock (default 1; not negative).
    float playbackSpeed() const { return playbackSpeed_; }
    void set_playbackSpeed(float speed) { playbackSpeed_ = speed < 0 ? 0 : speed; }

    /// Starts or resumes; from the start after the end was reached. Needs a clip and an enabled
    /// player on an active object.
    void Play();
    void Pause();
    /// Stops and returns to the start.
    void Stop();
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }

    /// Seconds into the clip.
    double time() const { return time_; }
    /// Seeks, clamped to [0, length].
    void set_time(double seconds);
    /// The clip's length in seconds (0 without a clip).
    double length() const { return clip_ ? clip_->length() : 0.0; }
    /// `length` as scene and template files write it: setting a positive length gives the player a
    /// new clip of that many seconds named after its object (no picture data); 0 or less, none.
    double clipLength() const { return length(); }
    void set_clipLength(double seconds);

    /// Raised when playback reaches the end of the clip (every pass when looping).
    Signal<VideoPlayer*> loopPointReached;

protected:
    void InternalEnable() override;
    void InternalDisable() override;

private:
    friend class AnimationSystem;
    /// Advances by `realSeconds`; returns how many times the end was reached.
    int Advance(double realSeconds);

    std::shared_ptr<VideoClip> clip_;
    bool isLooping_ = false;
    bool playOnAwake_ = true;
    float playbackSpeed_ = 1.0f;
    bool playing_ = false;
    bool paused_ = false;
    bool atEnd_ = false;
    double time_ = 0.0;
    bool registered_ = false;
};

}  // namespace engine
