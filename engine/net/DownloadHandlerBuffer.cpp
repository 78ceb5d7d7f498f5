#include "engine/net/DownloadHandlerBuffer.h"

#include <algorithm>

namespace engine {

bool DownloadHandlerBuffer::ReceiveData(const uint8_t* data, size_t length) {
    data_.insert(data_.end(), data, data + length);
    return true;
}

void DownloadHandlerBuffer::ReceiveContentLengthHeader(uint64_t contentLength) {
    contentLength_ = contentLength;
    // A known length spares the copies of a growing buffer; a bogus huge one must not reserve it all.
    constexpr uint64_t reserveCap = 64ull * 1024 * 1024;
    data_.reserve(static_cast<size_t>(std::min(contentLength, reserveCap)));
}

float DownloadHandlerBuffer::GetProgress() const {
    if (complete_) return 1.0f;
    if (contentLength_ == 0) return 0.0f;
    return std::min(1.0f, static_cast<float>(static_cast<double>(data_.size()) / static_cast<double>(contentLength_)));
}

}  // namespace engine
