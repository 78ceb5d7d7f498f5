/*
 * Plays a list of tweens and callbacks, sorted by start time, as one tween. Until the sequence
 * starts, the building calls check that it may still change, adopt the given tween and place it on
 * the timeline, growing the duration to fit. Once it runs, Render turns a loop position into a
 * point on the timeline, and Drive walks there from cursor_, seeking nested tweens and firing
 * callbacks. Restart loops rewind the items and begin again from a cursor of -1, while Yoyo loops
 * carry on from where the cursor stands.
 */
#include "engine/tween/Sequence.h"

#include <algorithm>
#include <string>

#include "engine/core/Debug.h"
#include "engine/tween/detail/TweenManager.h"

namespace engine {

Sequence::Sequence() : Tween(0.0, Ease::Linear) {}

bool Sequence::CanChange(const char* what) {
    if (!startedUp_ && time_ == 0 && !killed_) return true;
    Debug::LogError(std::string("Sequence::") + what +
                    " ignored: a sequence cannot change once it has started or been killed; build it first");
    return false;
}

// Runs every check before touching anything, so a refused tween stays as it was. The null check
// comes first because the later ones dereference the tween. Callers must read FullDuration only
// after this returns, since an endless loop count is cut to 1 here.
bool Sequence::Adopt(const TweenPtr& tween, const char* what) {
    if (!CanChange(what)) return false;
    const char* problem = nullptr;
    if (!tween) {
        problem = "no tween given";
    } else if (tween.get() == this) {
        problem = "a sequence cannot contain itself";
    } else if (tween->killed_) {
        problem = "the tween has been killed";
    } else if (tween->parent_) {
        problem = "the tween already belongs to a sequence";
    } else if (tween->startedUp_ || tween->time_ > 0) {
        problem = "the tween has already started playing on its own";
    } else {
        // Walks up through the enclosing sequences. If this sequence sits inside P, adding P here
        // would close a ring of shared pointers in which each sequence drives the other.
        for (Sequence* p = parent_; p; p = p->parent_)
            if (p == tween.get()) problem = "the tween contains this sequence";
    }
    if (problem) {
        Debug::LogError(std::string("Sequence::") + what + " ignored: " + problem);
        return false;
    }
    if (tween->loops_ < 0) {
        Debug::LogError(std::string("Sequence::") + what + ": infinite loops cannot be nested; the tween plays once");
        tween->loops_ = 1;
    }
    tween->parent_ = this;
    detail::TweenManager::Instance().NoteKilled();  // leaves the system's own list
    if (!hasTarget_ && tween->hasTarget_) {
        hasTarget_ = true;
        target_ = tween->target_;
    }
    return true;
}

void Sequence::Place(Item item) {
    duration_ = std::max(duration_, item.start + item.length);
    // Using upper_bound puts a new item after those with the same start, so ties play in the order
    // they were added. Drive relies on this sorting to stop its scan early.
    auto at = std::upper_bound(items_.begin(), items_.end(), item.start,
                               [](double s, const Item& it) { return s < it.start; });
    items_.insert(at, std::move(item));
}

// Every start moves by the same amount, so the items stay sorted. lastStart_ moves too, which
// keeps a later Join aligned with its tween.
void Sequence::Shift(double seconds) {
    for (Item& it : items_) it.start += seconds;
    duration_ += seconds;
    lastStart_ += seconds;
}

SequencePtr Sequence::Append(TweenPtr tween) {
    if (Adopt(tween, "Append")) {
        lastStart_ = duration_;
        double length = tween->FullDuration();
        Place({duration_, length, std::move(tween), {}});
    }
    return Me();
}

SequencePtr Sequence::AppendInterval(float seconds) {
    if (CanChange("AppendInterval") && seconds > 0) duration_ += seconds;
    return Me();
}

SequencePtr Sequence::AppendCallback(TweenCallback callback) {
    if (CanChange("AppendCallback")) Place({duration_, 0, nullptr, std::move(callback)});
    return Me();
}

// With a 1 s tween A and a 2 s tween B appended, B starts at 1. Joining a 3 s tween C also starts
// it at 1 and stretches the duration from 3 to 4. Intervals and callbacks leave lastStart_ alone,
// so they do not change what Join lines up with.
SequencePtr Sequence::Join(TweenPtr tween) { return Insert(static_cast<float>(lastStart_), std::move(tween)); }

SequencePtr Sequence::Insert(float time, TweenPtr tween) {
    if (Adopt(tween, "Insert")) {
        lastStart_ = time > 0 ? time : 0;
        double length = tween->FullDuration();
        Place({lastStart_, length, std::move(tween), {}});
    }
    return Me();
}

SequencePtr Sequence::InsertCallback(float time, TweenCallback callback) {
    if (CanChange("InsertCallback")) Place({time > 0 ? time : 0.0, 0, nullptr, std::move(callback)});
    return Me();
}

SequencePtr Sequence::Prepend(TweenPtr tween) {
    if (Adopt(tween, "Prepend")) {
        double length = tween->FullDuration();
        Shift(length);
        // Set after Shift, which has just moved lastStart_ along with the older items.
        lastStart_ = 0;
        Place({0, length, std::move(tween), {}});
    }
    return Me();
}

SequencePtr Sequence::PrependInterval(float seconds) {
    if (CanChange("PrependInterval") && seconds > 0) Shift(seconds);
    return Me();
}

SequencePtr Sequence::PrependCallback(TweenCallback callback) {
    if (CanChange("PrependCallback")) Place({0, 0, nullptr, std::move(callback)});
    return Me();
}

void Sequence::Render(int64_t loop, double pos) {
    // An empty timeline counts as finished, which also avoids dividing by zero. On odd Yoyo loops
    // the position is mirrored: with a duration of 4, position 1 gives 0.25, then 0.75, so the
    // target is 3.
    double n = duration_ > 0 ? pos / duration_ : 1.0;
    if (loopType_ == LoopType::Yoyo && (loop & 1)) n = 1.0 - n;
    // A linear timeline stays in double precision, so items fire on the exact frame.
    double target = (!HasCustomEase() && ease_ == Ease::Linear) ? n * duration_ : EaseAt(n) * duration_;
    // Curves such as Back leave the 0 to 1 range, but the timeline has nothing outside its own
    // ends.
    target = std::clamp(target, 0.0, duration_);
    Drive(cursor_, target, serial_);
}

void Sequence::BeginLoop(int64_t loop) {
    if (loopType_ == LoopType::Yoyo) return;  // turns where it stands
    RewindItems();
    // Being below 0 makes items that start at exactly 0 count as newly passed, so their callbacks
    // fire in this loop.
    cursor_ = -1;
}

// startedUp_ is left as it is, so a sequence that has started still refuses changes after a
// rewind.
void Sequence::Rewind() {
    RewindItems();
    cursor_ = -1;
    time_ = 0;
    curLoop_ = 0;
    completedLoops_ = 0;
    complete_ = false;
}

void Sequence::RewindItems() {
    // Goes from last to first so that the earliest tween on a shared property writes last. After x
    // went 0 to 5 and then 5 to 9, the rewind sets 5 and then 0.
    for (size_t i = items_.size(); i-- > 0;) {
        Item& it = items_[i];
        if (it.tween && it.visited && !it.tween->killed_) it.tween->Rewind();
        it.visited = false;
    }
}

void Sequence::KillNested() {
    for (Item& it : items_)
        if (it.tween) it.tween->KillQuietly();
}

bool Sequence::Drive(double from, double to, uint64_t serial) {
    constexpr double eps = detail::kTweenTimeEpsilon;
    // The timeline moves in steps that end at every item's start and end on the way, so a big frame
    // plays items through in the order they happen (and a tween that follows another captures its
    // start value only once the first has finished).
    double cur = from;
    // Moving from 0.5 to 2 with A on 0 to 1 and B on 1 to 3 stops first at 1, where A finishes and
    // B is sought to 0. The second step takes B to 1. Each boundary chosen lies strictly beyond
    // cur, so the loop ends.
    if (to >= from) {
        for (;;) {
            double next = to;
            for (const Item& it : items_) {
                if (it.start > cur && it.start < next) next = it.start;
                double end = it.start + it.length;
                if (it.tween && end > cur && end < next) next = end;
            }
            for (Item& it : items_) {
                if (it.start > next) break;  // sorted by start
                if (!it.tween) {
                    // Forward steps fire callbacks after cur up to and including next. Backward
                    // steps include next but leave out cur, so a callback at the turning point of
                    // a Yoyo loop does not fire twice.
                    if (it.start > cur && !Call(it.callback, serial)) return false;
                    continue;
                }
                Tween* t = it.tween.get();
                if (t->killed_) continue;
                double local = std::min(next - it.start, it.length);
                // Snaps to the exact length so that rounding in the subtraction cannot leave a
                // tween just short of its end.
                if (local >= it.length - eps) local = it.length;
                // The visited test lets a tween be sought at local time 0 when it is first
                // reached, even though its time_ is already 0.
                if (it.visited && t->time_ == local) continue;
                it.visited = true;
                t->Seek(local);
                if (Interrupted(serial)) return false;
            }
            cursor_ = cur = next;
            if (next >= to) return true;
        }
    }
    // Reached on Yoyo's way back, and also whenever an ease curve dips below the point already
    // shown.
    for (;;) {
        double next = to;
        for (const Item& it : items_) {
            if (it.start < cur && it.start > next) next = it.start;
            double end = it.start + it.length;
            if (it.tween && end < cur && end > next) next = end;
        }
        for (size_t i = items_.size(); i-- > 0;) {
            Item& it = items_[i];
            if (!it.tween) {
                if (it.start >= next && it.start < cur && !Call(it.callback, serial)) return false;
                continue;
            }
            Tween* t = it.tween.get();
            // A tween the timeline has not reached in this loop has nothing to undo. Items run in
            // reverse here, so where tweens share a property the earlier one has the last word.
            if (!it.visited || t->killed_) continue;
            // An item lying wholly after next clamps to 0 and returns to its start: next 0.5 with
            // a start of 1 gives -0.5, hence 0.
            double local = std::clamp(next - it.start, 0.0, it.length);
            if (t->time_ == local) continue;
            t->Seek(local);
            if (Interrupted(serial)) return false;
        }
        cursor_ = cur = next;
        if (next <= to) return true;
    }
}

}  // namespace engine
