#pragma once
// The simulated ad networks the executable hands to the game (the game sees only their interfaces):
// what the command line chose of their behaviour, and the objects for the length of a run.

#include <memory>
#include <string>

namespace app {

struct AdOptions {
    /// "fill": the networks fill every load; "nofill": every load fails; "none": no ad network at
    /// all. Empty: "fill" in a window, "none" headless ("fill" with --videos).
    std::string mode;
    /// Seconds from a load to its answer.
    float latency = 0.5f;
    /// "watched" / "cancelled": without a window, rewarded videos are watched to the end / closed
    /// first. Empty: watched.
    std::string videos;
    /// "granted" / "denied": the player's answer on the consent form.
    std::string consent = "granted";
};

/// The simulated networks of one run; the game's handles to them are dropped with it.
class SimulatedAds {
public:
    ~SimulatedAds();
    struct Parts;
    std::unique_ptr<Parts> parts;
};

/// Makes the simulated networks as `options` say and hands them to the game; `windowed`: the game
/// draws (full-screen ads are drawn and closable). Nothing for mode "none". Main thread, before the
/// game starts.
std::unique_ptr<SimulatedAds> InstallSimulatedAds(const AdOptions& options, bool windowed);

}  // namespace app
