#pragma once
// `cadenzo --fetch URL --out PATH`: fetches one file with the streaming downloader, resuming from
// PATH.temp, so players and developers can get a level bundle ahead of time. A failure's cause (the
// answer, or the file error with the system's text) is the last line, with the bytes kept for the
// next try. Runs on the calling
// thread, pumping the engine's web requests itself (no frame loop needed).

#include <ostream>
#include <string>

namespace game {

struct FetchOptions {
    /// Seconds without a byte (or without an answer) before the fetch gives up; the partial file stays.
    int stallTimeoutSeconds = 30;
    /// The fetch also gives up when fewer than `lowSpeedLimit` bytes per second arrive on average over
    /// `lowSpeedTimeSeconds` (a trickle never silent long enough for the stall time-out); 0 = no limit.
    long lowSpeedLimit = 1024;
    long lowSpeedTimeSeconds = 30;
};

/// Fetches `url` into `out` (via `out` + ".temp"). Progress goes to `progress`: a percentage on one
/// updating line when `isTerminal`, plain lines every 10 % otherwise; the result or the error is the
/// last line. Returns 0 when `out` is complete, 1 otherwise.
int RunFetch(const std::string& url, const std::string& out, std::ostream& progress, bool isTerminal);
/// The same with options.
int RunFetch(const std::string& url, const std::string& out, std::ostream& progress, bool isTerminal,
             const FetchOptions& options);

}  // namespace game
