/*
 * Tests the render error rules with made-up times and recorded callbacks, then through the
 * plugin's installed handler, and last the crash log. Whatever ends the process runs in a forked
 * child through in_child, and the test then reads the child's wait status and the log file it
 * left. The device-loss flag is process-wide, so tests that depend on it set it first.
 */
#include "game/device_lost/device_lost.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>
#include <filesystem>
#include <system_error>
#include <thread>

#include "base/fs.hpp"
#include "base/panic.hpp"
#include "base/thread_refused.hpp"
#include "game/device_lost/crash_log.hpp"

namespace device_lost {
namespace {

using Clock = std::chrono::steady_clock;

TEST(RenderErrors, FourthValidationErrorWithinFiveSecondsQuits) {
  ValidationErrorWindow recent;
  int exit_code = -1;
  RenderErrorContext ctx{[&](int c) { exit_code = c; }, nullptr, true};
  auto t0 = Clock::now();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(handle_render_error(RenderErrorKind::Validation, "v", t0 + std::chrono::seconds(i), ctx, recent),
              RenderErrorAnswer::KeepRendering);
  EXPECT_EQ(exit_code, -1);
  // 4.9 s after the first error all three are still inside the window, so this is the fourth.
  EXPECT_EQ(handle_render_error(RenderErrorKind::Validation, "v", t0 + std::chrono::milliseconds(4900), ctx, recent),
            RenderErrorAnswer::StopRendering);
  EXPECT_EQ(exit_code, 1);
}

TEST(RenderErrors, SpacedValidationErrorsNeverQuit) {
  ValidationErrorWindow recent;
  int exits = 0;
  RenderErrorContext ctx{[&](int) { ++exits; }, nullptr, true};
  auto t = Clock::now();
  // Five seconds is the exact edge: the previous error has just expired, so the window holds one
  // entry each time. A step of one second would quit on the fourth.
  for (int i = 0; i < 10; ++i, t += std::chrono::seconds(5))
    EXPECT_EQ(handle_render_error(RenderErrorKind::Validation, "v", t, ctx, recent), RenderErrorAnswer::KeepRendering);
  EXPECT_EQ(exits, 0);
}

TEST(RenderErrors, OutOfMemoryQuitsAndDeviceLossIsReportedOnce) {
  ValidationErrorWindow recent;
  int exit_code = -1, boxes = 0;
  RenderErrorContext ctx{[&](int c) { exit_code = c; }, [&] { ++boxes; }, false};
  EXPECT_EQ(handle_render_error(RenderErrorKind::OutOfMemory, "oom", Clock::now(), ctx, recent), RenderErrorAnswer::StopRendering);
  EXPECT_EQ(exit_code, 1);
  content::device_loss_reported() = false;
  handle_render_error(RenderErrorKind::DeviceLost, "gone", Clock::now(), ctx, recent);
  handle_render_error(RenderErrorKind::DeviceLost, "gone again", Clock::now(), ctx, recent);
  // The out-of-memory error had the same callbacks and did not call show_box, so this one box is
  // the first loss's; the second loss found the flag raised.
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(content::device_loss_reported());
  RenderErrorContext quiet{[&](int c) { exit_code = c; }, [&] { ++boxes; }, true};
  content::device_loss_reported() = false;
  handle_render_error(RenderErrorKind::DeviceLost, "gone", Clock::now(), quiet, recent);
  EXPECT_EQ(boxes, 1) << "a test run never shows the box";
}

// Each app's handler counts its own validation errors: three in one app do
// not bring a second app in the process to its fourth.
TEST(RecordsPerApp, ValidationErrorsCountPerApp) {
  eng::App first, second;
  first.add_plugin<DeviceLostPlugin>();
  second.add_plugin<DeviceLostPlugin>();
  // Goes through the handler stored in the app, which uses the real clock, so the reports must
  // come within five seconds to count together.
  auto report = [](eng::App& app) {
    return app.world().resource<eng::RenderErrorHandler>().handle(
        app.world(), eng::RenderError{RenderErrorKind::Validation, "v"});
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(report(first), RenderErrorAnswer::KeepRendering);
  EXPECT_EQ(report(second), RenderErrorAnswer::KeepRendering) << "the second app's first error";
  EXPECT_FALSE(second.exit_requested());
}

TEST(CrashLog, ReadbackFailureRecognition) {
  // The name of the call is not enough, nor is the error text: these cases need both to count as a
  // readback failure.
  EXPECT_TRUE(is_readback_failure("buffer get_mapped_range: Validation Error"));
  EXPECT_TRUE(is_readback_failure("get_mapped_range: buffer is invalid"));
  EXPECT_FALSE(is_readback_failure("get_mapped_range failed"));
  EXPECT_FALSE(is_readback_failure("Validation Error"));
  EXPECT_EQ(readback_failure_line("src/a.cpp:3:7", "get_mapped_range x\r\nsecond"),
            "GPU device lost: a GPU readback failed (src/a.cpp:3:7: get_mapped_range x)\n");
}

// Runs `body` in a child process with the crash log installed on `log`;
// returns the child's wait status.
template <class F>
int in_child(const std::filesystem::path& log, F body) {
  // The fork keeps what the body changes, such as limits, environment variables and the loss flag,
  // out of the test process.
  pid_t pid = ::fork();
  if (pid == 0) {
    install_crash_log(log);
    // A body that returns ends in _exit(0), which skips the exit handlers and unflushed output
    // inherited from the parent. Status 0 then fails the tests, which expect a signal or code 1.
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// Gives a test its own log path, made of process id and test name so that parallel runs do not
// share a file. The file is removed before and after, since a leftover entry would be read as the
// child's.
class CrashChild : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = std::filesystem::temp_directory_path() /
           ("tw_crash_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log");
    std::filesystem::remove(log_);
  }
  void TearDown() override { std::filesystem::remove(log_); }
  // A missing log reads as empty text, so an empty result also covers a child that wrote no file.
  std::string log_text() { return base::read_text_file(log_).value_or(""); }
  std::filesystem::path log_;
};

TEST_F(CrashChild, PanicWritesOneEntryWithBacktraceAndStillAborts) {
  int status = in_child(log_, [] { base::panic("boom in test", "x.cpp:1"); });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  std::string text = log_text();
  EXPECT_EQ(text.rfind("CRASH: boom in test at x.cpp:1\n", 0), 0u) << text;
  EXPECT_EQ(text.find("CRASH:", 1), std::string::npos) << "the abort after a panic writes no second entry";
  // The entry's own line is 31 characters, so at least ten more must follow it.
  EXPECT_GT(text.size(), 40u) << "a backtrace follows";
}

TEST_F(CrashChild, FatalSignalIsLoggedAndKeepsItsDefaultAction) {
#ifdef TW_SANITIZE
  GTEST_SKIP() << "the address sanitizer owns fatal signals in this build";
#endif
  int status = in_child(log_, [] { ::raise(SIGSEGV); });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_EQ(log_text().rfind("CRASH: fatal signal ", 0), 0u);
}

TEST_F(CrashChild, UncaughtExceptionIsLogged) {
  // An exception leaving a thread's function ends the process through terminate.
  int status = in_child(log_, [] { std::thread([] { throw std::runtime_error("thrown far"); }).join(); });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_NE(log_text().find("CRASH: uncaught exception: thrown far"), std::string::npos);
}

// Running out of memory, in every form it reaches the program, ends it with
// one out-of-memory line and status 1: no abort, no crash entry.
TEST_F(CrashChild, OutOfMemoryEndsWithOneLineAndStatusOne) {
#ifdef TW_SANITIZE
  GTEST_SKIP() << "the address sanitizer's allocator owns failed allocations in this build";
#endif
  const struct {
    const char* what;
    std::function<void()> body;
  } cases[] = {
      {"a refused operator new",
       [] {
         // Kept where the compiler must store it, so the request is made.
         [[maybe_unused]] static char* volatile kept = nullptr;
         // Being volatile, the size is not a compile-time constant. 2^62 bytes is below the
         // largest array size, so the request reaches the allocator instead of failing as a bad
         // length.
         volatile std::size_t huge = std::size_t{1} << 62;
         kept = new char[huge];
       }},
      {"a refused operator new on another thread",
       [] {
         std::thread([] {
           std::vector<std::uint64_t> v;
           // 2^44 elements of 8 bytes are 2^47 bytes, within the vector's max_size, so this fails
           // as bad_alloc and not as length_error.
           v.resize(std::size_t{1} << 44);
         }).join();
       }},
      {"a bad_alloc thrown outright", [] { std::thread([] { throw std::bad_alloc(); }).join(); }},
      {"under an address-space limit",
       [] {
         rlimit limit{256u << 20, 256u << 20};
         ::setrlimit(RLIMIT_AS, &limit);
         // The loop asks for 1 GiB in pieces of 1 MiB under a 256 MiB limit, so an allocation of
         // ordinary size is the one that fails.
         std::vector<std::vector<char>> held;
         for (int i = 0; i < 1024; ++i) held.emplace_back(std::size_t{1} << 20, 'x');
       }},
      {"a thread refused for lack of memory at a place that starts one",
       [] { base::thread_refused(std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again))); }},
      {"a thread without room for its stack under an address-space limit",
       [] {
         // Little more than what the process holds now: a thread's stack does not fit.
         std::vector<std::thread> threads;
         // Reserved before the limit is set, so that growing the vector does not need memory
         // afterwards.
         threads.reserve(64);
         std::size_t in_use = 0;
         if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
           unsigned long pages = 0;
           // The first field of statm is the total address space in pages, the same measure that
           // RLIMIT_AS limits.
           if (std::fscanf(f, "%lu", &pages) == 1) in_use = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
           std::fclose(f);
         }
         rlimit limit{in_use + (1u << 20), in_use + (1u << 20)};
         ::setrlimit(RLIMIT_AS, &limit);
         for (int i = 0; i < 64; ++i) {
           try {
             // The sleep keeps earlier threads alive, so their stacks add up instead of being
             // reused.
             threads.emplace_back([] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
           } catch (const std::system_error& e) {
             base::thread_refused(e);
           }
         }
         for (auto& t : threads) t.join();
       }},
  };
  for (const auto& c : cases) {
    // The cases share one path, so the line left by the case before must go first.
    std::filesystem::remove(log_);
    int status = in_child(log_, c.body);
    ASSERT_TRUE(WIFEXITED(status)) << c.what << ": ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.what;
    const std::string text = log_text();
    EXPECT_NE(text.find(" error " + std::string(kOutOfMemoryLine) + "\n"), std::string::npos) << c.what << ": " << text;
    EXPECT_EQ(text.find("CRASH"), std::string::npos) << c.what << ": " << text;
  }
}

TEST_F(CrashChild, ReadbackPanicQuitsWithCodeOneWithoutABox) {
  int status = in_child(log_, [] {
    ::setenv("TARNWICK_LOSEDEVICE", "1", 1);  // a test switch: no message box
    content::device_loss_reported() = false;            // earlier tests in this process may have raised it
    base::panic("get_mapped_range: Validation Error\ndetails", "r.cpp:9:2");
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // Equality also rules out a crash entry, and shows that the second line of the message is left
  // out.
  EXPECT_EQ(log_text(), "GPU device lost: a GPU readback failed (r.cpp:9:2: get_mapped_range: Validation Error)\n");
}

TEST_F(CrashChild, ALaterReadbackPanicWaitsForTheFirstReportToEndTheRun) {
  int status = in_child(log_, [] {
    ::setenv("TARNWICK_LOSEDEVICE", "1", 1);
    content::device_loss_reported() = true;  // another thread reported the loss and is closing the game
    // Detached because this thread is expected to wait for good, which would make a join hang.
    std::thread([] { base::panic("get_mapped_range: buffer is invalid", "r.cpp:1:1"); }).detach();
    // Gives the other thread time to abort or write, which the status or the log would then show.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::_exit(1);  // the first report's exit
  });
  ASSERT_TRUE(WIFEXITED(status)) << "the second panic must not abort the process";
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(log_text(), "");
}

}  // namespace
}  // namespace device_lost
