#pragma once
// A map's layout in a match: the record list, the kinds of names, lamp
// values, saving, the lighting reader's view of the file and the spawn
// points the layout adds. The line reader and the file lookup are
// layout_text/layout_text.hpp; the text writer is layout_to_text (sync.hpp).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include "game/content/map_entities.hpp"
#include "game/layout/layout_text.hpp"

namespace layout {

using LayoutObject = LayoutLine;

// The current map's records in file order; a record's index is its identity.
// `kept` holds the file's lines that gave no record (other than blank lines
// and the writer's own header), which saving writes back so that a hand-made
// line the reader refused is never lost.
struct Layout {
  std::vector<LayoutObject> objects;
  std::vector<std::string> kept;
};

// Components of the entities that show records.
struct PlacedObject {
  std::size_t index = 0;
};
struct ObjectBounds {
  glm::vec3 min{0}, max{0};  // metres, the entity's own unscaled space
};
struct PlacedFx {
  std::string name;
  bool registered = false;
};

enum class ObjectKind : std::uint8_t { Model, Light, Fx, Spawn, Hide, Actor };
struct EntryKind {
  ObjectKind kind = ObjectKind::Model;
  std::string_view text;  // effect name, spawn word, hidden model, or the whole name
};
// Byte-exact: "@light" exactly, then the "@fx:", "@spawn:", "@hide:" and
// "@actor:" prefixes; anything else is a model.
EntryKind layout_entry_kind(std::string_view name);

// The six lamp values with their defaults filled in: red, green, blue,
// brightness, range (m), shadows (> 0.5 on).
inline constexpr std::array<float, 6> kLampDefaults = {1.0f, 0.85f, 0.65f, 1.0f, 8.0f, 0.0f};
std::array<float, 6> lamp_values(std::span<const float> extra);
struct LampLight {
  glm::vec3 color{1.0f};  // sRGB
  float intensity = 400000.0f;
  float range = 8.0f;
  bool shadows = false;
};
LampLight lamp_light(std::span<const float> extra);

// Why a line gives no record: none when it parses or is blank or a comment.
std::optional<std::string> layout_line_problem(std::string_view line);

struct ParsedLayout {
  std::vector<LayoutObject> objects;
  std::vector<std::string> kept;
  std::vector<std::string> problems;  // "line {}: {}: {}" (line number, reason, line)
};
ParsedLayout layout_parse_text_keeping(std::string_view text);

// Writes the records (and the kept lines) as "<key>.txt" in `folder`,
// replacing the file atomically; "Saved {} objects to {}" or
// "Couldn't save: {}". A key that is not one plain file-name component is
// refused.
std::string layout_save_in(const std::filesystem::path& folder, std::string_view key,
                           std::span<const LayoutObject> objects, std::span<const std::string> kept = {});
// The same into map_layout_dir(), the folder read_map_layout looks in first.
std::string layout_save(std::string_view key, std::span<const LayoutObject> objects,
                        std::span<const std::string> kept = {});

// What the lighting code takes from a layout: models, hidden models and
// lamps in the file's inches and axes, and a hash of the lines that light.
struct BakeLayoutModel {
  glm::vec3 position{0};
  glm::mat3 rotation{1.0f};  // columns: the images of the file's x, y, z axes
  std::string name;
  float scale = 1.0f;
};
struct BakeLayoutHide {
  std::string name;
  glm::vec3 position{0};
};
struct BakeLayoutLight {
  glm::vec3 position{0};
  glm::vec3 color{0};  // linear, times the intensity
  float range = 0;     // inches
};
struct BakeLayout {
  std::vector<BakeLayoutModel> models;
  std::vector<BakeLayoutHide> hidden;
  std::vector<BakeLayoutLight> lights;
  std::uint64_t hash = 0;
};
BakeLayout layout_lights_from_text(std::string_view text);
// The lights of a map key's layout as read_map_layout finds it: the host's
// override in `synced` when it is for this key (a guest plays the host's
// lamps), else the layout file (map_layout_dir, else the development
// folder); empty when none can be read.
struct SyncedLayout;
BakeLayout layout_read_lights(const SyncedLayout* synced, std::string_view key);

// The spawn entries of the layout's "@spawn:" records, in record order:
// "dm" a free-for-all spawn; "axis" an axis start and a team spawn; "allies"
// an allies start and a team spawn; any other word a team and a
// free-for-all spawn. Yaw is the turn about the vertical axis.
std::vector<content::SpawnPoint> layout_spawn_entries(std::span<const LayoutObject> objects);
// Applies them to a spawn list: the first call records the list's length,
// later calls first cut the list back to it. Returns the number appended.
std::size_t apply_layout_spawns(std::vector<content::SpawnPoint>& list, std::optional<std::size_t>& base_count,
                                std::span<const LayoutObject> objects);

// Outside-game inches and axes to engine metres: (x, z, -y) x 0.0254.
glm::vec3 inches_to_engine(glm::vec3 inches);

}  // namespace layout
