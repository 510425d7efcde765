/*
 * Turns the map's look, the display settings, the film tunables and the clock into one optional
 * FilmUniform per world camera. update_film_uniform drives this: it gathers the shared inputs
 * once, asks camera_film what a camera should carry, compares that with what it has and queues
 * only the differences. A FilmUniform travels with the ScreenGrade made from it, so the two are
 * inserted and removed together. film_stage_path picks the shader variant from the same values,
 * which ties its thresholds to those in the film shader.
 */
#include "game/vision/film.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "base/env.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/render/post/components.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/state/current_map.hpp"
#include "game/player/main_camera.hpp"
#include "game/settings/settings.hpp"
#include "game/settings_engine/watch.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/tune/store.hpp"
#include "game/vision/night_vision.hpp"
#include "game/vision/tunables.hpp"

namespace vision {
namespace {

// Same weights as film_lum in the shaders; they add up to 1, so a grey keeps its value.
float luminance(glm::vec3 c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// A tunable read per map first ("<key>.<map>"), then alone.
float film_tunable(std::string_view map, const tune::Tunable& t) {
  const std::string per_map = std::string(t.name) + "." + std::string(map);
  if (tune::tune_has(per_map)) return tune::tune_get(per_map, t.default_value);
  return tune::get(t);
}

FilmUniform neutral_look(glm::vec4 grade) {
  FilmUniform u;
  u.tint_base = {1, 1, 1, 0};
  u.glow = {0.99f, 100.0f, 0, 0};
  u.grade = grade;
  return u;
}

}  // namespace

bool lens_effects_on(std::optional<std::string_view> filmfx, bool film_fx_setting, std::uint32_t local_players,
                     bool forced_off) {
  // Only the exact text "0" decides here; an unset variable or other text leaves it to the
  // conditions below.
  if (filmfx && *filmfx == "0") return false;
  return film_fx_setting && local_players <= 1 && !forced_off;
}

glm::vec3 hue_colour(float degrees) {
  // fmod keeps the sign: -30 stays -30 and then becomes 330, which is sector 5.5, i 5, q 0.5 and
  // the colour {1, 0, 0.5}.
  float h = std::fmod(degrees, 360.0f);
  if (h < 0.0f) h += 360.0f;
  // Catches NaN, which fails both comparisons, and a tiny negative hue that rounds to exactly 360
  // once 360 is added.
  if (!(h >= 0.0f && h < 360.0f)) h = 0.0f;
  const float sector = h / 60.0f;
  const int i = std::min(static_cast<int>(std::floor(sector)), 5);
  const float f = sector - static_cast<float>(i);
  const float q = 1.0f - f, t = f;
  switch (i) {
    case 0: return {1, t, 0};
    case 1: return {q, 1, 0};
    case 2: return {0, 1, t};
    case 3: return {0, q, 1};
    case 4: return {t, 0, 1};
    default: return {1, 0, q};
  }
}

LensValues lens_values(std::string_view map, double t) {
  const float split = std::clamp(film_tunable(map, tunable::kFilmSplit), 0.0f, 1.0f);
  const float grain = std::clamp(film_tunable(map, tunable::kFilmGrain), 0.0f, 0.2f);
  const float vignette = std::clamp(film_tunable(map, tunable::kFilmVignette), 0.0f, 1.0f);
  const float dirt = std::clamp(film_tunable(map, tunable::kFilmDirt), 0.0f, 2.0f);
  const float dark = film_tunable(map, tunable::kFilmSplitDark);
  const float light = film_tunable(map, tunable::kFilmSplitLight);
  LensValues v;
  // A 60 Hz frame number that shifts the grain pattern, wrapped so it stays small enough to be
  // exact as a float: t = 70 gives 4200, then 104.
  const double frame = std::fmod(std::floor(t * 60.0), 4096.0);
  v.lens = {grain, vignette, dirt, static_cast<float>(frame)};
  v.split_dark = glm::vec4(hue_colour(dark), split);
  v.split_light = glm::vec4(hue_colour(light), split);
  return v;
}

std::optional<FilmUniform> camera_film(const MapLook& look, const FilmSettings& s,
                                       const std::optional<LensValues>& lens, bool slot, bool night) {
  // The night look replaces everything: settings, grade and lens values are not applied to it.
  if (night && look.night) return *look.night;
  const glm::vec4 grade = s.aces ? glm::vec4(0.25f, 1.2f, 0.6252102f, 0.0f) : glm::vec4(0, 1, 1, 0);
  // Lens values alone call for a film only on a slot camera; another camera without a look or the
  // rich grade gets none.
  const bool needed = look.look.has_value() || s.aces || (slot && lens.has_value());
  if (!needed) return std::nullopt;
  FilmUniform u = look.look ? *look.look : neutral_look(grade);
  if (look.look) {
    if (!s.film_tint) {
      // Luminance is linear, so greying both ends of the tint greys it at each brightness between
      // them. The w stays because tint_base.w is the inversion switch.
      u.tint_base = glm::vec4(glm::vec3(luminance(glm::vec3(u.tint_base))), u.tint_base.w);
      u.tint_delta = glm::vec4(glm::vec3(luminance(glm::vec3(u.tint_delta))), u.tint_delta.w);
    }
    if (!s.bloom) u.glow_blur.y = 0.0f;
  }
  u.grade = grade;
  if (slot) {
    // With lens effects off the zeros overwrite whatever the look carried, which turns grain,
    // vignette, dirt and split toning off in film_stage_path.
    const LensValues v = lens.value_or(LensValues{});
    u.lens = v.lens;
    u.split_dark = v.split_dark;
    u.split_light = v.split_light;
  }
  return u;
}

std::string film_stage_path(const FilmUniform& film) {
  // These tests must match the ones the film shader makes when FILM_SWITCHES is undefined. Only on
  // or off enters the path, so a new grain frame number keeps the same variant.
  const auto on = [](bool b) { return b ? 1 : 0; };
  std::string path(kFilmShaderPath.substr(0, kFilmShaderPath.size() - 5));  // without ".frag"
  return path + fmt::format("@FILM_SWITCHES,FILM_INVERT {},FILM_CURVE {},FILM_GLOW {},FILM_SPLIT {},FILM_DIRT {},"
                            "FILM_VIGNETTE {},FILM_GRAIN {}.frag",
                            on(film.tint_base.w > 0.5f), on(film.grade.x > 0.0f), on(film.glow_blur.y > 0.5f),
                            on(film.split_dark.w > 0.0f), on(film.lens.z > 0.0f), on(film.lens.y > 0.0f),
                            on(film.lens.x > 0.0f));
}

eng::render::ScreenGrade screen_grade_for(const FilmUniform& film) {
  eng::render::ScreenGrade grade;
  grade.values = film.vectors();
  grade.shader = film_stage_path(film);
  grade.glow = film.glow_blur.y > 0.5f;
  grade.glow_setup = std::string(kGlowSetupShaderPath);
  grade.glow_blur = std::string(kGlowBlurShaderPath);
  return grade;
}

void update_film_uniform(eng::World& world) {
  const auto* look = world.try_resource<const MapLook>();
  const auto* time = world.try_resource<const eng::Time>();
  if (look == nullptr || time == nullptr) return;
  const double t = time->elapsed_secs_f64();
  const auto& applied = settings::settings_of(world);
  FilmSettings settings;
  settings.film_tint = settings_engine::watch_flags(world).film_tint_kept;
  settings.bloom = applied.bloom;
  settings.aces = applied.aces_tonemap;
  const auto filmfx = base::env_text("TARNWICK_FILMFX");
  const auto* forced = world.try_resource<const LensEffectsForcedOff>();
  std::optional<LensValues> lens;
  if (lens_effects_on(filmfx, applied.film_effect, splitscreen::local_player_count(world), forced && forced->off))
    lens = lens_values(state::current_map_name(), t);
  const NightVisions& nvs = world.resource<NightVisions>();

  struct Change {
    eng::Entity camera;
    std::optional<FilmUniform> film;
    bool drop_bloom;
  };
  std::vector<Change> changes;
  const auto visit = [&](eng::Entity e, const splitscreen::SlotCamera* slot, const FilmUniform* current,
                         const eng::Bloom* bloom) {
    // The index is capped at 3 to stay inside the night vision slots; a camera without a slot
    // reads slot 0.
    const std::uint64_t s = slot ? std::min<std::uint64_t>(slot->slot, 3) : 0;
    const bool night = night_look_active(nvs.slots[s], static_cast<float>(t));
    std::optional<FilmUniform> want = camera_film(*look, settings, lens, slot != nullptr, night);
    const bool drop_bloom = look->look.has_value() && bloom != nullptr;
    // Unchanged means an equal film is present, or none is wanted and none is there. Such a camera
    // is queued only if it still has bloom to drop.
    if (want ? (current && *current == *want) : current == nullptr) {
      if (drop_bloom) changes.push_back({e, want, true});
      return;
    }
    changes.push_back({e, want, drop_bloom});
  };
  for (auto [e, cam, slot, current, bloom] :
       world.query<eng::Camera, const splitscreen::SlotCamera*, const FilmUniform*, const eng::Bloom*>(
           eng::With<splitscreen::SlotCamera>{}))
    visit(e, slot, current, bloom);
  // Excluding slot cameras keeps a camera that is both kinds from being visited twice, the second
  // time without its lens values.
  for (auto [e, cam, current, bloom] : world.query<eng::Camera, const FilmUniform*, const eng::Bloom*>(
           eng::With<player::MainCamera>{}, eng::Without<splitscreen::SlotCamera>{}))
    visit(e, nullptr, current, bloom);

  auto cmds = world.commands();
  for (const Change& c : changes) {
    const auto* current = world.get<FilmUniform>(c.camera);
    // True for the entries queued just to drop bloom, so their film and grade are not written
    // again.
    const bool same = c.film ? (current && *current == *c.film) : current == nullptr;
    if (!same) {
      if (c.film) {
        cmds.insert(c.camera, *c.film, screen_grade_for(*c.film));
      } else {
        cmds.remove<FilmUniform>(c.camera);
        cmds.remove<eng::ScreenGrade>(c.camera);
      }
    }
    if (c.drop_bloom) cmds.remove<eng::Bloom>(c.camera);
  }
}

}  // namespace vision
