// Replay main for fuzz targets when libFuzzer is not available (g++ builds, CI): the program holds
// every target; --target=NAME chooses one, which runs every file of the given corpus folders once,
// then is fed generated inputs (random bytes and mutations of the corpus files) for the given number
// of seconds. A crash or sanitizer report fails the run.
#include "fuzz/fuzzreplay.h"
// The targets draw text: the font configuration library's process-long caches are no leak of ours.
#include "tests/support/leaksuppressions.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    double seconds = 2.0;
    uint32_t seed = 12345;
    int (*LLVMFuzzerTestOneInput)(const uint8_t*, size_t) = nullptr;
    std::vector<std::vector<uint8_t>> corpus;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--target=", 0) == 0) {
            for (const Fuzzreplay::TTarget* t = Fuzzreplay::Targets; t->Name; ++t)
                if (arg.compare(9, std::string::npos, t->Name) == 0) LLVMFuzzerTestOneInput = t->Run;
            if (!LLVMFuzzerTestOneInput) {
                std::fprintf(stderr, "fuzz replay: no target %s\n", arg.c_str() + 9);
                return 2;
            }
        } else if (arg.rfind("--seconds=", 0) == 0) {
            seconds = std::atof(arg.c_str() + 10);
        } else if (arg.rfind("--seed=", 0) == 0) {
            seed = static_cast<uint32_t>(std::strtoul(arg.c_str() + 7, nullptr, 10));
        } else {
            std::filesystem::path p(arg);
            std::error_code ec;
            std::vector<std::filesystem::path> files;
            if (std::filesystem::is_directory(p, ec)) {
                for (auto& e : std::filesystem::directory_iterator(p, ec))
                    if (e.is_regular_file()) files.push_back(e.path());
            } else if (std::filesystem::is_regular_file(p, ec)) {
                files.push_back(p);
            }
            for (auto& f : files) {
                std::ifstream in(f, std::ios::binary);
                corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
    }
    if (!LLVMFuzzerTestOneInput) {
        std::fprintf(stderr, "usage: %s --target=NAME [--seconds=S] [--seed=N] CORPUS...\n", argv[0]);
        return 2;
    }
    for (auto& c : corpus) LLVMFuzzerTestOneInput(c.data(), c.size());

    std::mt19937 rng(seed);
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    size_t runs = 0;
    std::vector<uint8_t> buf;
    while (std::chrono::steady_clock::now() < end) {
        if (!corpus.empty() && (rng() & 1)) {
            buf = corpus[rng() % corpus.size()];
            size_t edits = 1 + rng() % 8;
            for (size_t e = 0; e < edits; ++e) {
                switch (rng() % 4) {
                case 0:
                    if (!buf.empty()) buf[rng() % buf.size()] = static_cast<uint8_t>(rng());
                    break;
                case 1:
                    if (!buf.empty()) buf.resize(rng() % buf.size());
                    break;
                case 2:
                    buf.insert(buf.begin() + (buf.empty() ? 0 : rng() % buf.size()), static_cast<uint8_t>(rng()));
                    break;
                default:
                    if (buf.size() >= 4) {
                        size_t at = rng() % (buf.size() - 3);
                        uint32_t v = (rng() & 1) ? 0xFFFFFFFFu : (rng() & 3) ? rng() : 0x7FFFFFFFu;
                        std::memcpy(buf.data() + at, &v, 4);
                    }
                }
            }
        } else {
            buf.resize(rng() % 512);
            for (auto& b : buf) b = static_cast<uint8_t>(rng());
        }
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
        ++runs;
    }
    std::printf("fuzz replay: %zu corpus files, %zu generated inputs, seed %u\n", corpus.size(), runs, seed);
    return 0;
}
