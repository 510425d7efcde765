/*
 * Reads layout text into records and finds the text for a map key. A line is cut at '#', split
 * into words, and turned from the file's inches and axes into engine metres. The lookup prefers
 * the host's synced text, then the user's folder, then the development folder. Both ends of an
 * online game derive the layout's fingerprint from the records parsed here, so a change in parsing
 * can make them disagree.
 */
#include "game/layout/layout_text.hpp"

#include <algorithm>
#include <cmath>

#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/number.hpp"
#include "base/paths.hpp"
#include "base/user_files.hpp"
#include "base/utf8.hpp"
#include "engine/core/log.hpp"
#include "game/content/zone_loaders.hpp"

namespace layout {

namespace {

// Relative, so it is found only when the working directory is the one that holds "crates".
constexpr const char* kDevelopmentFolder = "crates/game/assets/maplayouts";

// Unicode white space (the White_Space property).
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

// The words are views into `line`, which must outlive them.
std::vector<std::string_view> layout_words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t pos = 0, start = std::string_view::npos;
  while (pos < line.size()) {
    const std::size_t at = pos;
    // Decoding moves `pos` past the whole character; `at` keeps where it began, so a word ends
    // before its space even when that takes several bytes.
    const char32_t c = base::decode_utf8_at(line, pos);
    if (is_space(c)) {
      if (start != std::string_view::npos) out.push_back(line.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
  }
  if (start != std::string_view::npos) out.push_back(line.substr(start));
  return out;
}

namespace {

// A layout file as every per-user file is read (base::read_user_text): none
// when it is missing, or, with a warning, when it cannot be read whole or is
// not UTF-8 text.
std::optional<std::string> read_utf8(const std::filesystem::path& path) {
  auto text = base::read_user_text(path);
  if (!text) {
    eng::log::warn("layout: {}; it is not used", text.error().to_string());
    return std::nullopt;
  }
  return *std::move(text);
}

}  // namespace

std::optional<LayoutLine> layout_parse_line(std::string_view line) {
  if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  const std::vector<std::string_view> words = layout_words(line);
  if (words.empty()) return std::nullopt;
  std::vector<float> numbers;
  // Words that are not numbers are skipped, not refused, so what counts is eight numbers in total,
  // wherever they stand after the name.
  for (std::size_t w = 1; w < words.size(); ++w)
    if (auto n = base::parse_f32(words[w])) numbers.push_back(*n);
  if (numbers.size() < 8) return std::nullopt;
  for (float n : numbers)
    if (!std::isfinite(n)) return std::nullopt;
  LayoutLine out;
  out.name = std::string(words[0]);
  // The file's z is up and becomes y, and its y becomes -z: 100 200 50 turns into (2.54, 1.27,
  // -5.08). layout_to_text undoes exactly this.
  out.position = glm::vec3(numbers[0], numbers[2], -numbers[1]) * 0.0254f;
  const float qx = numbers[3], qy = numbers[4], qz = numbers[5], qw = numbers[6];
  const float len2 = qx * qx + qy * qy + qz * qz + qw * qw;
  // Too short a quaternion has no direction to normalize, so `rotation` keeps its identity
  // default.
  if (len2 > 1e-6f) {
    const float len = std::sqrt(len2);
    out.rotation = glm::quat(qw / len, qx / len, qy / len, qz / len);
  }
  out.scale = std::min(std::max(numbers[7], 0.05f), 20.0f);
  // The extras start at the ninth number; only here do they get past the reader, unclamped.
  out.extras.assign(numbers.begin() + 8, numbers.end());
  return out;
}

std::vector<LayoutLine> layout_parse_text(std::string_view text) {
  std::vector<LayoutLine> out;
  while (true) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (auto parsed = layout_parse_line(line)) out.push_back(*std::move(parsed));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

std::string map_name_normalize(std::string_view map_name, bool campaign_running) {
  if (map_name == content::kTrainingLevelZone && !campaign_running) return "hq_" + std::string(map_name);
  return std::string(map_name);
}

std::filesystem::path map_layout_dir() {
  // A variable that is present but gives no text falls through to the user folder.
  if (base::env_present("TARNWICK_MAPLAYOUT_DIR")) {
    if (auto dir = base::env_text("TARNWICK_MAPLAYOUT_DIR")) return *dir;
  }
  if (auto user = base::user_data_dir()) return *user / "maplayouts";
  return "maplayouts";
}

std::optional<std::string> read_map_layout(const SyncedLayout* synced, std::string_view key) {
  // Comes before the file-name check, as no path is built from the key here. An empty override
  // still wins, which keeps a guest from loading its own file.
  if (synced && synced->layout && synced->layout->first == key) return synced->layout->second;
  if (!base::is_safe_path_component(key)) return std::nullopt;
  const std::string file = std::string(key) + ".txt";
  // A file that exists but cannot be read is logged and then treated as missing, so the
  // development copy is tried next.
  if (auto text = read_utf8(map_layout_dir() / file)) return text;
  if (auto text = read_utf8(std::filesystem::path(kDevelopmentFolder) / file)) return text;
  return std::nullopt;
}

}  // namespace layout
