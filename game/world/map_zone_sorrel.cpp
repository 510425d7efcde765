// The Sorrel map's zone: converted by the Sorrel import, with its raw files
// also under the prefixed key's names, and the values its level script and
// glass give the rest of the match (the map's source).
#include "base/utf8.hpp"
#include "drelk/install/install.hpp"
#include "game/world/map_zone.hpp"
#include "game/world/sorrel_records.hpp"
#include "tosvik/map/load.hpp"
#include "tosvik/map/script.hpp"

namespace world {
namespace {

// Folds ASCII letters alone, so bytes outside A to Z must match exactly and no locale is involved.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// The conversion result is taken apart here: its zone is moved out first, its glass near the end.
// No install or a failed conversion returns an error before anything is built.
base::Result<SorrelMapZone> load_sorrel_map_zone(std::string_view key) {
  auto install = drelk::tosvik_install_dir();
  if (!install) return base::fail("no Sorrel install (set SORREL_PATH)");
  tosvik::ConvertedWorld converted = TW_TRY(tosvik::tosvik_load_map(*install, key));
  drelk::Zone zone = std::move(converted.zone);
  std::vector<drelk::ZoneAsset> copies;
  // Copies are gathered in their own vector, because appending to zone.assets inside this loop
  // could reallocate it and invalidate the reference being read.
  for (const drelk::ZoneAsset& a : zone.assets)
    if (auto c = sorrel_rawfile_alias(key, a)) copies.push_back(std::move(*c));
  for (auto& c : copies) zone.assets.push_back(std::move(c));

  std::optional<std::string> script;
  const std::string script_name = "maps/mp/" + std::string(key) + ".lsc";
  // The first raw file whose name matches wins. If none matches, script stays empty and the tweaks
  // keep their defaults.
  for (const drelk::ZoneAsset& a : zone.assets)
    if (const auto* raw = std::get_if<drelk::RawFileAsset>(&a.value); raw && equals_ignoring_case(raw->name, script_name)) {
      script = base::utf8_lossy(raw->bytes);
      break;
    }
  SorrelMapZone out;
  out.source.sorrel = true;
  LightGridTweaks& tweaks = out.source.light_grid;
  auto on = tosvik::sorrel_script_call_arg(script, "r_lightGridEnableTweaks");
  // Zero counts as off, the same as a missing call. Once on, a missing intensity becomes 1 and a
  // missing contrast 0.
  if (script && on && *on != 0.0f) {
    tweaks.enabled = true;
    tweaks.intensity = tosvik::sorrel_script_call_arg(script, "r_lightGridIntensity").value_or(1.0f);
    tweaks.contrast = tosvik::sorrel_script_call_arg(script, "r_lightGridContrast").value_or(0.0f);
  }
  std::vector<GlassPane>& panes = out.source.glass_panes;
  panes.reserve(converted.glass.size());
  for (tosvik::GlassPiece& g : converted.glass)
    panes.push_back(GlassPane{std::move(g.positions), g.material, std::move(g.texture_coordinates), g.normal,
                              g.half_thickness});
  // Needs the finished panes, since the loop above has moved the positions out of converted.glass.
  out.source.glass_centres = glass_pane_centres(panes);
  out.zone = std::move(zone);
  return out;
}

}  // namespace world
