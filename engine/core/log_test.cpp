#include "engine/core/log.hpp"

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
