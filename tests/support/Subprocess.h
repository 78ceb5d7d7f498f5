#pragma once
// The built programs run as child processes by the tests that treat them as a player or a developer
// would: the game with a command line, the development content server on a free loopback port, and
// what they print.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace testing_support {

/// A file's bytes ("" when it cannot be read).
std::string ReadFile(const std::string& path);

/// The last line of `text` that is not empty.
std::string LastLine(const std::string& text);

struct ProcessOptions {
    /// The child's working folder (default: the test's own).
    std::string workingDir;
    /// Takes DISPLAY and WAYLAND_DISPLAY away from the child.
    bool withoutDisplay = false;
    /// Names the X display for the child (and lets SDL choose its driver there) when not empty.
    std::string display;
    /// The child's standard error goes into `out` with its standard output, in the order written.
    bool stderrToOut = false;
    /// A hang guard only: the child is killed after this long.
    std::chrono::seconds hangGuard{120};
};

struct ProcessOutcome {
    int status = -1;  ///< the exit status; -1 when it was killed or did not exit normally
    bool hung = false;
    std::string out, err;
};

/// Runs `args` (args[0] the program's path; no shell, so an argument with spaces stays one) and waits
/// for it; its output goes through stdout.txt and stderr.txt in `outputDir`.
ProcessOutcome RunProcess(std::vector<std::string> args, const std::string& outputDir,
                          const ProcessOptions& options = {});

/// The development content server (build/tools/content_server) serving the build's content tree on a
/// free loopback port, logging to server.txt in `dir`; stopped with the object.
class ContentServer {
public:
    explicit ContentServer(const TempDir& dir, std::vector<std::string> options = {});
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    /// "http://127.0.0.1:PORT", or empty when the server did not start.
    const std::string& url() const { return url_; }
    /// What the server has logged so far: its first line, then one line a request (and each cut).
    std::string log() const { return ReadFile(log_); }

    static inline const std::string kServer = CADENZO_BUILD_DIR "/tools/content_server";
    static inline const std::string kTree = CADENZO_BUILD_DIR "/content-tree";

private:
    std::string log_;
    pid_t pid_ = -1;
    std::string url_;
};

}  // namespace testing_support
