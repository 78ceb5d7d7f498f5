#pragma once
// Plays a promotion's animated artwork, given by the path of its cached file, on the Image of its
// own object, and reports once it has loaded. The engine decodes PNG and JPEG pictures only: a file
// of either kind is shown as a still; any other (a GIF's bytes included) is refused with an error line
// and nothing shows.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/MonoBehaviour.h"

namespace engine {
class Sprite;
}

namespace game {

class GifPlayer : public engine::MonoBehaviour {
public:
    /// Called each time a file has loaded (after Play).
    std::function<void()> onLoaded;

    /// Loads `path` and shows it; onLoaded follows when it could be read.
    void Play(const std::string& path);
    /// Stops showing (the picture stays loaded).
    void Stop();
    /// Forgets the picture and empties the image.
    void Clear();
    /// True while a loaded picture shows.
    bool IsPlaying() const { return playing_; }
    /// The file last loaded ("" when none).
    const std::string& path() const { return path_; }

private:
    std::shared_ptr<engine::Sprite> picture_;
    std::string path_;
    bool playing_ = false;
};

}  // namespace game
