#pragma once
// qzd archives: zip files mounted in order as one read-only file system
// addressed by game paths ("images/foo.qzi"). Later archives shadow earlier
// ones; inside one archive the later entry wins.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace drelk {

class QzdArchiveSet;

// Backslashes become slashes and A-Z become a-z; nothing else changes.
std::string qzd_normalize_path(std::string_view path);

// Opens every archive in mount order and indexes its entries.
base::Result<std::shared_ptr<const QzdArchiveSet>> qzd_mount_archives(std::span<const std::filesystem::path> paths);

// The whole file; none when no archive holds the path; an error when the
// indexed entry cannot be read.
base::Result<std::optional<std::vector<std::uint8_t>>> qzd_read_file(const QzdArchiveSet& set, std::string_view path);

class QzdArchiveSet {
 public:
  QzdArchiveSet(const QzdArchiveSet&) = delete;
  QzdArchiveSet& operator=(const QzdArchiveSet&) = delete;
  ~QzdArchiveSet();

  std::size_t archive_count() const;
  const std::string& archive_path(std::size_t i) const;
  // Distinct normalised paths in the index.
  std::size_t indexed_paths() const;
  // (archive number, entry number) of a game path, for diagnostics.
  std::optional<std::pair<std::size_t, std::uint64_t>> locate(std::string_view path) const;
  // Every normalised path of the index, in no particular order.
  std::vector<std::string> paths() const;

 private:
  struct Impl;
  explicit QzdArchiveSet(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;

  friend base::Result<std::shared_ptr<const QzdArchiveSet>> qzd_mount_archives(std::span<const std::filesystem::path>);
  friend base::Result<std::optional<std::vector<std::uint8_t>>> qzd_read_file(const QzdArchiveSet&, std::string_view);
};

}  // namespace drelk
