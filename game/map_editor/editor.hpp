#pragma once
// The map editor's state for one match, its edit history (whole-list
// snapshots), the status message, and the edits themselves as functions of
// the state and the record list, so the keys, buttons and the self-test
// share one implementation.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "game/layout/layout.hpp"

namespace map_editor {

using layout::LayoutObject;

// One of the map's own models, which the editor can hide.
struct StockModel {
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 translation{0};
  glm::vec3 scale{1};
  std::string name;
  glm::vec3 origin{0};  // inches, outside-game axes
  glm::vec3 bounds_min{0}, bounds_max{0};
};

inline constexpr std::size_t kUndoLimit = 200;
inline constexpr float kStatusSeconds = 4.0f;
inline constexpr std::size_t kPageSize = 12;

struct Editor {
  std::optional<std::size_t> selection;
  std::optional<std::size_t> respawn_from;
  std::vector<std::string> palette;
  std::uint8_t category = 0;
  std::size_t page = 0;
  std::vector<std::vector<LayoutObject>> undo, redo;
  std::vector<StockModel> stock_models;
  std::string search;
  std::vector<std::size_t> respawn_indices;
  std::string actor_pose, actor_weapon;
  std::optional<std::string> picked;
  std::optional<std::pair<std::string, eng::Entity>> ghost;
  std::optional<std::string> status;
  float status_until = 0;
  std::set<std::string> zone_models;
  glm::vec2 press_pos{0};
  std::uint8_t drag = 2;
  float ghost_yaw = 0;
  float ghost_scale = 0;
  float brush_radius = 0;
  float paint_next = 0;
  bool open = false;
  bool panel_dirty = false;
  bool palette_with_catalogue = false;  // the palette was built with the model catalogue's walk finished
  bool grid_snap = false;
  bool align_to_slopes = false;
  bool layout_changed = false;
  bool edited = false;
  bool unsaved = false;
  bool spawn_points_dirty = false;
  bool searching = false;
  std::optional<eng::Entity> placed_root;
  std::uint32_t stream_generation = 0;
  bool waiting = false;
  std::optional<std::size_t> base_spawn_count;
};

Editor editor_state_default();

// Whether the editor is open: the resource combat::MapEditorOpen (in
// game/combat/match_rules.hpp), kept with Editor::open by the toggle and the
// reset; combat spares the local player while it is.
// Resource: the last meaningful input in the editor came from a pad (kept
// from match to match).
struct EditorPadMode {
  bool on = false;
};

// Logs "map editor: {text}" and shows it until now + 4 s.
void map_editor_set_status(Editor& editor, std::string text, float now);
// The message while it shows, else none.
std::optional<std::string_view> status_message(const Editor& editor, float now);

// Pushes a copy of the list before a change (the oldest of 200 goes), empties redo.
void map_editor_snapshot(Editor& editor, std::span<const LayoutObject> objects);
// Undo (true) or redo; "Nothing to undo" / "Nothing to redo" when empty.
void map_editor_history_step(Editor& editor, std::vector<LayoutObject>& objects, bool undo, float now);
// Saves the list under the map key; clears `unsaved` on success. The
// result message becomes the status.
void map_editor_save_as(Editor& editor, const layout::Layout& layout, std::string_view key, float now);
// Under the current map's key (a campaign mission's when `campaign_running`).
void map_editor_save(Editor& editor, const layout::Layout& layout, bool campaign_running, float now);

// The key the current map's layout lives under: a campaign mission's when
// `campaign_running` (the training level's differs from the hub's).
std::string current_layout_key(bool campaign_running);

// The name stored for a newly placed object: an actor name gets the
// remembered gun and pose.
std::string placed_model_name(const Editor& editor, std::string_view picked);

// Appends a placed object; `respawn_from` keeps the lower index.
std::size_t append_object(Editor& editor, std::vector<LayoutObject>& objects, LayoutObject object);
// Removes one object, fixing the selection and the respawn marks.
void remove_object(Editor& editor, std::vector<LayoutObject>& objects, std::size_t index);

// The selected object's keys: turn t (steps of 15 degrees, 1 with fine),
// height h (4 inches, 1 with fine), size s (x1.1 each, 0.1..10; ignored
// for lamps). Nothing (no snapshot) when all are 0 or nothing is selected.
bool step_selected(Editor& editor, std::vector<LayoutObject>& objects, int t, int h, int s, bool fine);
// Delete: "Removed {label}".
bool delete_selected(Editor& editor, std::vector<LayoutObject>& objects, float now);
// Ctrl+D: a copy 0.5 m along x and z, selected.
bool copy_selected(Editor& editor, std::vector<LayoutObject>& objects);

// Lamp keys on a selected lamp: brightness b, range n, next colour, shadows.
bool lamp_edit(Editor& editor, std::vector<LayoutObject>& objects, int b, int n, bool colour, bool shadows, float now);

// The hide record of a stock model, if the list has one.
std::optional<std::size_t> find_hide_entry(const StockModel& stock, std::span<const LayoutObject> objects);
// H on a stock model: adds its hide record, or removes it again.
void toggle_hide(Editor& editor, std::vector<LayoutObject>& objects, const StockModel& stock, float now);

// Alt brush: removes every object but hide records strictly within the
// radius of the centre; false (no snapshot) when none is.
bool erase_within(Editor& editor, std::vector<LayoutObject>& objects, glm::vec3 centre);

// The status line's text.
std::string status_text(const Editor& editor, std::span<const LayoutObject> objects, float now,
                        std::optional<std::string_view> loading_zone, bool waiting_for_memory);

}  // namespace map_editor
