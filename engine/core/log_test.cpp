#include "engine/core/log.hpp"
#include "engine/core/log_end.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>
#include <filesystem>

#include <spdlog/spdlog.h>

#include "base/fs.hpp"

namespace {

TEST(LogFilter, ParseAndMatchTargets) {
  auto f = eng::log::Filter::parse("warn, render=debug ,net::quic=error,bogus=loud,,");
  EXPECT_EQ(f.default_level, eng::log::Level::Warn);
  EXPECT_TRUE(f.allows(eng::log::Level::Warn, ""));
  EXPECT_FALSE(f.allows(eng::log::Level::Info, ""));
  EXPECT_TRUE(f.allows(eng::log::Level::Debug, "render"));
  EXPECT_TRUE(f.allows(eng::log::Level::Debug, "render::shadow"));
  EXPECT_FALSE(f.allows(eng::log::Level::Debug, "renderer"));  // not a child
  EXPECT_FALSE(f.allows(eng::log::Level::Warn, "net::quic::tls"));
  EXPECT_TRUE(f.allows(eng::log::Level::Warn, "net"));
  EXPECT_EQ(f.targets.size(), 2u);
}

TEST(Log, CaptureAndFileLayerWithoutColour) {
  auto dir = std::filesystem::temp_directory_path() / ("eng_log_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto path = dir / "tarnwick.log";
  base::atomic_write_file(path, std::string_view("old contents\n")).value();
  eng::log::init(eng::log::Filter::parse("info,quiet=off"), false);
  ASSERT_TRUE(eng::log::add_file_layer(path).has_value());
  {
    eng::log::Capture cap;
    eng::log::info("load: {} zones", 3);
    eng::log::debug("load: hidden");
    eng::log::info_to("gamepad::playstation", "playstation pads: HID {}", "on");
    eng::log::info_to("quiet", "never");
    eng::log::warn("render error, frame dropped: {}", "x");
    EXPECT_EQ(cap.lines(), (std::vector<std::string>{"load: 3 zones", "playstation pads: HID on",
                                                     "render error, frame dropped: x"}));
  }
  eng::log::flush();
  eng::log::remove_extra_layers();
  std::string text = base::read_text_file(path).value();
  EXPECT_EQ(text.find("old contents"), std::string::npos);  // emptied when opened
  EXPECT_NE(text.find(" info load: 3 zones\n"), std::string::npos);
  EXPECT_NE(text.find(" info gamepad::playstation: playstation pads: HID on\n"), std::string::npos);
  EXPECT_NE(text.find("warning render error, frame dropped: x\n"), std::string::npos);
  EXPECT_EQ(text.find("hidden"), std::string::npos);
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  std::filesystem::remove_all(dir);
  eng::log::init();
}

TEST(Log, ProgressLinesReachTheFileAsTheyAreWritten) {
  // A test or a person following the log sees an info line at once, and a
  // program killed right after it loses nothing; debug lines may wait.
  auto dir = std::filesystem::temp_directory_path() / ("eng_log_flush_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto path = dir / "tarnwick.log";
  eng::log::init(eng::log::Filter::parse("debug"), false);
  ASSERT_TRUE(eng::log::add_file_layer(path).has_value());
  eng::log::info("nettest: t={}s", 9);
  EXPECT_NE(base::read_text_file(path).value().find(" info nettest: t=9s\n"), std::string::npos);
  eng::log::info_to("netplay", "netplay: {} left", "Brannock");
  EXPECT_NE(base::read_text_file(path).value().find("netplay: Brannock left\n"), std::string::npos);
  spdlog::info("ragdoll test: killed {}", 3);  // code that logs through spdlog directly
  EXPECT_NE(base::read_text_file(path).value().find("ragdoll test: killed 3\n"), std::string::npos);
  eng::log::remove_extra_layers();
  std::filesystem::remove_all(dir);
  eng::log::init();
}

// Lines written before the log file opens, from any thread and through
// either entry, reach the file as they reached the console, in their order
// per thread. Run in a fresh process, where no file layer has been added yet;
// the child ends with status 0 when no line is missing.
[[noreturn]] void write_early_lines_and_open(const std::filesystem::path& path) {
  eng::log::init(eng::log::Filter{}, false);
  eng::log::info("start-up: first line");
  spdlog::info("start-up: direct line");
  constexpr int kThreads = 4, kLines = 400;
  std::atomic<int> started{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&started, t] {
      ++started;
      for (int i = 0; i < kLines; ++i) {
        if (i % 2) eng::log::info("worker {} line {}", t, i);
        else spdlog::info("worker {} line {}", t, i);
      }
    });
  while (started < kThreads) std::this_thread::yield();
  const bool opened = eng::log::add_file_layer(path).has_value();
  for (auto& th : threads) th.join();
  eng::log::flush();
  const std::string text = base::read_text_file(path).value_or("");
  int missing = 0;
  for (const char* line : {" info start-up: first line\n", " info start-up: direct line\n"})
    if (text.find(line) == std::string::npos) ++missing;
  for (int t = 0; t < kThreads; ++t) {
    std::size_t at = 0;
    for (int i = 0; i < kLines; ++i) {
      at = text.find(fmt::format(" info worker {} line {}\n", t, i), at);
      if (at == std::string::npos) {
        ++missing;
        at = 0;
      }
    }
  }
  std::fprintf(stderr, "%d lines missing\n", missing);
  std::error_code ec;
  std::filesystem::remove_all(path.parent_path(), ec);  // the child's own folder (its own process id)
  std::exit(opened && missing == 0 ? 0 : 1);
}

TEST(Log, EveryLineBeforeAndWhileTheFileOpensReachesIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto dir = std::filesystem::temp_directory_path() / ("eng_log_early_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  EXPECT_EXIT(write_early_lines_and_open(dir / "tarnwick.log"), ::testing::ExitedWithCode(0), "(^|\n)0 lines missing");
  std::filesystem::remove_all(dir);
}

TEST(Log, FileLayerThatCannotBeCreatedIsAnError) {
  // A path below a plain file can never be created.
  auto file = std::filesystem::temp_directory_path() / ("eng_log_block_" + std::to_string(::getpid()));
  base::atomic_write_file(file, std::string_view("x")).value();
  auto r = eng::log::add_file_layer(file / "tarnwick.log");
  EXPECT_FALSE(r.has_value());
  std::filesystem::remove(file);
}

}  // namespace

namespace {

// Lines of one file layer and its rotated files, oldest first.
std::vector<std::string> file_lines(const std::filesystem::path& path) {
  std::vector<std::string> out;
  const std::string text = base::read_text_file(path).value_or("");
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    // The text after the time stamp and level.
    std::string line = text.substr(at, nl - at);
    if (auto sp = line.find(' '); sp != std::string::npos) line = line.substr(sp + 1);
    if (auto word = line.find_first_not_of(' '); word != std::string::npos) line = line.substr(word);
    if (auto sp = line.find(' '); sp != std::string::npos) line = line.substr(sp + 1);
    out.push_back(line);
    at = nl + 1;
  }
  return out;
}

// A file that reaches its size moves aside, up to the kept number of files:
// however much is written, the log takes a bounded room and its newest
// lines are in the file of its own name.
TEST(Log, TheFileIsCappedAndRotated) {
  auto dir = std::filesystem::temp_directory_path() / ("eng_log_rotate_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto path = dir / "tarnwick.log";
  eng::log::init(eng::log::Filter{}, false);
  ASSERT_TRUE(eng::log::add_file_layer(path, true, 4096, 2).has_value());
  for (int i = 0; i < 2000; ++i) eng::log::info("sim: line {} of a long run", i);
  eng::log::flush();
  eng::log::remove_extra_layers();
  std::uintmax_t total = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) total += e.file_size();
  EXPECT_LE(total, 3u * 4096u);
  EXPECT_TRUE(std::filesystem::exists(dir / "tarnwick.1.log"));
  EXPECT_TRUE(std::filesystem::exists(dir / "tarnwick.2.log"));
  EXPECT_FALSE(std::filesystem::exists(dir / "tarnwick.3.log"));
  const auto newest = file_lines(path);
  ASSERT_FALSE(newest.empty());
  EXPECT_EQ(newest.back(), "sim: line 1999 of a long run");
  std::filesystem::remove_all(dir);
  eng::log::init();
}

// Warnings that repeat (the same text but for its numbers) are written a
// burst's worth in each window; the first line of their kind after it says
// how many were left out. Other kinds, and information lines, pass as they
// come, and so do warnings written through spdlog itself.
TEST(Log, RepeatedWarningsAreCountedAndSummarised) {
  auto dir = std::filesystem::temp_directory_path() / ("eng_log_repeat_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto path = dir / "tarnwick.log";
  auto now = std::chrono::steady_clock::time_point{};
  eng::log::init(eng::log::Filter{}, false);
  eng::log::set_repeat_rule({3, std::chrono::seconds(60), [&] { return now; }});
  ASSERT_TRUE(eng::log::add_file_layer(path).has_value());
  for (int i = 0; i < 100; ++i) {
    eng::log::warn("netplay: a snapshot of tick {} from the host is refused", 1000 + i);
    if (i % 10 == 0) eng::log::info("match: minute {}", i / 10);
    spdlog::warn("browser: reply {} from {} is malformed", i, "10.0.0.1");
    now += std::chrono::milliseconds(100);
  }
  eng::log::warn("audio: no device");
  now += std::chrono::seconds(60);
  eng::log::info("match: over");
  eng::log::flush();
  eng::log::remove_extra_layers();
  const auto lines = file_lines(path);
  auto count = [&](std::string_view part) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  EXPECT_EQ(count("netplay: a snapshot of tick "), 3 + 1);  // the burst and the summary's quote
  EXPECT_EQ(count("browser: reply "), 3 + 1);
  EXPECT_EQ(count("match: minute "), 10);
  EXPECT_EQ(count("audio: no device"), 1);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "log: 97 more like \"netplay: a snapshot of tick 1099 from the host is refused\" in the last 70 s"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "log: 97 more like \"browser: reply 99 from 10.0.0.1 is malformed\" in the last 70 s"),
            lines.end());
  EXPECT_EQ(lines.back(), "match: over");
  std::filesystem::remove_all(dir);
  eng::log::set_repeat_rule({});
  eng::log::init();
}

// A run that ends inside a window still says how many lines it left out:
// at std::exit (the way the program's last frame or a harness ends it) the
// count is written, with the time since the window began.
TEST(Log, CountsLeftOutAreSaidWhenTheRunEndsInsideTheirWindow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto now = std::chrono::steady_clock::time_point{};
        eng::log::init(eng::log::Filter{}, true);
        eng::log::set_repeat_rule({2, std::chrono::seconds(60), [&] { return now; }});
        for (int i = 0; i < 7; ++i) {
          eng::log::warn("netplay: a snapshot of tick {} is refused", i);
          now += std::chrono::seconds(1);
        }
        eng::log::info("match: over");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "match: over\n.*log: 5 more like \"netplay: a snapshot of tick 6 is refused\" in the last 7 s");
  // A new rule says the counts of the old one's windows before it drops them.
  auto now = std::chrono::steady_clock::time_point{};
  eng::log::init(eng::log::Filter{}, false);
  eng::log::set_repeat_rule({1, std::chrono::seconds(60), [&] { return now; }});
  eng::log::Capture capture;
  auto dir = std::filesystem::temp_directory_path() / ("eng_log_left_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(eng::log::add_file_layer(dir / "tarnwick.log").has_value());
  for (int i = 0; i < 3; ++i) eng::log::warn("audio: device {} lost", i);
  now += std::chrono::seconds(2);
  eng::log::set_repeat_rule({});
  eng::log::flush();
  eng::log::remove_extra_layers();
  const auto lines = file_lines(dir / "tarnwick.log");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "log: 2 more like \"audio: device 2 lost\" in the last 2 s");
  std::filesystem::remove_all(dir);
  eng::log::init();
}

}  // namespace
