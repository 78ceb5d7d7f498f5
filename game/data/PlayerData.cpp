/*
 * Converts the player record to and from JSON text, driven by a single table that pairs each
 * member's name with a pointer to it. Writing walks the table and picks the output form from the
 * member's type; reading walks the same table, looks each name up in the parsed document and
 * checks type and range. Reading fills a temporary record that replaces the caller's only when
 * every member found has passed.
 */
#include "game/data/PlayerData.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <limits>
#include <type_traits>
#include <variant>

#include "engine/core/Json.h"
#include "game/config/GameConfig.h"

namespace game {
namespace {

using Field = std::variant<int32_t PlayerData::*, int64_t PlayerData::*, bool PlayerData::*,
                           std::vector<int32_t> PlayerData::*, std::vector<int64_t> PlayerData::*>;

// A new PlayerData member is saved and loaded only once it has an entry in kMembers, and the array
// size must be raised with it: a size larger than the list would leave an entry with a null name.
// A member of a new type also needs an alternative in Field and a branch in both visitors.
struct Member {
    // Serves as the JSON key in both directions, so changing it makes the value in existing
    // records count as absent. It is written without escaping and must stay free of quotes and
    // backslashes.
    const char* name;
    Field field;
};

// The one list of the record's members; its order is the order of the JSON text.
const std::array<Member, 32> kMembers = {{
    {"CurrentLevel", &PlayerData::CurrentLevel},
    {"UnlockLevel", &PlayerData::UnlockLevel},
    {"Diamond", &PlayerData::Diamond},
    {"Heart", &PlayerData::Heart},
    {"Revive", &PlayerData::Revive},
    {"Power", &PlayerData::Power},
    {"ReducePowerTime", &PlayerData::ReducePowerTime},
    {"OwnSkins", &PlayerData::OwnSkins},
    {"UseSkin", &PlayerData::UseSkin},
    {"FreeDialTime", &PlayerData::FreeDialTime},
    {"DialUnlockMap", &PlayerData::DialUnlockMap},
    {"VideoSpinCount", &PlayerData::VideoSpinCount},
    {"LevelRate", &PlayerData::LevelRate},
    {"IsProtocol", &PlayerData::IsProtocol},
    {"IsProtocolNew", &PlayerData::IsProtocolNew},
    {"SignRate", &PlayerData::SignRate},
    {"FirstWeekSign", &PlayerData::FirstWeekSign},
    {"InfinitePowerTime", &PlayerData::InfinitePowerTime},
    {"CollectCrown", &PlayerData::CollectCrown},
    {"ReviveCount", &PlayerData::ReviveCount},
    {"WatchVideoCount", &PlayerData::WatchVideoCount},
    {"FirstSuccedCount", &PlayerData::FirstSuccedCount},
    {"UnlockLevelCount", &PlayerData::UnlockLevelCount},
    {"LastRateTime", &PlayerData::LastRateTime},
    {"IsRate", &PlayerData::IsRate},
    {"OpenBGM", &PlayerData::OpenBGM},
    {"OpenSound", &PlayerData::OpenSound},
    {"DailyGemsCount", &PlayerData::DailyGemsCount},
    {"LastDailyGemsTime", &PlayerData::LastDailyGemsTime},
    {"IsRemoveAd", &PlayerData::IsRemoveAd},
    {"CloudSkinCollectCrown", &PlayerData::CloudSkinCollectCrown},
    {"IsFinishGuide", &PlayerData::IsFinishGuide},
}};

template <class Int> void appendInt(std::string& out, Int value) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion
    // always fits and ec needs no check. to_chars adds no terminator, hence the append by range.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

template <class Int> void appendList(std::string& out, const std::vector<Int>& list) {
    out += '[';
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) out += ',';
        appendInt(out, list[i]);
    }
    out += ']';
}

template <class Int> bool readInt(const nlohmann::json& j, Int& out) {
    // The unsigned case comes first because is_number_integer() is also true for unsigned numbers,
    // and a value above the int64_t maximum would wrap in the get<int64_t>() below. For an int32_t
    // member 2147483647 passes and 2147483648 is refused.
    if (j.is_number_unsigned()) {
        auto v = j.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<Int>::max())) return false;
        out = static_cast<Int>(v);
        return true;
    }
    // Numbers with a fraction or exponent are stored as floating point and refused here, even 1.0.
    if (!j.is_number_integer()) return false;
    auto v = j.get<int64_t>();
    if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max()) return false;
    out = static_cast<Int>(v);
    return true;
}

template <class Int> bool readList(const nlohmann::json& j, std::vector<Int>& out) {
    if (!j.is_array()) return false;
    // Collected in a local list so that `out` is untouched if a later element fails; one bad
    // element rejects the whole list.
    std::vector<Int> list;
    list.reserve(j.size());
    for (const auto& item : j) {
        Int v{};
        if (!readInt(item, v)) return false;
        list.push_back(v);
    }
    out = std::move(list);
    return true;
}

}  // namespace

PlayerData PlayerData::NewRecord() {
    PlayerData d;
    d.Diamond = GameConfig::defaultCoin;
    d.Power = GameConfig::dePower;
    d.OwnSkins = {0};
    // One zero for each of the ten levels, and thirty for the crowns below.
    d.LevelRate.assign(GameConfig::LevelNames.size(), 0);
    d.FirstWeekSign = true;
    d.OpenBGM = true;
    d.OpenSound = true;
    d.CloudSkinCollectCrown.assign(GameConfig::LevelNames.size() * 3, 0);
    return d;
}

std::string PlayerData::ToJson() const {
    std::string out;
    AppendJson(out);
    return out;
}

void PlayerData::AppendJson(std::string& out) const {
    // Room for a typical record in one step; longer lists simply make the string grow further.
    out.reserve(out.size() + 768);
    out += '{';
    bool first = true;
    for (const Member& m : kMembers) {
        if (!first) out += ',';
        first = false;
        out += '"';
        out += m.name;
        out += "\":";
        std::visit(
            [&](auto field) {
                const auto& value = this->*field;
                using V = std::decay_t<decltype(value)>;
                // bool must be tested before the integral case, since C++ counts it as an integral
                // type.
                if constexpr (std::is_same_v<V, bool>) {
                    out += value ? "true" : "false";
                } else if constexpr (std::is_integral_v<V>) {
                    appendInt(out, value);
                } else {
                    appendList(out, value);
                }
            },
            m.field);
    }
    out += '}';
}

PlayerData::ReadResult PlayerData::FromJson(std::string_view text, PlayerData& out) {
    // The depth limit also bounds the recursive dump() that shows a wrong member below.
    nlohmann::json doc;
    std::string error;
    if (!engine::ParseJson(text, "the record", &doc, &error)) return {false, error};
    if (!doc.is_object()) return {false, "not a JSON object"};

    // Starts from the defaults, so a member the text lacks keeps its default value, not the one in
    // the caller's `out`.
    PlayerData read;
    for (const Member& m : kMembers) {
        // Lookup goes from the table to the document, so the order of keys in the text does not
        // matter and unknown keys are never visited. A key that is present with null is not
        // absent: it fails the type check.
        auto it = doc.find(m.name);
        if (it == doc.end()) continue;
        bool ok = std::visit(
            [&](auto field) {
                auto& value = read.*field;
                using V = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<V, bool>) {
                    if (!it->is_boolean()) return false;
                    value = it->template get<bool>();
                    return true;
                } else if constexpr (std::is_integral_v<V>) {
                    return readInt(*it, value);
                } else {
                    return readList(*it, value);
                }
            },
            m.field);
        if (!ok) {
            // The message quotes at most 40 bytes of the offending value, so a long list does not
            // flood it. Integers out of range are reported with this same wording.
            std::string shown = it->dump();
            if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
            return {false, std::string("member \"") + m.name + "\" has the wrong type: " + shown};
        }
    }
    out = std::move(read);
    return {true, {}};
}

}  // namespace game
