/*
 * Turns backslash-separated weapon text into a key/value map and answers typed questions about it.
 * Archive reads go through the parser, and the listing repeats that read for each matching path,
 * leaving out files that fail to read or parse. The accessors share one lookup convention: a
 * missing key reads as empty text, and the string views they return point into the WeaponFile,
 * which must outlive them unchanged.
 */
#include "drelk/weapon_file/weapon_file.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/number.hpp"
#include "base/utf8.hpp"
#include "drelk/qzd/archive.hpp"

namespace drelk {

std::optional<WeaponFile> parse_weapon_file(std::string_view name, std::string_view text) {
  constexpr std::string_view kMagic = "WEAPONFILE";
  const std::size_t first = text.find('\\');
  // The first backslash must sit at index 10, right after the magic; text without a backslash
  // passes only if it is the magic alone, which yields a file with no values.
  if (first == std::string_view::npos ? text.size() != kMagic.size() : first != kMagic.size()) return std::nullopt;
  if (text.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  WeaponFile out;
  out.name = std::string(name);
  if (first == std::string_view::npos) return out;
  std::size_t pos = first + 1;
  // Each pass consumes one key and its value. For example, "WEAPONFILE\a\1\b" stores a=1 and drops
  // b; a repeated key keeps its last value, and an empty value is stored.
  while (true) {
    const std::size_t key_end = text.find('\\', pos);
    if (key_end == std::string_view::npos) break;  // a trailing key without a value
    std::string key(text.substr(pos, key_end - pos));
    const std::size_t value_end = text.find('\\', key_end + 1);
    if (value_end == std::string_view::npos) {
      out.values.insert_or_assign(std::move(key), std::string(text.substr(key_end + 1)));
      break;
    }
    out.values.insert_or_assign(std::move(key), std::string(text.substr(key_end + 1, value_end - key_end - 1)));
    pos = value_end + 1;
  }
  return out;
}

std::optional<WeaponFile> read_weapon_file(const QzdArchiveSet& archives, std::string_view path) {
  auto bytes = qzd_read_file(archives, path);
  if (!bytes || !*bytes) return std::nullopt;
  std::string_view name = path;
  while (name.starts_with(kWeaponFileFolder)) name.remove_prefix(kWeaponFileFolder.size());
  // The parser copies the name and all values, so the result does not depend on the decoded
  // buffer.
  return parse_weapon_file(name, base::utf8_lossy(**bytes));
}

std::vector<WeaponFile> list_weapon_files(const QzdArchiveSet& archives) {
  std::vector<WeaponFile> out;
  for (const std::string& path : archives.paths()) {
    if (path.size() <= 10 || !path.starts_with(kWeaponFileFolder)) continue;
    if (auto file = read_weapon_file(archives, path)) out.push_back(std::move(*file));
  }
  // Stable, so files with equal names stay in the order the archive set listed their paths.
  std::stable_sort(out.begin(), out.end(), [](const WeaponFile& a, const WeaponFile& b) { return a.name < b.name; });
  return out;
}

std::string_view weapon_file_value(const WeaponFile& file, std::string_view key) {
  auto it = file.values.find(std::string(key));
  return it == file.values.end() ? std::string_view{} : std::string_view(it->second);
}

std::int32_t weapon_file_int(const WeaponFile& file, std::string_view key) {
  auto v = base::parse_f32(base::trim_unicode(weapon_file_value(file, key)));
  if (!v || std::isnan(*v)) return 0;
  // Fractions drop toward zero, so -3.9 gives -3. The limits are compared as doubles, which hold
  // both exactly, because casting an out-of-range value is undefined.
  const double d = std::trunc(static_cast<double>(*v));
  if (d >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (d <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(d);
}

std::optional<std::string_view> weapon_file_nonempty(const WeaponFile& file, std::string_view key) {
  auto it = file.values.find(std::string(key));
  if (it == file.values.end() || it->second.empty()) return std::nullopt;
  return std::string_view(it->second);
}

std::string_view weapon_world_model(const WeaponFile& file) { return weapon_file_value(file, "worldModel"); }
std::string_view weapon_gun_model(const WeaponFile& file) { return weapon_file_value(file, "gunModel"); }

// Splits on newlines and skips blank lines, so "a\r\n\nb" gives a and b.
std::vector<std::string_view> weapon_hide_tags(const WeaponFile& file) {
  std::vector<std::string_view> out;
  std::string_view rest = weapon_file_value(file, "hideTags");
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    line = base::trim_unicode(line);
    if (!line.empty()) out.push_back(line);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return out;
}

}  // namespace drelk
