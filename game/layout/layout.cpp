/*
 * Turns layout text into what a match and the lighting code use, and writes records back to disk.
 * Parsing with kept lines feeds saving, so a file can go through read, edit and save with its
 * refused lines intact. The lighting path reads the same text on its own, because it stays in the
 * file's inches and axes and hashes the lines it uses. Spawn records become spawn points appended
 * behind a remembered base length. The clamps on scale, brightness and range must agree between
 * the match side and the lighting side.
 */
#include "game/layout/layout.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "base/debug_text.hpp"
#include "base/fs.hpp"
#include "base/hash.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "game/layout/sync.hpp"

namespace layout {

namespace {

// The end of the header line layout_to_text writes; saving writes it anew.
constexpr std::string_view kHeaderMark = "'s placed objects, from the map editor (F7)";

bool starts_with(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(0, p.size()) == p; }

// A '#' starts a comment wherever it stands, even inside a word: "a#b 1 2" leaves "a". The result
// is a view into `line`.
std::string_view cut_comment(std::string_view line) {
  if (auto hash = line.find('#'); hash != std::string_view::npos) return line.substr(0, hash);
  return line;
}

// The numbers among a line's words after the first, in order; words that do
// not parse are skipped.
std::vector<float> line_numbers(std::span<const std::string_view> words) {
  // Counting starts at the second word, so a name that is itself a number is not taken for a
  // coordinate. A skipped word moves the later numbers up: "barrel 1 x 2" gives 1, 2.
  std::vector<float> numbers;
  for (std::size_t w = 1; w < words.size(); ++w)
    if (auto n = base::parse_f32(words[w])) numbers.push_back(*n);
  return numbers;
}

bool all_finite(std::span<const float> v) {
  return std::all_of(v.begin(), v.end(), [](float n) { return std::isfinite(n); });
}

template <class F>
void for_each_line(std::string_view text, F&& f) {
  // The piece after the last newline is visited too, so "a\n" gives two calls, "a" and an empty
  // line. `f` must cope with empty lines.
  while (true) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    f(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

float srgb_to_linear(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}


}  // namespace

// `text` is a view into `name`, so the name must outlive the result. An actor keeps its whole
// name, prefix included, while the other prefixed kinds lose theirs.
EntryKind layout_entry_kind(std::string_view name) {
  if (name == "@light") return {ObjectKind::Light, {}};
  if (starts_with(name, "@fx:")) return {ObjectKind::Fx, name.substr(4)};
  if (starts_with(name, "@spawn:")) return {ObjectKind::Spawn, name.substr(7)};
  if (starts_with(name, "@hide:")) return {ObjectKind::Hide, name.substr(6)};
  if (starts_with(name, "@actor:")) return {ObjectKind::Actor, name};
  return {ObjectKind::Model, name};
}

std::array<float, 6> lamp_values(std::span<const float> extra) {
  std::array<float, 6> v = kLampDefaults;
  // Missing values keep their defaults and values past the sixth are ignored, so a lamp line may
  // stop early: {1, 0, 0} is a red lamp with default brightness and range.
  for (std::size_t i = 0; i < v.size() && i < extra.size(); ++i) v[i] = extra[i];
  return v;
}

LampLight lamp_light(std::span<const float> extra) {
  const auto v = lamp_values(extra);
  LampLight l;
  l.color = glm::vec3(v[0], v[1], v[2]);
  // Brightness 1 gives 400000 and 3 gives 1200000; a negative one gives a dark lamp instead of
  // negative light.
  l.intensity = std::max(v[3], 0.0f) * 400000.0f;
  l.range = std::min(std::max(v[4], 0.5f), 60.0f);
  l.shadows = v[5] > 0.5f;
  return l;
}

// Repeats the tests of layout_parse_line in the same order, so a line that one refuses gets its
// reason from the other. Change both together.
std::optional<std::string> layout_line_problem(std::string_view line) {
  const auto words = layout_words(cut_comment(line));
  if (words.empty()) return std::nullopt;
  const auto numbers = line_numbers(words);
  if (numbers.size() < 8) return fmt::format("{} numbers where 8 are needed", numbers.size());
  if (!all_finite(numbers)) return std::string("a number is not finite");
  return std::nullopt;
}

ParsedLayout layout_parse_text_keeping(std::string_view text) {
  ParsedLayout out;
  std::size_t number = 0;
  for_each_line(text, [&](std::string_view line) {
    // Counted before the line is looked at, so blank and header lines count and the reported
    // number matches a text editor's, starting at 1.
    ++number;
    if (auto parsed = layout_parse_line(line)) {
      out.objects.push_back(*std::move(parsed));
      return;
    }
    if (layout_words(line).empty()) return;  // blank
    // Only a line that is all comment can be the header; a refused line that mentions the mark
    // after its words is still kept. If the header were kept, each save would add another one.
    const bool header = layout_words(cut_comment(line)).empty() && line.find(kHeaderMark) != std::string_view::npos;
    if (header) return;
    out.kept.emplace_back(line);
    if (auto why = layout_line_problem(line)) out.problems.push_back(fmt::format("line {}: {}: {}", number, *why, line));
  });
  return out;
}

std::string layout_save_in(const std::filesystem::path& folder, std::string_view key,
                           std::span<const LayoutObject> objects, std::span<const std::string> kept) {
  // The key is checked before folders are made, so a refused key leaves nothing on disk.
  if (!base::is_safe_path_component(key)) return fmt::format("Couldn't save: {} is not a plain file name", base::debug_quote(key));
  if (auto made = base::create_folders(folder); !made) return "Couldn't save: " + made.error().to_string();
  std::string text = ::layout::layout_to_text(key, objects);
  // Kept lines go after all the records, so their old places among them are not restored.
  for (const std::string& line : kept) {
    text += line;
    text += '\n';
  }
  const std::filesystem::path path = folder / (std::string(key) + ".txt");
  if (auto written = base::atomic_write_file(path, text); !written)
    return "Couldn't save: " + written.error().to_string();
  return fmt::format("Saved {} objects to {}", objects.size(), path.string());
}

std::string layout_save(std::string_view key, std::span<const LayoutObject> objects, std::span<const std::string> kept) {
  return layout_save_in(map_layout_dir(), key, objects, kept);
}

BakeLayout layout_lights_from_text(std::string_view text) {
  BakeLayout out;
  std::uint64_t h = base::kFnv64Offset;
  // File axes to engine axes and back.
  const glm::mat3 c(glm::vec3(1, 0, 0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
  // The transpose is the inverse here because the columns are perpendicular unit vectors.
  const glm::mat3 c_inv = glm::transpose(c);
  for_each_line(text, [&](std::string_view line) {
    const auto words = layout_words(cut_comment(line));
    if (words.empty()) return;
    const auto n = line_numbers(words);
    if (n.size() < 8 || !all_finite(n)) return;
    const std::string_view name = words[0];
    const bool hide = starts_with(name, "@hide:");
    if (!(name == "@light" || hide || !starts_with(name, "@"))) return;
    // Hashing the words joined by single spaces makes spacing and comments irrelevant, while "2"
    // and "2.0" still differ.
    std::string joined;
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (i) joined += ' ';
      joined += words[i];
    }
    // Each line continues from the last hash, so line order matters. `out.hash` is set only here
    // and stays 0 when no line counts.
    h = base::fnv1a64(joined, h);
    h = base::fnv1a64(std::string_view("\n", 1), h);
    out.hash = h;
    const glm::vec3 pos(n[0], n[1], n[2]);
    if (hide) {
      out.hidden.push_back({std::string(name.substr(6)), pos});
    } else if (name == "@light") {
      const auto v = lamp_values(std::span<const float>(n).subspan(8));
      // Brightness 2 gives 800000 / 12.566371, about 63662, which then scales the linear colour.
      const float intensity = std::max(v[3], 0.0f) * 400000.0f / 12.566371f;
      glm::vec3 color;
      for (int k = 0; k < 3; ++k) color[k] = srgb_to_linear(std::max(v[k], 0.0f)) * intensity;
      // The range is clamped in metres as in lamp_light, then turned into inches: 10 m becomes
      // about 393.7.
      out.lights.push_back({pos, color, std::min(std::max(v[4], 0.5f), 60.0f) / 0.0254f});
    } else {
      // The file stores x y z w but this constructor takes w first. A quaternion of near zero
      // length keeps the identity, which avoids dividing by zero.
      glm::quat q(1, 0, 0, 0);
      const float len2 = n[3] * n[3] + n[4] * n[4] + n[5] * n[5] + n[6] * n[6];
      if (len2 > 1e-6f) {
        const float len = std::sqrt(len2);
        q = glm::quat(n[6] / len, n[3] / len, n[4] / len, n[5] / len);
      }
      // Read from right to left: file axes to engine axes, the turn, then back, since the file's
      // quaternion is in engine axes.
      out.models.push_back({pos, c_inv * glm::mat3_cast(q) * c, std::string(name), std::min(std::max(n[7], 0.05f), 20.0f)});
    }
  });
  return out;
}

BakeLayout layout_read_lights(const SyncedLayout* synced, std::string_view key) {
  if (auto text = read_map_layout(synced, key)) return layout_lights_from_text(*text);
  return {};
}

std::vector<content::SpawnPoint> layout_spawn_entries(std::span<const LayoutObject> objects) {
  using content::SpawnKind;
  std::vector<content::SpawnPoint> out;
  for (const LayoutObject& o : objects) {
    const EntryKind k = layout_entry_kind(o.name);
    if (k.kind != ObjectKind::Spawn) continue;
    // The turn about the vertical axis of a Y-X-Z decomposition.
    const glm::mat3 m = glm::mat3_cast(o.rotation);
    // m[2] is the image of the z axis. A turn of 0.5 about y makes it (sin 0.5, 0, cos 0.5), and
    // atan2 gives 0.5 back.
    const float yaw = std::atan2(m[2][0], m[2][2]);
    auto add = [&](SpawnKind kind) { out.push_back({o.position, yaw, kind}); };
    if (k.text == "dm") {
      add(SpawnKind::Dm);
    } else if (k.text == "axis") {
      add(SpawnKind::AxisStart);
      add(SpawnKind::Tdm);
    } else if (k.text == "allies") {
      add(SpawnKind::AlliesStart);
      add(SpawnKind::Tdm);
    } else {
      // The words are matched exactly, so "DM" lands here and not with "dm".
      add(SpawnKind::Tdm);
      add(SpawnKind::Dm);
    }
  }
  return out;
}

std::size_t apply_layout_spawns(std::vector<content::SpawnPoint>& list, std::optional<std::size_t>& base_count,
                                std::span<const LayoutObject> objects) {
  // With 3 points at first, adding 3 gives 6; a later call with 2 cuts back to 3 and ends at 5.
  // `base_count` belongs to this one list and must be reset when the list is replaced.
  if (!base_count) base_count = list.size();
  else if (list.size() > *base_count) list.resize(*base_count);
  const auto entries = layout_spawn_entries(objects);
  list.insert(list.end(), entries.begin(), entries.end());
  return entries.size();
}

// The same mapping as in layout_parse_line: (100, 200, 50) becomes (2.54, 1.27, -5.08).
glm::vec3 inches_to_engine(glm::vec3 inches) { return glm::vec3(inches.x, inches.z, -inches.y) * 0.0254f; }

}  // namespace layout
