#include "engine/tween/detail/TweenManager.h"

#include <exception>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/tween/detail/ValueTweens.h"

namespace engine::detail {

TweenManager& TweenManager::Instance() {
    static TweenManager manager;
    return manager;
}

void TweenManager::Add(const TweenPtr& tween) {
    if (!registered_) {
        Engine::Instance().AddSubsystem(this, SubsystemOrder::Tweens);
        registered_ = true;
    }
    tween->createdFrame_ = Time::frameCount();
    tweens_.push_back(tween);
}

TweenPtr TweenManager::Dead() {
    auto t = std::make_shared<ValueTween<float>>(FunctionAccess<float>{}, 0.0f, 0.0f);
    t->killed_ = true;
    return t;
}

void TweenManager::AfterRoutines(float dt, float unscaledDt) {
    const uint64_t frame = Time::frameCount();
    updating_ = true;
    // Tweens made by callbacks during this loop are appended and wait for the next frame; the
    // vector may grow (and move) meanwhile, so each tween is read again by index.
    const size_t count = tweens_.size();
    for (size_t i = 0; i < count && i < tweens_.size(); ++i) {
        Tween* t = tweens_[i].get();
        if (t->killed_ || t->parent_) {
            needsCompact_ = true;
            continue;
        }
        if (!t->playing_ || t->complete_ || t->createdFrame_ >= frame) continue;
        const float step = t->ignoreTimeScale_ ? unscaledDt : dt;
        if (step <= 0) continue;
        try {
            t->Advance(step);
        } catch (const std::exception& e) {
            Debug::LogError(std::string("A tween callback threw; the tween is killed: ") + e.what());
            t->KillQuietly();
        } catch (...) {
            Debug::LogError("A tween callback threw; the tween is killed");
            t->KillQuietly();
        }
    }
    updating_ = false;
    if (needsCompact_) Compact();
}

void TweenManager::Compact() {
    needsCompact_ = false;
    size_t w = 0;
    for (size_t r = 0; r < tweens_.size(); ++r) {
        if (tweens_[r]->killed_ || tweens_[r]->parent_) {
            graveyard_.push_back(std::move(tweens_[r]));
        } else {
            if (w != r) tweens_[w] = std::move(tweens_[r]);
            ++w;
        }
    }
    tweens_.resize(w);
    // Freed once the list is whole again: a tween's callbacks may own anything.
    graveyard_.clear();
}

void TweenManager::Reset() {
    // A fresh engine runs no game code: no OnKill here.
    for (auto& t : tweens_) t->KillQuietly();
    if (!updating_) {
        std::vector<TweenPtr> dead;
        dead.swap(tweens_);
        needsCompact_ = false;
    }
}

}  // namespace engine::detail
