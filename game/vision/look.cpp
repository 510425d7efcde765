/*
 * Turns vision text into FilmUniform values and keeps the MapLook resource current. The text is
 * split into tokens per line, parsed into a look and then tuned; the night look skips the tuning.
 * At match start load_map_look fills MapLook afresh, and from then on apply_vision_set overwrites
 * its look field while a script request stands. A blend starts from whatever look is stored at
 * that moment, so the load has to come first.
 */
#include "game/vision/look.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "drelk/zone/kinds.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "game/vision/script_vision.hpp"
#include "game/content/content.hpp"
#include "game/content/raw_files.hpp"
#include "game/content/zone_routines.hpp"
#include "game/state/current_map.hpp"
#include "game/vision/night_vision.hpp"
#include "game/world/brush_models.hpp"

namespace vision {
namespace {

using Tokens = std::vector<std::string_view>;

// The tokens of one line, split at Unicode white space.
Tokens line_tokens(std::string_view line) {
  Tokens out;
  std::size_t pos = 0, start = 0;
  bool in_token = false;
  while (pos < line.size()) {
    // Decoding moves pos past the code point, so its start is kept here; a token then ends before
    // a white space of several bytes.
    const std::size_t at = pos;
    const char32_t cp = base::decode_utf8_at(line, pos);
    if (base::is_unicode_whitespace(cp)) {
      if (in_token) out.push_back(line.substr(start, at - start));
      in_token = false;
    } else if (!in_token) {
      start = at;
      in_token = true;
    }
  }
  // A token that runs to the end of the line has no white space after it to close it.
  if (in_token) out.push_back(line.substr(start));
  return out;
}

// The tokens are views into `text`, which must outlive them. Empty text gives one line without
// tokens, and the '\r' of a CRLF end falls away as white space.
std::vector<Tokens> text_lines(std::string_view text) {
  std::vector<Tokens> lines;
  for (;;) {
    const std::size_t at = text.find('\n');
    lines.push_back(line_tokens(text.substr(0, at)));
    if (at == std::string_view::npos) return lines;
    text.remove_prefix(at + 1);
  }
}

// Quoted lists are split at their spaces first, so "1 0.9 0.8" arrives with a quote on its first
// and last token only; each end is trimmed on its own.
std::string_view trim_quotes(std::string_view t) {
  while (!t.empty() && t.front() == '"') t.remove_prefix(1);
  while (!t.empty() && t.back() == '"') t.remove_suffix(1);
  return t;
}

// The numbers of the first line whose first token is `key`; none when no line has it.
std::optional<std::vector<float>> key_values(const std::vector<Tokens>& lines, std::string_view key) {
  for (const Tokens& l : lines) {
    // The empty test guards l[0]. The key token is compared with its quotes still on, so a quoted
    // key does not match.
    if (l.empty() || !base::iequals(l[0], key)) continue;
    std::vector<float> out;
    // Tokens that do not parse are dropped and later numbers move up: "x 0.25" gives {0.25}.
    for (std::size_t i = 1; i < l.size(); ++i)
      if (auto v = base::parse_f32(trim_quotes(l[i]))) out.push_back(*v);
    // The first matching line ends the search even when it gave no number; the callers treat that
    // empty list like a missing key.
    return out;
  }
  return std::nullopt;
}

float one(const std::vector<Tokens>& lines, std::string_view key, float fallback) {
  auto v = key_values(lines, key);
  return v && !v->empty() ? v->front() : fallback;
}

bool switch_on(const std::vector<Tokens>& lines, std::string_view key) {
  auto v = key_values(lines, key);
  return v && !v->empty() && v->front() != 0.0f;  // a NaN is not 0
}

// Fewer than three numbers give white, which leaves colours unscaled; numbers after the third are
// ignored.
glm::vec3 tint(const std::vector<Tokens>& lines, std::string_view key) {
  auto v = key_values(lines, key);
  if (!v || v->size() < 3) return glm::vec3(1.0f);
  return {(*v)[0], (*v)[1], (*v)[2]};
}

float luminance(glm::vec3 c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// Whole numbers get ".0" so that 1 prints as "1.0"; infinities and NaN are left as they are.
std::string debug_float(float v) {
  std::string s = base::format_shortest(v);
  if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}
std::string debug_vec4(glm::vec4 v) {
  return fmt::format("Vec4({}, {}, {}, {})", debug_float(v.x), debug_float(v.y), debug_float(v.z), debug_float(v.w));
}

}  // namespace

// Goes field by field: a vector added to FilmUniform needs its own line here, or blends would give
// its default value.
FilmUniform blend_looks(const FilmUniform& from, const FilmUniform& to, float t) {
  // This form gives exactly a at t = 0 and exactly b at t = 1 for finite values, so a finished
  // blend equals its target.
  auto mix = [t](glm::vec4 a, glm::vec4 b) { return b * t + a * (1.0f - t); };
  FilmUniform out;
  out.tint_base = mix(from.tint_base, to.tint_base);
  out.tint_delta = mix(from.tint_delta, to.tint_delta);
  out.bias = mix(from.bias, to.bias);
  out.glow = mix(from.glow, to.glow);
  out.glow_blur = mix(from.glow_blur, to.glow_blur);
  out.grade = mix(from.grade, to.grade);
  out.lens = mix(from.lens, to.lens);
  out.split_dark = mix(from.split_dark, to.split_dark);
  out.split_light = mix(from.split_light, to.split_light);
  return out;
}

FilmUniform parse_vision_look(std::string_view text) {
  const std::vector<Tokens> lines = text_lines(text);
  FilmUniform u;
  // With the film off the three film vectors keep their defaults, which film_active reads as no
  // film.
  if (switch_on(lines, "r_filmEnable")) {
    const float c = one(lines, "r_filmContrast", 1.0f);
    const float b = one(lines, "r_filmBrightness", 0.0f);
    const float d = one(lines, "r_filmDesaturation", 0.0f);
    const float inv = one(lines, "r_filmInvert", 0.0f);
    const glm::vec3 light = tint(lines, "r_filmLightTint");
    const glm::vec3 dark = tint(lines, "r_filmDarkTint");
    u.tint_base = glm::vec4(c * dark, inv);
    u.tint_delta = glm::vec4(c * (light - dark), 0.0f);
    // The (1 - c) / 2 part keeps mid-grey in place under the contrast: c = 1.2 gives -0.1, and 0.5
    // * 1.2 - 0.1 is 0.5 again.
    u.bias = glm::vec4(glm::vec3(b + (1.0f - c) / 2.0f), d);
  }
  const float radius = one(lines, "r_glowRadius0", 0.0f);
  // The upper limit keeps 1 - cutoff above zero for the division below: 1.5 becomes 0.999 and the
  // factor about 1000.
  const float cutoff = std::clamp(one(lines, "r_glowBloomCutoff", 0.99f), 0.0f, 0.999f);
  const float desat = one(lines, "r_glowBloomDesaturation", 0.0f);
  const float intensity = one(lines, "r_glowBloomIntensity0", 0.0f);
  const bool glow = switch_on(lines, "r_glow");
  u.glow = {cutoff, 1.0f / (1.0f - cutoff), desat, intensity};
  // Glow needs both its switch and a positive intensity. The values in u.glow are filled in either
  // way, so the on flag in y is what tells.
  u.glow_blur = {radius, glow && intensity > 0.0f ? 1.0f : 0.0f, 0.0f, 0.0f};
  return u;
}

// Unlike key_values this goes on past a line whose value does not parse, and it looks at the
// second token only.
std::optional<float> vision_file_contrast(std::string_view text) {
  for (const Tokens& l : text_lines(text))
    if (l.size() >= 2 && base::iequals(l[0], "r_filmContrast"))
      if (auto v = base::parse_f32(trim_quotes(l[1]))) return v;
  return std::nullopt;
}

// Only the three film vectors count, so a look with nothing but glow is reported as inactive.
bool film_active(const FilmUniform& u) {
  return u.tint_base != glm::vec4(1, 1, 1, 0) || u.tint_delta != glm::vec4(0) || u.bias != glm::vec4(0);
}

FilmUniform tune_film_look(const FilmUniform& look, std::string_view text) {
  if (auto f = base::env_text("TARNWICK_FILM"); f && base::iequals(*f, "harnak")) return look;
  // A look without film comes back whole, its glow untouched too.
  if (!film_active(look)) return look;
  FilmUniform u = look;
  const float contrast = vision_file_contrast(text).value_or(1.0f);
  // Halves the distance of the contrast from 1, then limits it: 1.4 gives 1.2 and ends at 1.0,
  // while 0.8 gives 0.9.
  const float x = std::clamp(1.0f + (contrast - 1.0f) / 2.0f, 0.9f, 1.0f);
  // The luminance factor the tints apply to mid-grey. The floor of 0.05 bounds the division below
  // when the tints are nearly black.
  const float m = std::max(luminance(glm::vec3(u.tint_base) + 0.5f * glm::vec3(u.tint_delta)), 0.05f);
  const float z = x / m;
  // The invert flag in w must not be scaled with the colours.
  u.tint_base = glm::vec4(glm::vec3(u.tint_base) * z, u.tint_base.w);
  u.tint_delta *= z;
  // Replaces the file's brightness: mid-grey now comes out as 0.5 * x + (1 - x) / 2 = 0.5.
  // Desaturation keeps 30 percent.
  u.bias = glm::vec4(glm::vec3((1.0f - x) / 2.0f), 0.3f * look.bias.w);
  u.glow_blur.z = 1.0f;
  u.glow_blur.w = 0.6f;
  // Moves the cutoff 40 percent of the way to 1, so 0.99 becomes 0.994; glow.y has to be worked
  // out again from the new value.
  const float c = std::min(u.glow.x + 0.4f * (1.0f - u.glow.x), 0.995f);
  u.glow.x = c;
  u.glow.y = 1.0f / (1.0f - c);
  u.glow.w *= 0.5f;
  return u;
}

// The search is case-sensitive, and VisionSetNaked wins even when set_vision_set stands earlier in
// the script. A name without its closing quote runs to the end of the text.
std::optional<std::string> art_script_vision_set(std::string_view script) {
  std::size_t at = script.find("VisionSetNaked(");
  if (at == std::string_view::npos) at = script.find("set_vision_set(");
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t q = script.find('"', at);
  if (q == std::string_view::npos) return std::nullopt;
  const std::string_view rest = script.substr(q + 1);
  const std::size_t end = rest.find('"');
  return std::string(end == std::string_view::npos ? rest : rest.substr(0, end));
}

std::string map_vision_set(const content::Content& content, std::string_view map) {
  auto script = content::find_raw_file_text(content, fmt::format("maps/createart/{}_art.lsc", map));
  // The second folder is tried only when the first file is missing, not when that file names no
  // set.
  if (!script) script = content::find_raw_file_text(content, fmt::format("maps/mp/createart/{}_art.lsc", map));
  if (script)
    if (auto name = art_script_vision_set(*script)) return *name;
  return std::string(map);
}

std::optional<SunFlare> sun_flare_record(const drelk::GfxWorldAsset& world) {
  const drelk::SunFlare& f = world.sun_flare;
  if (!f.has_valid_data) return std::nullopt;
  SunFlare s;
  s.sprite_material = f.sprite_material.index;
  s.sprite_size = f.sprite_size;
  s.flare_material = f.flare_material.index;
  s.flare_min_size = f.flare_min_size;
  s.flare_min_dot = f.flare_min_dot;
  s.flare_max_size = f.flare_max_size;
  s.flare_max_dot = f.flare_max_dot;
  s.flare_max_alpha = f.flare_max_alpha;
  s.flare_fade_in_ms = f.flare_fade_in_time;
  s.flare_fade_out_ms = f.flare_fade_out_time;
  s.blind_min_dot = f.blind_min_dot;
  s.blind_max_dot = f.blind_max_dot;
  s.blind_max_darken = f.blind_max_darken;
  s.blind_fade_in_ms = f.blind_fade_in_time;
  s.blind_fade_out_ms = f.blind_fade_out_time;
  s.glare_min_dot = f.glare_min_dot;
  s.glare_max_dot = f.glare_max_dot;
  s.glare_max_lighten = f.glare_max_lighten;
  s.glare_fade_in_ms = f.glare_fade_in_time;
  s.glare_fade_out_ms = f.glare_fade_out_time;
  s.sun_fx_position = {f.sun_fx_position[0], f.sun_fx_position[1], f.sun_fx_position[2]};
  const glm::vec3 p = s.sun_fx_position;
  const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  // A zero or non-finite length would spoil the division, so the direction then stays at its zero
  // default.
  if (len > 0.0f && std::isfinite(len)) s.direction = glm::vec3(p.x, p.z, -p.y) / len;
  return s;
}

// A missing file gives none, while an empty one gives the default look. The tuning gets the text
// as well because it reads the contrast again by its own rule.
std::optional<FilmUniform> read_vision_set(const content::Content& content, std::string_view name) {
  auto text = content::find_raw_file_text(content, fmt::format("vision/{}.vision", name));
  if (!text) return std::nullopt;
  return tune_film_look(parse_vision_look(*text), *text);
}

std::optional<FilmUniform> blend_at(const VisionBlend& b, double now) {
  // A duration of zero or less jumps to the end and avoids the division. Otherwise start 10,
  // duration 2 and now 11 give 0.5.
  const float t = b.duration <= 0.0f ? 1.0f : std::clamp(static_cast<float>((now - b.start) / b.duration), 0.0f, 1.0f);
  // Without a starting look there is nothing to mix, so the target applies at once.
  if (b.from && b.to) return blend_looks(*b.from, *b.to, t);
  return b.to;
}

void load_map_look(eng::World& world) {
  auto& look = world.resource_mut<MapLook>();
  // Both resources are reset before the early returns, so nothing of the previous map stays
  // behind.
  look = MapLook{};
  world.resource_mut<NightVisions>() = NightVisions{};
  const auto* content = world.try_resource<const content::Content>();
  if (content == nullptr || content->zone_count() == 0) return;
  // Read ahead of the switch below, so the night look is there even when the map's look is turned
  // off.
  if (auto night = content::find_raw_file_text(*content, "vision/default_night.vision"))
    look.night = parse_vision_look(*night);
  if (base::env_present("TARNWICK_NOVISION")) return;
  const std::string set = map_vision_set(*content, state::current_map_name());
  look.look = read_vision_set(*content, set);
  if (const auto* gfx = world::first_asset<drelk::GfxWorldAsset>(content->zone(0))) look.sun = sun_flare_record(*gfx);
  // The material index comes from zone data, so it is checked against the asset list before it is
  // used as a subscript.
  if (look.sun && look.sun->flare_material && *look.sun->flare_material < content->zone(0).assets.size())
    if (auto* images = world.try_resource_mut<eng::Assets<eng::Image>>())
      if (auto* owned = world.try_resource_mut<content::Content>())
        look.sun->image = content::load_material_image_by_name(
            *owned, drelk::asset_name(content->zone(0).assets[*look.sun->flare_material]), *images);
  const bool film = look.look && film_active(*look.look);
  const bool glow = look.look && look.look->glow_blur.y > 0.5f;
  eng::log::info_to("tarnwick::vision", "vision: film {}, glow {}, sun flare {}", film ? "on" : "off",
                    glow ? "on" : "off", look.sun ? "on" : "off");
  if (look.look)
    eng::log::log_to(eng::log::Level::Debug, "tarnwick::vision", "vision: glow {}, tint {} + {}, bias {}", debug_vec4(look.look->glow),
                       debug_vec4(look.look->tint_base), debug_vec4(look.look->tint_delta), debug_vec4(look.look->bias));
}

void apply_vision_set(eng::World& world) {
  // Kept between runs of this system; it holds the running blend and the serial of the request
  // that began it.
  auto& state = world.local<std::optional<VisionBlend>>();
  const std::optional<ScriptVision> request = script_vision(world);
  if (!request) {
    // Only the blend is forgotten; the look it last wrote stays in MapLook.
    state.reset();
    return;
  }
  const double now = world.resource<eng::Time>().elapsed_secs_f64();
  const float seconds = std::max(request->time, 0.0f);
  auto& map_look = world.resource_mut<MapLook>();
  const auto* content = world.try_resource<const content::Content>();
  // The serial, not the name, marks a new request: asking for the same set again starts a new
  // blend, and the file is read once per request rather than every frame.
  if (content && content->zone_count() > 0 && (!state || state->generation != request->serial)) {
    std::optional<FilmUniform> next = read_vision_set(*content, request->name);
    if (!next) {
      eng::log::warn_to("tarnwick::vision", "vision: {} not found", request->name);
      // Blending the current look to itself keeps the picture, and storing the serial below stops
      // the warning from coming back each frame.
      next = map_look.look;
    }
    // `from` is the look as it stands now, so a request made in the middle of a blend continues
    // from the mixed values without a jump.
    state = VisionBlend{map_look.look, next, request->serial, now, seconds};
  }
  // Also written after the blend has ended, so a look set elsewhere is replaced for as long as the
  // request stands.
  if (state) map_look.look = blend_at(*state, now);
}

}  // namespace vision
