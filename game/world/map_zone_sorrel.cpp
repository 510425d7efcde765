// The Sorrel map's zone: converted by the Sorrel import, with its raw files
// also under the prefixed key's names, and the values its level script and
// glass give the rest of the match.
#include <mutex>

#include "base/utf8.hpp"
#include "drelk/install/install.hpp"
#include "game/world/map_zone.hpp"
#include "tosvik/map/load.hpp"
#include "tosvik/map/script.hpp"

namespace world {
namespace {

struct Published {
  std::mutex tweaks_lock, centres_lock, panes_lock;
  LightGridTweaks tweaks;
  std::vector<std::array<float, 3>> centres;
  std::vector<tosvik::GlassPiece> panes;
};
Published& published() {
  static Published p;
  return p;
}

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

std::optional<drelk::ZoneAsset> sorrel_rawfile_alias(std::string_view key, const drelk::ZoneAsset& asset) {
  const auto* raw = std::get_if<drelk::RawFileAsset>(&asset.value);
  if (!raw) return std::nullopt;
  const std::string p = "/" + std::string(key);
  std::size_t at = raw->name.find(p);
  if (at == std::string::npos) return std::nullopt;
  drelk::RawFileAsset copy;
  copy.name = raw->name.substr(0, at) + "/sorrel_" + std::string(key) + raw->name.substr(at + p.size());
  copy.bytes = raw->bytes;
  return drelk::ZoneAsset{asset.type, std::move(copy)};
}

std::vector<std::array<float, 3>> glass_pane_centres(const std::vector<tosvik::GlassPiece>& panes) {
  std::vector<std::array<float, 3>> out;
  out.reserve(panes.size());
  for (const tosvik::GlassPiece& pane : panes) {
    std::array<float, 3> c{0, 0, 0};
    for (const auto& pt : pane.points)
      for (int i = 0; i < 3; ++i) c[i] += pt[i];
    const float n = pane.points.empty() ? 1.0f : static_cast<float>(pane.points.size());
    for (float& v : c) v /= n;
    out.push_back(c);
  }
  return out;
}

LightGridTweaks light_grid_tweaks() {
  std::lock_guard lock(published().tweaks_lock);
  return published().tweaks;
}
std::vector<std::array<float, 3>> sorrel_glass_centres() {
  std::lock_guard lock(published().centres_lock);
  return published().centres;
}
std::vector<tosvik::GlassPiece> sorrel_glass_panes() {
  std::lock_guard lock(published().panes_lock);
  return published().panes;
}

base::Result<drelk::Zone> load_sorrel_map_zone(std::string_view key) {
  auto install = drelk::tosvik_install_dir();
  if (!install) return base::fail("no Sorrel install (set SORREL_PATH)");
  tosvik::ConvertedWorld converted = TW_TRY(tosvik::tosvik_load_map(*install, key));
  drelk::Zone zone = std::move(converted.zone);
  std::vector<drelk::ZoneAsset> copies;
  for (const drelk::ZoneAsset& a : zone.assets)
    if (auto c = sorrel_rawfile_alias(key, a)) copies.push_back(std::move(*c));
  for (auto& c : copies) zone.assets.push_back(std::move(c));

  std::optional<std::string> script;
  const std::string script_name = "maps/mp/" + std::string(key) + ".lsc";
  for (const drelk::ZoneAsset& a : zone.assets)
    if (const auto* raw = std::get_if<drelk::RawFileAsset>(&a.value); raw && equals_ignoring_case(raw->name, script_name)) {
      script = base::utf8_lossy(raw->bytes);
      break;
    }
  LightGridTweaks tweaks;
  auto on = tosvik::sorrel_script_call_arg(script, "r_lightGridEnableTweaks");
  if (script && on && *on != 0.0f) {
    tweaks.enabled = true;
    tweaks.intensity = tosvik::sorrel_script_call_arg(script, "r_lightGridIntensity").value_or(1.0f);
    tweaks.contrast = tosvik::sorrel_script_call_arg(script, "r_lightGridContrast").value_or(0.0f);
  }
  {
    std::lock_guard lock(published().tweaks_lock);
    published().tweaks = tweaks;
  }
  auto centres = glass_pane_centres(converted.glass);
  {
    std::lock_guard lock(published().centres_lock);
    published().centres = std::move(centres);
  }
  {
    std::lock_guard lock(published().panes_lock);
    published().panes = std::move(converted.glass);
  }
  return zone;
}

}  // namespace world
