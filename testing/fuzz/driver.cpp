// Stand-in for libFuzzer's main: replays the files named on the command line
// through LLVMFuzzerTestOneInput, or, with no files, feeds it `-runs=N`
// inputs made from a seeded generator (random bytes, and mutations of the
// files in `-corpus=DIR` when given). Deterministic for a given seed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/fs.hpp"

// Defined by the fuzz target this main is linked with.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  std::uint64_t runs = 1000, seed = 1;
  std::size_t max_len = 4096;
  std::vector<std::filesystem::path> files;
  std::vector<std::vector<std::uint8_t>> corpus;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // rfind with position 0 matches only at the start of the argument, and the 6 skips the prefix.
    // Text that is not a number parses as 0.
    if (a.rfind("-runs=", 0) == 0) {
      runs = std::strtoull(a.c_str() + 6, nullptr, 10);
    } else if (a.rfind("-seed=", 0) == 0) {
      seed = std::strtoull(a.c_str() + 6, nullptr, 10);
    } else if (a.rfind("-max_len=", 0) == 0) {
      max_len = std::strtoull(a.c_str() + 9, nullptr, 10);
    } else if (a.rfind("-corpus=", 0) == 0) {
      for (auto& e : std::filesystem::directory_iterator(a.substr(8)))
        if (auto b = base::read_file(e.path())) corpus.push_back(std::move(*b));
    } else if (!a.empty() && a[0] != '-') {
      files.emplace_back(a);
    }
  }
  // Named files take precedence over generated inputs, and the first unreadable one ends the
  // replay with status 1.
  if (!files.empty()) {
    for (auto& f : files) {
      auto bytes = base::read_file(f);
      if (!bytes) {
        std::fprintf(stderr, "%s\n", bytes.error().to_string().c_str());
        return 1;
      }
      LLVMFuzzerTestOneInput(bytes->data(), bytes->size());
    }
    std::printf("replayed %zu inputs\n", files.size());
    return 0;
  }
  std::mt19937_64 rng(seed);
  std::vector<std::uint8_t> buf;
  for (std::uint64_t r = 0; r < runs; ++r) {
    // With a corpus, about half the runs mutate a copy of one of its files; without one, no draw
    // is spent on the choice.
    if (!corpus.empty() && (rng() & 1)) {
      buf = corpus[rng() % corpus.size()];
      std::size_t flips = 1 + rng() % 8;
      // A truncation can empty the buffer, and the loop must then stop because the next case 0
      // would take a remainder by zero.
      for (std::size_t k = 0; k < flips && !buf.empty(); ++k) {
        switch (rng() % 3) {
          case 0: buf[rng() % buf.size()] = static_cast<std::uint8_t>(rng()); break;
          // The new length is anywhere from 0 to the current size, so this never grows the input.
          case 1: buf.resize(rng() % (buf.size() + 1)); break;
          default: buf.insert(buf.begin() + static_cast<long>(rng() % (buf.size() + 1)), static_cast<std::uint8_t>(rng())); break;
        }
      }
    } else {
      // The + 1 makes max_len itself reachable: the default gives lengths 0 to 4096. Mutated
      // corpus inputs are not held to this limit.
      buf.resize(rng() % (max_len + 1));
      for (auto& b : buf) b = static_cast<std::uint8_t>(rng());
    }
    LLVMFuzzerTestOneInput(buf.data(), buf.size());
  }
  std::printf("ran %llu inputs\n", static_cast<unsigned long long>(runs));
  return 0;
}
