// grubtide-detmath-check: base::SinCos(float) against base::SinCosReference on every one of the
// 2^32 float bit patterns (NaNs, infinities and both zeros included), bit for bit. The quick
// way must give the reference's bits, which replays, golden dumps and the browser build's
// agreement rest on; this is the proof. About two minutes on eight threads.
//
//   grubtide-detmath-check [--threads N]
//
// Exit 0 when every result matches, 1 with the first mismatches listed, 2 on bad arguments.
// Says every ten seconds on stderr how far it has got.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/DetMath.h"

namespace {

// Needs 64 bits: 2^32 is one past the largest 32-bit value.
constexpr std::uint64_t kInputs = std::uint64_t{1} << 32;
// Divides kInputs exactly into 4096 chunks, so the chunks add up to kInputs and the progress loop
// in main can end. Another size has to divide it too.
constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;
constexpr int kShown = 10;

// Comparing bits rather than floats matters at the edges: == calls +0 and -0 equal and a NaN
// unequal to itself.
std::uint32_t Bits(float f) {
    std::uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The state shared by the worker threads. The counters are atomic; shown is guarded by shownMutex
// while the workers run and may be read freely once they are joined.
struct Sweep {
    std::atomic<std::uint64_t> next{0};  // the next chunk's first input
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::mutex shownMutex;
    std::vector<std::string> shown;

    // Run by each worker until the inputs are used up. Chunks are claimed as threads become free,
    // so a slow thread doesn't hold back a fixed share.
    void Work() {
        for (;;) {
            // fetch_add returns the old value, so no two threads get the same chunk. Each worker
            // adds once more before it stops, which pushes next past kInputs; 64 bits leave ample
            // room for that.
            const std::uint64_t first = next.fetch_add(kChunk);
            if (first >= kInputs) {
                return;
            }
            // The counter stays 64-bit because the last chunk ends at 2^32, which a 32-bit counter
            // would wrap to 0 and never reach.
            for (std::uint64_t i = first; i < first + kChunk; ++i) {
                float x = 0.0f;
                const auto bits = static_cast<std::uint32_t>(i);
                std::memcpy(&x, &bits, sizeof x);
                float s = 0.0f;
                float c = 0.0f;
                float rs = 0.0f;
                float rc = 0.0f;
                base::SinCos(x, &s, &c);
                base::SinCosReference(x, &rs, &rc);
                if (Bits(s) != Bits(rs) || Bits(c) != Bits(rc)) {
                    Note(bits, s, c, rs, rc);
                }
            }
            // Added only after the whole chunk has been compared, so done never counts work in
            // progress.
            done.fetch_add(kChunk);
        }
    }

    // Counts every mismatch but keeps the text of only the first kShown to get the lock. With
    // several threads these need not be the lowest inputs.
    void Note(std::uint32_t bits, float s, float c, float rs, float rc) {
        mismatches.fetch_add(1);
        const std::lock_guard<std::mutex> lock(shownMutex);
        if (shown.size() < kShown) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "  input %08x: sin %08x cos %08x, the reference's %08x %08x\n",
                          static_cast<unsigned>(bits), static_cast<unsigned>(Bits(s)),
                          static_cast<unsigned>(Bits(c)), static_cast<unsigned>(Bits(rs)),
                          static_cast<unsigned>(Bits(rc)));
            shown.emplace_back(line);
        }
    }
};

// Returns the exit status, so main can report and leave in one statement.
int Usage(const char* problem) {
    std::fprintf(stderr,
                 "grubtide-detmath-check: %s\nusage: grubtide-detmath-check [--threads N]\n",
                 problem);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // hardware_concurrency may return 0 when the count is unknown; the outer max turns that into
    // 1. A machine with 16 threads gets 8.
    unsigned threads = std::max(1U, std::min(8U, std::thread::hardware_concurrency()));
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A final --threads with no value fails this test and is reported as an unknown argument.
        if (arg == "--threads" && i + 1 < argc) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            // The end check refuses trailing text such as "4x". An empty value parses as 0 and
            // falls to the lower bound; a number too large for long is clamped by strtol and falls
            // to the upper one.
            if (*end != '\0' || n < 1 || n > 256) {
                return Usage("--threads wants a number from 1 to 256");
            }
            threads = static_cast<unsigned>(n);
        } else {
            return Usage(("unknown argument " + std::string(arg)).c_str());
        }
    }
    Sweep sweep;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&sweep] { sweep.Work(); });
    }
    // Polling keeps the workers free of reporting. The price is up to about 200 ms of waiting
    // after the last chunk.
    while (sweep.done.load() < kInputs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        static auto lastReport = start;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastReport >= std::chrono::seconds(10)) {
            lastReport = now;
            const double part =
                static_cast<double>(sweep.done.load()) / static_cast<double>(kInputs);
            // Time left assumes a steady pace: 25% done after 30 s gives 30 * 0.75 / 0.25 = 90 s.
            const double elapsed = std::chrono::duration<double>(now - start).count();
            std::fprintf(stderr,
                         "grubtide-detmath-check: %.0f%% of the inputs, %.0f s, %.0f s left\n",
                         part * 100.0, elapsed, part > 0 ? elapsed * (1.0 - part) / part : 0.0);
        }
    }
    // done can reach kInputs before the workers have returned, so the join is still needed: they
    // use sweep, and destroying a joinable std::thread ends the program.
    for (std::thread& w : workers) {
        w.join();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::uint64_t bad = sweep.mismatches.load();
    if (bad != 0) {
        std::printf("%llu of the 2^32 inputs differ from the reference (first ones):\n",
                    static_cast<unsigned long long>(bad));
        for (const std::string& line : sweep.shown) {
            std::fputs(line.c_str(), stdout);
        }
        return 1;
    }
    std::printf(
        "all 2^32 inputs: the same sine and cosine bits as the reference (%.0f s, %u threads)\n",
        seconds, threads);
    return 0;
}
