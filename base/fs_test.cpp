// Atomic writes: what reaches the disk and in which order, and writers that
// race on one file. fsync and rename are wrapped here to record the calls the
// writes make (this executable's definitions take the place of the C
// library's).
#include <fcntl.h>
#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/fs.hpp"

namespace {
std::mutex g_calls_mutex;
bool g_recording = false;
std::vector<std::string> g_calls;

void record(std::string call) {
  std::lock_guard lock(g_calls_mutex);
  if (g_recording) g_calls.push_back(std::move(call));
}

std::string fd_path(int fd) {
  char buf[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  return n < 0 ? std::string("?") : std::string(buf, static_cast<std::size_t>(n));
}
}  // namespace

extern "C" int fsync(int fd) {
  record("fsync " + fd_path(fd));
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int rename(const char* from, const char* to) {
  record(std::string("rename ") + from + " " + to);
  return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace {

std::filesystem::path fresh_dir(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return std::filesystem::canonical(dir);
}

TEST(AtomicWrite, SyncsTheFileThenRenamesThenSyncsTheFolder) {
  const auto dir = fresh_dir("tw_fs_sync");
  const auto file = dir / "settings.txt";
  {
    std::lock_guard lock(g_calls_mutex);
    g_calls.clear();
    g_recording = true;
  }
  ASSERT_TRUE(base::atomic_write_file(file, std::string_view("volume = 3\n")));
  std::vector<std::string> calls;
  {
    std::lock_guard lock(g_calls_mutex);
    g_recording = false;
    calls = g_calls;
  }
  ASSERT_EQ(calls.size(), 3u) << ::testing::PrintToString(calls);
  EXPECT_TRUE(calls[0].starts_with("fsync " + file.string() + ".")) << calls[0];
  EXPECT_TRUE(calls[0].ends_with(".tmp")) << calls[0];
  EXPECT_EQ(calls[1], "rename " + calls[0].substr(6) + " " + file.string());
  EXPECT_EQ(calls[2], "fsync " + dir.string());
  std::filesystem::remove_all(dir);
}

TEST(AtomicWrite, WritersRacingOnOneFileEachLeaveAWholeFile) {
  const auto dir = fresh_dir("tw_fs_race");
  const auto file = dir / "shared.bin";
  const std::string a(64 * 1024, 'a'), b(48 * 1024, 'b');
  std::atomic<int> failures{0};
  auto writer = [&](const std::string& text) {
    for (int i = 0; i < 150; ++i)
      if (!base::atomic_write_file(file, std::string_view(text))) ++failures;
  };
  std::thread first(writer, a), second(writer, b);
  std::thread reader([&] {
    for (int i = 0; i < 300; ++i) {
      auto text = base::read_text_file(file);
      if (text && !text->empty()) EXPECT_TRUE(*text == a || *text == b) << "a torn file of " << text->size() << " bytes";
    }
  });
  first.join();
  second.join();
  reader.join();
  EXPECT_EQ(failures, 0);
  auto final_text = base::read_text_file(file);
  ASSERT_TRUE(final_text);
  EXPECT_TRUE(*final_text == a || *final_text == b);
  // Nothing but the file is left in the folder.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"shared.bin"});
  std::filesystem::remove_all(dir);
}

TEST(CreateFolders, ReportsWhyAFolderCannotBeMade) {
  const auto dir = fresh_dir("tw_fs_folders");
  ASSERT_TRUE(base::create_folders(dir / "a" / "b"));
  EXPECT_TRUE(base::create_folders(dir / "a" / "b")) << "an existing folder is fine";
  ASSERT_TRUE(base::atomic_write_file(dir / "plain", std::string_view("x")));
  for (const auto& bad : {dir / "plain", dir / "plain" / "below"}) {
    auto r = base::create_folders(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().message(), "creating " + bad.string());
    ASSERT_NE(r.error().cause(), nullptr);
    EXPECT_FALSE(r.error().cause()->message().empty());
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
