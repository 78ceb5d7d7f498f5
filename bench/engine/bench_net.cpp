// Download throughput on loopback: a 200 MB file from the development content server, fetched by
// the curl command-line tool and by WebRequest with a streaming receiver writing to a file, the
// latter pumped in a tight loop and at the game's frame cadence (a pump, then a 16 ms sleep).
// The WebRequest cases report `vs_curl`, their throughput over curl's in the same run.
//
// Needs the content_server tool built next to this benchmark (build/tools/content_server), or its
// path in CADENZO_CONTENT_SERVER; and `curl` on the PATH.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/WebRequest.h"
#include "engine/net/WebRequestSystem.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr size_t kFileBytes = 200u * 1000 * 1000;

// The served folder, the 200 MB file and the server process, made on first use and removed at exit.
class Fixture {
public:
    static Fixture& Get() {
        static Fixture fixture;
        return fixture;
    }

    bool ready() const { return error_.empty() && port_ > 0; }
    const std::string& error() const { return error_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/bundle.bin"; }
    std::string output() const { return (dir_ / "out.bin").string(); }

    double curlMBps = 0;  // set by the curl case, read by the others

private:
    Fixture() {
        char pattern[] = "/tmp/cadenzo-bench-net-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            error_ = "mkdtemp failed";
            return;
        }
        dir_ = pattern;
        fs::create_directories(dir_ / "root");
        if (!writeFile(dir_ / "root" / "bundle.bin")) {
            error_ = "could not write the test file";
            return;
        }
        startServer();
    }

    ~Fixture() {
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    static bool writeFile(const fs::path& path) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) return false;
        std::vector<uint32_t> block(1 << 18);
        uint32_t x = 1;
        for (size_t written = 0; written < kFileBytes;) {
            for (auto& v : block) v = x = x * 1664525u + 1013904223u;
            size_t n = std::min(block.size() * 4, kFileBytes - written);
            if (std::fwrite(block.data(), 1, n, f) != n) {
                std::fclose(f);
                return false;
            }
            written += n;
        }
        return std::fclose(f) == 0;
    }

    void startServer() {
        std::string exe;
        if (const char* env = std::getenv("CADENZO_CONTENT_SERVER")) {
            exe = env;
        } else {
            std::error_code ec;
            fs::path self = fs::read_symlink("/proc/self/exe", ec);
            exe = (self.parent_path().parent_path() / "tools" / "content_server").string();
        }
        if (!fs::exists(exe)) {
            error_ = "content_server not found at " + exe + " (build it, or set CADENZO_CONTENT_SERVER)";
            return;
        }
        int out[2];
        if (pipe(out) != 0) {
            error_ = "pipe failed";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string root = (dir_ / "root").string();
        std::vector<std::string> args = {exe, "--root", root, "--port", "0", "--quiet"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int rc = posix_spawn(&server_, exe.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (rc != 0) {
            close(out[0]);
            server_ = 0;
            error_ = "could not start content_server";
            return;
        }
        // First line: "Serving DIR at http://HOST:PORT/".
        std::string line;
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        size_t colon = line.rfind(':');
        if (colon != std::string::npos) port_ = std::atoi(line.c_str() + colon + 1);
        if (port_ <= 0) error_ = "content_server did not report its port: " + line;
    }

    fs::path dir_;
    pid_t server_ = 0;
    int port_ = 0;
    std::string error_;
};

// Writes the body straight to a file, piece by piece, like the game's bundle receiver.
class FileReceiver : public engine::DownloadHandlerScript {
public:
    explicit FileReceiver(const std::string& path) : fd_(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)) {}
    ~FileReceiver() override {
        if (fd_ >= 0) close(fd_);
    }
    bool ReceiveData(const uint8_t* data, size_t length) override {
        while (length > 0) {
            ssize_t n = write(fd_, data, length);
            if (n <= 0) return false;
            data += n;
            length -= static_cast<size_t>(n);
            written += static_cast<size_t>(n);
        }
        return true;
    }
    size_t written = 0;

private:
    int fd_;
};

// Iteration times are measured around the transfer alone: the old output file is removed before.
void reportMBps(benchmark::State& state, double seconds) {
    double mbps = static_cast<double>(kFileBytes) * static_cast<double>(state.iterations()) / seconds / 1e6;
    state.counters["MB/s"] = mbps;
    if (Fixture::Get().curlMBps > 0) state.counters["vs_curl"] = mbps / Fixture::Get().curlMBps;
    state.SetBytesProcessed(static_cast<int64_t>(kFileBytes) * state.iterations());
}

void BM_NetCurlCli(benchmark::State& state) {
    Fixture& fx = Fixture::Get();
    if (!fx.ready()) {
        state.SkipWithError(fx.error().c_str());
        return;
    }
    std::string url = fx.url();
    std::string out = fx.output();
    double seconds = 0;
    for (auto _ : state) {
        std::vector<std::string> args = {"curl", "-s", "-o", out, url};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        fs::remove(out);
        auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) < 0 ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
        if (fs::file_size(out) != kFileBytes) {
            state.SkipWithError("curl wrote a short file");
            return;
        }
    }
    fx.curlMBps = static_cast<double>(kFileBytes) * static_cast<double>(state.iterations()) / seconds / 1e6;
    reportMBps(state, seconds);
}

// range(0): milliseconds slept between pumps (0 = tight loop); range(1): the queue bound in MiB.
void BM_NetWebRequest(benchmark::State& state) {
    Fixture& fx = Fixture::Get();
    if (!fx.ready()) {
        state.SkipWithError(fx.error().c_str());
        return;
    }
    const auto frame = std::chrono::milliseconds(state.range(0));
    const size_t previous = engine::WebRequestSystem::queueLimit();
    engine::WebRequestSystem::SetQueueLimit(static_cast<size_t>(state.range(1)) * 1024 * 1024);
    double seconds = 0;
    double pumpTotalMs = 0;
    double pumpMaxMs = 0;
    int64_t pumps = 0;
    for (auto _ : state) {
        fs::remove(fx.output());
        auto start = std::chrono::steady_clock::now();
        auto receiver = std::make_shared<FileReceiver>(fx.output());
        auto request = engine::WebRequest::Get(fx.url());
        request->SetDownloadHandler(receiver);
        request->SendWebRequest();
        while (!request->isDone()) {
            auto pumpStart = std::chrono::steady_clock::now();
            engine::WebRequestSystem::Pump();
            double pumpMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pumpStart).count();
            pumpTotalMs += pumpMs;
            pumpMaxMs = std::max(pumpMaxMs, pumpMs);
            ++pumps;
            if (frame.count() > 0) std::this_thread::sleep_for(frame);
        }
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
        if (request->result() != engine::WebRequest::Result::Success || receiver->written != kFileBytes) {
            state.SkipWithError(("download failed: " + request->error()).c_str());
            break;
        }
    }
    engine::WebRequestSystem::SetQueueLimit(previous);
    reportMBps(state, seconds);
    // Main-thread time per pump: what a frame pays for handing the data to the receiver.
    state.counters["pump_ms_mean"] = pumps > 0 ? pumpTotalMs / static_cast<double>(pumps) : 0;
    state.counters["pump_ms_max"] = pumpMaxMs;
}

// curl first: the other cases compare against it.
BENCHMARK(BM_NetCurlCli)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_NetWebRequest)
    ->ArgNames({"sleep_ms", "queue_MiB"})
    ->Args({0, 32})
    ->Args({16, 32})
    ->Args({16, 16})
    ->Args({16, 4})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
