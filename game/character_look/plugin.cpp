/*
 * Gives marked character meshes an extended material, the look, in place of their standard one,
 * and keeps the looks current during a match. charlook_mark_entities puts Worn on meshes;
 * charlook_apply judges the standard material by its record, caches one answer per material id in
 * Looks and swaps the component. Later in the same chain, other systems rewrite parts of the
 * looks' uniform blocks for tuning, the nearest probe and the A/B view, and old records are
 * dropped. Looks is replaced on entering a match, and a change to it makes charlook_ab_toggle
 * write again.
 */
#include "game/character_look/character_look.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/debug_text.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/atmos/climate.hpp"
#include "game/atmos/daylight.hpp"
#include "game/character_look/order_set.hpp"
#include "game/character_look/tunables.hpp"
#include "game/content/zone_routines.hpp"
#include "game/fire/fire.hpp"
#include "game/gunmodel/order_set.hpp"
#include "game/model_lighting/light_grid.hpp"
#include "game/model_lighting/model_lighting.hpp"
#include "game/player/main_camera.hpp"
#include "game/state/game_state.hpp"
#include "game/state/per_map.hpp"
#include "game/state/phase.hpp"
#include "game/tune/store.hpp"
#include "game/world/records.hpp"

namespace character_look {
namespace {

// In the order of the value indices below.
constexpr std::array<const tune::Tunable*, 13> kTunables = {
    &tunable::kCharlookScatter,
    &tunable::kCharlookScatterR,
    &tunable::kCharlookScatterG,
    &tunable::kCharlookScatterB,
    &tunable::kCharlookWrap,
    &tunable::kCharlookSkinSpec,
    &tunable::kCharlookShadeLift,
    &tunable::kCharlookSheen,
    &tunable::kCharlookSheenRough,
    &tunable::kCharlookGearSpec,
    &tunable::kCharlookHarnakSpec,
    &tunable::kCharlookFlatAmbient,
    &tunable::kCharlookFresnelMax,
};
// The entries before kViewCode match kTunables place by place, so a new tunable needs the same
// position in both. kViewCode is filled from the view mode instead.
enum : std::size_t {
  kScatter, kScatterR, kScatterG, kScatterB, kWrap, kSkinSpec, kShadeLift, kSheen, kSheenRough, kGearSpec,
  kHarnakSpec, kFlatAmbient, kFresnelMax, kViewCode,
};

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// Bytes of any other size than the block's read as an all-zero block.
LookBlock read_block(const eng::ExtendedMaterial& m) {
  LookBlock b{};
  if (m.uniform_data.size() == sizeof b) std::memcpy(&b, m.uniform_data.data(), sizeof b);
  return b;
}
void write_block(eng::ExtendedMaterial& m, const LookBlock& b) {
  m.uniform_data.resize(sizeof b);
  std::memcpy(m.uniform_data.data(), &b, sizeof b);
}

// The text is a temporary that lives until this statement ends, long enough for wipe_position to
// read it through a view.
float current_wipe() { return wipe_position(base::env_text("TARNWICK_CHARLOOK_WIPE")); }

// Counts a real-time timer down; true when it ran out (and restarts it).
bool timer_due(eng::World& world, float period) {
  struct Timer {
    float left = 0;
  };
  Timer& t = world.local<Timer>();
  // Without a real-time clock the timer stands still: it is due on the first call and then no
  // more.
  if (const auto* real = world.try_resource<const eng::RealTime>()) t.left -= real->delta_secs();
  if (t.left > 0) return false;
  t.left = period;
  return true;
}

// Rewrites the block of every look material of the cache.
template <class F>
void for_each_look(eng::World& world, F&& change) {
  auto* store = world.try_resource_mut<eng::Assets<eng::ExtendedMaterial>>();
  if (!store) return;
  // An entry without a handle is a material that was refused a look.
  for (const auto& [id, look] : world.resource<Looks>().cache)
    if (look)
      if (eng::ExtendedMaterial* m = store->get_mut(*look)) change(*m);
}

// The look holds its own copy of the source material. An eye highlight is made additive and lit
// whatever its source had, since look_verdict accepts it from blended and unlit materials alike.
eng::ExtendedMaterial build_look(const eng::StandardMaterial& source, const content::MaterialInfo& info,
                                 const Verdict& v, const Tuning& tuning) {
  eng::ExtendedMaterial m;
  m.standard = source;
  if (v.eye) {
    m.standard.alpha_mode = eng::AlphaMode::add();
    m.standard.unlit = false;
  }
  m.fragment_shader = std::string(kLookShaderPath);
  LookBlock b{};
  const bool specular = info.specular.has_value();
  b.class_ = {v.skin, v.gear, specular ? 1.0f : 0.0f, 0.0f};
  apply_tuning(b, tuning, current_wipe());
  b.env = {info.env_params[0], info.env_params[1], info.env_params[2], info.env_params[3]};
  b.more.y = v.eye ? 1.0f : 0.0f;
  write_block(m, b);
  using Kind = eng::render::TextureSlotKind;
  // The slot order is fixed: specular at 0, the probe's cube at 1. The cube stays empty until
  // charlook_follow_probe fills it, and that function skips materials that don't have exactly two
  // slots.
  m.textures = {{Kind::Texture2d, specular ? eng::ImageRef(info.specular->second) : eng::ImageRef()},
                {Kind::Cube, eng::ImageRef()}};
  return m;
}

void charlook_reset(eng::World& world) { world.insert_resource(Looks{}); }

void charlook_apply(eng::World& world) {
  std::vector<std::pair<eng::Entity, eng::Handle<eng::StandardMaterial>>> worn;
  for (auto [e, mat] : world.query<eng::MeshMaterial3d>(eng::With<Worn>{})) worn.emplace_back(e, mat.material);
  // Leaving before Looks is taken mutably keeps idle frames from marking it changed, which would
  // make charlook_ab_toggle rewrite the looks.
  if (worn.empty()) return;
  auto& looks = world.resource_mut<Looks>();
  if (!looks.tuned) {
    looks.tuning = charlook_tuning(charlook_view_mode(world));
    looks.tuned = true;
  }
  const auto* sources = world.try_resource<eng::Assets<eng::StandardMaterial>>();
  auto* store = world.try_resource_mut<eng::Assets<eng::ExtendedMaterial>>();
  const auto* infos = world.try_resource<const content::MaterialInfos>();
  const bool log = base::env_present("TARNWICK_CHARLOOK_LOG");
  auto cmds = world.commands();
  for (const auto& [e, handle] : worn) {
    auto it = looks.cache.find(handle.id());
    // Refusals are cached as empty entries, so a material is judged once until the next reset. Its
    // record must therefore be in MaterialInfos before its first marked mesh gets here.
    if (it == looks.cache.end()) {
      std::optional<eng::Handle<eng::ExtendedMaterial>> made;
      std::optional<content::MaterialInfo> info;
      if (infos)
        if (auto r = infos->table.find(handle.id()); r != infos->table.end()) info = r->second;
      const eng::StandardMaterial* source = sources ? sources->get(handle) : nullptr;
      if (info && source) {
        const Verdict v = look_verdict(info->name, info->technique, source->alpha_mode.kind, source->unlit);
        if (log)
          spdlog::info("charlook: {} [{}] -> {}, specular {}", info->name, info->technique, verdict_text(v),
                       info->specular ? "Some(" + base::debug_quote(info->specular->first) + ")" : std::string("None"));
        // Without a renderer (a headless run) the parts keep their standard material.
        if (v.look && store) made = store->add(build_look(*source, *info, v, looks.tuning));
      }
      it = looks.cache.emplace(handle.id(), made).first;
    }
    // Worn goes whatever the verdict, so the mesh leaves the query above. The swap queues the
    // removal and the insert together, so the mesh is not left without a material between frames.
    cmds.entity(e).remove<Worn>();
    if (it->second) cmds.entity(e).remove<eng::MeshMaterial3d>().insert(eng::ExtendedMaterial3d{*it->second});
  }
}

void charlook_retune(eng::World& world) {
  if (!timer_due(world, 0.5f)) return;
  const Tuning now = charlook_tuning(charlook_view_mode(world));
  {
    const auto& looks = world.resource<Looks>();
    // Compared through a read-only borrow, so that Looks counts as changed only when the tuning
    // really differs.
    if (looks.tuned && looks.tuning == now) return;
  }
  auto& looks = world.resource_mut<Looks>();
  looks.tuning = now;
  looks.tuned = true;
  const float wipe = current_wipe();
  // Reading the block first keeps what tuning doesn't own, such as the verdict and the shine. In
  // the ab mode this sets the view code back to 0; charlook_ab_toggle runs later in the chain,
  // sees that Looks changed and restores the current side.
  for_each_look(world, [&](eng::ExtendedMaterial& m) {
    LookBlock b = read_block(m);
    apply_tuning(b, now, wipe);
    write_block(m, b);
  });
}

void charlook_follow_probe(eng::World& world) {
  struct Last {
    std::size_t looks = 0;
  };
  Last& last = world.local<Last>();
  std::optional<glm::vec3> camera;
  std::size_t cameras = 0;
  for (auto [e, tf] : world.query<eng::GlobalTransform>(eng::With<player::MainCamera>{})) {
    camera = tf.translation();
    ++cameras;
  }
  const auto* probes = world.try_resource<const world::MapProbes>();
  // Past this test camera holds a value, as exactly one main camera was found. Otherwise the looks
  // keep their last shine and cube.
  if (cameras != 1 || !probes || probes->probes.empty()) return;
  const world::MapProbe* nearest = &probes->probes.front();
  for (const auto& p : probes->probes)
    if (glm::distance(p.origin, *camera) < glm::distance(nearest->origin, *camera)) nearest = &p;
  ShineInputs in;
  in.last_mip = nearest->last_mip;
  in.showcase = atmos::climate::climate_showcase_preset(world) != nullptr;
  in.sky_exposure = atmos::daylight::reflection_strength(world);
  in.night = fire::night_ambient_factor(world);
  in.weather_dimming = model_lighting::model_light_wetness(world);
  if (const auto* grid = world.try_resource<const model_lighting::LightGrid>()) in.open_air = grid->reference;
  const glm::vec4 shine = probe_shine(in);
  std::size_t count = 0;
  for (const auto& [id, look] : world.resource<Looks>().cache) count += look ? 1 : 0;
  const auto& looks = world.resource<Looks>();
  // The count matters because a new look starts with zero shine and no cube: when a fourth look
  // joins three, all four are written even if the probe and the shine stand still.
  if (count == last.looks && looks.probe == nearest->texture && !shine_moved(looks.shine, shine)) return;
  last.looks = count;
  auto& mut = world.resource_mut<Looks>();
  mut.probe = nearest->texture;
  mut.shine = shine;
  const eng::Handle<eng::Image> texture = nearest->texture;
  for_each_look(world, [&](eng::ExtendedMaterial& m) {
    LookBlock b = read_block(m);
    b.shine = shine;
    write_block(m, b);
    if (m.textures.size() == 2) m.textures[1].image = eng::ImageRef(texture);
  });
}

void charlook_ab_toggle(eng::World& world) {
  // Empty until the first write, so the first pass writes whichever side is due.
  struct Side {
    std::optional<bool> look;
  };
  if (charlook_view_mode(world) != "ab") return;
  Side& side = world.local<Side>();
  const double late = base::env_text("TARNWICK_SHOT_LATE").and_then([](const std::string& t) {
    return base::parse_f64(t);
  }).value_or(0.0);
  const auto* time = world.try_resource<const eng::Time>();
  const bool shown = ab_look_shown(time ? time->elapsed_secs_f64() : 0.0, late);
  // A change to Looks also calls for a write: a new or retuned look has view code 0, which would
  // show the look during the standard material's turn.
  if (side.look == shown && !world.resource_changed<Looks>()) return;
  side.look = shown;
  for_each_look(world, [&](eng::ExtendedMaterial& m) {
    LookBlock b = read_block(m);
    // 0 shows the look and 2 the standard material; view_code_of returns 2 for no mode, so this
    // view sets it here.
    b.class_.w = shown ? 0.0f : 2.0f;
    write_block(m, b);
  });
}

}  // namespace

// Comes last in the chain, after charlook_apply has read the records it needs. Looks already built
// are unaffected, since they copied what they use from the record.
void charlook_prune_registry(eng::World& world) {
  if (!timer_due(world, 10.0f)) return;
  const auto* sources = world.try_resource<eng::Assets<eng::StandardMaterial>>();
  if (!sources) return;
  auto* infos = world.try_resource_mut<content::MaterialInfos>();
  if (!infos) return;
  std::erase_if(infos->table, [&](const auto& kv) { return !sources->contains(kv.first); });
}

namespace {

// With the mode off the whole PostUpdate chain is skipped, while charlook_reset still runs on
// entering a match.
bool look_running(const eng::World& world) { return charlook_enabled(world); }

}  // namespace

// Lower case is settled here, so the exact comparisons elsewhere accept "SUN" as "sun". An unset
// variable gives the empty mode.
std::string view_mode_from_env() {
  std::string text = base::env_text("TARNWICK_CHARLOOK").value_or("");
  for (char& c : text) c = base::ascii_lower(c);
  return text;
}

// The result is a reference, so the fallback has to be static. A world without ViewMode gets the
// empty mode: look on, code 0.
const std::string& charlook_view_mode(const eng::World& world) {
  static const std::string none;
  const auto* mode = world.try_resource<ViewMode>();
  return mode ? mode->mode : none;
}

bool charlook_enabled_for(std::string_view view_mode) { return view_mode != "off"; }
bool charlook_enabled(const eng::World& world) { return charlook_enabled_for(charlook_view_mode(world)); }

void charlook_mark_entities(const eng::World& world, eng::Commands& commands, std::span<const eng::Entity> entities) {
  charlook_mark_entities(charlook_view_mode(world), commands, entities);
}

// Worn arrives when the commands are applied, and charlook_apply then picks up the marked meshes
// that have an eng::MeshMaterial3d.
void charlook_mark_entities(std::string_view view_mode, eng::Commands& commands, std::span<const eng::Entity> entities) {
  if (!charlook_enabled_for(view_mode)) return;
  for (eng::Entity e : entities) commands.entity(e).insert(Worn{});
}

// The mode ab falls through to 0 like an unknown word, because charlook_ab_toggle writes the code
// for its two sides itself.
float view_code_of(std::string_view mode) {
  if (mode == "mask") return 1;
  if (mode == "wipe") return 3;
  if (mode == "bands") return 4;
  if (mode == "added") return 5;
  if (mode == "sun") return 6;
  return 0;
}

Tuning charlook_tuning(std::string_view view_mode) {
  Tuning t;
  for (std::size_t i = 0; i < kTunables.size(); ++i) t.values[i] = tune::get(*kTunables[i]);
  t.values[kViewCode] = view_code_of(view_mode);
  return t;
}

// Leaves x, y and z of class_, env, shine and more.y as they are, which lets charlook_retune run
// it over finished looks.
void apply_tuning(LookBlock& b, const Tuning& tuning, float wipe) {
  const auto& v = tuning.values;
  b.class_.w = v[kViewCode];
  b.skin = {v[kScatterR], v[kScatterG], v[kScatterB], v[kScatter]};
  b.cloth = {v[kSheen], v[kSheenRough], v[kGearSpec], v[kSkinSpec]};
  b.extra = {v[kWrap], v[kShadeLift], wipe, v[kHarnakSpec]};
  b.more.x = v[kFlatAmbient];
  b.more.z = v[kFresnelMax];
}

float wipe_position(std::optional<std::string_view> text) {
  if (!text) return 0.5f;
  const auto v = base::parse_f64(*text);
  return v ? static_cast<float>(*v) : 0.5f;
}

// The order of the tests decides: eye highlights come before the see-through test that would
// refuse them, and glassy names before the gear words, so mtl_goggle_lens is refused and not taken
// for a goggle. The search is case-sensitive.
Verdict look_verdict(std::string_view name, std::string_view technique, eng::AlphaModeKind alpha, bool unlit) {
  using K = eng::AlphaModeKind;
  const bool eye = contains(name, "eye_highlight");
  const bool see_through = alpha == K::Blend || alpha == K::Premultiplied || alpha == K::Add || alpha == K::Multiply;
  if (eye) return {true, 0, 0, true};
  if (see_through || unlit) return {};
  for (std::string_view glassy : {"cornea", "glass", "lens", "visor"})
    if (contains(name, glassy)) return {};
  if (contains(technique, "cornea")) return {};
  Verdict v{true, 1, 0, false};
  // mtl_sleeve_rolled with technique l_sm_r0c0n0s0 gets skin 0; with l_sm_skin_r0c0 it keeps 1.
  if (contains(name, "sleeve") && !contains(technique, "skin")) v.skin = 0;
  // Gear does not clear skin, so mtl_helmet_green ends with both at 1.
  for (std::string_view hard : {"goggle", "headset", "accessor", "radio", "nvg", "kevlar", "helmet", "mich", "gear"})
    if (contains(name, hard)) v.gear = 1;
  return v;
}

std::string verdict_text(const Verdict& v) {
  if (!v.look) return "None";
  // Whole numbers gain a decimal part, 1 becoming 1.0; text with a point or an exponent stays as
  // it is.
  const auto num = [](float x) {
    std::string t = base::format_shortest(x);
    return t.find_first_of(".e") == std::string::npos ? t + ".0" : t;
  };
  return fmt::format("Some(({}, {}))", num(v.skin), num(v.gear));
}

// The max holds earlier times at step 0, and odd steps show the look. For now 9.5 and late 0 the
// step is floor(4.5 / 1.5) = 3, so the look shows.
bool ab_look_shown(double now, double late) {
  const double k = std::max(std::floor((now - late - 5.0) / 1.5), 0.0);
  return std::fmod(k, 2.0) == 1.0;
}

// The leading 1 tells a block that has a probe from a fresh one, where it is 0. With showcase
// false, night 0.5 and weather_dimming 1, the third component is 1 * 0.5 * 3000 * 1 = 1500.
glm::vec4 probe_shine(const ShineInputs& in) {
  const float sky = in.showcase ? in.sky_exposure : 1.0f;
  return {1.0f, in.last_mip, sky * in.night * 3000.0f * in.weather_dimming, in.open_air};
}

bool shine_moved(const glm::vec4& last, const glm::vec4& now) {
  // This floor keeps the tolerance above zero, so two all-zero vectors count as unmoved.
  float largest = 0.001f;
  for (int i = 0; i < 4; ++i) largest = std::max(largest, std::abs(now[i]));
  // The negated less-than makes a NaN count as moved.
  for (int i = 0; i < 4; ++i)
    if (!(std::abs(now[i] - last[i]) < 0.01f * largest)) return true;
  return false;
}

void CharacterLookPlugin::build(eng::App& app) {
  // Checked once, at build time, so the render assets must exist before this plugin is added for
  // the shader to be registered.
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>())
    assets->add_shader(std::string(kLookShaderPath), std::string(character_look_shader_source()));
  // A ViewMode inserted beforehand wins over the environment. The variable is read here once, so
  // changing it later doesn't reach this app.
  if (!app.world().has_resource<ViewMode>()) app.insert_resource(ViewMode{view_mode_from_env()});
  app.world().init_resource<Looks>();
  // The converted materials' side records the looks are chosen from.
  app.world().init_resource<content::MaterialInfos>();
  app.add_systems(eng::OnEnter(GameState::InGame), charlook_reset).writes<character_look::Looks>();
  // After the gun's reflex dots and probes, as it ran: both write the
  // models' extended materials.
  app.add_systems(eng::PostUpdate,
                  {charlook_apply, charlook_retune, charlook_follow_probe, charlook_ab_toggle, charlook_prune_registry})
      .chain()
      .after(gunmodel::GunmodelOrder::AssignGunProbes)
      .run_if(eng::in_state(GameState::InGame))
      .run_if(look_running)
      .reads<model_lighting::ModelLightWetness, fire::NightAmbient>()
      .in_set(state::Step::Poses)
      .reads<eng::Assets<eng::StandardMaterial>, eng::GlobalTransform, eng::RealTime, eng::State<state::GameState>,
             model_lighting::LightGrid, world::MapProbes, state::PerMapValues>()
      .writes<character_look::Looks, character_look::Worn, eng::Assets<eng::ExtendedMaterial>, eng::ExtendedMaterial3d,
              eng::MeshMaterial3d, content::MaterialInfos>()
      .reads<atmos::climate::GenericClimateRow>()
      .reads<character_look::ViewMode, eng::Time>()
                  .in_set(charlook_prune_registry, character_look::CharacterLookOrder::CharlookPruneRegistry);
}

}  // namespace character_look
