/*
 * Gives cameras the distance fog that a map's art script asks for. On entering a match the script
 * is searched for in the loaded zones, parsed, and stored as a MapFog resource, which is a
 * disabled one when no script is found. While the match runs, each update turns that resource and
 * the live tunables into camera settings, writing them to all fogs when either changed and
 * otherwise only to newly added ones. Distances stay in map units until camera_fog scales them;
 * its linear settings carry the halfway distance as their end, which is how the shader reads it.
 */
#include "game/fog/fog.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/draw.hpp"
#include "game/atmos/climate.hpp"
#include "game/atmos/tunables.hpp"
#include "game/content/content.hpp"
#include "game/fog/fog_set.hpp"
#include "game/fog/tunables.hpp"
#include "game/scope3d/scope3d_set.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/tune/map_look.hpp"
#include "game/tune/store.hpp"
#include "game/state/phase.hpp"

namespace fog {

namespace {

constexpr float kInch = 0.0254f;

// Accepts a plain number or a quotient: "128/256" gives 0.5. Both sides of the slash must parse,
// or the piece counts as no number.
std::optional<float> number_piece(std::string_view piece) {
  piece = base::trim_unicode(piece);
  if (auto slash = piece.find('/'); slash != std::string_view::npos) {
    auto a = base::parse_f32(base::trim_unicode(piece.substr(0, slash)));
    auto b = base::parse_f32(base::trim_unicode(piece.substr(slash + 1)));
    if (!a || !b) return std::nullopt;
    return *a / *b;
  }
  return base::parse_f32(piece);
}

// The numbers of a "setExpFog(...)" call; none when no parenthesis follows the name.
std::optional<std::vector<float>> call_numbers(std::string_view line) {
  std::string_view rest = base::trim_unicode(line.substr(std::string_view("setExpFog").size()));
  if (rest.empty() || rest.front() != '(') return std::nullopt;
  rest.remove_prefix(1);
  if (auto close = rest.find(')'); close != std::string_view::npos) rest = rest.substr(0, close);
  std::vector<float> out;
  std::size_t at = 0;
  // The bound includes rest.size() so that an empty last piece is still visited; with no comma
  // left, at becomes size + 1 and the loop ends.
  while (at <= rest.size()) {
    std::size_t comma = rest.find(',', at);
    if (comma == std::string_view::npos) comma = rest.size();
    // A piece that does not parse is dropped without leaving a gap, so the numbers after it move
    // down one index: "0, x, 800" gives {0, 800}.
    if (auto v = number_piece(rest.substr(at, comma - at))) out.push_back(*v);
    at = comma + 1;
  }
  return out;
}

void read_map_fog(eng::World& world) {
  const std::string map = state::current_map_name();
  std::optional<std::string> text;
  if (const auto* content = world.try_resource<content::Content>(); content && content->zones)
    text = find_art_script(*content->zones, map);
  const atmos::MapFog fog = text ? parse_art_script(*text) : atmos::MapFog{};
  eng::log::info("fog: {}", describe_fog(fog));
  world.commands().insert_resource(fog);
}

// Remembers the tunables last written; empty until the first run, which therefore counts as a
// change.
struct Applied {
  std::optional<FogTunables> tunables;
};

void apply_map_fog(eng::World& world) {
  const atmos::MapFog* fog = world.try_resource<atmos::MapFog>();
  if (!fog) return;
  const FogTunables t = fog_tunables(world);
  Applied& applied = world.local<Applied>();
  const bool all = world.resource_changed<atmos::MapFog>() || applied.tunables != t;
  applied.tunables = t;
  const eng::render::FogSettings settings = camera_fog(*fog, t, base::env_present("TARNWICK_FOGNOSTART"));
  if (all) {
    for (auto [e, f] : world.query<eng::Mut<eng::DistanceFog>>()) f.settings = settings;
  } else {
    for (auto [e, f] : world.query<eng::Mut<eng::DistanceFog>>(eng::Added<eng::DistanceFog>{})) f.settings = settings;
  }
}

}  // namespace

// Past the start, the linear kind halves what still shows through with every halfway distance:
// with start 10 and halfway 20 the amount is 0 up to 10, 0.5 at 30 and 0.75 at 50, before the
// colour's alpha scales it.
std::string_view fog_shader_source() {
  return R"glsl(
// Distance fog: reproduces an exponential fog that begins at a start
// distance and is half strong a given distance further on (the linear kind:
// y start, z the halfway distance), the engine's exponential,
// exponential-squared and atmospheric kinds unchanged; the fog colour and
// its application are the engine's.
float fog_amount(vec3 world_position) {
  float mode = view.fog_params.x;
  if (mode < 0.5) return 0.0;
  float d = distance(world_position, view.camera_position.xyz);
  float f;
  if (mode > 3.5) {
    f = 1.0 - exp(-d * dot(view.fog_inscattering.rgb, vec3(1.0 / 3.0)));
  } else if (mode < 1.5) {
    float halfway = max(view.fog_params.z, 1e-4);
    f = 1.0 - exp2(-max(d - view.fog_params.y, 0.0) / halfway);
  } else if (mode < 2.5) {
    f = 1.0 - exp(-d * view.fog_params.y);
  } else {
    float k = d * view.fog_params.y;
    f = 1.0 - exp(-k * k);
  }
  return f * view.fog_color.a;
}
#include "embedded://eng/render/fog_apply.glsl"
)glsl";
}

// Goes line by line, and the last usable setExpFog call wins. A usable call has at least five
// numbers: start, halfway distance, red, green, blue. The sixth is taken as opacity only when
// there are seven or more; otherwise opacity is 1.
atmos::MapFog parse_art_script(std::string_view text_in) {
  const std::string text = base::utf8_lossy(text_in);
  atmos::MapFog fog;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    std::string_view line(text.data() + at, nl - at);
    at = nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Comments are cut before the searches below, so a commented-out call or disable line has no
    // effect.
    if (auto comment = line.find("//"); comment != std::string_view::npos) line = line.substr(0, comment);
    line = base::trim_unicode(line);
    // A disable line ends the parse with no fog, whatever calls came before it or follow.
    if (line.find("scr_fog_disable") != std::string_view::npos && line.find("\"1\"") != std::string_view::npos)
      return atmos::MapFog{};
    if (!line.starts_with("setExpFog")) continue;
    const auto numbers = call_numbers(line);
    // The negated comparison refuses a NaN halfway distance along with zero and negative ones;
    // camera_fog and the shader both divide by a value built from it.
    if (!numbers || numbers->size() < 5 || !((*numbers)[1] > 0)) continue;
    const auto& n = *numbers;
    fog.enabled = true;
    fog.start = std::max(n[0], 0.0f);
    fog.halfway = n[1];
    fog.colour = {n[2], n[3], n[4]};
    fog.opacity = n.size() >= 7 ? std::clamp(n[5], 0.0f, 1.0f) : 1.0f;
  }
  return fog;
}

std::optional<std::string> find_art_script(std::span<const drelk::Zone> zones, std::string_view map) {
  const std::string wanted = fmt::format("maps/createart/{}_art.lsc", map);
  for (const drelk::Zone& zone : zones)
    for (const drelk::ZoneAsset& asset : zone.assets)
      if (const auto* raw = std::get_if<drelk::RawFileAsset>(&asset.value); raw && base::iequals(raw->name, wanted))
        return base::utf8_lossy(raw->bytes);
  return std::nullopt;
}

std::string describe_fog(const atmos::MapFog& fog) {
  if (!fog.enabled) return "none";
  return fmt::format("from {} units, half way at {} more, colour [{}, {}, {}]", base::format_plain(fog.start),
                     base::format_plain(fog.halfway), base::format_plain(fog.colour[0]),
                     base::format_plain(fog.colour[1]), base::format_plain(fog.colour[2]));
}

// Reach and tone default to the showcase preset's values, failing that to the map's built-in look,
// and else to 1; warmth defaults to the sky tint. The clamps repeat the ranges declared in
// tunables.hpp, so the two have to change together.
FogTunables fog_tunables(const eng::World& world) {
  const std::string map = state::current_map_name();
  const atmos::climate::ShowcasePreset* preset = atmos::climate::climate_showcase_preset(world);
  const auto look = tune::builtin_map_look(tune::preset_in_force(world));
  const float reach_default = preset ? preset->fog_reach : look ? look->fog_reach : 1.0f;
  const float tone_default = preset ? preset->fog_tone : look ? look->fog_tone : 1.0f;
  FogTunables t;
  t.reach = std::clamp(tune::get_live(tunable::kFogReach, map, reach_default), 0.05f, 100.0f);
  t.tone = std::clamp(tune::get_live(tunable::kFogTone, map, tone_default), 0.0f, 4.0f);
  t.warm = std::clamp(tune::get_live(tunable::kFogWarm, map, tune::get(atmos::tunable::kSkyTint, map)), -1.0f, 1.0f);
  t.start = std::clamp(tune::get(tunable::kFogStart, map), 0.0f, 10.0f);
  return t;
}

eng::render::FogSettings camera_fog(const atmos::MapFog& fog, const FogTunables& t, bool no_start) {
  eng::render::FogSettings s;
  if (!fog.enabled) {
    // Zero alpha is what turns the fog off, because the shader multiplies its amount by it.
    s.color = glm::vec4(0);
    return s;
  }
  const glm::vec4 lin = eng::srgb_to_linear(glm::vec4(fog.colour[0], fog.colour[1], fog.colour[2], 1.0f));
  // Warmth moves red and blue in opposite directions by up to 40 percent: at 0.5 red is scaled by
  // 1.2 and blue by 0.8, while green stays put.
  s.color = glm::vec4(lin.r * t.tone * (1.0f + 0.4f * t.warm), lin.g * t.tone, lin.b * t.tone * (1.0f - 0.4f * t.warm),
                      fog.opacity);
  if (no_start) {
    s.falloff = eng::render::FogFalloff::Exponential;
    // Meets the delayed curve at one point: at start + 2 * halfway this density gives 1 - exp(-ln
    // 4) = 0.75, the same as two halvings past the start. The reach and start tunables play no
    // part in this branch.
    s.density = std::log(4.0f) / ((fog.start + 2.0f * fog.halfway) * kInch);
  } else {
    s.falloff = eng::render::FogFalloff::Linear;
    s.start = fog.start * kInch * t.start;
    s.end = fog.halfway * kInch * t.reach;
  }
  return s;
}

void FogPlugin::build(eng::App& app) {
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>())
    assets->add_shader(std::string(kFogShaderPath), std::string(fog_shader_source()));
  app.add_systems(eng::OnEnter(GameState::InGame), read_map_fog)
      .in_set(MatchStartSet::Spawn)
      .in_set(FogSet::Read)
      .reads<content::Content>()
      .writes<atmos::MapFog>();
  // Before the climate, so that the daylight's colour lands on top of it;
  // after the scope's camera took the main camera's fog.
  app.add_systems(eng::Update, apply_map_fog)
      .before(atmos::climate::ClimateSet::Climate)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Sky)
      .reads<eng::State<state::GameState>, atmos::MapFog>()
      .writes<eng::DistanceFog>()
      .reads<atmos::climate::GenericClimateRow, tune::ShowcasePresetInForce>();
}

}  // namespace fog
