#include "base/fs.hpp"

#include "base/links.hpp"
#include "base/user_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

namespace base {
namespace {
Error os_error(std::string what, const std::filesystem::path& path, int err) {
  return Error(what + " " + path.string(), Error(std::strerror(err)));
}

// A temporary name beside `path` that no other writer uses: the process id
// and a per-process counter, created exclusively so a leftover from a killed
// writer is never reused.
int open_unique_temp(const std::filesystem::path& path, std::filesystem::path& tmp) {
  static std::atomic<std::uint64_t> counter{0};
  for (;;) {
    tmp = path;
    tmp += "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
}

// Makes a rename inside `folder` durable. A folder that cannot be opened or
// a file system that cannot sync folders is not an error (the rename itself
// has happened); a failed sync is.
int sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return err == EINVAL || err == ENOTSUP ? 0 : err;
}
}  // namespace

Result<std::filesystem::path> link_target(const std::filesystem::path& path) {
  std::filesystem::path at = path;
  // As many links as the system itself follows before it gives up.
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::error_code ec;
    std::filesystem::path next = std::filesystem::read_symlink(at, ec);
    if (ec) return fail(Error("following " + path.string(), Error(ec.message())));
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return fail(Error("following " + path.string(), Error(std::strerror(ELOOP))));
}

Result<void> atomic_write_file(const std::filesystem::path& link, std::span<const std::uint8_t> bytes) {
  // Through a link, the file it leads to is replaced and the link stays.
  const std::filesystem::path path = TW_TRY(link_target(link));
  if (path != link) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      return fail(Error("writing " + link.string(), Error(std::string("it leads to ") + file_kind(st.st_mode))));
  }
  std::filesystem::path tmp;
  int fd = open_unique_temp(path, tmp);
  if (fd < 0) return fail(os_error("writing", tmp, errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      return fail(os_error("writing", tmp, err));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return fail(os_error("writing", tmp, err));
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return fail(os_error("writing", tmp, err));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return fail(os_error("renaming", tmp, err));
  }
  if (int err = sync_folder(path.parent_path()); err != 0) return fail(os_error("syncing the folder of", path, err));
  return {};
}

Result<void> create_folders(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(Error("creating " + folder.string(), Error(ec.message())));
  if (!std::filesystem::is_directory(folder, ec)) return fail(Error("creating " + folder.string(), Error(std::strerror(ENOTDIR))));
  return {};
}

Result<void> atomic_write_file(const std::filesystem::path& path, std::string_view text) {
  return atomic_write_file(path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) {
  // One read loop serves both: a missing file is an error here.
  auto bytes = TW_TRY(read_file_if_present(path));
  if (!bytes) return fail(os_error("reading", path, ENOENT));
  return std::move(*bytes);
}

Result<std::string> read_text_file(const std::filesystem::path& path) {
  auto bytes = read_file(path);
  if (!bytes) return fail(bytes.error());
  return std::string(bytes->begin(), bytes->end());
}

bool is_safe_path_component(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0' || c == ':') return false;
  return true;
}

}  // namespace base
