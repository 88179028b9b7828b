// One libFuzzer target; GRUBTIDE_FUZZ_ENTRY names the entry point of FuzzTargets.h it drives.
#include <cstdio>
#include <cstdlib>

#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string broken = grubtide::fuzz::GRUBTIDE_FUZZ_ENTRY(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "fuzz target broke its promise: %s\n", broken.c_str());
        std::abort();  // libFuzzer saves the input as a crash
    }
    return 0;
}
