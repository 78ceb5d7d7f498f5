#pragma once
// The default receiver: keeps the whole body in memory, for small answers (texts, JSON, pictures).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/DownloadHandlerScript.h"

namespace engine {

class DownloadHandlerBuffer final : public DownloadHandlerScript {
public:
    bool ReceiveData(const uint8_t* data, size_t length) override;
    void ReceiveContentLengthHeader(uint64_t contentLength) override;
    void CompleteContent() override { complete_ = true; }
    /// Received bytes over the announced length; 1 once complete; 0 while the length is unknown.
    float GetProgress() const override;

    /// The body received so far.
    const std::vector<uint8_t>& data() const { return data_; }
    /// The body as text (bytes as they are; UTF-8 for the engine's texts).
    std::string text() const { return std::string(data_.begin(), data_.end()); }
    bool isComplete() const { return complete_; }

private:
    std::vector<uint8_t> data_;
    uint64_t contentLength_ = 0;
    bool complete_ = false;
};

}  // namespace engine
