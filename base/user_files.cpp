#include "base/user_files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <utility>

#include "base/links.hpp"
#include "base/utf8.hpp"

namespace base {
namespace {

Error os_error(std::string what, const std::filesystem::path& path, int err) {
  return Error(what + " " + path.string(), Error(std::strerror(err)));
}

// The whole file, or the errno of the open or read that failed.
std::expected<std::vector<std::uint8_t>, int> read_all(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  std::vector<std::uint8_t> out;
  std::uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return std::unexpected(err);
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return out;
}

std::string size_text(std::uint64_t bytes) {
  if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

const char* file_kind(unsigned mode) {
  if (S_ISFIFO(mode)) return "a named pipe, not a regular file";
  if (S_ISDIR(mode)) return "a folder, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  return "not a regular file";
}

Result<std::optional<std::string>> read_user_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
  // Opened without blocking, so a named pipe with no writer cannot hold the
  // caller, then refused by what it is before a byte is read.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    return fail(os_error("reading", path, errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) return fail(os_error("reading", path, errno));
  if (!S_ISREG(st.st_mode)) return fail(Error("reading " + path.string(), Error(file_kind(st.st_mode))));
  const auto too_large = [&] {
    return fail(Error("reading " + path.string(), Error("larger than " + size_text(max_bytes))));
  };
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return too_large();
  // The file may grow while it is read: at most one byte past the limit is read.
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const std::uint64_t room = max_bytes + 1 - out.size();
    ssize_t n = ::read(fd, buf, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buf, room)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error("reading", path, errno));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > max_bytes) return too_large();
  }
  return std::optional<std::string>(std::move(out));
}

Result<std::optional<std::string>> read_user_text(const std::filesystem::path& path, std::uint64_t max_bytes) {
  auto text = TW_TRY(read_user_file(path, max_bytes));
  if (text && !is_valid_utf8(*text)) return fail(Error("reading " + path.string(), Error("not UTF-8 text")));
  return text;
}

Result<std::optional<std::vector<std::uint8_t>>> read_file_if_present(const std::filesystem::path& path) {
  auto bytes = read_all(path);
  if (bytes) return std::optional<std::vector<std::uint8_t>>(std::move(*bytes));
  if (bytes.error() == ENOENT) return std::nullopt;
  return fail(os_error("reading", path, bytes.error()));
}

Result<std::optional<std::string>> read_text_file_if_present(const std::filesystem::path& path) {
  auto bytes = TW_TRY(read_file_if_present(path));
  if (!bytes) return std::nullopt;
  return std::optional<std::string>(std::string(bytes->begin(), bytes->end()));
}

Result<std::filesystem::path> keep_file_aside(const std::filesystem::path& link) {
  // A link to a regular file keeps its place: the file it leads to is moved
  // aside, so the next write through the link makes that file anew. A link to
  // anything else (a device, a pipe, nowhere) is itself what goes aside.
  std::filesystem::path path = link;
  if (auto target = link_target(link); target && *target != link) {
    struct stat st;
    if (::stat(target->c_str(), &st) == 0 && S_ISREG(st.st_mode)) path = *target;
  }
  std::filesystem::path aside;
  for (int n = 0;; ++n) {
    aside = path;
    aside += n == 0 ? std::string(".unreadable") : ".unreadable." + std::to_string(n);
    struct stat st;
    if (::lstat(aside.c_str(), &st) != 0 && errno == ENOENT) break;
    if (n >= 1000) return fail(Error("keeping " + path.string() + " aside", Error("too many files kept aside")));
  }
  if (::rename(path.c_str(), aside.c_str()) != 0)
    return fail(Error("keeping " + path.string() + " aside as " + aside.string(), Error(std::strerror(errno))));
  return aside;
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}
FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::optional<FolderLock>> lock_folder(const std::filesystem::path& folder) {
  // The folder itself carries the lock: no lock file to leave behind.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(os_error("locking", folder, errno));
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EINTR) continue;
    ::close(fd);
    if (err == EWOULDBLOCK) return std::optional<FolderLock>();
    return fail(os_error("locking", folder, err));
  }
  return std::optional<FolderLock>(FolderLock(fd));
}

std::optional<long> temp_file_writer(const std::filesystem::path& path) {
  // "<name>.<pid>-<n>.tmp": digits, a dash, digits, then ".tmp".
  const std::string name = path.filename().string();
  if (!name.ends_with(".tmp")) return std::nullopt;
  const std::string_view stem = std::string_view(name).substr(0, name.size() - 4);
  const std::size_t dash = stem.rfind('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::size_t dot = stem.rfind('.', dash);
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view pid = stem.substr(dot + 1, dash - dot - 1), serial = stem.substr(dash + 1);
  auto digits = [](std::string_view t) {
    return !t.empty() && t.size() <= 18 && t.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(pid) || !digits(serial)) return std::nullopt;
  return std::stol(std::string(pid));
}

namespace {
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

std::int64_t clock_nanos(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return std::int64_t{t.tv_sec} * kNanosPerSecond + t.tv_nsec;
}

// When the process `pid` started, in nanoseconds of the wall clock; none
// when its record cannot be read (it ended, or there is no /proc).
std::optional<std::int64_t> process_start_nanos(long pid) {
  auto text = read_all("/proc/" + std::to_string(pid) + "/stat");
  if (!text) return std::nullopt;
  // The name in parentheses may hold spaces and parentheses: the fields
  // after the last ')' are the state (3rd field), then the rest; the start
  // is the 22nd, in clock ticks since boot.
  const std::string line(text->begin(), text->end());
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::size_t at = close + 1;
  for (int field = 3; field < 22; ++field) {
    at = line.find(' ', at + 1);
    if (at == std::string::npos) return std::nullopt;
  }
  const long long ticks = std::strtoll(line.c_str() + at + 1, nullptr, 10);
  const long per_second = ::sysconf(_SC_CLK_TCK);
  if (ticks <= 0 || per_second <= 0) return std::nullopt;
  const std::int64_t since_boot =
      ticks / per_second * kNanosPerSecond + ticks % per_second * kNanosPerSecond / per_second;
  return clock_nanos(CLOCK_REALTIME) - clock_nanos(CLOCK_BOOTTIME) + since_boot;
}
}  // namespace

bool temp_file_writer_running(const std::filesystem::path& path, long writer) {
  if (writer <= 0) return true;  // not a writer's id: leave the file alone
  if (::kill(static_cast<pid_t>(writer), 0) != 0 && errno == ESRCH) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return true;
  const auto started = process_start_nanos(writer);
  if (!started) return true;
  const std::int64_t changed = std::int64_t{st.st_mtim.tv_sec} * kNanosPerSecond + st.st_mtim.tv_nsec;
  // A second's margin for the clock's steps and the start's ticks: a writer
  // changes its file after it starts, and an id comes round again only after
  // the machine has handed out all the others.
  return *started <= changed + kNanosPerSecond;
}

namespace {

void remove_stale_in(const std::filesystem::path& folder, int depth, std::vector<std::filesystem::path>& removed) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const auto& entry = *it;
    std::error_code kind_ec;
    if (entry.is_symlink(kind_ec)) continue;
    if (entry.is_directory(kind_ec)) {
      if (depth > 0) remove_stale_in(entry.path(), depth - 1, removed);
      continue;
    }
    if (!entry.is_regular_file(kind_ec)) continue;
    const auto pid = temp_file_writer(entry.path());
    if (!pid || *pid == static_cast<long>(::getpid()) || temp_file_writer_running(entry.path(), *pid)) continue;
    if (::unlink(entry.path().c_str()) == 0) removed.push_back(entry.path());
  }
}
}  // namespace

std::vector<std::filesystem::path> remove_stale_temp_files(const std::filesystem::path& folder, int depth) {
  std::vector<std::filesystem::path> removed;
  remove_stale_in(folder, depth, removed);
  return removed;
}

}  // namespace base
