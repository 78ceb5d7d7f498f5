#pragma once
// The game's preferences store: a persistent map from keys to one string, integer or float each, kept
// in "prefs.sqlite" in the persistent data folder. A setter has committed its value when it returns, so
// a crash of the process never loses or tears a value. Failures are logged, never thrown; reads then
// give the caller's default. Main-thread use is the norm, but every call is safe from any thread.

#include <string>
#include <string_view>

namespace engine {

class PlayerPrefs {
public:
    /// Outcome of opening a store; `error` names the file and the cause.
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

    /// True when `key` holds a value of any type.
    static bool HasKey(std::string_view key);
    /// Removes `key` and its value (committed on return).
    static bool DeleteKey(std::string_view key);
    /// Removes every key (one committed transaction).
    static bool DeleteAll();
    /// Forces every committed value onto the storage device (setters alone survive a process crash;
    /// this also survives a power cut). Costs a few milliseconds of syncing.
    static void Save();
};

}  // namespace engine
