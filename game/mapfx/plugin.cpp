/*
 * Puts a map's scripted ambient effects into the world once for each entry to InGame. Entering
 * that state clears the Started flag; the next Update that finds Content sets it and does the
 * work. Two raw script texts are parsed in order: the first gives a table from effect id to effect
 * name, and the second gives entries that refer to those ids, so the table has to exist first. The
 * entries that pass the fog, weather and name filters become the MapEffects resource, and each is
 * also offered to the fire light list.
 */
#include "game/mapfx/mapfx.hpp"

#include <cmath>
#include <map>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "game/content/content.hpp"
#include "game/content/raw_files.hpp"
#include "engine/core/plugin_needs.hpp"
#include "game/fire/fire.hpp"
#include "game/fire/order_set.hpp"
#include "game/mapfx/tunables.hpp"
#include "game/settings/settings.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"
#include "game/state/phase.hpp"
#include "game/state/selected_map_plugin.hpp"
#include "game/tune/map_look.hpp"
#include "game/tune/store.hpp"

namespace mapfx {
namespace {

std::string map_key(const eng::World& world) { return world.resource<const state::SelectedMap>().name; }

// Keys come out in sorted order because the map is ordered, for example {"a": 2, "b": 1}; an empty
// map gives {}.
std::string counts_text(const std::map<std::string, std::size_t>& m) {
  std::string out = "{";
  bool first = true;
  for (const auto& [k, n] : m) {
    out += fmt::format("{}\"{}\": {}", first ? "" : ", ", k, n);
    first = false;
  }
  return out + "}";
}

// Without this, the flag left true by one match would make map_fx_place return at once in the
// next.
void reset_started(eng::World& world) { world.resource_mut<Started>().value = false; }

// The text between the first `open` marker and the next `close` (or the end).
std::optional<std::string_view> after_marker(std::string_view text, std::string_view marker, char close) {
  const std::size_t at = text.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(at + marker.size());
  return rest.substr(0, std::min(rest.find(close), rest.size()));
}

}  // namespace

void map_fx_place(eng::World& world) {
  // This return comes before the flag is touched, so placing is tried again on later updates until
  // Content exists.
  if (!world.has_resource<content::Content>()) return;
  auto& started = world.resource_mut<Started>();
  if (started.value) return;
  // Set before the switches are tested, so a run that they turn off also counts as done. Turning
  // the setting on during a match has no effect here until InGame is entered again.
  started.value = true;
  // Unset, empty and exactly "0" leave the effects on; other text, even "no", turns them off.
  if (const auto v = base::env_text("TARNWICK_NOMAPFX"); v && !v->empty() && *v != "0") return;
  if (!settings::settings_of(world).map_effects) return;  // the player's "Map Effects" off
  const auto& content = world.resource<const content::Content>();
  const std::string key = map_key(world);
  EffectIds ids;
  // If this text is not found, ids stays empty, each entry then fails its id lookup, and no effect
  // is placed.
  if (auto text = content::find_raw_file_text(content, fmt::format("maps/mp/{}_fx.lsc", key))) ids = parse_map_fx_ids(*text);
  std::vector<CreatefxEntry> entries;
  if (auto text = content::find_raw_file_text(content, fmt::format("maps/createfx/{}_fx.lsc", key)))
    entries = parse_createfx_entries(*text, ids);
  const auto only = base::env_text("TARNWICK_MAPFXONLY");
  // Counted before the filters below, so fog and weather effects that end up left out still appear
  // in this line.
  if (base::env_present("TARNWICK_MAPFXLOG")) {
    std::map<std::string, std::size_t> by_name;
    for (const auto& e : entries) ++by_name[e.name];
    eng::log::info_to("tarnwick::mapfx", "map fx placed: {}", counts_text(by_name));
  }
  // The switch is stored as a float with default 0, so fog effects are dropped unless the value is
  // raised above 0.5.
  const bool keep_fog = tune::get(tunable::kMapfxFog, key) > 0.5f;
  const tune::ShowcasePreset* preset = tune::preset_in_force(world);
  std::map<std::string, std::size_t> fog;
  std::size_t fog_count = 0;
  MapEffects placed;
  auto& fires = world.resource_mut<fire::FireList>();
  for (const auto& e : entries) {
    const std::string lc = base::to_ascii_lower(e.name);
    if (!keep_fog && is_fog_effect_name(lc)) {
      ++fog[lc];
      ++fog_count;
      continue;
    }
    // A showcase climate brings its own rain, and its own snow when it snows.
    if (preset && lc.find("rain") != std::string::npos) continue;
    if (preset && preset->snow && lc.find("snow") != std::string::npos) continue;
    // Matches a part of the name as written, with case, unlike the fog and weather tests, which
    // use the lowercase copy.
    if (only && !only->empty() && e.name.find(*only) == std::string::npos) continue;
    // A view into e.name, so stripping leading commas copies nothing: ",fire/small" becomes
    // "fire/small". A name made only of commas ends up empty and is skipped.
    std::string_view name = e.name;
    while (name.starts_with(',')) name.remove_prefix(1);
    if (name.empty()) continue;
    // The delay is scaled by 1000 and held at -4000 or above: 0.5 gives 500, while -15 would give
    // -15000 and becomes -4000.
    placed.effects.push_back({std::string(name), createfx_transform(e), std::max(double(e.delay) * 1000.0, -4000.0)});
    // Has to follow the push, since the light takes its position from the element just added.
    fire::fire_effect_light_class(fires, name, fire::At{placed.effects.back().transform.translation});
  }
  eng::log::info_to("tarnwick::mapfx", "map fx: {} effects placed", entries.size() - fog_count);
  if (!fog.empty()) eng::log::info_to("tarnwick::mapfx", "map fx: Harnak fog effects left out: {}", counts_text(fog));
  // Inserted even when no entry survived, so a map without effect texts gets an empty list.
  world.commands().insert_resource(std::move(placed));
}

// Works line by line: level._effect["a"] = loadfx("fire/small"); maps a to fire/small. The trimmed
// line must begin with level._effect, so a line that starts with a comment mark is passed over.
// Lines lacking a quoted id or a quoted name after loadfx are skipped without an error.
EffectIds parse_map_fx_ids(std::string_view text) {
  EffectIds ids;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = base::trim_ascii(text.substr(start, end - start));
    start = end + 1;
    if (!line.starts_with("level._effect")) continue;
    // 13 is the length of "level._effect".
    std::string_view rest = line.substr(13);
    const std::size_t q = rest.find('"');
    if (q == std::string_view::npos) continue;
    std::string_view after = rest.substr(q + 1);
    const std::size_t q2 = after.find('"');
    const std::string_view id = after.substr(0, std::min(q2, after.size()));
    const std::size_t lf = after.find("loadfx");
    if (lf == std::string_view::npos) continue;
    std::string_view tail = after.substr(lf + 6);
    // Cutting at a second loadfx keeps a first call without a quoted name from taking the name of
    // the next call on the same line.
    tail = tail.substr(0, std::min(tail.find("loadfx"), tail.size()));
    const std::size_t n1 = tail.find('"');
    if (n1 == std::string_view::npos) continue;
    std::string_view name = tail.substr(n1 + 1);
    name = name.substr(0, std::min(name.find('"'), name.size()));
    // When an id is assigned twice, the later line wins.
    ids.insert_or_assign(std::string(id), std::string(name));
  }
  return ids;
}

// The marker must match to the space: "origin" ] = (10, -20, 30) gives {10, -20, 30}. Parts that
// don't parse are dropped and exactly three numbers must remain, so (1, 2) gives nothing.
std::optional<std::array<float, 3>> createfx_vector(std::string_view piece, std::string_view key) {
  const auto inner = after_marker(piece, fmt::format("\"{}\" ] = (", key), ')');
  if (!inner) return std::nullopt;
  std::vector<float> v;
  std::size_t s = 0;
  while (s <= inner->size()) {
    const std::size_t c = std::min(inner->find(',', s), inner->size());
    if (auto f = base::parse_f32(base::trim_ascii(inner->substr(s, c - s)))) v.push_back(*f);
    s = c + 1;
  }
  if (v.size() != 3) return std::nullopt;
  return std::array<float, 3>{v[0], v[1], v[2]};
}

// A known fxid and a readable origin are required, and an entry lacking either is dropped. Delay
// and angles are optional: the first keeps the struct's default and the second falls back to
// zeros.
std::optional<CreatefxEntry> parse_createfx_entry(std::string_view piece, const EffectIds& ids) {
  const auto id = after_marker(piece, "\"fxid\" ] = \"", '"');
  if (!id) return std::nullopt;
  const auto it = ids.find(std::string(*id));
  if (it == ids.end()) return std::nullopt;
  CreatefxEntry e;
  e.name = it->second;
  if (const auto d = after_marker(piece, "\"delay\" ] = ", ';'))
    if (auto f = base::parse_f32(base::trim_ascii(*d))) e.delay = *f;
  const auto origin = createfx_vector(piece, "origin");
  if (!origin) return std::nullopt;
  e.origin = *origin;
  e.angles = createfx_vector(piece, "angles").value_or(std::array<float, 3>{0, 0, 0});
  return e;
}

// Cuts the text at each "ent = ", so a piece holds one creation call and the property lines that
// follow it up to the next. Pieces without createOneshotEffect( are ignored, which also disposes
// of the text before the first separator.
std::vector<CreatefxEntry> parse_createfx_entries(std::string_view text, const EffectIds& ids) {
  std::vector<CreatefxEntry> out;
  constexpr std::string_view kSep = "ent = ";
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(kSep, start), text.size());
    const std::string_view piece = text.substr(start, end - start);
    if (piece.find("createOneshotEffect(") != std::string_view::npos)
      if (auto e = parse_createfx_entry(piece, ids)) out.push_back(std::move(*e));
    if (end == text.size()) break;
    start = end + kSep.size();
  }
  return out;
}

// Expects a lowercase name, as the caller passes; the words match anywhere inside it, so "fog"
// also hits "foggy".
bool is_fog_effect_name(std::string_view n) {
  for (std::string_view w : {"fog", "mist", "haze", "smokebank", "light_shaft_dust", "amb_dust", "ground_smoke",
                             "dust_wind", "dust_spiral", "hallway_smoke"})
    if (n.find(w) != std::string_view::npos) return true;
  return false;
}

// Converts from inches with Z up to metres with Y up: (x, y, z) becomes (x, z, -y) times 0.0254,
// so (100, 200, 40) lands at (2.54, 1.016, -5.08). Angles are degrees in the order pitch, yaw,
// roll, and a positive pitch tips forward down.
eng::Transform createfx_transform(const CreatefxEntry& e) {
  const float p = e.angles[0] * 0.017453292f, w = e.angles[1] * 0.017453292f, r = e.angles[2] * 0.017453292f;
  const float sp = std::sin(p), cp = std::cos(p), sw = std::sin(w), cw = std::cos(w), sr = std::sin(r), cr = std::cos(r);
  const glm::vec3 forward(cp * cw, -sp, -cp * sw);
  const glm::vec3 left(cw * sr * sp - sw * cr, cp * sr, -sr * sp * sw - cw * cr);
  const glm::vec3 up(cr * sp * cw + sr * sw, cp * cr, -(sw * cr * sp - cw * sr));
  eng::Transform tf;
  tf.translation = {e.origin[0] * 0.0254f, e.origin[2] * 0.0254f, -e.origin[1] * 0.0254f};
  // The columns are the images of the local X, Y and Z axes. With all angles zero this is not the
  // identity: local Z, the up axis, is turned onto world Y.
  tf.rotation = glm::quat_cast(glm::mat3(forward, left, up));
  return tf;
}

void MapFxPlugin::build(eng::App& app) {
  // The placed fire effects join the fires' light list.
  eng::needs<MapFxPlugin, fire::FirePlugin>(app);
  // The effects placed in a map are looked up by its name.
  eng::needs<MapFxPlugin, state::SelectedMapPlugin>(app);
  app.init_resource<Started>();
  app.add_systems(eng::OnEnter(GameState::InGame), reset_started).writes<mapfx::Started>();
  // Scheduled for every Update in InGame, with Started turning the runs after the first into an
  // early return. Going before FireLights means that step sees the new fire entries in the same
  // update.
  app.add_systems(eng::Update, map_fx_place)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Lights)
      .reads<content::Content, eng::State<state::GameState>, state::SelectedMap, settings::Settings,
             tune::ShowcasePresetInForce>()
      .writes<mapfx::MapEffects, mapfx::Started, fire::FireList>()
      .before(fire::FireOrder::FireLights);
}

}  // namespace mapfx
