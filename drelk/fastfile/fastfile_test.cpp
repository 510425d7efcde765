#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "drelk/fastfile/fastfile.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace drelk {
namespace {

std::vector<std::uint8_t> pattern(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 7));
  return v;
}

TEST(HarnakFastfile, RoundTripAndHeaderErrors) {
  auto image = pattern(100000);
  auto ff = testing::drelk::make_harnak_fastfile(image);
  ff.insert(ff.end(), {1, 2, 3});  // bytes after the stream are not read
  auto out = drelk_decode_fastfile(ff);
  ASSERT_TRUE(out) << out.error().to_string();
  EXPECT_EQ(*out, image);

  struct Case {
    std::vector<std::uint8_t> file;
    std::string message;
  };
  std::vector<std::uint8_t> sorrel_magic = {'Q', 'Z', 'f', 'f', '0', '1', '0', '0', 5, 0, 0, 0};
  std::vector<std::uint8_t> v6 = {'Q', 'Z', 'f', 'f', 'u', '1', '0', '0', 6, 0, 0, 0};
  std::vector<std::uint8_t> empty_stream = {'Q', 'Z', 'f', 'f', 'u', '1', '0', '0', 5, 0, 0, 0};
  auto truncated = testing::drelk::make_harnak_fastfile(image);
  truncated.resize(truncated.size() / 2);
  const Case cases[] = {
      {std::vector<std::uint8_t>(11, 0), "file too small to be a fastfile"},
      {sorrel_magic, "bad magic [81, 90, 102, 102, 48, 49, 48, 48] (signed/console fastfiles are not supported)"},
      {v6, "unsupported fastfile version 6 (expected 5, PC Harnak)"},
      {empty_stream, "unexpected end of file"},
      {truncated, "unexpected end of file"},
  };
  for (const Case& c : cases) {
    auto r = drelk_decode_fastfile(c.file);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), c.message);
  }
  auto garbage = empty_stream;
  garbage.insert(garbage.end(), {0x78, 0x9c, 0xff, 0xff, 0xff});
  EXPECT_FALSE(drelk_decode_fastfile(garbage));
}

TEST(HarnakFastfile, InflationCapStopsABomb) {
  std::vector<std::uint8_t> zeros(4 << 20, 0);
  auto ff = testing::drelk::make_harnak_fastfile(zeros);
  auto r = drelk_decode_fastfile(ff, 1 << 20);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "inflated zone image exceeds 1048576 bytes");

  // The cap itself is allowed; one byte more is not.
  constexpr std::size_t kCap = 3 << 20;
  for (std::size_t n : {kCap - 1, kCap, kCap + 1}) {
    auto image = pattern(n);
    auto out = drelk_decode_fastfile(testing::drelk::make_harnak_fastfile(image), kCap);
    EXPECT_EQ(out.has_value(), n <= kCap) << n;
    if (out) {
      EXPECT_EQ(*out, image) << n;
    }
  }
}

// The image holds its own size and less than a page more, whatever its size:
// no doubling buffer left at up to twice what was inflated.
TEST(HarnakFastfile, ImageHoldsItsSizeAndNoMore) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  for (std::size_t n : {std::size_t{1}, page, page + 1, std::size_t{65537}, std::size_t{(3 << 20) + 17},
                        std::size_t{(9 << 20) + 5}}) {
    auto image = pattern(n);
    auto out = drelk_decode_fastfile(testing::drelk::make_harnak_fastfile(image));
    ASSERT_TRUE(out) << n;
    EXPECT_EQ(*out, image) << n;
    EXPECT_GE(out->capacity(), n);
    EXPECT_LT(out->capacity() - n, page) << n;
  }
  auto empty = drelk_decode_fastfile(testing::drelk::make_harnak_fastfile({}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(empty->capacity(), 0u);

  // A moved image keeps its bytes; the one it replaced is released.
  auto a = drelk_decode_fastfile(testing::drelk::make_harnak_fastfile(pattern(5000)));
  auto b = drelk_decode_fastfile(testing::drelk::make_harnak_fastfile(pattern(7000)));
  ASSERT_TRUE(a && b);
  *a = std::move(*b);
  EXPECT_EQ(*a, pattern(7000));
  EXPECT_TRUE(b->empty());
}

// A stream gives what the whole inflation gives, error for error, whatever
// the size of the pieces it publishes; what it reports ready is final.
TEST(HarnakFastfile, StreamMatchesTheWholeInflation) {
  auto image = pattern(300000);
  auto good = testing::drelk::make_harnak_fastfile(image);
  auto truncated = good;
  truncated.resize(truncated.size() / 2);
  auto bad_check = good;
  bad_check.back() ^= 0x55;  // the stream's checksum
  std::vector<std::uint8_t> bomb_zeros(4 << 20, 0);
  const auto bomb = testing::drelk::make_harnak_fastfile(bomb_zeros);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    std::uint64_t cap;
  };
  const Case cases[] = {
      {"whole", good, kMaxZoneImageBytes},
      {"too small", std::vector<std::uint8_t>(11, 0), kMaxZoneImageBytes},
      {"cut short", truncated, kMaxZoneImageBytes},
      {"bad checksum", bad_check, kMaxZoneImageBytes},
      {"past the cap", bomb, 1 << 20},
  };
  for (const Case& c : cases) {
    const auto whole = drelk_decode_fastfile(c.file, c.cap);
    for (std::size_t chunk : {std::size_t{1} << 10, std::size_t{4093}, ZoneStream::kChunk}) {
      auto stream = drelk_stream_fastfile(c.file, c.cap, chunk);
      if (!stream) {
        ASSERT_FALSE(whole) << c.what;
        EXPECT_EQ(stream.error().message(), whole.error().message()) << c.what;
        continue;
      }
      // Waiting in steps sees the bytes grow to the end, each step's bytes as they will stay.
      std::size_t seen = 0;
      for (std::size_t want = 1;; want += 70001) {
        const std::size_t ready = (*stream)->wait_for(want);
        ASSERT_GE(ready, seen) << c.what;
        if (whole && ready > 0) {
          ASSERT_EQ(std::memcmp((*stream)->data(), whole->data(), std::min(ready, whole->size())), 0) << c.what;
        }
        seen = ready;
        if (ready < want) break;
      }
      auto out = (*stream)->finish();
      ASSERT_EQ(out.has_value(), whole.has_value()) << c.what;
      if (out) {
        EXPECT_EQ(*out, image) << c.what;
        EXPECT_EQ(seen, image.size()) << c.what;
      } else {
        EXPECT_EQ(out.error().message(), whole.error().message()) << c.what;
      }
    }
  }
}

// A stream dropped before its end stops its inflater and frees its memory
// (under the sanitizers, a thread left running or a leak fails this).
TEST(HarnakFastfile, StreamDroppedMidway) {
  auto ff = testing::drelk::make_harnak_fastfile(pattern(20 << 20));
  for (int i = 0; i < 4; ++i) {
    auto stream = drelk_stream_fastfile(ff, kMaxZoneImageBytes, 4096);
    ASSERT_TRUE(stream);
    EXPECT_GE((*stream)->wait_for(10000), 10000u);
  }
}

// The address space a process's maps take now (VmSize), in bytes.
std::size_t address_space_in_use() {
  std::ifstream in("/proc/self/status");
  std::string key;
  std::size_t kib = 0;
  while (in >> key) {
    if (key == "VmSize:" && in >> kib) return kib << 10;
    std::getline(in, key);
  }
  return 0;
}

// Under an address-space limit a little above what the inflations need,
// several zones inflate at once and a large one grows to its size: each
// reserves by what its compressed size allows, not by the cap. Run in a
// child process, which the limit confines (each inflater thread takes its
// stack and, outside the game's allocator, a malloc arena of its own).
TEST(HarnakFastfile, InflationsFitUnderAnAddressSpaceLimit) {
  const auto small = testing::drelk::make_harnak_fastfile(pattern(200000));
  const std::vector<std::uint8_t> zeros(96 << 20, 0);
  const auto large = testing::drelk::make_harnak_fastfile(zeros);
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit limit{address_space_in_use() + (640u << 20), address_space_in_use() + (640u << 20)};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(100);
    int failed = 0;
    {
      std::vector<std::unique_ptr<ZoneStream>> held;
      for (int i = 0; i < 4; ++i) {
        auto stream = drelk_stream_fastfile(small);
        if (!stream) {
          std::fprintf(stderr, "stream %d: %s\n", i, stream.error().to_string().c_str());
          ++failed;
          continue;
        }
        held.push_back(std::move(*stream));
      }
      for (auto& s : held) {
        auto out = s->finish();
        if (!out) std::fprintf(stderr, "stream: %s\n", out.error().to_string().c_str());
        failed += !out || *out != pattern(200000);
      }
    }
    for (int i = 0; i < 2; ++i) {
      auto whole = drelk_decode_fastfile(large);  // 96 MiB from about 100 KiB: it grows many times
      if (!whole) std::fprintf(stderr, "whole: %s\n", whole.error().to_string().c_str());
      failed += !whole || whole->size() != zeros.size() || std::memcmp(whole->data(), zeros.data(), zeros.size()) != 0;
      auto streamed = drelk_stream_fastfile(large);
      if (!streamed) {
        ++failed;
        continue;
      }
      auto out = (*streamed)->finish();
      if (!out) std::fprintf(stderr, "large stream: %s\n", out.error().to_string().c_str());
      failed += !out || out->size() != zeros.size();
    }
    ::_exit(failed);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "inflations that failed under the limit";
}

TEST(HarnakFastfile, LoadNamesThePath) {
  auto r = drelk_load_fastfile("/nonexistent/x.ff");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "reading /nonexistent/x.ff");
  std::string path = ::testing::TempDir() + "bad_magic.ff";
  std::ofstream(path) << "not a fastfile at all";
  r = drelk_load_fastfile(path);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "decompressing " + path);
  ASSERT_TRUE(r.error().cause());
  EXPECT_TRUE(r.error().cause()->message().starts_with("bad magic ["));
}

TEST(SorrelFastfile, PayloadBlocksAndErrors) {
  // 8213 + 8192 + K bytes: a payload of K bytes from offset 16405.
  std::vector<std::uint8_t> file(8213 + 8192 + 5, 0);
  std::memcpy(file.data(), "QZff0100", 8);
  std::uint32_t v = 276;
  std::memcpy(file.data() + 8, &v, 4);
  std::memcpy(file.data() + 21, "QZffs100", 8);
  for (int i = 0; i < 5; ++i) file[16405 + i] = static_cast<std::uint8_t>(i + 1);
  EXPECT_EQ(tosvik_join_payload(file), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
  // A second block skips its own first 8192 bytes too.
  file.resize(8213 + 0x202000 + 8192 + 7, 9);
  EXPECT_EQ(tosvik_join_payload(file).size(), 0x200000u + 7);

  // Incompressible bytes, so the payload spans two blocks.
  std::vector<std::uint8_t> image(3 << 20);
  std::uint64_t x = 88172645463325252ull;
  for (auto& b : image) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    b = static_cast<std::uint8_t>(x);
  }
  auto ff = testing::drelk::make_sorrel_fastfile(image);
  auto out = tosvik_decode_fastfile(ff);
  ASSERT_TRUE(out) << out.error().to_string();
  EXPECT_EQ(*out, image);

  std::vector<std::uint8_t> short_file(8212, 0);
  std::memcpy(short_file.data(), "QZff0100", 8);
  EXPECT_EQ(tosvik_decode_fastfile(short_file).error().message(), "not a Sorrel fastfile");
  auto unsigned_ff = ff;
  unsigned_ff[21] = 'X';
  EXPECT_EQ(tosvik_decode_fastfile(unsigned_ff).error().message(), "not a signed (QZffs100) fastfile");
  auto v5 = testing::drelk::make_sorrel_fastfile(image, 5);
  EXPECT_EQ(tosvik_decode_fastfile(v5).error().message(), "unsupported fastfile version 5 (expected 276, PC Sorrel)");
}

TEST(SorrelFastfile, DescriptionForErrors) {
  std::vector<std::uint8_t> twenty = {'Q', 'Z', 'f', 'f', '"', '\\', '\n', 'x', 7, 0, 0, 0};
  twenty.resize(20, 0);
  EXPECT_EQ(tosvik_describe_fastfile(twenty), "magic \"QZff\\\"\\\\\\nx\", version 7, then \"\"");
  std::vector<std::uint8_t> tiny = {1, 2};
  EXPECT_EQ(tosvik_describe_fastfile(tiny), "magic \"\", version --, then \"\"");
  std::string path = ::testing::TempDir() + "twenty.ff";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(twenty.data()), 20);
  auto r = tosvik_load_fastfile(path);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "decompressing " + path + " (20 bytes, " + tosvik_describe_fastfile(twenty) + ")");
  EXPECT_EQ(r.error().cause()->message(), "not a Sorrel fastfile");
}

}  // namespace
}  // namespace drelk
