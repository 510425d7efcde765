// Vision files read into the film values (a table of lines: good, bad and
// missing fields), the own adjustment, the art script's vision set, and the
// match start and script requests over small synthetic zones.
#include "game/vision/look.hpp"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drelk/zone/kinds.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "game/vision/script_vision.hpp"
#include "game/content/content.hpp"
#include "game/state/current_map.hpp"
#include "game/vision/night_vision.hpp"

namespace vision {
namespace {

using V = glm::vec4;

// Compares with an absolute tolerance of 1e-4, and names the vector and the component that differ.
void expect_vec(V got, V want, const char* what) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << what << "[" << i << "]";
}

// Each row gives a whole file and all five vectors expected from it, so a key that leaks into
// another vector is noticed too.
TEST(VisionFile, ParsesLinesIntoFilmValues) {
  struct Case {
    const char* name;
    const char* text;
    V tint_base, tint_delta, bias, glow, glow_blur;
  };
  // Glow values are filled in even for an empty file: the default cutoff 0.99 gives 1 / (1 - 0.99)
  // = 100.
  const V white{1, 1, 1, 0}, zero{0, 0, 0, 0}, no_glow{0.99f, 100.0f, 0, 0};
  // Worked numbers for the quoted film row: the base is 1.2 * 0.5 = 0.6, the delta is 1.2 * (1 -
  // 0.5, 0.9 - 0.5, 0.8 - 0.5) = (0.6, 0.48, 0.36), and the bias is 0.1 + (1 - 1.2) / 2 = 0.
  const Case cases[] = {
      {"empty file: defaults", "", white, zero, zero, no_glow, zero},
      {"film with quoted values",
       "r_filmEnable 1\nr_filmContrast \"1.2\"\nr_filmBrightness 0.1\nr_filmDesaturation 0.25\n"
       "r_filmLightTint \"1 0.9 0.8\"\nr_filmDarkTint 0.5 0.5 0.5\n",
       {0.6f, 0.6f, 0.6f, 0}, {0.6f, 0.48f, 0.36f, 0}, {0.0f, 0.0f, 0.0f, 0.25f}, no_glow, zero},
      {"keys ignore case, CRLF line ends", "R_FILMENABLE 1\r\nr_filmbrightness 0.2\r\n", white, zero,
       {0.2f, 0.2f, 0.2f, 0}, no_glow, zero},
      {"first line of a key decides, even without a number",
       "r_filmEnable 1\nr_filmBrightness x\nr_filmBrightness 0.5\n", white, zero, zero, no_glow, zero},
      {"film keys unread while the film is off", "r_filmEnable 0\nr_filmBrightness 0.5\n", white, zero, zero, no_glow,
       zero},
      {"film switch missing", "r_filmBrightness 0.5\n", white, zero, zero, no_glow, zero},
      {"short tint is white, long tint uses three",
       "r_filmEnable 1\nr_filmLightTint 0.5 0.5\nr_filmDarkTint 0.2 0.3 0.4 0.9\n", {0.2f, 0.3f, 0.4f, 0},
       {0.8f, 0.7f, 0.6f, 0}, zero, no_glow, zero},
      {"invert kept as the raw number", "r_filmEnable 1\nr_filmInvert 1\n", {1, 1, 1, 1}, zero, zero, no_glow, zero},
      {"hex and trailing letters skipped", "r_filmEnable 1\nr_filmBrightness 0x1 1f 0.25\n", white, zero,
       {0.25f, 0.25f, 0.25f, 0}, no_glow, zero},
      {"a quoted key is another key", "\"r_filmEnable\" 1\nr_filmBrightness 0.5\n", white, zero, zero, no_glow, zero},
      {"glow with its cutoff clamped",
       "r_glow 1\nr_glowRadius0 5\nr_glowBloomCutoff 1.5\nr_glowBloomIntensity0 0.8\nr_glowBloomDesaturation 0.3\n",
       white, zero, zero, {0.999f, 1.0f / (1.0f - 0.999f), 0.3f, 0.8f}, {5, 1, 0, 0}},
      {"glow switched on without intensity stays off", "r_glow 1\nr_glowBloomIntensity0 0\n", white, zero, zero,
       no_glow, zero},
      {"a NaN switch counts as on", "r_glow nan\nr_glowBloomIntensity0 1\n", white, zero, zero, {0.99f, 100.0f, 0, 1},
       {0, 1, 0, 0}},
      {"negative cutoff clamped to 0", "r_glowBloomCutoff -2\n", white, zero, zero, {0, 1, 0, 0}, zero},
  };
  for (const Case& c : cases) {
    // expect_vec reports only the vector, so the trace adds which row failed.
    SCOPED_TRACE(c.name);
    const FilmUniform u = parse_vision_look(c.text);
    expect_vec(u.tint_base, c.tint_base, "tint_base");
    expect_vec(u.tint_delta, c.tint_delta, "tint_delta");
    expect_vec(u.bias, c.bias, "bias");
    expect_vec(u.glow, c.glow, "glow");
    expect_vec(u.glow_blur, c.glow_blur, "glow_blur");
    // The parser sets neither grade nor lens, so both must keep their defaults for every row.
    expect_vec(u.grade, {0, 1, 1, 0}, "grade");
    expect_vec(u.lens, zero, "lens");
  }
}

// The function of this name in look.cpp is local to that file. The weights here must match it, or
// the mid-grey check below would measure something else.
float luminance(glm::vec3 c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

TEST(VisionFile, OwnAdjustmentKeepsMidGreyAndTamesTheGlow) {
  // A value of "harnak" left in the environment would make tune_film_look return its input
  // unchanged.
  unsetenv("TARNWICK_FILM");
  struct Case {
    const char* text;
    float x;  // the contrast kept
  };
  // In the second row the parsed base is 0.8 and x is 0.9, so the scale is 0.9 / 0.8 = 1.125. The
  // base becomes 0.9 and the bias 0.05, and 0.5 * 0.9 + 0.05 is 0.5; the file's brightness of 0.3
  // has dropped out.
  const Case cases[] = {
      {"r_filmEnable 1\nr_filmContrast 1.4\nr_filmDarkTint 0.9 0.8 0.6\nr_filmDesaturation 0.5\n", 1.0f},
      {"r_filmEnable 1\nr_filmContrast 0.8\nr_filmBrightness 0.3\n", 0.9f},
      // The parser's contrast is 1 (its line has no number); the adjustment reads the later line.
      {"r_filmEnable 1\nr_filmContrast x\nr_filmContrast 0.8\nr_filmBrightness 0.1\n", 0.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The parsed look is kept beside the tuned one because desaturation and the invert flag are
    // checked against it.
    const FilmUniform parsed = parse_vision_look(c.text);
    const FilmUniform u = tune_film_look(parsed, c.text);
    // A mid-grey of luminance 0.5 stays at 0.5 (desaturation does not move a grey).
    const glm::vec3 grey_out = 0.5f * (glm::vec3(u.tint_base) + glm::vec3(u.tint_delta) * 0.5f) + glm::vec3(u.bias);
    // Only the luminance is held at 0.5; with a coloured tint the single channels still differ.
    EXPECT_NEAR(luminance(grey_out), 0.5f, 1e-4f);
    EXPECT_NEAR(u.bias.x, (1.0f - c.x) / 2.0f, 1e-5f);
    EXPECT_NEAR(u.bias.w, 0.3f * parsed.bias.w, 1e-6f);
    EXPECT_FLOAT_EQ(u.tint_base.w, parsed.tint_base.w);
    EXPECT_FLOAT_EQ(u.glow_blur.z, 1.0f);
    EXPECT_FLOAT_EQ(u.glow_blur.w, 0.6f);
  }
  // The glow's cutoff moves towards 1 but stays at most 0.995; its intensity halves.
  const char* glow = "r_filmEnable 1\nr_filmBrightness 0.1\nr_glow 1\nr_glowBloomCutoff 0.999\nr_glowBloomIntensity0 0.8\n";
  // The brightness line makes the film count as active; without it the look would come back with
  // its glow unchanged. The cutoff goes from 0.999 to 0.9994 and is then capped at 0.995, which
  // gives 1 / 0.005 = 200.
  const FilmUniform g = tune_film_look(parse_vision_look(glow), glow);
  EXPECT_FLOAT_EQ(g.glow.x, 0.995f);
  EXPECT_NEAR(g.glow.y, 200.0f, 0.01f);
  EXPECT_FLOAT_EQ(g.glow.w, 0.4f);
  // A look that changes nothing is left alone.
  const FilmUniform plain = parse_vision_look("r_glow 1\nr_glowBloomIntensity0 1\n");
  // Glow alone does not make a look active, so even the intensity must not be halved.
  EXPECT_EQ(tune_film_look(plain, ""), plain);
  // The outside game's own film, unchanged.
  setenv("TARNWICK_FILM", "Harnak", 1);
  const FilmUniform film = parse_vision_look(cases[1].text);
  // Exact equality over all nine vectors, with a look the tuning would otherwise change.
  EXPECT_EQ(tune_film_look(film, cases[1].text), film);
  // The environment belongs to the whole process, so the value is removed before other tests run.
  unsetenv("TARNWICK_FILM");
}

TEST(VisionFile, ArtScriptNamesTheVisionSet) {
  struct Case {
    const char* script;
    std::optional<std::string> set;
  };
  // An empty name and no name are different results: the first is a set called "", the second
  // sends map_vision_set to the map's own name. The order row has set_vision_set first in the
  // text, and VisionSetNaked still wins.
  const Case cases[] = {
      {"main()\n{\n\tVisionSetNaked( \"mp_yard_dusk\", 0 );\n}\n", "mp_yard_dusk"},
      {"set_vision_set(\"other\", 2);", "other"},
      {"set_vision_set(\"later\");\nVisionSetNaked(\"first\");", "first"},
      {"VisionSetNaked(\"\", 0);", ""},
      {"VisionSetNaked(\"unterminated", "unterminated"},
      {"VisionSetNaked(name);", std::nullopt},
      {"visionsetnaked(\"lower\");", std::nullopt},
      {"setExpFog(1, 2, 3, 4, 5, 0);", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(art_script_vision_set(c.script), c.set) << c.script;
}

// Copies the characters of `text` as bytes, without a terminating zero.
drelk::ZoneAsset raw(std::string name, std::string_view text) {
  return drelk::ZoneAsset{0, drelk::RawFileAsset{std::move(name), std::vector<std::uint8_t>(text.begin(), text.end())}};
}

// Each inner list becomes one zone, in the order given. The order matters because load_map_look
// takes the world from zone 0 only.
content::Content zones_of(std::vector<std::vector<drelk::ZoneAsset>> zones) {
  auto list = std::make_shared<std::vector<drelk::Zone>>();
  for (auto& assets : zones) {
    drelk::Zone z;
    z.assets = std::move(assets);
    list->push_back(std::move(z));
  }
  return content::new_model_spawn_ctx(list, nullptr);
}

TEST(VisionFile, MapVisionSetFromTheArtScripts) {
  // The script under maps/createart/ names another set.
  auto named = zones_of({{raw("maps/createart/mp_yard_art.lsc", "VisionSetNaked(\"mp_yard_dusk\");")}});
  EXPECT_EQ(map_vision_set(named, "mp_yard"), "mp_yard_dusk");
  // It exists without either call: the map's name, whatever maps/mp/createart/ says.
  auto silent = zones_of({{raw("MAPS/CREATEART/mp_yard_art.lsc", "main() {}"),
                           raw("maps/mp/createart/mp_yard_art.lsc", "VisionSetNaked(\"elsewhere\");")}});
  // The first script is stored under an upper-case folder name, so this also checks that paths are
  // matched without regard to case.
  EXPECT_EQ(map_vision_set(silent, "mp_yard"), "mp_yard");
  // Only the second script exists, in the shared zone.
  auto second = zones_of({{}, {raw("maps/mp/createart/mp_yard_art.lsc", "set_vision_set(\"mp_yard_fog\");")}});
  EXPECT_EQ(map_vision_set(second, "mp_yard"), "mp_yard_fog");
  // With no script at all the result is the map's name as well.
  EXPECT_EQ(map_vision_set(zones_of({{}}), "mp_yard"), "mp_yard");
}

// Sets just the fields the tests look at; the rest of the world keeps its defaults.
drelk::ZoneAsset world_with_flare(bool present, drelk::Vec3f sun) {
  drelk::GfxWorldAsset gfx;
  gfx.sun_flare.has_valid_data = present;
  gfx.sun_flare.flare_max_alpha = 0.7f;
  gfx.sun_flare.glare_fade_in_time = 250;
  gfx.sun_flare.sun_fx_position = sun;
  return drelk::ZoneAsset{0, drelk::Boxed<drelk::GfxWorldAsset>(std::move(gfx))};
}

TEST(VisionFile, SunFlareRecordAndDirection) {
  const auto a = world_with_flare(true, {0, -3, 4});
  const auto flare = sun_flare_record(*drelk::asset_if<drelk::GfxWorldAsset>(&a.value));
  // Stops the test here when there is no record, since the lines below dereference it.
  ASSERT_TRUE(flare);
  EXPECT_FLOAT_EQ(flare->flare_max_alpha, 0.7f);
  EXPECT_EQ(flare->glare_fade_in_ms, 250);
  // Engine axes (x, z, -y), normalised.
  EXPECT_NEAR(flare->direction.x, 0.0f, 1e-6f);
  // The position (0, -3, 4) has length 5 and turns into (0, 4, 3) / 5 = (0, 0.8, 0.6).
  EXPECT_NEAR(flare->direction.y, 0.8f, 1e-6f);
  EXPECT_NEAR(flare->direction.z, 0.6f, 1e-6f);
  EXPECT_FALSE(flare->image);
  const auto zero = world_with_flare(true, {0, 0, 0});
  // A sun at the origin has no direction, and the result must be zero rather than the NaN of a
  // division by zero.
  EXPECT_EQ(sun_flare_record(*drelk::asset_if<drelk::GfxWorldAsset>(&zero.value))->direction, glm::vec3(0.0f));
  const auto absent = world_with_flare(false, {1, 0, 0});
  EXPECT_FALSE(sun_flare_record(*drelk::asset_if<drelk::GfxWorldAsset>(&absent.value)));
}

// The dark tint alone makes this film active, as the contrast of 1 changes nothing. Switch and
// intensity together turn the glow on.
constexpr std::string_view kDusk = "r_filmEnable 1\nr_filmContrast 1\nr_filmDarkTint 0.8 0.8 1\nr_glow 1\nr_glowBloomIntensity0 1\n";
constexpr std::string_view kNight = "r_filmEnable 1\nr_filmDarkTint 0 0.4 0\nr_filmLightTint 0.2 1 0.2\n";

TEST(VisionFile, MatchStartReadsTheMapLook) {
  unsetenv("TARNWICK_NOVISION");
  unsetenv("TARNWICK_FILM");
  // load_map_look takes the map's name from this state, and the script path below is built from
  // it.
  state::set_current_map("mp_yard");
  eng::World world;
  world.init_resource<MapLook>();
  NightVisions nv;
  // A slot that differs from the default shows whether the load resets the night visions.
  nv.slots[2] = {5.0f, true};
  world.insert_resource(nv);
  // The map's own vision file has its film off, so "film on" in the log can only come from the set
  // the art script names. That file sits in the second zone under an upper-case name, which checks
  // both the search across zones and the matching of names.
  world.insert_resource(zones_of({{world_with_flare(true, {1, 0, 0}),
                                   raw("maps/createart/mp_yard_art.lsc", "VisionSetNaked(\"mp_yard_dusk\");"),
                                   raw("vision/mp_yard.vision", "r_filmEnable 0\n")},
                                  {raw("vision/MP_YARD_DUSK.vision", kDusk),
                                   raw("vision/default_night.vision", kNight)}}));
  {
    eng::log::Capture log;
    load_map_look(world);
    EXPECT_TRUE(log.contains("vision: film on, glow on, sun flare on"));
  }
  const MapLook& look = world.resource<MapLook>();
  ASSERT_TRUE(look.look);
  // The expected look comes from the same parser and tuning, so this checks which file was read
  // and which steps were applied, not the numbers.
  EXPECT_EQ(*look.look, tune_film_look(parse_vision_look(kDusk), kDusk));
  ASSERT_TRUE(look.night);
  EXPECT_EQ(*look.night, parse_vision_look(kNight));  // the night look is not adjusted
  ASSERT_TRUE(look.sun);
  EXPECT_FALSE(world.resource<NightVisions>().slots[2].on);
  EXPECT_FLOAT_EQ(world.resource<NightVisions>().slots[2].time, -1000.0f);

  // With the switch set the map has no look and no flare, and nothing is logged.
  setenv("TARNWICK_NOVISION", "0", 1);
  {
    eng::log::Capture log;
    load_map_look(world);
    // The load returns before its log line when the variable is present, whatever its value; "0"
    // counts as well.
    EXPECT_FALSE(log.contains("vision: film"));
  }
  EXPECT_FALSE(world.resource<MapLook>().look);
  EXPECT_FALSE(world.resource<MapLook>().sun);
  // The night look is read before the switch is tested, so it is still there.
  EXPECT_TRUE(world.resource<MapLook>().night);
  unsetenv("TARNWICK_NOVISION");

  // A map without a vision file: film and glow off.
  world.insert_resource(zones_of({{}}));
  // One empty zone is enough to reach the log line; with no zone at all the load would return
  // before it.
  eng::log::Capture log;
  load_map_look(world);
  EXPECT_TRUE(log.contains("vision: film off, glow off, sun flare off"));
}

// Moves on the clock whose elapsed seconds apply_vision_set uses as `now`.
void step(eng::World& world, double seconds) {
  auto& t = world.resource_mut<eng::Time>();
  t.advance_virtual(eng::from_secs(seconds));
  t.view_virtual();
}

TEST(VisionFile, ScriptRequestsBlendFromTheCurrentLook) {
  unsetenv("TARNWICK_FILM");
  eng::World world;
  eng::Time time;
  // Raised well above the longest step used here, 5 seconds, so that no step is cut short.
  time.set_max_delta(eng::from_secs(100.0));
  world.insert_resource(time);
  world.insert_resource(zones_of({{raw("vision/dusk.vision", kDusk)}}));
  MapLook start;
  // The blend needs a look to start from; with none, blend_at would give the target in the first
  // frame.
  start.look = FilmUniform{};
  world.insert_resource(start);
  const FilmUniform dusk = tune_film_look(parse_vision_look(kDusk), kDusk);
  step(world, 1.0);
  world.run_system(apply_vision_set);  // no request: the look is left alone
  EXPECT_EQ(*world.resource<MapLook>().look, FilmUniform{});

  script_vision_request(world, "dusk", 2.0f);
  world.run_system(apply_vision_set);
  // The run that accepts the request also sets the start time, so t is 0 and the look is exactly
  // the old one.
  EXPECT_EQ(*world.resource<MapLook>().look, FilmUniform{});
  step(world, 1.0);
  world.run_system(apply_vision_set);
  // One of two seconds has passed, so t is 0.5. The default cutoff is 0 and adds nothing, while
  // the default tint of 1 adds 0.5 in the next check.
  EXPECT_NEAR(world.resource<MapLook>().look->glow.x, 0.5f * dusk.glow.x, 1e-5f);
  EXPECT_NEAR(world.resource<MapLook>().look->tint_base.z, 0.5f + 0.5f * dusk.tint_base.z, 1e-5f);
  step(world, 5.0);
  world.run_system(apply_vision_set);
  // Six seconds into a blend of two, t is held at 1, where the mix gives the target exactly; hence
  // the plain equality.
  EXPECT_EQ(*world.resource<MapLook>().look, dusk);

  // A missing set keeps the current look and warns once per request.
  {
    eng::log::Capture log;
    script_vision_request(world, "nowhere", 0.0f);
    world.run_system(apply_vision_set);
    // The second run sees the same serial, so it neither looks for the file nor warns again.
    world.run_system(apply_vision_set);
    int warnings = 0;
    for (const auto& l : log.lines()) warnings += l.find("vision: nowhere not found") != std::string::npos;
    EXPECT_EQ(warnings, 1);
  }
  EXPECT_EQ(*world.resource<MapLook>().look, dusk);
  // Zero seconds switch at once.
  world.resource_mut<MapLook>().look = FilmUniform{};
  // The set has the name of an earlier request, but the new serial makes it start again.
  script_vision_request(world, "dusk", 0.0f);
  world.run_system(apply_vision_set);
  EXPECT_EQ(*world.resource<MapLook>().look, dusk);
}

}  // namespace
}  // namespace vision
