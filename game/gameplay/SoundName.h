#pragma once
// The effect-name table; an effect clip lives at "Audios/Effs/" + name. The system itself plays
// only some of these (and a few names that are not in the table, such as "reward" and "dead").

namespace game {

struct SoundName {
    static constexpr const char* btn = "tap";
    static constexpr const char* start = "start";
    static constexpr const char* unlock = "unlock_song";
    static constexpr const char* popIn = "popIn";
    static constexpr const char* popOut = "popOut";
    static constexpr const char* getStar = "getStar";
    static constexpr const char* fullCombo = "fullCombo";
    static constexpr const char* complete = "complete";
    static constexpr const char* error = "error";
    static constexpr const char* getgold = "getgold";
    static constexpr const char* getEnergy = "getEnergy";
    static constexpr const char* star_01 = "star_01";
    static constexpr const char* star_02 = "star_02";
    static constexpr const char* star_03 = "star_03";
    static constexpr const char* typeOneCool = "passCool";
    static constexpr const char* typeTwo = "star";
    static constexpr const char* typeThree = "passGold3";
    static constexpr const char* typeFour = "passGold4";
    static constexpr const char* bomb = "bomb";
    static constexpr const char* typeFour_2 = "passGold4_2";
    static constexpr const char* miss = "miss";
    static constexpr const char* gun1 = "btn1";
    static constexpr const char* gun2 = "btn2";
    static constexpr const char* gun3 = "btn3";
    static constexpr const char* pay = "pay";
    static constexpr const char* brokeCoin = "brokeCoin";
    static constexpr const char* fever = "fever";
    static constexpr const char* typeOne = "passGold";
};

}  // namespace game
