#pragma once
// The map editor's content side: which model names its palette offers, the
// fixed palette names for effects, spawn points and actors, and palette
// models as drawable, solid editor objects.
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "drelk/zone/zone.hpp"
#include "game/models/zone_model.hpp"

namespace content {

struct Content;

struct EditorBox {
  glm::vec3 center{0}, half_extents{0};
};
struct EditorModel {
  std::vector<models::ModelPart> parts;
  std::vector<EditorBox> boxes;
  std::pair<glm::vec3, glm::vec3> bounds;  // minimum, maximum corner
  bool solid = false;
  std::uint8_t surface = 0;
};

bool editor_placeable_model(std::string_view name);
// A model-catalogue entry (bounds in engine metres, trailing count) the
// palette adds: not loaded already, placeable, between 0.05 and 40 m across
// at its largest, and counted below 2 unless of the vehicle class (kind 2).
bool catalogue_model_wanted(const std::set<std::string>& loaded, std::string_view name, glm::vec3 min, glm::vec3 max,
                            std::uint32_t count, int kind);
// "@fx:" and the name for an ambient effect asset; none otherwise.
std::optional<std::string> palette_fx_name(const drelk::ZoneAsset& asset);
void map_editor_palette_labels(std::span<const std::string> actors, std::vector<std::string>& out);
std::vector<std::string> spawn_palette_names();
// Names of every model with levels of detail in the loaded zones.
void content_model_names(const Content& content, std::set<std::string>& out);
void content_model_list_collect(std::span<const std::string> names, std::set<std::string>& out);
// The placeable ones, in zone and asset order (not de-duplicated).
std::vector<std::string> palette_model_names(const Content& content);

// LOD 0 surfaces with a converting material and a mesh; none without any.
std::optional<std::vector<models::ModelPart>> resolve_editor_model(Content& content, std::string_view name,
                                                                   models::ModelAssets assets);
// `kind` is the editor's object class of the name (5: plants, never solid and without a bounds box).
std::optional<EditorModel> editor_model_preview(Content& content, std::string_view name, int kind,
                                                models::ModelAssets assets);
EditorModel editor_actor_model(Content& content, std::span<const std::string> names, models::ModelAssets assets);

}  // namespace content
