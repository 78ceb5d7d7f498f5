/*
 * Plays named clips on numbered tracks and reports starts, finished passes and ends as events.
 * SetAnimation and AddAnimation look clips up through MakeEntry, and apart from Reset a track's
 * current entry changes through SetCurrent, which queues End and Start. Update moves the clocks,
 * queues Complete and switches to waiting entries, but raises nothing itself, so its caller
 * follows it with DrainEvents. The other calls that change a current entry drain for themselves as
 * their last step on the tracks, because a handler may call back into this object.
 */
#include "engine/anim/AnimationState.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Debug.h"

namespace engine {

float TrackEntry::animationTime() const {
    const double d = animation_.duration;
    // A zero duration would make fmod return NaN, so it maps to time 0. With a duration of 2 and a
    // track time of 5, a looping entry gives 1 and a non-looping one holds at 2.
    if (d <= 0) return 0.0f;
    return static_cast<float>(loop ? std::fmod(trackTime_, d) : std::min(trackTime_, d));
}

AnimationState::Track& AnimationState::TrackAt(int index) {
    // Growing can move the tracks in memory, so a Track& must not be used after anything that can
    // reach this line, handlers run by DrainEvents included.
    if (index >= static_cast<int>(tracks_.size())) tracks_.resize(static_cast<size_t>(index) + 1);
    return tracks_[static_cast<size_t>(index)];
}

std::shared_ptr<TrackEntry> AnimationState::MakeEntry(int trackIndex, std::string_view animationName, bool loop) {
    if (trackIndex < 0) {
        Debug::LogError("AnimationState: track index must be >= 0");
        return nullptr;
    }
    const SkeletonAnimationClip* clip = data_ ? data_->FindAnimation(animationName) : nullptr;
    if (!clip) {
        Debug::LogError("Animation not found: " + std::string(animationName));
        return nullptr;
    }
    return std::make_shared<TrackEntry>(trackIndex, *clip, loop);
}

void AnimationState::SetCurrent(Track& track, std::shared_ptr<TrackEntry> entry) {
    // The queued event shares ownership of the old entry, which keeps it alive for its End
    // handlers after the track lets go of it.
    if (track.current) Queue(EventKind::End, track.current);
    track.current = std::move(entry);
    if (track.current) Queue(EventKind::Start, track.current);
}

std::shared_ptr<TrackEntry> AnimationState::SetAnimation(int trackIndex, std::string_view animationName, bool loop) {
    auto entry = MakeEntry(trackIndex, animationName, loop);
    if (!entry) return nullptr;
    Track& track = TrackAt(trackIndex);
    track.queue.clear();
    SetCurrent(track, entry);
    DrainEvents();
    return entry;
}

std::shared_ptr<TrackEntry> AnimationState::AddAnimation(int trackIndex, std::string_view animationName, bool loop,
                                                         float delay) {
    auto entry = MakeEntry(trackIndex, animationName, loop);
    if (!entry) return nullptr;
    Track& track = TrackAt(trackIndex);
    const std::shared_ptr<TrackEntry>& last = !track.queue.empty() ? track.queue.back() : track.current;
    if (!last) {
        entry->delay = std::max(0.0f, delay);
        SetCurrent(track, entry);
        DrainEvents();
        return entry;
    }
    if (delay <= 0) {
        // Relative to the end of the previous entry: a looping one ends at its next pass end.
        const double d = last->animation_.duration;
        // A looping entry of duration 2 at track time 4.5 is in its third pass, so start is 2 * (1
        // + 2) = 6, and a delay of -0.25 gives 5.75.
        double start;
        if (d <= 0) {
            start = last->trackTime_;
        } else if (last->loop) {
            start = d * (1.0 + std::floor(last->trackTime_ / d));
        } else {
            start = std::max(d, last->trackTime_);
        }
        delay = static_cast<float>(std::max(0.0, start + delay));
    }
    entry->delay = delay;
    track.queue.push_back(entry);
    return entry;
}

void AnimationState::ClearTrack(int trackIndex) {
    if (trackIndex < 0 || trackIndex >= static_cast<int>(tracks_.size())) return;
    Track& track = tracks_[static_cast<size_t>(trackIndex)];
    track.queue.clear();
    SetCurrent(track, nullptr);
    DrainEvents();
}

void AnimationState::ClearTracks() {
    for (Track& track : tracks_) {
        track.queue.clear();
        SetCurrent(track, nullptr);
    }
    DrainEvents();
}

std::shared_ptr<TrackEntry> AnimationState::GetCurrent(int trackIndex) const {
    if (trackIndex < 0 || trackIndex >= static_cast<int>(tracks_.size())) return nullptr;
    return tracks_[static_cast<size_t>(trackIndex)].current;
}

void AnimationState::Update(float deltaSeconds) {
    if (deltaSeconds <= 0) return;
    const double dt = static_cast<double>(deltaSeconds) * timeScale;
    for (Track& track : tracks_) {
        const std::shared_ptr<TrackEntry> cur = track.current;
        if (!cur) continue;
        double step = dt * cur->timeScale;
        // On a current entry, delay is the wait still left, and only the rest of the step moves
        // the clock: with 0.1 left, a step of 0.25 adds 0.15.
        if (cur->delay > 0) {
            const double wait = std::min<double>(cur->delay, step);
            cur->delay -= static_cast<float>(wait);
            step -= wait;
        }
        const double before = cur->trackTime_;
        cur->trackTime_ += step;
        const double d = cur->animation_.duration;
        if (d <= 0) {
            // An empty animation completes every update while looping, once otherwise.
            if (cur->loop || before == 0.0) Queue(EventKind::Complete, cur);
        } else if (cur->loop) {
            // Counts the pass ends crossed in this step: from 0.9 to 2.5 with a duration of 1 is 2
            // - 0 = 2 events, so a long frame loses none.
            const double passes = std::floor(cur->trackTime_ / d) - std::floor(before / d);
            for (double i = 0; i < passes; ++i) Queue(EventKind::Complete, cur);
        } else if (before < d && cur->trackTime_ >= d) {
            Queue(EventKind::Complete, cur);
        }
        // On a waiting entry, delay is a time on the current entry's clock. Testing it after the
        // pass count puts Complete ahead of the End and Start of the switch.
        if (!track.queue.empty() && cur->trackTime_ >= track.queue.front()->delay) {
            std::shared_ptr<TrackEntry> next = track.queue.front();
            track.queue.pop_front();
            // The part of this step after the switch belongs to the next entry.
            const double overshoot = cur->timeScale != 0 ? (cur->trackTime_ - next->delay) / cur->timeScale : 0.0;
            // Left as it was, the delay would now be read as a wait and hold the new entry back a
            // second time.
            next->delay = 0.0f;
            next->trackTime_ = overshoot * next->timeScale;
            SetCurrent(track, next);
        }
    }
}

void AnimationState::DrainEvents() {
    // A handler that sets or clears a track gets here again; its events stay queued for the outer
    // loop, which keeps them in order.
    if (draining_) return;
    draining_ = true;
    while (!events_.empty()) {
        // Taken out of the queue before the handlers run, so the entry stays valid even if one of
        // them calls Reset.
        Event e = std::move(events_.front());
        events_.pop_front();
        TrackEntry& entry = *e.entry;
        switch (e.kind) {
        case EventKind::Start:
            entry.Start.Emit(entry);
            Start.Emit(entry);
            break;
        case EventKind::Complete:
            entry.Complete.Emit(entry);
            Complete.Emit(entry);
            break;
        case EventKind::End:
            entry.End.Emit(entry);
            End.Emit(entry);
            break;
        }
    }
    draining_ = false;
}

void AnimationState::Reset(const SkeletonData* data) {
    data_ = data;
    tracks_.clear();
    events_.clear();
}

}  // namespace engine
