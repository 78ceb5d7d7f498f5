#pragma once
// The tracks of a skeletal animation: each track plays one entry at a time and holds a queue of
// entries to follow it. Events are queued while the state changes and handed out afterwards
// (the entry's own signal first, then the state's), so a handler may set or add animations.

#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/anim/SkeletonData.h"
#include "engine/anim/TrackEntry.h"
#include "engine/core/Signal.h"

namespace engine {

class AnimationState {
public:
    /// `data` must outlive the state (the component holds both).
    explicit AnimationState(const SkeletonData* data = nullptr) : data_(data) {}
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    /// Replaces the track's entry and queue with `animationName` from the start. nullptr (and an
    /// error line) for an unknown animation.
    std::shared_ptr<TrackEntry> SetAnimation(int trackIndex, std::string_view animationName, bool loop);
    /// Queues `animationName` after the track's last entry. `delay` > 0: starts that many seconds
    /// into the previous entry; <= 0: at the previous entry's end (its next pass end when it
    /// loops) plus `delay`. On an empty track it becomes current at once (waiting `delay`).
    std::shared_ptr<TrackEntry> AddAnimation(int trackIndex, std::string_view animationName, bool loop, float delay);
    /// Ends the track's entry and drops its queue.
    void ClearTrack(int trackIndex);
    void ClearTracks();
    /// The entry playing on the track, or nullptr.
    std::shared_ptr<TrackEntry> GetCurrent(int trackIndex) const;

    /// Multiplies every track's clock.
    float timeScale = 1.0f;

    /// Raised for every entry, after the entry's own signal.
    Signal<TrackEntry&> Start;
    Signal<TrackEntry&> Complete;
    Signal<TrackEntry&> End;

    /// Advances every track by `deltaSeconds` and queues the events; call DrainEvents after.
    void Update(float deltaSeconds);
    /// Hands out the queued events (also done at the end of Set/Add/Clear when not already busy).
    void DrainEvents();
    /// Drops tracks and queued events without raising anything (new skeleton data).
    void Reset(const SkeletonData* data);

private:
    enum class EventKind { Start, Complete, End };
    struct Track {
        std::shared_ptr<TrackEntry> current;
        std::deque<std::shared_ptr<TrackEntry>> queue;
    };
    struct Event {
        EventKind kind;
        std::shared_ptr<TrackEntry> entry;
    };

    Track& TrackAt(int index);
    std::shared_ptr<TrackEntry> MakeEntry(int trackIndex, std::string_view animationName, bool loop);
    void SetCurrent(Track& track, std::shared_ptr<TrackEntry> entry);
    void Queue(EventKind kind, const std::shared_ptr<TrackEntry>& entry) { events_.push_back({kind, entry}); }

    const SkeletonData* data_;
    std::vector<Track> tracks_;
    std::deque<Event> events_;
    bool draining_ = false;
};

}  // namespace engine
