/*
 * Works out where the loaded map lies on its compass image and keeps the result as a Minimap
 * resource. hud_minimap_update drives the rest: it reads the two corners and the north angle from
 * the entity text of zone 0, looks through the zones for the level script that names the image,
 * and passes everything to minimap_from_corners. A missing north angle counts as 0 and a missing
 * image name falls back to the map's standard picture, while other gaps end the update with a log
 * line and no minimap.
 */
#include "game/ui/hud/minimap_setup.hpp"

#include <charconv>
#include <cmath>
#include <variant>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/debug_text.hpp"
#include "base/utf8.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/world.hpp"
#include "game/content/content.hpp"
#include "game/state/current_map.hpp"
#include "game/ui/draw/map_picture.hpp"

namespace ui::hud {

namespace {

// NaN and infinity are handled first because to_chars spells them without a '.' or 'e' on at least
// one of them, and the suffix below would turn "inf" into "inf.0". Whole numbers gain ".0", so 100
// gives "100.0", while an exponent form stays as it is.
std::string float_text(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, end);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string pair_text(const std::array<float, 2>& p) { return "(" + float_text(p[0]) + ", " + float_text(p[1]) + ")"; }

// The size check comes first so that b[i] stays in range; bytes outside ASCII letters must match
// exactly.
bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (base::ascii_lower(a[i]) != base::ascii_lower(b[i])) return false;
  return true;
}

}  // namespace

std::string minimap_debug_text(const Minimap& m) {
  return fmt::format("Minimap {{ material: {}, northwest: {}, east: {}, north: {}, size: {} }}",
                     base::debug_quote(m.material), pair_text(m.northwest), pair_text(m.east), pair_text(m.north),
                     pair_text(m.size));
}

std::vector<std::array<float, 2>> minimap_corners(std::span<const drelk::MapEntity> entities) {
  std::vector<std::array<float, 2>> out;
  for (const drelk::MapEntity& e : entities) {
    if (drelk::ent_get(e, "targetname") != "minimap_corner") continue;
    // A corner without a usable origin is skipped, so it does not count towards the two that
    // hud_minimap_update demands. The height is dropped.
    if (auto origin = drelk::ent_origin(e)) out.push_back({(*origin)[0], (*origin)[1]});
  }
  return out;
}

// The first worldspawn decides: if it has no key or a bad value the answer is 0, and later
// entities are not tried.
float minimap_north_yaw(std::span<const drelk::MapEntity> entities) {
  for (const drelk::MapEntity& e : entities) {
    if (drelk::ent_get(e, "classname") != "worldspawn") continue;
    const auto value = drelk::ent_get(e, "northyaw");
    if (!value) return 0;
    float degrees = 0;
    const char* first = value->data();
    const char* last = first + value->size();
    // from_chars rejects a leading plus sign, so it is stepped over here.
    if (first != last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, degrees);
    // The whole value must be one number, so "90x" gives 0. The finite check is needed because
    // from_chars also accepts "inf" and "nan".
    if (ec != std::errc() || end != last || !std::isfinite(degrees)) return 0;
    return degrees * 0.017453292f;
  }
  return 0;
}

std::optional<std::string> level_script_minimap_parse(std::string_view script, const drelk::ZoneAsset& asset) {
  const auto* raw = std::get_if<drelk::RawFileAsset>(&asset.value);
  if (!raw || !iequal(raw->name, script)) return std::nullopt;
  const std::string text = base::utf8_lossy(raw->bytes);
  const std::size_t call = text.find("setupMiniMap(");
  if (call == std::string::npos) return std::nullopt;
  // 13 is the length of "setupMiniMap(", so the search for the opening quote starts just after the
  // bracket.
  const std::size_t open = text.find('"', call + 13);
  if (open == std::string::npos) return std::nullopt;
  const std::size_t close = text.find('"', open + 1);
  // Without a closing quote the name runs to the end of the text. An empty name still counts as
  // found, which is different from nullopt and stops the caller's search.
  return text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

// North is the unit vector (c, s) and west is (-s, c). The corners may be either diagonal in
// either order: they are first turned into north-west and south-east, then the shorter axis is
// grown about its middle until the area is square.
std::optional<Minimap> minimap_from_corners(std::array<float, 2> p1, std::array<float, 2> p2, float yaw,
                                            std::string material) {
  const float c = std::cos(yaw), s = std::sin(yaw);
  const float dx = p2[0] - p1[0], dy = p2[1] - p1[1];
  const float r = dx * c + dy * s;
  std::array<float, 2> nw{}, se{};
  // Called with r, this swaps the corners' places along north and leaves their west places alone.
  // At yaw 0, (1000, 0) and (0, 1000) have r = -1000 and become (0, 0) and (1000, 1000).
  auto shift = [&](float along) {
    p1 = {p1[0] + c * along, p1[1] + s * along};
    p2 = {p2[0] - c * along, p2[1] - s * along};
  };
  // True when p2 lies further west than p1, which makes p2 the north-west corner once it is also
  // the northern one.
  if (dy * c > dx * s) {
    if (r <= 0 || std::isnan(r)) shift(r);
    nw = p2;
    se = p1;
  } else {
    if (r > 0) shift(r);
    nw = p1;
    se = p2;
  }
  const float ex = nw[0] - se[0], ey = nw[1] - se[1];
  const float along_north = c * ex + s * ey, along_west = ey * c - ex * s;
  // Coinciding corners along either axis leave no area to map points into.
  if (!(along_north > 0) || !(along_west > 0) || !std::isfinite(along_north) || !std::isfinite(along_west))
    return std::nullopt;
  const float ratio = along_west / along_north;
  std::array<float, 2> e{};
  float k = 0;
  if (ratio < 1) {
    e = {-s * along_west, c * along_west};
    k = along_north / along_west;
  } else {
    e = {c * along_north, s * along_north};
    k = ratio;
  }
  // Half of the missing length, pointing along the shorter axis. For 1000 north by 2000 west at
  // yaw 0, e is (1000, 0) and k is 2, so h is (500, 0) and each end moves out by 500.
  const std::array<float, 2> h{e[0] * (k - 1) * 0.5f, e[1] * (k - 1) * 0.5f};
  nw = {nw[0] + h[0], nw[1] + h[1]};
  se = {se[0] - h[0], se[1] - h[1]};
  Minimap m;
  m.material = std::move(material);
  m.northwest = nw;
  m.east = {s, -c};
  m.north = {c, s};
  // Extents along east and along north, both positive because nw and se are already sorted.
  m.size = {s * (se[0] - nw[0]) - c * (se[1] - nw[1]), c * (nw[0] - se[0]) + s * (nw[1] - se[1])};
  return m;
}

void hud_minimap_update(eng::World& world) {
  // A new match starts the first view's HUD afresh; only its menu entries stay.
  if (auto* hud = world.try_resource_mut<HudState>()) {
    HudState fresh;
    fresh.menus = std::move(hud->menus);
    *hud = std::move(fresh);
  }
  // Queued before any early return, so a map without a minimap does not keep the previous one; the
  // insert at the end is queued after it.
  world.commands().remove_resource<Minimap>();
  const std::string map = state::current_map_name();
  auto none = [&] { spdlog::info("hud: {} has no minimap", map); };
  const auto* content = world.try_resource<content::Content>();
  if (!content || content->zone_count() == 0) return none();
  const drelk::MapEntsAsset* ents = nullptr;
  for (const auto& a : content->zone(0).assets)
    if ((ents = std::get_if<drelk::MapEntsAsset>(&a.value))) break;
  if (!ents) return none();
  const auto entities = drelk::parse_entity_string(ents->entity_string);
  const auto corners = minimap_corners(entities);
  if (corners.size() != 2) return none();
  const std::string script = "maps/mp/" + map + ".lsc";
  std::optional<std::string> image;
  // The first asset that yields a name wins; the inner break leaves the zone and the !image test
  // ends the outer loop.
  for (std::size_t z = 0; z < content->zone_count() && !image; ++z)
    for (const auto& a : content->zone(z).assets)
      if ((image = level_script_minimap_parse(script, a))) break;
  auto minimap = minimap_from_corners(corners[0], corners[1], minimap_north_yaw(entities),
                                      image ? *image : draw::map_picture(draw::kCompassMapPicture, map));
  if (!minimap) return none();
  spdlog::debug("hud: minimap {}", minimap_debug_text(*minimap));
  world.commands().insert_resource(std::move(*minimap));
}

}  // namespace ui::hud
