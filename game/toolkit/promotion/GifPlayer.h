#pragma once
// Plays a promotion's animated artwork, given by the path of its cached file, on the Image of its
// own object, and reports once it has loaded. A GIF plays its frames in turn at their own delays, in
// real time (the game's time scale does not slow it), over and over; a PNG or JPEG shows as a still.
// A file of any other kind, or one that does not decode, is refused with an error line and nothing
// shows.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/MonoBehaviour.h"

namespace engine {
class Sprite;
}

namespace game {

class GifPlayer : public engine::MonoBehaviour {
public:
    /// Called each time a file has loaded (after Play).
    std::function<void()> onLoaded;

    /// Loads `path` and starts showing it; onLoaded follows when it could be read.
    void Play(const std::string& path);
    /// Stops at the frame shown (the picture stays loaded).
    void Stop();
    /// Forgets the picture and empties the image.
    void Clear();
    /// True while a loaded picture shows.
    bool IsPlaying() const { return playing_; }
    /// The file last loaded ("" when none).
    const std::string& path() const { return path_; }
    /// The frames loaded (one for a still) and the one shown.
    size_t FrameCount() const { return frames_.size(); }
    size_t CurrentFrame() const { return current_; }

    void Update() override;

private:
    void show(size_t frame);

    std::vector<std::shared_ptr<engine::Sprite>> frames_;
    std::vector<float> delays_;
    size_t current_ = 0;
    float shownFor_ = 0.0f;
    std::string path_;
    bool playing_ = false;
};

}  // namespace game
