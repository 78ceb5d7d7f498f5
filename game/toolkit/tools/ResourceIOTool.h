#pragma once
// Reads whole text files (the version file and other small texts of the data folder).

#include <string>

namespace game {

class ResourceIOTool {
public:
    /// The whole UTF-8 text of `path`. A missing file logs "path dont exists ! : " + path and gives "";
    /// a read error logs "Load text fail ! message:" + the reason and gives "".
    static std::string ReadStringByFile(const std::string& path);
};

}  // namespace game
