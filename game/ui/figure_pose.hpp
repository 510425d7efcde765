#pragma once
// Soldiers of the character catalogue posed for menu previews: a text spec
// ("char:<key>|gun:<weapon spec>|camo:<n>") names the character, its gun and
// camo; the character's zones load on a thread of their own, kept in a
// short list so repeated requests cost nothing; the figure stands with the
// gun in its right hand, turned towards the camera.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/ui/figure_aim.hpp"
#include "game/content/content.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/models/asset_records.hpp"
#include "game/wardrobe/catalogue.hpp"
#include "game/wardrobe/wardrobe.hpp"

namespace ui {

struct FigureRequest {
  const wardrobe::CharacterDef* row = nullptr;
  std::string gun = "ak47:";
  std::uint64_t camo = 0;
};
// None unless the spec begins with "char:" and names a catalogue key (any
// letter case); later "gun:" and "camo:" fields replace earlier ones.
std::optional<FigureRequest> figure_spec_parse(std::string_view spec);

enum class FigureLoadState : std::uint8_t { Loading = 0, Loaded = 1, Failed = 2 };
struct FigureLoad {
  std::string zone;
  std::vector<std::string> extra_zones;
  std::uint8_t grenmark = 0;
  FigureLoadState state = FigureLoadState::Loading;
  std::unique_ptr<wardrobe::Job<wardrobe::ReadZones>> job;  // while loading
  std::unique_ptr<content::Content> content;                 // once loaded
};
// Most recently requested last.
using FigureLoads = std::vector<FigureLoad>;

// How a load is started; the default reads the zones from the character's install.
using FigureLoadStart = std::function<std::unique_ptr<wardrobe::Job<wardrobe::ReadZones>>(const wardrobe::ZoneSet&)>;

// Makes sure the spec's character is loading or loaded; whether it can be
// posed now (also true for a spec that names no character).
bool figure_pose_thread(FigureLoads& loads, std::string_view spec, const FigureLoadStart& start = {});
// The removed load; an index past the end is an internal error.
FigureLoad figure_load_remove(FigureLoads& loads, std::size_t index);

struct FigureStores {
  eng::Assets<eng::Mesh>& meshes;
  eng::Assets<eng::StandardMaterial>& materials;
  eng::Assets<eng::Image>& images;
  eng::Assets<eng::SkinnedMeshInverseBindposes>& inverse_bindposes;
  eng::Assets<gunmodel::CamoMaterial>& camo_materials;
  gunmodel::CamoTable custom_camos;
  models::AssetRecords records;
};
struct PosedFigure {
  std::optional<eng::Entity> root;
  float distance = 0;
};
// Spawns the figure under a root named after the spec, on `layer`, tagged
// with `tag` (a child of `parent` when given); no root while its content
// is loading or when nothing of it can be built. Its gun is built from
// `gun_content`, the caller's gunmodel::gun_content_for choice for the
// spec's gun (`base` when null).
PosedFigure figure_pose(eng::Commands& commands, FigureLoads& loads, content::Content& base,
                        content::Content* gun_content, gunmodel::GunContentCaches& caches, FigureStores stores,
                        std::string_view spec, eng::RenderLayers layer, std::uint64_t tag, float fov_y,
                        std::optional<eng::Entity> parent = std::nullopt);
// The weapon's third-person model under `attach`, from the "worldModel" field.
std::optional<eng::Entity> figure_gun_build(eng::Commands& commands, content::Content& content,
                                            gunmodel::GunContentCaches& caches, gunmodel::GunAssetStores stores,
                                            const gunmodel::GunAttach& attach, models::Skeleton& skeleton,
                                            std::string_view spec, gunmodel::GunCamo camo);

// On a figure root: the caller's tag value.
struct FigureTag {
  std::uint64_t value = 0;
};

}  // namespace ui
