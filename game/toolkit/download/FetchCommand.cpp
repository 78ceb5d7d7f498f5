#include "game/toolkit/download/FetchCommand.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

#include "engine/net/WebRequest.h"
#include "engine/net/WebRequestSystem.h"
#include "game/toolkit/download/Downloader.h"

namespace game {

namespace {

using Clock = std::chrono::steady_clock;

// How often the loop hands arrived data to the handler: often enough that the request system's queue
// (bounded, pausing the transfer when full) never fills at loopback speed.
constexpr auto kPumpInterval = std::chrono::microseconds(500);
// The most received bytes waiting for the handler. A fast link fills any bound while the disk catches
// up, so this, not the file size, sets the command's memory.
constexpr size_t kQueueBytes = 2u * 1024 * 1024;

// Applies a queue bound to the requests sent while it lives.
class QueueLimit {
public:
    explicit QueueLimit(size_t bytes) : previous_(engine::WebRequestSystem::queueLimit()) {
        engine::WebRequestSystem::SetQueueLimit(bytes);
    }
    ~QueueLimit() { engine::WebRequestSystem::SetQueueLimit(previous_); }
    QueueLimit(const QueueLimit&) = delete;
    QueueLimit& operator=(const QueueLimit&) = delete;

private:
    size_t previous_;
};

class ProgressLine {
public:
    ProgressLine(std::ostream& out, std::string path, bool isTerminal)
        : out_(out), path_(std::move(path)), terminal_(isTerminal) {}

    void Update(int64_t current, int64_t total) {
        if (total <= 0) return;
        int percent = static_cast<int>(std::floor(100.0 * static_cast<double>(current) / static_cast<double>(total)));
        percent = std::clamp(percent, 0, 100);
        if (terminal_) {
            if (percent == lastPercent_) return;
            out_ << "\r" << path_ << ": " << percent << "% (" << current << " / " << total << " bytes)" << std::flush;
            open_ = true;
        } else {
            if (lastPercent_ >= 0 && percent / 10 == lastPercent_ / 10) return;
            out_ << path_ << ": " << percent / 10 * 10 << "% (" << current << " / " << total << " bytes)\n";
        }
        lastPercent_ = percent;
    }

    /// Ends the updating line before a closing message.
    void Finish() {
        if (open_) out_ << "\n";
        open_ = false;
    }

private:
    std::ostream& out_;
    std::string path_;
    bool terminal_;
    int lastPercent_ = -1;
    bool open_ = false;
};

}  // namespace

int RunFetch(const std::string& url, const std::string& out, std::ostream& progress, bool isTerminal) {
    return RunFetch(url, out, progress, isTerminal, FetchOptions{});
}

int RunFetch(const std::string& url, const std::string& out, std::ostream& progress, bool isTerminal,
             const FetchOptions& options) {
    if (url.empty() || out.empty()) {
        progress << "fetch: both an address and an output path are needed\n";
        return 1;
    }
    ProgressLine line(progress, out, isTerminal);
    // A partial file that the answer shows to be of another version is dropped; the fetch then starts
    // over once, from the first byte.
    for (int attempt = 0;; ++attempt) {
        bool completed = false;
        std::optional<std::pair<ErrorCode, std::string>> handlerError;
        int64_t finalLength = 0;

        Downloader downloader(
            "fetch", url, out, [&](const std::string&, const std::string&) { completed = true; },
            [&](float, int64_t current, int64_t total, const std::string&) {
                finalLength = current;
                line.Update(current, total);
            },
            [&](ErrorCode code, const std::string& message, const std::string&) {
                handlerError.emplace(code, message);
            });
        {
            QueueLimit bound(kQueueBytes);
            downloader.Start(0, options.lowSpeedLimit, options.lowSpeedTimeSeconds);
        }
        int64_t resumedFrom = downloader.downloadHandler ? downloader.downloadHandler->CurrLength() : 0;
        if (resumedFrom > 0) progress << "Resuming " << out << " from byte " << resumedFrom << "\n";

        std::shared_ptr<engine::WebRequest> request = downloader.request;
        uint64_t seenBytes = 0;
        Clock::time_point lastActivity = Clock::now();
        bool stalled = false;
        while (!request->isDone()) {
            engine::WebRequestSystem::Pump();
            if (request->isDone()) break;
            if (request->downloadedBytes() != seenBytes) {
                seenBytes = request->downloadedBytes();
                lastActivity = Clock::now();
            }
            if (options.stallTimeoutSeconds > 0 &&
                Clock::now() - lastActivity > std::chrono::seconds(options.stallTimeoutSeconds)) {
                stalled = true;
                request->Abort();
                break;
            }
            std::this_thread::sleep_for(kPumpInterval);
        }
        line.Finish();
        if (downloader.downloadHandler) downloader.downloadHandler->Close();

        if (completed) {
            if (downloader.downloadHandler) finalLength = downloader.downloadHandler->CurrLength();
            progress << "Saved " << out << " (" << finalLength << " bytes)\n";
            return 0;
        }
        if (handlerError && handlerError->first == ErrorCode::PartialFileDropped && attempt == 0) {
            progress << "Starting over: " << handlerError->second << "\n";
            continue;
        }
        std::string reason;
        if (stalled) {
            reason = "no data for " + std::to_string(options.stallTimeoutSeconds) + " s";
        } else if (handlerError) {
            reason = handlerError->second;
        } else if (!request->error().empty()) {
            reason = request->error();
        } else {
            reason = "the download ended without its file";
        }
        progress << "fetch failed: " << reason << " (" << url << ")";
        // What is on disk, not what the handler counted: a write may have failed half-way.
        std::error_code ec;
        uintmax_t kept = std::filesystem::file_size(out + ".temp", ec);
        if (!ec && kept > 0) progress << "; " << kept << " bytes kept in " << out << ".temp for the next try";
        progress << "\n";
        return 1;
    }
}

}  // namespace game
