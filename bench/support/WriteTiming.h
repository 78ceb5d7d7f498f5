#pragma once
// Shared by the storage benchmarks: a temporary folder, and timing each durable write on its own.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace bench_support {

/// A fresh temporary folder, removed with its content at the end; empty path when none could be made.
class BenchDir {
public:
    BenchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "cadenzo-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~BenchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

/// Times each `write()` on its own and reports median, p99 and max in microseconds: the median is the
/// figure that matters, and a mean would hide it behind the WAL checkpoint (two fsyncs) that lands
/// every few hundred commits. A write returning false ends the run with an error.
template <typename Write> void TimeEachWrite(benchmark::State& state, Write write) {
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        bool ok = write();
        auto end = std::chrono::steady_clock::now();
        if (!ok) {
            state.SkipWithError("write failed");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) { return micros[static_cast<size_t>(q * static_cast<double>(micros.size() - 1))]; };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
}

}  // namespace bench_support
