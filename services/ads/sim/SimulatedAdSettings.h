#pragma once
// How the simulated ad services behave: fill, latency, failures, paid values and the player's
// answers. Read on the main thread when a call arrives; a test may change it between calls.

#include <cstdint>
#include <string>

namespace services {

struct SimulatedAdSettings {
    /// Loads are filled; false: every load fails with "no fill".
    bool fill = true;
    /// Seconds of the simulation clock from a load (or an initialisation) to its answer.
    float loadLatency = 0.5f;
    /// The next this many loads fail with a network error before fill (or no fill) resumes.
    int failedLoads = 0;
    /// Shows fail to open.
    bool failToShow = false;
    /// Seconds a full-screen ad stays open without a window (headless: no picture, the clock only).
    float showSeconds = 0;
    /// Seconds a full-screen ad drawn in a window counts down before it closes itself.
    float drawnSeconds = 5;
    /// Draw full-screen ads (a window): the player watches and may close them early.
    bool draw = false;
    /// Without a window: the player watches rewarded videos to the end (false: closes them first).
    bool watchToEnd = true;
    /// Value of each paid impression, in millionths of `currency`.
    int64_t paidMicros = 2500;
    std::string currency = "USD";
    /// Seconds between a loaded banner's own refreshes.
    float bannerRefreshSeconds = 60;
    /// Pixels per density-independent unit.
    float deviceScale = 2.0f;

    /// Consent: an answer kept from an earlier start (false: a first start, the form is required).
    bool consentRemembered = false;
    /// Consent: what the player answers on the form (or answered before).
    bool consentGranted = true;
    /// Consent: the information update fails.
    bool consentUpdateFails = false;

    /// Second network: the client runs on this platform.
    bool supported = true;
    /// Second network: its initialisation fails.
    bool initFails = false;
};

}  // namespace services
