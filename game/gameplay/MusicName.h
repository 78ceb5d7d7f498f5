#pragma once
// Names of the music pieces the game asks for by name; a music clip lives at "Audios/" + name.

namespace game {

struct MusicName {
    static constexpr const char* Canon = "Canon";
    static constexpr const char* Christmas = "Christmas";
};

}  // namespace game
