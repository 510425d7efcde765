#include "base/user_files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <expected>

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

}  // namespace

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

Result<std::filesystem::path> keep_file_aside(const std::filesystem::path& path) {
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
bool process_running(long pid) {
  if (pid <= 0) return true;  // not a writer's id: leave the file alone
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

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
    if (!pid || *pid == static_cast<long>(::getpid()) || process_running(*pid)) continue;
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
