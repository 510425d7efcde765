#pragma once
// The map editor in the program: every match start places the map's layout
// (models, lamps, effects, spawn points, figure markers) under one root and
// feeds its spawn points and effects to the match; F7 (or Select with D-pad
// Up) opens the editor behind the developer-tools switch; the per-frame
// chain edits, respawns and reports; leaving a match resets it all.
// TARNWICK_MAPEDIT runs the editor's scripted self-test.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "engine/render/frame.hpp"
#include "game/content/editor_models.hpp"
#include "game/flycam/flycam.hpp"
#include "game/map_editor/editor.hpp"

namespace map_editor {

// Models by exact name; none is a name with no model (final for the match).
struct ModelCache {
  std::unordered_map<std::string, std::optional<content::EditorModel>> models;
};

// The panel's root node, its status line, its buttons and tile images.
struct Panel {};
struct Status {};
enum class BtnKind : std::uint8_t { Category, Model, Prev, Next, Save, Undo, Redo, Grid, Align, Close, Search };
struct BtnAction {
  BtnKind kind = BtnKind::Category;
  std::size_t index = 0;  // the category
  std::string name;       // the palette name of a tile
};
struct Btn {
  BtnAction action;
};
struct Thumb {
  std::string name;
};
// What one build of the panel shows.
struct PanelData {
  std::string map_name;
  std::uint8_t category = 0;
  std::string search_label;
  bool searching = false;
  std::vector<std::string> names;                  // the page's palette names
  std::vector<std::optional<std::string>> sources;  // the level each one comes from
  std::vector<std::optional<eng::render::ImageId>> thumbs;  // each one's finished thumbnail
  std::optional<std::string> picked;
  std::size_t page = 0, page_count = 1, matches = 0;
  bool grid_snap = false, align_to_slopes = false;
};

// A box with no meshes whose size depends on the name's kind: spawn point
// 0.8 x 1.8 x 0.8, figure 0.7 x 1.8 x 0.7, else a 0.4 cube.
content::EditorModel map_editor_marker_model(std::string_view name);
// The model to show for a name: a marker for "@" names, else the cache or
// the loaded zones.
std::optional<content::EditorModel> map_editor_resolve_model(eng::World& world, std::string_view name);
// True when the name is no model of the loaded zones but the catalogue of
// all levels lists it.
bool model_from_other_level(eng::World& world, std::string_view name);
// Spawns one record's entity under the root; false when it cannot be placed now.
bool map_editor_spawn_placed(eng::World& world, const LayoutObject& object, std::size_t index, eng::Entity root);
// Opens or closes the editor (nothing when it already is so).
void map_editor_toggle(eng::World& world, bool open, float now);
// The game clock's elapsed seconds that the editor's messages and history
// are stamped with (0 without a clock).
float map_editor_now(const eng::World& world);

// The self-test's view over the placed figures ("@actor:" records): 1.2 m
// ahead of the camera along its horizontal forward `f`, 1.6 m above the
// figures' mean height, looking at their mean position; none without figures.
std::optional<flycam::Pose> overview_pose(glm::vec3 camera, glm::vec3 f, std::span<const LayoutObject> objects);

struct MapEditorPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace map_editor
