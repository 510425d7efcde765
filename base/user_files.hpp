#pragma once
// Reading files from outside the program (installs, per-user files) with a
// missing file told apart from one that cannot be read; the rule every
// per-user store follows for a file it could not read whole; and the
// clean-up of temporary files that killed runs leave behind.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace base {

// The whole file, none when it is not there, or the error of one that is
// there and cannot be read (no permission, a folder in its place, a read
// error of the disk), reading "reading <path>" with the system's reason as
// cause, as base::read_file's do.
Result<std::optional<std::vector<std::uint8_t>>> read_file_if_present(const std::filesystem::path& path);
Result<std::optional<std::string>> read_text_file_if_present(const std::filesystem::path& path);

// Per-user files (stats, supply drops, campaign progress, tuning, the
// balancing rating, the install folders, the chosen profile) hold a few
// thousand lines at most; one larger than this was not written by the program.
inline constexpr std::uint64_t kUserFileMaxBytes = 4u << 20;

// How every per-user file is read: the whole file as text, none when it is
// not there, or the error of one that cannot be used, which the store treats
// as it treats any file it cannot read (a warning, and the file kept aside
// before the first save). Only a regular file is read (a link to one is
// followed): a named pipe, a device (a link to /dev/zero), a socket or a
// folder in its place is refused without waiting on it, and so is a file
// larger than `max_bytes`. Errors read "reading <path>" with the reason
// ("a named pipe, not a regular file", "larger than 4 MiB") as cause.
Result<std::optional<std::string>> read_user_file(const std::filesystem::path& path,
                                                  std::uint64_t max_bytes = kUserFileMaxBytes);
// read_user_file of a file that holds UTF-8 text: one that does not is an
// error too, with "not UTF-8 text" as cause.
Result<std::optional<std::string>> read_user_text(const std::filesystem::path& path,
                                                  std::uint64_t max_bytes = kUserFileMaxBytes);

// The rule every per-user store (stats, supply drops, campaign progress,
// tuning, the balancing rating) follows for its file: a file that is there
// but cannot be read, or that holds lines the store did not understand, is
// never replaced silently. The store starts from what it could read, warns,
// and before its first save moves the old file aside with keep_file_aside.
//
// Renames `path` to the first free name of "<name>.unreadable",
// "<name>.unreadable.1", ... and returns that name; errors read "keeping
// <path> aside as <name>" with the system's reason.
Result<std::filesystem::path> keep_file_aside(const std::filesystem::path& path);

// An exclusive lock on a folder, held for as long as the value lives. The
// kernel drops it when the process ends, however it ends (a crash, SIGKILL),
// so no stale lock is ever left for the next start to judge.
class FolderLock {
 public:
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

 private:
  friend Result<std::optional<FolderLock>> lock_folder(const std::filesystem::path& folder);
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Takes the lock on `folder` without waiting: none when another holder (a
// program, or another lock value of this one) has it; an error when the
// folder cannot be opened or its file system cannot lock.
Result<std::optional<FolderLock>> lock_folder(const std::filesystem::path& folder);

// Removes the temporary files of writes ("<name>.<pid>-<n>.tmp", as
// base::atomic_write_file and the match recordings name them) in `folder`
// and its sub-folders (to `depth` levels) whose writing process has ended:
// a killed run leaves its temporary file behind, and no one will ever
// rename it. Files of running writers and of this process stay. Returns the
// files removed.
std::vector<std::filesystem::path> remove_stale_temp_files(const std::filesystem::path& folder, int depth = 3);
// The process id in a temporary file's name, none for other names.
std::optional<long> temp_file_writer(const std::filesystem::path& path);
// Whether the temporary file at `path` may still be written: its writer's id
// belongs to a running process that started before the file last changed.
// Ids are reused (a busy machine goes through them in minutes), so a process
// that started later runs under a dead writer's id. A file whose age or
// writer's start cannot be read counts as written while that id runs.
bool temp_file_writer_running(const std::filesystem::path& path, long writer);

}  // namespace base
