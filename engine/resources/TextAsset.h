#pragma once
// The contents of a text or binary data file from the resources folder or a bundle (".txt",
// ".json", ".bytes", ".csv", ".xml", ...), loaded whole.

#include <cstdint>
#include <span>
#include <string>

#include "engine/core/Object.h"

namespace engine {

class TextAsset final : public Object {
public:
    /// `name` is the file name without extension.
    TextAsset(std::string name, std::string data) : Object(std::move(name)), data_(std::move(data)) {}

    /// The file's bytes as text (UTF-8 as stored; no conversion).
    const std::string& text() const { return data_; }
    /// The same bytes, for binary data. Valid while the asset lives.
    std::span<const uint8_t> bytes() const { return {reinterpret_cast<const uint8_t*>(data_.data()), data_.size()}; }
    size_t dataSize() const { return data_.size(); }

private:
    std::string data_;
};

}  // namespace engine
