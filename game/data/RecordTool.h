#pragma once
// The record as a command-line tool sees it: load it the way start-up does and print it.

#include <iostream>

namespace game {

/// Loads the player record as start-up does (PlayerLocalData::PullData; a store without a record gets
/// a new one, saved) and writes one JSON line to `out`:
///   {"record":{...the stored record...},"levels":[{"LevelOrder":0,"LevelID":0,"SongName":"Minuet",
///    "IsUnlock":1,"LevelScore":0,"LevelCrown":0},...]}
/// with the levels in play order and their stored integers. Returns 0; 1 (with the reason on `err`,
/// nothing on `out`) when a save failed, when the store had to be started afresh over a damaged file,
/// or when another process holds it so that it could only be read; 1 as well when writing `out` failed.
/// Call once per process, with the data folder set.
int PrintRecord(std::ostream& out, std::ostream& err = std::cerr);

}  // namespace game
