// SPDX-License-Identifier: MIT
#pragma once
// The yardstick of the composition benchmarks: one copy of a 640x480
// 24-bit screen, timed in the same process and run as the benchmark it
// measures, so that a ratio to it holds across machines and loads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace velk::bench {

constexpr std::size_t kScreenBytes = 640 * 480 * 3;

// Seconds one screen copy takes: the fastest of 20 batches of 200 copies.
inline double screenCopySeconds() {
    static const double seconds = [] {
        std::vector<std::uint8_t> a(kScreenBytes, 1), b(kScreenBytes, 2);
        constexpr int kBatches = 20, kCopies = 200;
        double best = 1e9;
        for (int batch = 0; batch < kBatches; ++batch) {
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < kCopies; ++i) {
                std::memcpy(b.data(), a.data(), a.size());
                benchmark::ClobberMemory();
            }
            const std::chrono::duration<double> t = std::chrono::steady_clock::now() - t0;
            best = std::min(best, t.count() / kCopies);
        }
        return best;
    }();
    return seconds;
}

// Times the benchmark's loop by hand and reports it as screen copies
// ("copies": 1 is the cost of one copy of the screen's bytes).
class CopyRatio {
public:
    explicit CopyRatio(benchmark::State& state) : state_(state), start_(std::chrono::steady_clock::now()) {}
    ~CopyRatio() {
        const std::chrono::duration<double> t = std::chrono::steady_clock::now() - start_;
        if (state_.iterations() > 0)
            state_.counters["copies"] = t.count() / static_cast<double>(state_.iterations()) / screenCopySeconds();
    }
    CopyRatio(const CopyRatio&) = delete;
    CopyRatio& operator=(const CopyRatio&) = delete;

private:
    benchmark::State& state_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace velk::bench
