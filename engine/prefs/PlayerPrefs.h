#pragma once
// The game's preferences store: a persistent map from keys to one string, integer or float each, kept
// in "prefs.sqlite" in the persistent data folder. A setter has committed its value when it returns, so
// a crash of the process never loses or tears a value. Failures are logged, never thrown; reads then
// give the caller's default. Main-thread use is the norm, but every call is safe from any thread.
//
// One process writes a store at a time. A store that another process holds (a second copy of the game)
// gives a read-only session: values read as stored, every write is refused and reported. A damaged
// file is moved aside, never deleted, and a new store starts in its place.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class PlayerPrefs {
public:
    /// Outcome of opening a store; `error` names the file and the cause. A read-only session is not ok.
    struct OpenResult {
        bool ok = false;
        std::string error;
    };

    /// Opens (creating when missing) `folder`/prefs.sqlite and keeps using it until `Close`, whatever
    /// the data folder does. Without it, the first call opens the store in
    /// `Application::persistentDataPath()` and follows that folder when it changes.
    static OpenResult Open(const std::string& folder);
    /// Closes the store; the next call opens the one in the application's data folder again.
    static void Close();

    /// Stores a text value (any bytes). Returns false, after logging why, when it could not be stored.
    static bool SetString(std::string_view key, std::string_view value);
    /// The text under `key`, or `defaultValue` when the key is absent or holds another type.
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    /// Stores a 32-bit integer. Returns false, after logging why, when it could not be stored.
    static bool SetInt(std::string_view key, int value);
    /// The integer under `key`, or `defaultValue` when absent or of another type (a text "42" included).
    static int GetInt(std::string_view key, int defaultValue = 0);
    /// Stores a float. A NaN is stored as no value, so it reads back as the default.
    static bool SetFloat(std::string_view key, float value);
    /// The float under `key`, or `defaultValue` when absent or of another type (an integer included).
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);

    /// How a value is stored. Blob and Null are kinds no setter writes (other programs may); an Int
    /// beyond 32 bits reads as the default through GetInt.
    enum class Type { None, String, Int, Float, Blob, Null };
    /// The type of `key`'s value, None when the key is absent.
    static Type GetType(std::string_view key);
    /// True when `key` holds a value of any type.
    static bool HasKey(std::string_view key);
    /// True when both keys exist and hold the same value of the same type.
    static bool SameValue(std::string_view key, std::string_view otherKey);
    /// Stores `from`'s value under `to` as it is, whatever its type (committed on return). False when
    /// `from` is absent or the write failed.
    static bool CopyKey(std::string_view from, std::string_view to);
    /// Removes `key` and its value (committed on return).
    static bool DeleteKey(std::string_view key);
    /// Removes every key (one committed transaction).
    static bool DeleteAll();
    /// Forces every committed value onto the storage device (setters alone survive a process crash;
    /// this also survives a power cut). Costs a few milliseconds of syncing.
    static void Save();

    /// True once this session has moved a damaged file aside and started a new store.
    static bool RecoveredFromDamage();
    /// True while the store can only be read: another process holds it, or holds it locked.
    static bool IsReadOnly();
    /// What the player should be told about the store in use (the damage set aside, the read-only
    /// session), or an empty text when all is well.
    static std::string Notice();
    /// Writes refused or failed in this process so far (each also logged).
    static int64_t FailedWriteCount();
    static constexpr int kDefaultBusyTimeoutMs = 3000;
    /// How long opening and writing wait for another process's lock before the session turns
    /// read-only (kDefaultBusyTimeoutMs unless changed). Applies to stores opened afterwards.
    static void SetBusyTimeout(int milliseconds);
};

}  // namespace engine
