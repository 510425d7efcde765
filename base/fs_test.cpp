// Atomic writes: what reaches the disk and in which order, and writers that
// race on one file. fsync and rename are wrapped here to record the calls the
// writes make (this executable's definitions take the place of the C
// library's).
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/fs.hpp"
#include "base/user_files.hpp"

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
      if (text && !text->empty()) {
        EXPECT_TRUE(*text == a || *text == b) << "a torn file of " << text->size() << " bytes";
      }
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

// Runs `check` in a child process without the rights of root (a root test
// run reads every file whatever its mode); the child's exit status is the
// number of failed expectations.
int in_unprivileged_child(const std::function<int()>& check) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    ::_exit(check());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST(ReadFile, TellsAMissingFileFromOneThatCannotBeRead) {
  const auto dir = fresh_dir("tw_fs_read");
  ASSERT_TRUE(base::atomic_write_file(dir / "text", std::string_view("abc")));
  std::filesystem::create_directory(dir / "folder");
  auto present = base::read_text_file_if_present(dir / "text");
  ASSERT_TRUE(present);
  EXPECT_EQ(present->value_or("?"), "abc");
  for (const auto& missing : {dir / "none", dir / "gone" / "none"}) {
    auto r = base::read_file_if_present(missing);
    ASSERT_TRUE(r) << missing;
    EXPECT_FALSE(r->has_value()) << missing;
  }
  // A folder in the file's place, a file in a folder's place, and an input
  // error of the device (the process's own memory at address 0 reads as one).
  const struct {
    std::filesystem::path path;
    std::string reason;
  } unreadable[] = {{dir / "folder", std::strerror(EISDIR)},
                    {dir / "text" / "below", std::strerror(ENOTDIR)},
                    {"/proc/self/mem", std::strerror(EIO)}};
  for (const auto& c : unreadable) {
    auto r = base::read_file_if_present(c.path);
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error().to_string(), "reading " + c.path.string() + ": " + c.reason);
    auto plain = base::read_file(c.path);
    ASSERT_FALSE(plain) << c.path;
    EXPECT_EQ(plain.error(), r.error());
  }
  // No permission to read: reported as such.
  ASSERT_TRUE(base::atomic_write_file(dir / "locked", std::string_view("x")));
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::none);
  const std::filesystem::path locked = dir / "locked";
  EXPECT_EQ(in_unprivileged_child([&] {
              auto r = base::read_text_file_if_present(locked);
              return !r && r.error().to_string() == "reading " + locked.string() + ": " + std::strerror(EACCES) ? 0 : 1;
            }),
            0);
  std::filesystem::remove_all(dir);
}

// Every per-user store reads through one helper: only a regular file within
// the size limit is read; a named pipe, a device, a folder or a file too large
// is refused at once (none of them may hold the program or its memory), and
// a missing file is no error.
TEST(ReadUserFile, ReadsOnlyRegularFilesWithinTheLimit) {
  const auto dir = fresh_dir("tw_fs_user");
  constexpr std::uint64_t kLimit = 1000;
  ASSERT_TRUE(base::atomic_write_file(dir / "stats.txt", std::string_view("2301 5\n")));
  ASSERT_TRUE(base::atomic_write_file(dir / "full.txt", std::string(kLimit, 'x')));
  ASSERT_TRUE(base::atomic_write_file(dir / "over.txt", std::string(kLimit + 1, 'x')));
  ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero.txt");
  std::filesystem::create_symlink(dir / "stats.txt", dir / "link.txt");
  std::filesystem::create_directory(dir / "folder.txt");
  const struct {
    const char* name;
    std::optional<std::string> text;  // what reads, when it reads
    const char* reason;               // the cause of the refusal, else null
  } cases[] = {
      {"stats.txt", "2301 5\n", nullptr},
      {"link.txt", "2301 5\n", nullptr},  // a link to a regular file is followed
      {"full.txt", std::string(kLimit, 'x'), nullptr},
      {"missing.txt", std::nullopt, nullptr},
      {"over.txt", {}, "larger than 1000 bytes"},
      {"pipe.txt", {}, "a named pipe, not a regular file"},
      {"zero.txt", {}, "a device, not a regular file"},
      {"folder.txt", {}, "a folder, not a regular file"},
  };
  for (const auto& c : cases) {
    const auto path = dir / c.name;
    auto r = base::read_user_file(path, kLimit);
    if (c.reason) {
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error().to_string(), "reading " + path.string() + ": " + c.reason) << c.name;
    } else {
      ASSERT_TRUE(r) << c.name << ": " << r.error().to_string();
      EXPECT_EQ(*r, c.text) << c.name;
    }
  }
  // The program's own limit, in the words of its warning.
  ASSERT_TRUE(base::atomic_write_file(dir / "big.txt", std::string(base::kUserFileMaxBytes + 1, '1')));
  auto big = base::read_user_file(dir / "big.txt");
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().to_string(), "reading " + (dir / "big.txt").string() + ": larger than 4 MiB");
  // A refused file can be kept aside like any unreadable one.
  auto kept = base::keep_file_aside(dir / "pipe.txt");
  ASSERT_TRUE(kept) << kept.error().to_string();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "pipe.txt")));
  std::filesystem::remove_all(dir);
}

// One holder of a folder at a time; the lock goes with its holder, also
// when the holder is a process that ends without a word.
TEST(FolderLock, OneHolderAtATimeAndNoneAfterItsEnd) {
  const auto dir = fresh_dir("tw_fs_lock");
  {
    auto first = base::lock_folder(dir);
    ASSERT_TRUE(first) << first.error().to_string();
    ASSERT_TRUE(first->has_value());
    auto second = base::lock_folder(dir);
    ASSERT_TRUE(second) << second.error().to_string();
    EXPECT_FALSE(second->has_value()) << "a second holder while the first lives";
    base::FolderLock moved = std::move(**first);
    EXPECT_FALSE(base::lock_folder(dir)->has_value()) << "a moved lock is still held";
  }
  auto again = base::lock_folder(dir);
  ASSERT_TRUE(again && again->has_value()) << "released with its holder";
  again->reset();
  // A child process takes it and is killed: the lock does not outlive it.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto held = base::lock_folder(dir);
    const char c = held && held->has_value() ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  EXPECT_FALSE(base::lock_folder(dir)->has_value()) << "held by the child";
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(base::lock_folder(dir)->has_value()) << "the killed child's lock is gone";
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_FALSE(base::lock_folder(dir / "missing"));
  std::filesystem::remove_all(dir);
}

TEST(KeepFileAside, TakesTheFirstFreeName) {
  const auto dir = fresh_dir("tw_fs_aside");
  const auto file = dir / "store.txt";
  for (const char* want : {"store.txt.unreadable", "store.txt.unreadable.1", "store.txt.unreadable.2"}) {
    ASSERT_TRUE(base::atomic_write_file(file, std::string_view(want)));
    auto kept = base::keep_file_aside(file);
    ASSERT_TRUE(kept) << kept.error().to_string();
    EXPECT_EQ(*kept, dir / want);
    EXPECT_EQ(base::read_text_file(*kept).value_or(""), want) << "each kept file holds what it held";
    EXPECT_FALSE(std::filesystem::exists(file));
  }
  auto none = base::keep_file_aside(dir / "absent");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(),
            "keeping " + (dir / "absent").string() + " aside as " + (dir / "absent.unreadable").string());
  std::filesystem::remove_all(dir);
}

// A per-user file that is a symbolic link stays one: the write and the
// keeping aside reach the file it leads to. A link to something that is not a
// regular file is not written through.
TEST(AtomicWrite, WritesThroughSymbolicLinksAndKeepsThem) {
  namespace fs = std::filesystem;
  const auto dir = fresh_dir("tw_fs_links");
  fs::create_directories(dir / "elsewhere");
  ASSERT_TRUE(base::atomic_write_file(dir / "elsewhere/stats.txt", std::string_view("old\n")));
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  fs::create_symlink("elsewhere/stats.txt", dir / "relative.txt");
  fs::create_symlink(dir / "relative.txt", dir / "chain.txt");
  fs::create_symlink(dir / "elsewhere/new.txt", dir / "dangling.txt");
  fs::create_symlink("/dev/null", dir / "device.txt");
  fs::create_symlink(dir / "pipe", dir / "pipe.txt");
  fs::create_symlink(dir / "loop_b.txt", dir / "loop_a.txt");
  fs::create_symlink(dir / "loop_a.txt", dir / "loop_b.txt");
  const struct {
    const char* link;
    const char* lands;   // the file that holds the new text, else null
    const char* reason;  // the refusal's cause, else null
  } cases[] = {
      {"relative.txt", "elsewhere/stats.txt", nullptr},
      {"chain.txt", "elsewhere/stats.txt", nullptr},
      {"dangling.txt", "elsewhere/new.txt", nullptr},
      {"device.txt", nullptr, "it leads to a device, not a regular file"},
      {"pipe.txt", nullptr, "it leads to a named pipe, not a regular file"},
      {"loop_a.txt", nullptr, "Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    const auto link = dir / c.link;
    auto w = base::atomic_write_file(link, std::string_view(c.link));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << c.link << ": the link stays a link";
    if (c.reason) {
      ASSERT_FALSE(w) << c.link;
      EXPECT_EQ(w.error().cause() ? w.error().cause()->message() : "", c.reason) << c.link;
      continue;
    }
    ASSERT_TRUE(w) << c.link << ": " << w.error().to_string();
    EXPECT_EQ(base::read_text_file(dir / c.lands).value_or(""), c.link) << c.link;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / c.lands))) << c.link;
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "pipe")));
  for (const auto& e : fs::recursive_directory_iterator(dir))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path() << " left behind";

  // Kept aside through a link to a regular file: the file moves beside
  // itself and the link stays, so the next write makes the file anew.
  auto kept = base::keep_file_aside(dir / "chain.txt");
  ASSERT_TRUE(kept) << kept.error().to_string();
  EXPECT_EQ(*kept, dir / "elsewhere/stats.txt.unreadable");
  EXPECT_EQ(base::read_text_file(*kept).value_or(""), "chain.txt");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "chain.txt")));
  ASSERT_TRUE(base::atomic_write_file(dir / "chain.txt", std::string_view("new\n")));
  EXPECT_EQ(base::read_text_file(dir / "elsewhere/stats.txt").value_or(""), "new\n");
  // A link to a device is itself what goes aside; the device stays.
  kept = base::keep_file_aside(dir / "device.txt");
  ASSERT_TRUE(kept) << kept.error().to_string();
  EXPECT_EQ(*kept, dir / "device.txt.unreadable");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "device.txt")));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  fs::remove_all(dir);
}

TEST(StaleTempFiles, OnlyThoseOfEndedWritersGo) {
  const struct {
    const char* name;
    std::optional<long> writer;
  } names[] = {{"stats.txt.123-0.tmp", 123},    {"mp_yard-1700000000.csv.4567-12.tmp", 4567},
               {"light.bin.tmp", std::nullopt}, {"a.b-1.tmp", std::nullopt},
               {"x.12-.tmp", std::nullopt},     {"x.-3.tmp", std::nullopt},
               {"x.1a-3.tmp", std::nullopt},    {"stats.txt", std::nullopt}};
  for (const auto& c : names) EXPECT_EQ(base::temp_file_writer(c.name), c.writer) << c.name;

  // An ended writer: a child that has exited and been waited for.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  // A running process, until its pipe closes: the writer of files it changed
  // since it started, and not of one that last changed before it started (an
  // ended writer whose id came round again on a busy machine).
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t running = ::fork();
  if (running == 0) {
    char byte;
    ::close(pipe_ends[1]);
    (void)!::read(pipe_ends[0], &byte, 1);
    ::_exit(0);
  }
  ::close(pipe_ends[0]);
  const auto dir = fresh_dir("tw_fs_stale");
  std::filesystem::create_directories(dir / "recordings" / "deeper");
  const auto dead = [&](const std::string& n) { return n + "." + std::to_string(ended) + "-0.tmp"; };
  const auto live = [](const std::string& n, long pid) { return n + "." + std::to_string(pid) + "-0.tmp"; };
  const std::filesystem::path reused = dir / "recordings" / live("m-2.csv", running);
  const std::vector<std::filesystem::path> gone = {dir / dead("stats.txt"), dir / "recordings" / dead("m-1.csv"),
                                                   dir / "recordings" / "deeper" / dead("x"), reused};
  const std::vector<std::filesystem::path> stay = {dir / live("stats.txt", ::getpid()), dir / live("supply.txt", 1),
                                                   dir / live("campaign.txt", running), dir / "light.bin.tmp",
                                                   dir / "stats.txt"};
  for (const auto& p : gone) ASSERT_TRUE(base::atomic_write_file(p, std::string_view("x")));
  for (const auto& p : stay) ASSERT_TRUE(base::atomic_write_file(p, std::string_view("x")));
  std::filesystem::last_write_time(reused, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_TRUE(base::temp_file_writer_running(dir / live("campaign.txt", running), running));
  EXPECT_FALSE(base::temp_file_writer_running(reused, running));
  auto removed = base::remove_stale_temp_files(dir);
  std::sort(removed.begin(), removed.end());
  auto want = gone;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(removed, want);
  for (const auto& p : gone) EXPECT_FALSE(std::filesystem::exists(p)) << p;
  for (const auto& p : stay) EXPECT_TRUE(std::filesystem::exists(p)) << p;
  // A depth of 0 looks only at the folder itself.
  ASSERT_TRUE(base::atomic_write_file(dir / "recordings" / dead("again"), std::string_view("x")));
  EXPECT_TRUE(base::remove_stale_temp_files(dir, 0).empty());
  ::close(pipe_ends[1]);
  ::waitpid(running, nullptr, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
