/*
 * Starts programs with fork and execv and collects what they print through files rather than
 * pipes, so a child never blocks on a reader. RunProcess waits for its child up to a deadline and
 * then reads the files back. ContentServer leaves its child running, learns the address by polling
 * the child's log, and ends it in the destructor.
 */
#include "support/Subprocess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace testing_support {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string LastLine(const std::string& text) {
    std::istringstream in(text);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

ProcessOutcome RunProcess(std::vector<std::string> args, const std::string& outputDir, const ProcessOptions& options) {
    const std::string outPath = outputDir + "/stdout.txt", errPath = outputDir + "/stderr.txt";
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which must stay unchanged until execv; the
    // list has to end with a null pointer.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (options.withoutDisplay || !options.display.empty()) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
        }
        if (!options.display.empty()) {
            setenv("DISPLAY", options.display.c_str(), 1);
            unsetenv("SDL_VIDEODRIVER");
        }
        // The child leaves through _exit, which skips the exit handlers and stdio buffers copied
        // from the test process. 126 marks a failed setup, 127 a failed execv.
        if (!freopen(outPath.c_str(), "w", stdout)) _exit(126);
        // dup2 makes both descriptors share one file offset, so neither stream overwrites the
        // other.
        if (options.stderrToOut ? dup2(fileno(stdout), fileno(stderr)) < 0 : !freopen(errPath.c_str(), "w", stderr))
            _exit(126);
        // Comes after the redirections, so a relative `outputDir` still means the test's own
        // folder, while a relative program path is looked up from the new one.
        if (!options.workingDir.empty() && chdir(options.workingDir.c_str()) != 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ProcessOutcome o;
    if (pid < 0) return o;
    const auto until = std::chrono::steady_clock::now() + options.hangGuard;
    int status = 0;
    // WNOHANG returns 0 while the child runs, hence the short sleep between polls.
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be ignored, so this blocking wait ends and reaps the child.
            waitpid(pid, &status, 0);
            o.hung = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal has no exit code, so `status` stays -1.
    if (!o.hung && WIFEXITED(status)) o.status = WEXITSTATUS(status);
    o.out = ReadFile(outPath);
    if (!options.stderrToOut) o.err = ReadFile(errPath);
    return o;
}

ContentServer::ContentServer(const TempDir& dir, std::vector<std::string> options) : log_(dir.file("server.txt")) {
    // Port 0 lets the system pick a free port, which only the server's first line reveals.
    std::vector<std::string> args = {kServer, "--root", kTree, "--port", "0", "--host", "127.0.0.1"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        if (!freopen(log_.c_str(), "w", stdout)) _exit(126);
        execv(kServer.c_str(), argv.data());
        _exit(127);
    }
    // Its first line: "Serving DIR at http://HOST:PORT/".
    for (int i = 0; i < 200 && url_.empty(); ++i) {
        // Reopened on each round to see what has been written since; 200 rounds of 20 ms allow
        // about 4 seconds.
        std::ifstream in(log_);
        std::string line;
        if (std::getline(in, line)) {
            const size_t at = line.find(" at http://");
            if (at != std::string::npos) url_ = line.substr(at + 4, line.find('/', at + 11) - at - 4);
        }
        if (url_.empty()) usleep(20000);
    }
}

ContentServer::~ContentServer() {
    // The check matters because kill with -1 would signal every process the user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

}  // namespace testing_support
