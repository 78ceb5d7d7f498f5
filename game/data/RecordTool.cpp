#include "game/data/RecordTool.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "engine/core/Application.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerLocalData.h"

namespace game {

int PrintRecord(std::ostream& out, std::ostream& err) {
    using engine::PlayerPrefs;
    const int64_t failedBefore = PlayerPrefs::FailedWriteCount();
    PlayerLocalData::PullData();

    // What is printed is what the store holds, so a save that did not land shows as a failure, a level
    // row's as well as the record's. A store started afresh over a damaged file, or one this process
    // could only read, does not hold the player's record as saved either, even when its copy matches.
    const std::string stored = PlayerPrefs::GetString(GameConfig::myLocalId, "");
    const bool saved =
        PlayerPrefs::FailedWriteCount() == failedBefore && stored == PlayerLocalData::playerdata.ToJson();
    if (!saved || PlayerPrefs::RecoveredFromDamage() || PlayerPrefs::IsReadOnly()) {
        if (const std::string notice = PlayerPrefs::Notice(); !notice.empty()) err << "cadenzo: " << notice << "\n";
        if (!saved)
            err << "cadenzo: the player record could not be stored in " << engine::Application::persistentDataPath()
                << " (see cadenzo.log there)\n";
        return 1;
    }

    nlohmann::ordered_json levels = nlohmann::ordered_json::array();
    for (const SongData& row : PlayerLocalData::songDatas) {
        const int32_t id = row.LevelID();
        levels.push_back({
            {"LevelOrder", row.LevelOrder()},
            {"LevelID", id},
            {"SongName", row.SongName()},
            {"IsUnlock", PlayerPrefs::GetInt(SongData::KeyOf(id, "IsUnlock"), 0)},
            {"LevelScore", PlayerPrefs::GetInt(SongData::KeyOf(id, "LevelScore"), 0)},
            {"LevelCrown", PlayerPrefs::GetInt(SongData::KeyOf(id, "LevelCrown"), 0)},
        });
    }
    out << "{\"record\":" << stored << ",\"levels\":" << levels.dump() << "}\n";
    out.flush();
    return out.good() ? 0 : 1;
}

}  // namespace game
