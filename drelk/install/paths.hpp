#pragma once
// Paths inside an outside game's install: archives of "main", map and zone
// fastfiles, Harnak's user-made maps under "usermaps".
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "drelk/qzd/archive.hpp"

namespace drelk {

using PathList = std::vector<std::filesystem::path>;

// The ".qzd" files (any ASCII case) of a folder, sorted by file name bytes.
base::Result<PathList> list_archives(const std::filesystem::path& folder);

std::filesystem::path drelk_main_dir(const std::filesystem::path& install);
base::Result<PathList> drelk_list_main_archives(const std::filesystem::path& install);
std::vector<std::string> drelk_list_usermaps(const std::filesystem::path& install);
PathList drelk_list_usermap_archives(const std::filesystem::path& install, std::string_view map);
base::Result<PathList> drelk_map_archives(const std::filesystem::path& install, std::string_view map);
std::filesystem::path drelk_map_fastfile_path(const std::filesystem::path& install, std::string_view map);
// Every zone fastfile of the install's "zone/english" folder (".ff" in any
// ASCII case), sorted by file name bytes; empty when the folder cannot be
// listed.
PathList drelk_list_zone_fastfiles(const std::filesystem::path& install);

base::Result<PathList> tosvik_list_main_archives(const std::filesystem::path& install);
std::optional<std::string> tosvik_install_language(const std::filesystem::path& install);
PathList tosvik_zone_paths(const std::filesystem::path& install, std::string_view zone);
std::filesystem::path tosvik_zone_path(const std::filesystem::path& install, std::string_view zone);

base::Result<std::shared_ptr<const QzdArchiveSet>> tosvik_mount_main_archives(const std::filesystem::path& install);

base::Result<PathList> ulkor_list_main_archives(const std::filesystem::path& install);
base::Result<std::shared_ptr<const QzdArchiveSet>> ulkor_mount_main_archives(const std::filesystem::path& install);
base::Result<PathList> peskar_list_main_archives(const std::filesystem::path& install);

}  // namespace drelk
