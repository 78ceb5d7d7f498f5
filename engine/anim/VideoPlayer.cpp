/*
 * Keeps a video player's clock and its playing, paused and ended states; no pictures are handled
 * here. Enabling registers the player with AnimationSystem and may start playback, and disabling
 * undoes both. Advance moves time_ only while playing_ is set and returns how many ends it passed;
 * it raises no event itself.
 */
#include "engine/anim/VideoPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/reflect/ComponentRegistry.h"

namespace engine {

VideoPlayer::~VideoPlayer() {
    if (registered_) AnimationSystem::Instance().Remove(this);
}

void VideoPlayer::InternalEnable() {
    if (!registered_) AnimationSystem::Instance().Add(this);
    registered_ = true;
    Behaviour::InternalEnable();
    if (playOnAwake_) Play();
}

// Stop also rewinds, so a player enabled again begins at 0 instead of resuming.
void VideoPlayer::InternalDisable() {
    Stop();
    if (registered_) AnimationSystem::Instance().Remove(this);
    registered_ = false;
    Behaviour::InternalDisable();
}

void VideoPlayer::set_clip(std::shared_ptr<VideoClip> clip) {
    if (clip == clip_) return;
    Stop();
    clip_ = std::move(clip);
}

void VideoPlayer::Play() {
    if (!clip_ || !isActiveAndEnabled()) return;
    // Only a player that ran to its end rewinds; set_time clears atEnd_, so Play after a seek
    // continues from the sought position.
    if (atEnd_) time_ = 0.0;
    atEnd_ = false;
    playing_ = true;
    paused_ = false;
}

void VideoPlayer::Pause() {
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
}

void VideoPlayer::Stop() {
    playing_ = false;
    paused_ = false;
    atEnd_ = false;
    time_ = 0.0;
}

void VideoPlayer::set_time(double seconds) {
    time_ = std::clamp(seconds, 0.0, length());
    atEnd_ = false;
}

int VideoPlayer::Advance(double realSeconds) {
    if (!playing_ || realSeconds <= 0) return 0;
    const double len = length();
    time_ += realSeconds * playbackSpeed_;
    if (time_ < len) return 0;
    if (isLooping_ && len > 0) {
        // One long step can cover several passes: with a length of 4, a time_ of 8.5 returns 2 and
        // leaves 0.5.
        const int passes = static_cast<int>(std::floor(time_ / len));
        time_ = std::fmod(time_, len);
        return passes;
    }
    // A clip of length 0 also ends here, even when looping, which keeps the division above away
    // from zero.
    time_ = len;
    playing_ = false;
    atEnd_ = true;
    return 1;
}

void VideoPlayer::set_clipLength(double seconds) {
    set_clip(seconds > 0 ? std::make_shared<VideoClip>(name(), seconds) : nullptr);
}

CADENZO_COMPONENT(VideoPlayer, "VideoPlayer") {
    field("clipLength", &VideoPlayer::clipLength, &VideoPlayer::set_clipLength);
    field("isLooping", &VideoPlayer::isLooping, &VideoPlayer::set_isLooping);
    field("playOnAwake", &VideoPlayer::playOnAwake, &VideoPlayer::set_playOnAwake);
    field("playbackSpeed", &VideoPlayer::playbackSpeed, &VideoPlayer::set_playbackSpeed);
}

}  // namespace engine
