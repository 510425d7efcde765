#pragma once
// The reading side of map layouts: a layout is a text of placed objects per
// map ("<key>.txt"), one per line: a name, then x y z (inches, outside-game
// axes), a rotation quaternion (engine axes), a scale and extra numbers.
// Also the app's override with which a guest plays the host's layout.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace layout {

struct LayoutLine {
  std::string name;
  glm::vec3 position{0.0f};  // metres, engine axes
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float scale = 1.0f;        // 0.05 .. 20
  std::vector<float> extras;
};

// The words of a line, split at runs of Unicode white space.
std::vector<std::string_view> layout_words(std::string_view line);

// One line: none for blank and comment lines and for lines with fewer than
// eight numbers or any number not finite.
std::optional<LayoutLine> layout_parse_line(std::string_view line);
// Every line that parses, in order (lines split at "\n", a trailing "\r" dropped).
std::vector<LayoutLine> layout_parse_text(std::string_view text);

// The key under which a map's layout is stored: "hq_" before the training
// level's name while no campaign mission runs, else the name unchanged. The
// hub and a campaign mission on that level so keep layouts of their own.
std::string map_name_normalize(std::string_view map_name, bool campaign_running);

// TARNWICK_MAPLAYOUT_DIR when set, else "maplayouts" in the per-user data
// folder, else the relative "maplayouts".
std::filesystem::path map_layout_dir();

// The host's layout for a map, which a guest plays instead of its own files,
// and the parts of it gathered so far: the app's, a resource the world's
// plugin inserts and the online lobby's frame writes.
struct SyncedLayout {
  // The map key and its text; none: the guest plays its own files.
  std::optional<std::pair<std::string, std::string>> layout;
  // A guest's gathering of one layout's parts, for one map and part count.
  struct Parts {
    std::string map;
    std::vector<std::optional<std::vector<std::uint8_t>>> slots;
  };
  std::optional<Parts> gathering;
};

// A map key's layout text: the override when it is for exactly this key
// (even empty), else "<key>.txt" in map_layout_dir, else in the development
// folder; none when no source gives UTF-8 text or the key is not one plain
// file-name component. No `synced`: no override.
std::optional<std::string> read_map_layout(const SyncedLayout* synced, std::string_view key);

}  // namespace layout
