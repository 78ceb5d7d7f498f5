#pragma once
// A video: its name, length and picture size, and the file it comes from. No decoding happens
// here; the length is data (from the content description) so that players keep time headless.

#include <memory>
#include <string>

#include "engine/core/Object.h"

namespace engine {

class VideoClip final : public Object {
public:
    explicit VideoClip(std::string name, double length = 0.0, std::string originalPath = {})
        : Object(std::move(name)), length_(length < 0 ? 0 : length), originalPath_(std::move(originalPath)) {}

    /// Seconds.
    double length() const { return length_; }
    const std::string& originalPath() const { return originalPath_; }
    int width = 0;
    int height = 0;
    double frameRate = 30.0;

private:
    double length_;
    std::string originalPath_;
};

}  // namespace engine
