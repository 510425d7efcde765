/*
 * Checks the base library by calling its functions and comparing the results with literals, often
 * in tables whose failing row is printed. ASSERT_ macros guard steps that later lines depend on,
 * such as a Result about to be dereferenced, while EXPECT_ lets the rest of a test run on. Death
 * tests cover calls that end the program, and the locking test uses real threads. The path and
 * signal tests change process-wide state and put back what they saved.
 */
#include <gtest/gtest.h>
#include <mimalloc.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <filesystem>
#include <memory>
#include <new>
#include <thread>

#include "base/ascii.hpp"
#include "base/split.hpp"
#include "base/bytes.hpp"
#include "base/env.hpp"
#include "base/error.hpp"
#include "base/fs.hpp"
#include "base/guarded.hpp"
#include "base/hash.hpp"
#include "base/panic.hpp"
#include "base/process.hpp"
#include "base/thread_refused.hpp"
#include "base/utf8.hpp"

namespace {

using base::ByteReader;
using base::ByteWriter;
using base::Endian;

TEST(Error, ChainsCausesInOrder) {
  // Each context() call wraps the error built so far, so the last text added is the outermost.
  // message() gives that layer alone, cause() the one beneath it, and to_string() joins them from
  // the outside in.
  base::Error e = base::Error("bad header").context("reading zone").context("loading map");
  EXPECT_EQ(e.to_string(), "loading map: reading zone: bad header");
  EXPECT_EQ(e.message(), "loading map");
  ASSERT_NE(e.cause(), nullptr);
  EXPECT_EQ(e.cause()->message(), "reading zone");
}

// TW_TRY yields the value or returns the error from this function at once. With the single byte 7
// the first read succeeds, the second fails, and no sum is formed.
base::Result<int> parse_two(ByteReader& r) {
  int a = TW_TRY(r.u8());
  int b = TW_TRY(r.u8());
  return a + b;
}

TEST(ByteReader, ReadsBothEndiansAndStopsAtTheEnd) {
  const std::uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05};
  ByteReader r(data, "truncated packet");
  // The reader is little-endian by default, so 01 02 reads as 0x0201. read_be overrides that for
  // one call and takes 03 04 as 0x0304.
  EXPECT_EQ(*r.u16(), 0x0201);
  EXPECT_EQ(*r.read_be<std::uint16_t>(), 0x0304);
  // Four of the five bytes are used, so a two-byte read cannot be met.
  auto past = r.u16();
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message(), "truncated packet");
  EXPECT_EQ(r.pos(), 4u) << "a failed read consumes nothing";
  EXPECT_EQ(*r.u8(), 5);
  EXPECT_TRUE(r.at_end());
  EXPECT_FALSE(r.skip(1));
  // A check that added this count to the position would wrap round; comparing it with the bytes
  // remaining refuses it.
  EXPECT_FALSE(r.bytes(SIZE_MAX));
}

TEST(ByteReader, TryPropagatesTheFirstError) {
  const std::uint8_t one[] = {7};
  ByteReader r(one, "short");
  auto v = parse_two(r);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().message(), "short");
}

TEST(ByteReader, CStringNeedsItsTerminator) {
  const std::uint8_t data[] = {'a', 'b', 0, 'c'};
  ByteReader r(data);
  EXPECT_EQ(*r.cstring(), "ab");
  // "ab" and its NUL took the position to 3. The remaining 'c' has no terminator, so the call
  // fails and the position stays.
  EXPECT_FALSE(r.cstring());
  EXPECT_EQ(r.pos(), 3u);
}

TEST(ByteWriter, RoundTripsThroughTheReader) {
  ByteWriter w(Endian::Big);
  // The first u32 only reserves four bytes, which patch() overwrites below. put_le switches the
  // byte order for its one value, and the calls after it are big-endian again.
  w.u32(0xDEADBEEF).put_le<std::uint16_t>(0x1234).f32(1.5f).i64(-2).cstring("hi");
  w.patch<std::uint32_t>(0, 0xCAFEBABE);
  auto buf = w.take();
  // The buffer holds no record of its byte order, so the reader has to be told Big and has to use
  // read_le for the same field the writer did.
  ByteReader r(buf, "x", Endian::Big);
  EXPECT_EQ(*r.u32(), 0xCAFEBABEu);
  EXPECT_EQ(*r.read_le<std::uint16_t>(), 0x1234);
  EXPECT_EQ(*r.f32(), 1.5f);
  EXPECT_EQ(*r.i64(), -2);
  EXPECT_EQ(*r.cstring(), "hi");
  EXPECT_TRUE(r.at_end());
}

TEST(LoadLe, ReadsLittleEndianValuesAtAnyOffset) {
  // Unaligned on purpose: every load starts one byte in.
  const std::uint8_t data[] = {0xEE, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xFF};
  const std::span<const std::uint8_t> b(data);
  EXPECT_EQ(base::load_le<std::uint8_t>(b, 1), 0x01u);
  EXPECT_EQ(base::load_le<std::uint16_t>(b, 1), 0x0201u);
  EXPECT_EQ(base::load_le<std::uint32_t>(b, 1), 0x04030201u);
  EXPECT_EQ(base::load_le<std::uint64_t>(b, 1), 0x0807060504030201ull);
  // Bytes 8 and 9 are 08 FF, giving 0xFF08, which is -248 as a signed value. The load ends exactly
  // at the end of the ten bytes, so it also checks the last offset allowed.
  EXPECT_EQ(base::load_le<std::int16_t>(b, 8), std::int16_t(0xFF08));
  EXPECT_EQ(base::load_le<std::uint16_t>(data + 8), 0xFF08u);
  const std::uint8_t one[] = {0x00, 0x00, 0x80, 0x3F};  // 1.0f
  EXPECT_EQ(base::load_le<float>(std::span<const std::uint8_t>(one), 0), 1.0f);
  // The reader gives the same values as the loads it is built on.
  ByteReader r(b.subspan(1));
  EXPECT_EQ(*r.u32(), base::load_le<std::uint32_t>(b, 1));
}

TEST(LoadLeDeathTest, ALoadPastTheEndIsRefused) {
  const std::uint8_t data[] = {1, 2, 3, 4};
  const std::span<const std::uint8_t> b(data);
  EXPECT_EQ(base::load_le<std::uint32_t>(b, 0), 0x04030201u);
  // The place reads from the checkout's root whatever the build folder.
  EXPECT_DEATH(base::load_le<std::uint32_t>(b, 1), "assertion failed: .* at base/bytes.hpp:[0-9]+\n");
  // Offset 4 equals the size, so it passes the first half of the assertion; the second half fails
  // because no bytes are left for the two wanted.
  EXPECT_DEATH(base::load_le<std::uint16_t>(b, 4), "assertion failed");
  // Adding the size of the value to this offset would wrap to 0, so the bounds check must not rely
  // on that sum.
  EXPECT_DEATH(base::load_le<std::uint8_t>(b, std::size_t(-1)), "assertion failed");
}

// A thread the system would not start for want of resources ends the
// program as a refused allocation does (the installed new-handler: the crash
// log's out-of-memory end); any other refusal is a panic.
TEST(PanicDeathTest, AThreadRefusedForResourcesEndsAsOutOfMemory) {
  // EXPECT_DEATH runs the call in a child process, so the new-handler set here does not replace
  // the one in the test program itself.
  auto refused = [](std::errc code) {
    std::set_new_handler([] {
      std::fprintf(stderr, "out of memory\n");
      std::abort();
    });
    base::thread_refused(std::system_error(std::make_error_code(code)));
  };
  EXPECT_DEATH(refused(std::errc::resource_unavailable_try_again), "out of memory");
  // The same handler is installed here, so matching the panic's text shows that this error code
  // did not go through it.
  EXPECT_DEATH(refused(std::errc::operation_not_permitted), "failed to spawn thread");
}

TEST(Ascii, CaseRulesTouchOnlyAscii) {
  // The bytes C3 89 encode a capital E with an acute accent. Both lie outside A-Z, so they come
  // back unchanged.
  EXPECT_EQ(base::to_ascii_lower("MP_Crash_\xC3\x89"), "mp_crash_\xC3\x89");
  EXPECT_TRUE(base::iequals("Zone", "zONE"));
  EXPECT_FALSE(base::iequals("zone", "zones"));
  EXPECT_TRUE(base::istarts_with("MP_backlot", "mp_"));
  EXPECT_EQ(base::ifind("the Common zone", "COMMON"), 4u);
  EXPECT_EQ(base::trim_ascii(" \t x y \r\n"), "x y");
}

// Pairs an input with the text it must decode to. A U+FFFD in the decoded text also marks the
// input as malformed for the validity check.
struct Utf8Case {
  std::string input;
  std::u32string decoded;
};

// A cut-off sequence that began correctly becomes one U+FFFD, as E2 82 does. Bytes that cannot
// form the start of a valid sequence are replaced one by one, so ED A0 80 gives three.
TEST(Utf8, DecodesWithReplacementOfMaximalSubparts) {
  const Utf8Case cases[] = {
      {"abc", U"abc"},
      {"\xC3\xA9", U"\u00E9"},
      {"\xE2\x82\xAC", U"\u20AC"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xFF" "a", U"\uFFFD" "a"},
      {"\xE2\x82" "a", U"\uFFFD" "a"},        // truncated 3-byte sequence: one replacement
      {"\xC0\xAF", U"\uFFFD\uFFFD"},          // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"}, // surrogate
      {"\xF0\x9F\x98", U"\uFFFD"},            // truncated at the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::decode_utf8(c.input), c.decoded) << c.input;
    // This holds because no input in the table contains a well-formed U+FFFD; that case is checked
    // on its own after the loop.
    EXPECT_EQ(base::is_valid_utf8(c.input), c.decoded.find(U'\uFFFD') == std::u32string::npos) << c.input;
  }
  // These bytes are the proper encoding of U+FFFD, so finding that character in decoded text does
  // not by itself prove bad input.
  EXPECT_TRUE(base::is_valid_utf8("\xEF\xBF\xBD"));
  // The literal is split after the escape because C++ would otherwise read the b as a further hex
  // digit.
  EXPECT_EQ(base::utf8_lossy(std::string_view("a\xFF" "b")), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(base::encode_utf8(U"\u00E9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
}

// Validity is checked several bytes at a time through ASCII runs: a bad or
// multi-byte sequence at any place within or across those steps must be seen.
TEST(Utf8, SequencesAnywhereInAsciiRunsAreChecked) {
  // lossy is what utf8_lossy must make of bytes; for a valid piece the two are the same.
  struct Piece {
    std::string bytes;
    bool valid;
    std::string lossy;
  };
  const Piece pieces[] = {
      {"\xFF", false, "\xEF\xBF\xBD"},
      {"\x80", false, "\xEF\xBF\xBD"},
      {"\xC3\xA9", true, "\xC3\xA9"},
      {"\xE2\x82", false, "\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
      {"\xEF\xBF\xBD", true, "\xEF\xBF\xBD"},
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  // Up to 17 letters in front move the start of a piece through two whole 8-byte words and beyond.
  // Tails of 7, 8 and 9 letters fall on both sides of a word's length. Seven pieces, 18 heads and
  // 5 tails make 630 texts.
  for (const Piece& piece : pieces)
    for (std::size_t before = 0; before <= 17; ++before)
      for (std::size_t after : {0, 1, 7, 8, 9}) {
        const std::string head(before, 'a'), tail(after, 'z');
        const std::string text = head + piece.bytes + tail;
        EXPECT_EQ(base::is_valid_utf8(text), piece.valid) << before << " " << after << " " << piece.lossy;
        EXPECT_EQ(base::utf8_lossy(text), head + piece.lossy + tail) << before << " " << after;
      }
  // Pure ASCII must pass at each length from 0 to 24, so a leftover shorter than one step is
  // covered too.
  for (std::size_t n = 0; n <= 24; ++n) EXPECT_TRUE(base::is_valid_utf8(std::string(n, 'q'))) << n;
}

TEST(Utf8, CaseMappingAndWhiteSpaceAreUnicode) {
  EXPECT_EQ(base::utf8_lower("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
  // E3 80 80 is the ideographic space U+3000 and C2 A0 the no-break space U+00A0; trim_ascii would
  // leave both in place.
  EXPECT_EQ(base::trim_unicode("\xE3\x80\x80 x \xC2\xA0"), "x");
}

TEST(Env, TextMustBeValidUtf8AndNumbersStrict) {
  ::setenv("TW_BASE_TEST_OK", "hello", 1);
  ::setenv("TW_BASE_TEST_BAD", "\xFF", 1);
  ::setenv("TW_BASE_TEST_EMPTY", "", 1);
  EXPECT_EQ(base::env_text("TW_BASE_TEST_OK"), "hello");
  EXPECT_TRUE(base::env_present("TW_BASE_TEST_BAD"));
  // A value that is not UTF-8 counts as present but yields no text, so the two functions may
  // disagree about one variable.
  EXPECT_EQ(base::env_text("TW_BASE_TEST_BAD"), std::nullopt);
  EXPECT_TRUE(base::env_present("TW_BASE_TEST_EMPTY"));
  EXPECT_FALSE(base::env_present("TW_BASE_TEST_NEVER_SET"));

  // 4294967295 is the largest 32-bit value, and one more must be refused, not wrapped to 0. The
  // row of twenty nines exceeds 64 bits as well, so gathering the digits in a wider integer does
  // not remove the need for an overflow check.
  struct {
    const char* text;
    std::optional<std::uint32_t> value;
  } const numbers[] = {{"0", 0u}, {"+12", 12u}, {"4294967295", 4294967295u}, {"4294967296", std::nullopt},
                       {"-1", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {" 1", std::nullopt},
                       {"1a", std::nullopt}, {"99999999999999999999", std::nullopt}};
  for (const auto& n : numbers) EXPECT_EQ(base::parse_u32(n.text), n.value) << n.text;
}

TEST(Fs, AtomicWriteReplacesWholeAndLeavesNoTemp) {
  // The process id keeps test programs that run at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("tw_base_fs_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / "light.bin";
  ASSERT_TRUE(base::atomic_write_file(file, std::string_view("first")));
  ASSERT_TRUE(base::atomic_write_file(file, std::string_view("second")));
  EXPECT_EQ(*base::read_text_file(file), "second");
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename(), "light.bin") << "a temporary file was left behind";
  // The parent folder does not exist and the write must not create it; the error has to name the
  // path that failed.
  auto missing = base::atomic_write_file(dir / "no_such_dir" / "x", std::string_view("y"));
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().to_string().find("no_such_dir"), std::string::npos);
  auto unread = base::read_file(dir / "absent");
  ASSERT_FALSE(unread);
  // rfind with a start of 0 can match only at the beginning, which makes this a prefix test.
  EXPECT_EQ(unread.error().message().rfind("reading ", 0), 0u);
  std::filesystem::remove_all(dir);
}

TEST(Fs, SafePathComponents) {
  // Both kinds of slash and the colon are refused, as are the two dot names. Leading dots alone
  // are no reason to refuse, as "..a" shows in the next loop.
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "c:", "../x"}) EXPECT_FALSE(base::is_safe_path_component(bad)) << bad;
  for (const char* good : {"mp_crash", "Player 1", "..a", "a.b"}) EXPECT_TRUE(base::is_safe_path_component(good)) << good;
}

// The game ignores SIGPIPE and SIGXFSZ (a write that fails instead); a
// program it starts gets the default back, as from any shell.
TEST(Process, AStartedProgramGetsTheDefaultSignalsBack) {
  struct sigaction ignore {}, old_pipe {}, old_fsize {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &old_pipe), 0);
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old_fsize), 0);
  // Ignored signals stay ignored across exec, so without a reset they would reach sh and then
  // grep. /proc/self is the grep process itself, and its SigIgn line shows what was passed down.
  const auto ran = base::run_capture({"sh", "-c", "grep '^SigIgn:' /proc/self/status"});
  ::sigaction(SIGPIPE, &old_pipe, nullptr);
  ::sigaction(SIGXFSZ, &old_fsize, nullptr);
  // The old handlers are back in place before this point because a failed ASSERT_ leaves the test
  // at once.
  ASSERT_TRUE(ran);
  ASSERT_EQ(ran->exit_code, 0) << ran->out;
  // "SigIgn:" is seven characters long, so the search for the mask starts just after it and skips
  // the blanks.
  const std::string mask = ran->out.substr(ran->out.find_first_not_of(" \t", 7));
  const unsigned long long ignored = std::stoull(mask, nullptr, 16);
  // Signal n is bit n - 1 of the mask: SIGPIPE is 13 on Linux, so its bit is 0x1000.
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << ran->out;
  EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << ran->out;
}

TEST(Hash, KnownValues) {
  // With no input FNV-1a returns its starting value untouched.
  EXPECT_EQ(base::fnv1a32(""), 0x811C9DC5u);
  EXPECT_EQ(base::fnv1a32("a"), 0xE40C292Cu);
  EXPECT_EQ(base::fnv1a64("a"), 0xAF63DC4C8601EC8Cull);
  // This is the customary check value of CRC-32 for the nine digits.
  EXPECT_EQ(base::crc32(base::as_bytes("123456789")), 0xCBF43926u);
  // Compiles only while fnv1a32 can be evaluated at compile time.
  static_assert(base::fnv1a32("foobar") == 0xBF9CF968u);
}

TEST(Guarded, PoisonsWhenAnExceptionEscapes) {
  base::Guarded<int> g(5);
  g.with([](int& v) { v = 6; });
  EXPECT_EQ(g.get_or(0), 6);
  // The callback throws without touching the value, yet the escape alone poisons it. From then on
  // get_or returns its fallback instead of 6.
  EXPECT_THROW(g.with([](int&) -> int { throw std::runtime_error("boom"); }), std::runtime_error);
  EXPECT_TRUE(g.poisoned());
  EXPECT_EQ(g.get_or(-1), -1);
}

TEST(SharedGuarded, ReadersShareAndAWriterWaitsForThem) {
  base::SharedGuarded<int> g(1);
  std::atomic<bool> second_reader_in{false}, writer_in{false};
  // The threads are declared outside the block because the writer can finish only after r is
  // released at the block's end; joining it inside would wait for ever.
  std::thread second_reader, writer;
  {
    auto r = g.read();
    second_reader = std::thread([&] {
      auto r2 = g.read();
      second_reader_in = true;
    });
    // Polls for about a second so that a blocked reader fails the test instead of hanging it here.
    // The writer starts afterwards because some shared locks hold new readers back while a writer
    // waits.
    for (int i = 0; i < 1000 && !second_reader_in; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(second_reader_in) << "a second reader waited for the first";
    writer = std::thread([&] {
      auto w = g.write();
      *w = 2;
      writer_in = true;
    });
    // Gives the writer time to get in if the lock would let it. A thread that starts late cannot
    // make the check below fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(writer_in) << "a writer got in while a reader held the value";
    EXPECT_EQ(*r, 1);
  }
  second_reader.join();
  writer.join();
  EXPECT_TRUE(writer_in);
  EXPECT_EQ(g.get_or(0), 2);
}

TEST(SharedGuarded, OnlyAnExceptionThroughAWriterPoisons) {
  struct Store {
    std::string name = "start";
  };
  base::SharedGuarded<Store> g;
  // An exception while reading leaves the value sound.
  EXPECT_THROW(
      {
        auto r = g.read();
        throw std::runtime_error("reader");
      },
      std::runtime_error);
  EXPECT_FALSE(g.poisoned());
  // A writer that ends normally does not poison, even inside a handler.
  try {
    throw std::runtime_error("outer");
  } catch (...) {
    // The outer exception is already caught here, so this guard is destroyed in normal flow and
    // not by unwinding.
    auto w = g.write();
    w->name = "written in a handler";
  }
  EXPECT_FALSE(g.poisoned());
  // Here the guard is destroyed by unwinding after name was changed, which is the half-finished
  // state that poisoning reports.
  EXPECT_THROW(
      {
        auto w = g.write();
        w->name = "half";
        throw std::runtime_error("writer");
      },
      std::runtime_error);
  EXPECT_TRUE(g.poisoned());
  // A poisoned value can still be locked for reading, and the guard reports the state; get_or
  // hides the value behind its fallback.
  EXPECT_TRUE(g.read().poisoned());
  EXPECT_EQ(g.get_or(Store{"fallback"}).name, "fallback");
  // Clearing the mark does not undo the write, so "half" is what readers get next.
  g.clear_poison();
  EXPECT_EQ(g.get_or(Store{"fallback"}).name, "half");
}

TEST(Allocator, MallocAndNewComeFromMimalloc) {
#ifdef TW_SANITIZE
  // GTEST_SKIP returns from the test, so none of the checks below run in that build.
  GTEST_SKIP() << "the sanitizer build keeps its own allocator";
#endif
  // One block comes from malloc and the other, 8000 bytes, from operator new[], since a program
  // can replace the two separately.
  void* p = std::malloc(64);
  auto q = std::make_unique<std::uint64_t[]>(1000);
  EXPECT_TRUE(mi_is_in_heap_region(p));
  EXPECT_TRUE(mi_is_in_heap_region(q.get()));
  std::free(p);
}

}  // namespace

#include <cmath>

#include "base/number.hpp"

namespace {

// An empty optional marks text that must be refused. Leading blanks, "0x10" and "nan(1)" are forms
// strtof would take but this grammar does not. "1e99" is well formed, so being too large gives
// infinity and not a refusal.
TEST(Number, FloatParsingAcceptsExactlyTheDecimalGrammar) {
  struct {
    const char* text;
    std::optional<float> value;
  } const rows[] = {
      {"1", 1.f},        {"+1.5", 1.5f},      {"-0.25", -0.25f},  {".5", 0.5f},   {"5.", 5.f},
      {"1e3", 1000.f},   {"1E-2", 0.01f},     {"1e+2", 100.f},     {"", {}},       {" 1", {}},
      {"1 ", {}},        {"1e", {}},          {"e5", {}},          {"0x10", {}},   {"1,5", {}},
      {"--1", {}},       {"nan(1)", {}},      {".", {}},           {"+", {}},      {"1e99", INFINITY},
  };
  for (const auto& r : rows) EXPECT_EQ(base::parse_f32(r.text), r.value) << r.text;
  EXPECT_TRUE(std::isinf(*base::parse_f32("-Infinity")));
  // NaN is unequal to itself, so it could not be compared as a row of the table.
  EXPECT_TRUE(std::isnan(*base::parse_f32("NaN")));
  EXPECT_TRUE(std::isinf(*base::parse_f32("INF")));
}

TEST(Number, IntegersRejectOverflowAndJunk) {
  // The magnitude 2147483648 does not fit a positive 32-bit integer, so reading the digits into
  // one and negating at the end would overflow.
  EXPECT_EQ(base::parse_i32("-2147483648"), INT32_MIN);
  EXPECT_EQ(base::parse_i32("2147483648"), std::nullopt);
  EXPECT_EQ(base::parse_i32("+7"), 7);
  EXPECT_EQ(base::parse_i32("7 "), std::nullopt);
  // A minus sign is accepted for an unsigned number when the value is zero, and refused otherwise.
  EXPECT_EQ(base::parse_u64("-0"), 0u);
  EXPECT_EQ(base::parse_u64("-1"), std::nullopt);
}

// The digits are the fewest that read back as the same float, padded with zeros where needed.
// 1e20f really holds 100000002004087734272, yet it prints as a 1 and twenty zeros.
TEST(Number, PlainFormattingNeverUsesExponents) {
  struct {
    float v;
    const char* text;
  } const rows[] = {{5.f, "5"},     {0.1f, "0.1"},          {12.5f, "12.5"},     {-3.f, "-3"},
                    {1e-7f, "0.0000001"}, {1e20f, "100000000000000000000"}, {0.f, "0"}, {1.f / 3.f, "0.33333334"}};
  for (const auto& r : rows) EXPECT_EQ(base::format_plain(r.v), r.text) << r.v;
  EXPECT_EQ(base::format_shortest(0.1f), "0.1");
  EXPECT_EQ(base::format_shortest(1e20f), "1e+20");
}

}  // namespace

#include "base/paths.hpp"

namespace {

TEST(Paths, UserDataFolderFallsBackInOrder) {
  // An empty value records that the variable was not set when the test began.
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  } saved[] = {{"LOCALAPPDATA", {}}, {"XDG_DATA_HOME", {}}, {"HOME", {}}};
  for (auto& s : saved)
    if (const char* v = std::getenv(s.name)) s.value = v;
  ::setenv("LOCALAPPDATA", "/l", 1);
  ::setenv("XDG_DATA_HOME", "/x", 1);
  ::setenv("HOME", "/h", 1);
  EXPECT_EQ(base::user_data_dir(), std::filesystem::path("/l/tarnwick"));
  ::setenv("LOCALAPPDATA", "", 1);
  // An empty LOCALAPPDATA counts as not set, so the next variable decides.
  EXPECT_EQ(base::user_data_dir(), std::filesystem::path("/x/tarnwick"));
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(base::user_data_dir(), std::filesystem::path("/h/.local/share/tarnwick"));
  ::unsetenv("HOME");
  ::unsetenv("LOCALAPPDATA");
  EXPECT_EQ(base::user_data_dir(), std::nullopt);
  // All three variables are unset by now, so those that had no value at the start need no further
  // step.
  for (auto& s : saved)
    if (s.value) ::setenv(s.name, s.value->c_str(), 1);
}

TEST(Paths, ExecutablePathNamesThisTestProgram) {
  const auto exe = base::executable_path();
  ASSERT_TRUE(exe);
  EXPECT_TRUE(exe->is_absolute()) << *exe;
  // Ties the test to the program's file name: renaming the test binary means changing this text.
  EXPECT_EQ(exe->filename(), "base_test");
  // With an error code the query reports a failure as false instead of throwing.
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::is_regular_file(*exe, ec)) << *exe;
}

}  // namespace

#include "base/debug_text.hpp"

namespace {

TEST(DebugText, QuotesAndEscapes) {
  struct {
    // A view with an explicit length lets a row hold a NUL; built from a plain pointer it would
    // end there.
    std::string_view in;
    const char* out;
  } const rows[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\r\t", "\"\\n\\r\\t\""},
      {std::string_view("\0x", 2), "\"\\0x\""},
      {"\x01\x7f", "\"\\u{1}\\u{7f}\""},
      {"\xC2\x85\xC2\xAD", "\"\\u{85}\\u{ad}\""},
      {"\xC3\xA9", "\"\xC3\xA9\""},
      {"\xFF", "\"\xEF\xBF\xBD\""},
  };
  for (const auto& r : rows) EXPECT_EQ(base::debug_quote(r.in), r.out);
}

// Trailing zeros of the fraction are dropped, while zeros inside it stay, as in 3.000000001s. A
// negative duration prints as zero.
TEST(DebugText, DurationsInTheLargestUnit) {
  using std::chrono::nanoseconds;
  struct {
    std::int64_t ns;
    const char* out;
  } const rows[] = {
      {0, "0ns"},
      {999, "999ns"},
      {1'000, "1\u00b5s"},
      {12'500, "12.5\u00b5s"},
      {640'500'000, "640.5ms"},
      {2'410'000'000, "2.41s"},
      {3'000'000'001, "3.000000001s"},
      {-5, "0ns"},
  };
  for (const auto& r : rows) EXPECT_EQ(base::debug_duration(nanoseconds(r.ns)), r.out) << r.ns;
  // Two decimals in the same unit, the third rounding half up.
  const decltype(rows) fixed = {
      {0, "0.00ns"},
      {999, "999.00ns"},
      {1'000, "1.00\u00b5s"},
      {12'505, "12.51\u00b5s"},
      {830'400'000, "830.40ms"},
      {1'254'999'999, "1.25s"},
      {1'999'999'999, "2.00s"},
      {-5, "0.00ns"},
  };
  for (const auto& r : fixed) EXPECT_EQ(base::debug_duration_2(nanoseconds(r.ns)), r.out) << r.ns;
}

}  // namespace

TEST(Split, AsciiBlanks) {
  using V = std::vector<std::string_view>;
  // A run of blanks separates words without making empty ones. C2 A0 is a no-break space, which is
  // not an ASCII blank, so it stays inside its word.
  const std::pair<const char*, V> cases[] = {
      {"", {}}, {" \t\r\n", {}}, {"a", {"a"}}, {"  a\tb\r\n c  ", {"a", "b", "c"}}, {"a\xc2\xa0" "b", {"a\xc2\xa0" "b"}},
  };
  for (const auto& [text, words] : cases) EXPECT_EQ(base::split_ascii_blanks(text), words) << text;
}

#include "base/built_once.hpp"

// Forgetting one value rebuilds on the next use; a caller that drops the
// value it was handed leaves alone one built after it, and the value it
// dropped stays readable for whoever still holds it.
TEST(BuiltOnce, ForgetIfDropsOnlyTheValueItNames) {
  base::BuiltOnce<int> once;
  int builds = 0;
  // Each build returns its own number, so the value shows which build made it.
  const auto build = [&] { return ++builds; };
  const int& first = once.get(build);
  EXPECT_EQ(once.get(build), 1);
  once.forget_if(first);
  const int& second = once.get(build);
  EXPECT_EQ(second, 2);
  once.forget_if(first);
  // Comparing addresses shows that the object itself was kept; an equal value could also come from
  // another build.
  EXPECT_EQ(&once.get(build), &second);
  EXPECT_EQ(first, 1);
  once.forget();
  EXPECT_EQ(once.get(build), 3);
}
