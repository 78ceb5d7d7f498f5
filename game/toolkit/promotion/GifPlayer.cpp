/*
 * Loads a file into parallel lists of sprites and delays, then steps through them on the object's
 * Image. Play fills the lists, shows the first frame and calls onLoaded before it returns; Update
 * moves on by elapsed real time, and Clear empties everything.
 */
#include "game/toolkit/promotion/GifPlayer.h"

#include <cmath>

#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/GifDecode.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "game/toolkit/tools/FileTool.h"

namespace game {

void GifPlayer::Play(const std::string& path) {
    // Clearing first means a file that fails to load leaves an empty, disabled image instead of
    // the previous picture.
    Clear();
    path_ = path;
    const std::vector<uint8_t> bytes = FileTool::GetBytesFromFile(path);
    if (engine::IsGif(bytes)) {
        engine::GifDecodeResult gif = engine::DecodeGif(bytes, path);
        if (!gif.success) {
            engine::Debug::LogError("GifPlayer: " + gif.error);
        } else {
            if (!gif.error.empty()) engine::Debug::Log("GifPlayer: " + gif.error + " (the frames before it play)");
            for (engine::GifFrame& frame : gif.frames) {
                frames_.push_back(engine::Sprite::Create(frame.texture));
                delays_.push_back(frame.delay);
            }
        }
    } else if (!bytes.empty()) {
        if (auto still = FileTool::GetSprite2dFromFile(path)) {  // logs why when it cannot
            frames_.push_back(std::move(still));
            // The zero delay is never used, because Update returns when there are fewer than two
            // frames.
            delays_.push_back(0.0f);
        }
    }
    playing_ = !frames_.empty();
    if (auto* image = GetComponent<engine::Image>()) image->set_enabled(playing_);
    if (!playing_) return;
    show(0);
    if (onLoaded) onLoaded();
}

void GifPlayer::show(size_t frame) {
    current_ = frame;
    shownFor_ = 0.0f;
    if (auto* image = GetComponent<engine::Image>()) image->set_sprite(frames_[frame]);
}

void GifPlayer::Update() {
    if (!playing_ || frames_.size() < 2) return;
    shownFor_ += engine::Time::unscaledDeltaTime();
    // A long frame (a hitch) moves on by as many frames as their delays fill.
    size_t frame = current_;
    float left = shownFor_;
    float cycle = 0.0f;
    for (float d : delays_) cycle += d;
    // Whole rounds are dropped first. With delays 0.1, 0.1 and 0.2 the cycle is 0.4, so 0.95 s on
    // frame 0 leaves 0.15; the loop spends 0.1 of it and stops on frame 1 with 0.05.
    if (left > cycle) left = std::fmod(left, cycle);
    while (left >= delays_[frame]) {
        left -= delays_[frame];
        frame = (frame + 1) % frames_.size();
    }
    if (frame != current_) {
        show(frame);
        // After show, which resets the time to zero; the remainder counts towards the new frame.
        shownFor_ = left;
    }
}

void GifPlayer::Stop() { playing_ = false; }

void GifPlayer::Clear() {
    playing_ = false;
    frames_.clear();
    delays_.clear();
    current_ = 0;
    path_.clear();
    if (auto* image = GetComponent<engine::Image>()) {
        image->set_sprite(nullptr);
        image->set_enabled(false);
    }
}

CADENZO_COMPONENT(GifPlayer, "GifPlayer") {}

}  // namespace game
