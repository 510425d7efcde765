/*
 * Tests mounting and reading against real archive files that each test writes into its own
 * temporary directory. The writer's options produce the damage: broken local headers, wrong CRCs,
 * false sizes, encryption. Most tests go through three fixture helpers: archive writes a file,
 * mount turns paths into a set, and read_text folds a read's outcome into one string to compare.
 * Together they cover path matching, shadowing, failed mounts, refused entries and parallel reads.
 */
#include <gtest/gtest.h>

// The specs below name only the fields each case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <filesystem>
#include <thread>
#include <unistd.h>

#include "drelk/qzd/archive.hpp"
#include "testing/drelk/qzd/writer.hpp"

namespace {

namespace fs = std::filesystem;
using testing::QzdEntry;

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// The process id and the test name make up the directory name, so test processes running side by
// side do not share files.
class QzdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qzd_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same process id may have left behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Returns the path so that a test can choose the mount order itself, apart from the order in
  // which it writes the files.
  fs::path archive(const std::string& name, const std::vector<QzdEntry>& entries, testing::QzdOptions o = {}) {
    fs::path p = dir_ / name;
    testing::write_qzd_file(p, entries, o);
    return p;
  }
  // Gives nullptr after recording a failure, so callers follow with ASSERT_TRUE before they
  // dereference the set.
  std::shared_ptr<const drelk::QzdArchiveSet> mount(std::vector<fs::path> paths) {
    auto set = drelk::qzd_mount_archives(paths);
    EXPECT_TRUE(set) << set.error().to_string();
    return set ? *set : nullptr;
  }
  // An error becomes "error: " plus its text, a path not in the index becomes "absent", and
  // otherwise the content is returned. Test data must not look like the first two; an empty file
  // gives an empty string.
  static std::string read_text(const drelk::QzdArchiveSet& set, std::string_view path) {
    auto r = drelk::qzd_read_file(set, path);
    if (!r) return "error: " + r.error().to_string();
    if (!*r) return "absent";
    return std::string((*r)->begin(), (*r)->end());
  }

  fs::path dir_;
};

TEST_F(QzdTest, PathsMatchWithoutCaseOrSlashStyle) {
  auto set = mount({archive("a.qzd", {{.name = "images/foo.qzi", .data = bytes("foo")},
                                      {.name = "images/", .data = {}},
                                      {.name = "Sound\\Ping.WAV", .data = bytes("ping"), .deflate = true}})});
  ASSERT_TRUE(set);
  for (auto p : {"Images\\Foo.QZI", "images/foo.qzi", "IMAGES/FOO.qzi"}) EXPECT_EQ(read_text(*set, p), "foo") << p;
  // Normalising neither merges double slashes nor trims a leading slash or a trailing space.
  // "images/" is absent even though the archive holds that entry, because directory entries are
  // not indexed.
  for (auto p : {"images//foo.qzi", "/images/foo.qzi", "images/", "images", "images/foo.qzi "})
    EXPECT_EQ(read_text(*set, p), "absent") << p;
  EXPECT_EQ(read_text(*set, "sound/ping.wav"), "ping");
  // The two bytes C3 84 are the UTF-8 form of a capital letter outside ASCII and must come back
  // unchanged.
  EXPECT_EQ(drelk::qzd_normalize_path("A\\B/\xC3\x84Z"), "a/b/\xC3\x84z");
}

TEST_F(QzdTest, LaterArchivesAndEntriesShadowEarlierOnes) {
  auto base = archive("base.qzd", {{.name = "images/a.qzi", .data = bytes("base")},
                                   {.name = "images/b.qzi", .data = bytes("base b")},
                                   {.name = "Images/C.qzi", .data = bytes("first c")},
                                   {.name = "images/c.qzi", .data = bytes("second c")}});
  auto user = archive("user.qzd", {{.name = "images/a.qzi", .data = bytes("user"), .deflate = true},
                                   {.name = "images/b.qzi", .data = bytes("damaged"), .bad_local_header = true}});
  auto set = mount({base, user});
  ASSERT_TRUE(set);
  EXPECT_EQ(read_text(*set, "images/a.qzi"), "user");
  EXPECT_EQ(read_text(*set, "images/b.qzi"), "base b");  // a damaged later copy does not shadow
  EXPECT_EQ(read_text(*set, "images/c.qzi"), "second c");
  // Six entries leave three paths: a and b occur in both archives, and the two spellings of c
  // normalise to the same key.
  EXPECT_EQ(set->indexed_paths(), 3u);
  // Archive numbers count from 0 in mount order, so 1 is user.qzd.
  EXPECT_EQ(set->locate("images/a.qzi")->first, 1u);
}

TEST_F(QzdTest, MountFailsAsAWhole) {
  auto good = archive("good.qzd", {{.name = "x", .data = bytes("x")}});
  auto missing = dir_ / "missing.qzd";
  // The good archive comes first, so the failure happens after one mount has already succeeded,
  // and still no set is returned.
  auto set = drelk::qzd_mount_archives(std::vector{good, missing});
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().message(), "opening " + missing.string());
  // The message names only the path; the system's reason is kept in the cause.
  ASSERT_NE(set.error().cause(), nullptr);

  auto junk = dir_ / "junk.qzd";
  // The file written here is at once overwritten with text, since "wb" truncates it.
  testing::write_qzd_file(junk, {});
  { std::FILE* f = std::fopen(junk.c_str(), "wb"); std::fputs("not a zip at all", f); std::fclose(f); }
  set = drelk::qzd_mount_archives(std::vector{good, junk});
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().message(), "reading zip directory of " + junk.string());

  auto multi = archive("multi.qzd", {{.name = "x", .data = bytes("x")}}, {.multi_disk = true});
  set = drelk::qzd_mount_archives(std::vector{multi});
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().message(), "reading zip directory of " + multi.string());
}

TEST_F(QzdTest, DamagedEntriesAreErrorsAndTheSetStaysUsable) {
  auto plain = archive("plain.qzd", {{.name = "secret.txt", .data = bytes("plain")}});
  // These entries differ from the damaged one in the shadowing test: their faults show only when
  // they are read, so they are indexed and do hide earlier copies.
  auto bad = archive("bad.qzd", {{.name = "secret.txt", .data = bytes("xxxx"), .encrypted = true},
                                 {.name = "crc.txt", .data = bytes("stored"), .wrong_crc = true},
                                 {.name = "crc2.txt", .data = bytes("deflated data"), .deflate = true, .wrong_crc = true},
                                 {.name = "bz.txt", .data = bytes("abc"), .method = 12},
                                 {.name = "big.txt", .data = bytes("abc"), .declared_size = 1u << 30},
                                 {.name = "empty.txt", .data = {}},
                                 {.name = "ok.txt", .data = bytes("fine"), .deflate = true}});
  auto set = mount({plain, bad});
  ASSERT_TRUE(set);
  const std::string in = " in " + bad.string();
  struct Case {
    const char* path;
    std::string expect_prefix;
  };
  const Case cases[] = {
      {"secret.txt", "error: Password required to decrypt file"},  // not the plain copy of the earlier archive
      {"crc.txt", "error: CRC error"},
      {"crc2.txt", "error: CRC error"},
      {"bz.txt", "error: opening bz.txt" + in + ": Compression method not supported"},
      {"big.txt", "error: opening big.txt" + in + ": declared size"},
  };
  for (const Case& c : cases) {
    const std::string got = read_text(*set, c.path);
    // rfind with position 0 can only match at the start, which makes this a prefix test. The tail
    // of a message can then vary without breaking it.
    EXPECT_EQ(got.rfind(c.expect_prefix, 0), 0u) << c.path << ": " << got;
  }
  auto empty = drelk::qzd_read_file(*set, "empty.txt");
  // The outer check rules out an error and the inner one an absent path, so an empty file must
  // arrive as a present but empty vector.
  ASSERT_TRUE(empty && *empty);
  EXPECT_TRUE((*empty)->empty());
  // Read last on purpose in this order: it shows that the failed reads before it left the same zip
  // handle usable.
  EXPECT_EQ(read_text(*set, "ok.txt"), "fine");
}

// Sizes in the directory that the archive cannot back are refused before
// any buffer is sized from them (2^50 bytes would abort the program).
TEST_F(QzdTest, DeclaredSizesBeyondTheArchiveAreRefused) {
  const std::vector<std::uint8_t> text = bytes("some text that deflates, some text that deflates");
  const std::uint64_t real_csize = testing::raw_deflate(text).size();
  constexpr std::uint64_t kHuge = 1ull << 50;
  // The first two entries are consistent in themselves: stored_huge declares equal sizes, and 2^42
  // compressed bytes could hold 2^50 at 1032 to 1. Only the comparison with the archive's real
  // size refuses them. The ratio_overflow sizes would wrap 64 bits if 2^60 were multiplied by
  // 1032. past_ratio is one byte over the limit: (1032 * c + 65 - 65) / 1032 is c, which is not
  // below c. The two honest entries show that zip64 sizes as such are accepted.
  auto a = archive("zip64.qzd",
                   {{.name = "stored_huge", .data = text, .zip64_size = kHuge, .zip64_comp_size = kHuge},
                    {.name = "deflated_huge", .data = text, .deflate = true, .zip64_size = kHuge,
                     .zip64_comp_size = 1ull << 42},
                    {.name = "ratio_overflow", .data = text, .deflate = true, .zip64_size = 1ull << 62,
                     .zip64_comp_size = 1ull << 60},
                    {.name = "past_ratio", .data = text, .deflate = true,
                     .zip64_size = real_csize * 1032 + 65, .zip64_comp_size = real_csize},
                    {.name = "honest_stored", .data = text, .zip64_size = text.size(),
                     .zip64_comp_size = text.size()},
                    {.name = "honest_deflated", .data = text, .deflate = true, .zip64_size = text.size(),
                     .zip64_comp_size = real_csize}});
  auto set = mount({a});
  ASSERT_TRUE(set);
  const std::string in = " in " + a.string() + ": ";
  struct Case {
    const char* path;
    std::string expect_prefix;
  };
  const Case cases[] = {
      {"stored_huge", "error: opening stored_huge" + in + "declared compressed size 1125899906842624 exceeds"},
      {"deflated_huge", "error: opening deflated_huge" + in + "declared compressed size 4398046511104 exceeds"},
      {"ratio_overflow", "error: opening ratio_overflow" + in + "declared compressed size"},
      {"past_ratio", "error: opening past_ratio" + in + "declared size"},
      {"honest_stored", std::string(text.begin(), text.end())},
      {"honest_deflated", std::string(text.begin(), text.end())},
  };
  for (const Case& c : cases) {
    const std::string got = read_text(*set, c.path);
    EXPECT_EQ(got.rfind(c.expect_prefix, 0), 0u) << c.path << ": " << got;
  }
}

// A deflated entry that declares far more than it holds (within the ratio)
// ends in an error once its data runs out, not in a buffer of the declared size.
TEST_F(QzdTest, DeclaredSizeLargerThanTheDataIsAnError) {
  std::vector<std::uint8_t> noise(300000);
  std::uint32_t x = 12345;
  // Takes the top byte of each generator step. The unsigned arithmetic wraps by definition and the
  // seed is fixed, so each run writes the same bytes.
  for (auto& b : noise) b = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  auto a = archive("liar.qzd", {{.name = "liar", .data = noise, .deflate = true, .declared_size = 300u << 20}});
  auto set = mount({a});
  ASSERT_TRUE(set);
  // Only the prefix is compared, so the test does not depend on which check reports the error.
  EXPECT_EQ(read_text(*set, "liar").rfind("error: ", 0), 0u);
}

TEST_F(QzdTest, ParallelReadsFromSeveralArchives) {
  std::vector<std::uint8_t> big(200000);
  // i * 7 alone repeats every 256 bytes, so all 16384-byte read chunks would look alike. The i >>
  // 9 term shifts each chunk by 32 from the one before, so chunks swapped between threads would
  // show up.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
  auto a = archive("a.qzd", {{.name = "big", .data = big, .deflate = true}});
  auto b = archive("b.qzd", {{.name = "other", .data = big}});
  auto set = mount({a, b});
  ASSERT_TRUE(set);
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  // Threads 0 and 2 read from b.qzd, 1 and 3 from a.qzd, so there is both contention for one
  // archive's lock and overlap between archives.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        auto r = drelk::qzd_read_file(*set, t % 2 ? "big" : "other");
        // A read counts only if it succeeds, finds the file and matches in full, so 4 threads with
        // 5 reads must reach exactly 20.
        if (r && *r && **r == big) ++good;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), 20);
}

}  // namespace
