// The sample campaign: the mission table ("sp_outpost", run by its level
// script, "sp_yard", without one, and "sp_relay", whose script moves on to
// the yard), the outpost's level (a lit floor, the
// player's start, an enemy spawner and the level script), the yard's (two
// enemy soldiers at their posts and the character script that dresses them)
// and the base game's common zone with a utility script the level script
// includes.
#include <string_view>

#include <fmt/format.h>

#include "base/fs.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/weapon_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"
#include "tools/sample_install/lit_material.hpp"
#include "tools/sample_install/sample_install.hpp"
#include "tools/sample_install/world_builder.hpp"

namespace sample_install {
namespace {

// The guard is spawned, a banner goes on the screen, the screen blurs (for a
// second, then clears), the
// player is shell-shocked and armed (two guns and a launcher in hand), a fire burns, the radio operator (a
// staged model) waves, the gate (a script brush model) rises, the guard
// walks to the gate and the mission's objective (clear the outpost of its
// guard, marked at the outpost) goes up; threads report the player's use,
// melee, next-weapon, fire and aim commands and the first frames he holds
// aim and fire down. A second on, the script tells where the operator's
// hand, the gate, the guard and the player are and takes the banner down;
// once the guard has fallen it marks the objective done, tells the player
// (a line of the level's string table, which replaces the common zone's of
// that name), sets the progress the mission reached and wins the mission.
constexpr std::string_view kScript = R"(#include common_scripts\utility;
#using_animtree("generic");

main()
{
	print("sp_outpost start");
	spawner = getent("outpost_guard", "targetname");
	guard = spawner dospawn();
	print("guard", guard.team, guard.origin);
	guard setgoalpos((128, 0, 0));
	level.guard_down = false;
	level thread watch_guard(guard);
	objective_add(1, "active", "Clear the outpost of its guard", (256, 0, 0));
	objective_current(1);
	gate = getent("outpost_gate", "targetname");
	gate movez(64, 0.5);
	banner = newhudelem();
	banner.x = 320;
	banner.y = 40;
	banner.alignx = "center";
	banner settext("^3Clear^7 the outpost [{+attack}]");
	setblur(2, 0.5);
	level.player = getentarray("player", "classname")[0];
	level.player shellshock("outpost_blast", 2);
	level.player giveweapon("beretta");
	level.player giveweapon("m16");
	level.player thread watch_launcher();
	level.player giveweapon("sample_launcher");
	level.player switchtoweapon("sample_launcher");
	level.player thread watch_commands();
	level.player thread watch_held("aim");
	level.player thread watch_held("fire");
	fire = loadfx("fire/sample_barrel_fire");
	playloopedfx(fire, 1, (128, 64, 0));
	operator = getent("outpost_radio", "targetname");
	operator setanim(%sample_dummy_wave);
	print("radio hand at rest", operator gettagorigin("j_hand"));
	wait 1;
	print("radio hand", operator gettagorigin("j_hand"));
	print("gate at", gate.origin);
	print("guard walked to", guard.origin);
	print("player at", level.player.origin);
	banner destroy();
	setblur(0, 1);
	if (!level.guard_down)
		level waittill("guard_down");
	print("the outpost is clear");
	objective_state(1, "done");
	announce(tablelookup("sp/outpost_lines.csv", 0, "held", 1));
	setdvar("mis_01", "2");
	missionsuccess();
	print("sp_outpost end");
}

// The guard's fall, however early it comes.
watch_guard(guard)
{
	guard waittill("death");
	level.guard_down = true;
	print("guard down");
	level notify("guard_down");
}

// The player's presses the mission listens for, each reported once.
watch_commands()
{
	self notifyoncommand("outpost_use", "+activate");
	self notifyoncommand("outpost_swing", "+melee");
	self notifyoncommand("outpost_next", "weapnext");
	self notifyoncommand("outpost_fire", "+attack");
	self notifyoncommand("outpost_aim", "+speed_throw");
	self thread report_command("outpost_use");
	self thread report_command("outpost_swing");
	self thread report_command("outpost_next");
	self thread report_command("outpost_fire");
	self thread report_command("outpost_aim");
}

// The first frame the player holds a button down, with his stance then.
watch_held(button)
{
	while (!(button == "aim" && self adsbuttonpressed()) && !(button == "fire" && self attackbuttonpressed()))
		wait 0.05;
	print("holding", button, self getstance());
}

// Where the player's launcher shot landed.
watch_launcher()
{
	self waittill("projectile_impact", weapon, point, radius);
	print("impact", weapon, radius);
}

report_command(name)
{
	self waittill(name);
	print("command", name);
}
)";

constexpr std::string_view kUtility = R"(// Shared helpers of the level scripts.
announce(text)
{
	iprintln(text);
	level notify("announced", text);
}
)";

constexpr float kHalf = 512;
// The gate, brush model 1: a slab across the way from the start to the guard.
constexpr Vec3f kGateLo = {176, -64, 0}, kGateHi = {192, 64, 96};

std::string entities() {
  using Entity = std::vector<std::pair<std::string, std::string>>;
  std::vector<Entity> ents;
  ents.push_back({{"classname", "worldspawn"}, {"ambient", ".3"}, {"_color", "1 1 1"}});
  ents.push_back({{"classname", "info_player_start"}, {"origin", "-256 0 8"}, {"angles", "0 0 0"}});
  ents.push_back({{"classname", "actor_axis_rifle"}, {"targetname", "outpost_guard"}, {"spawnflags", "1"}, {"count", "1"},
                  {"origin", "256 0 0"}, {"angles", "0 180 0"}, {"model", kDummyModel}});
  ents.push_back({{"classname", "script_brushmodel"}, {"targetname", "outpost_gate"}, {"model", "*1"},
                  {"origin", "0 0 0"}});
  ents.push_back({{"classname", "script_model"}, {"targetname", "outpost_radio"}, {"origin", "128 -96 0"},
                  {"angles", "0 0 0"}, {"model", kDummyModel}});
  return tw::build_entity_string(ents);
}

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace

std::string mission_table_text() {
  // level, title, scripted, start weapons, offhand, failure text, start, objectives
  return fmt::format("{}\tOutpost\t1\t\t\tThe outpost fell.\t\tclear=Clear the outpost of its guard=256 0 0\n"
                     "{}\tYard\t0\t\t\tThe yard fell.\t\t\n"
                     "{}\tRelay\t1\t\t\tThe relay fell.\t\t\n",
                     kCampaignLevelKey, kYardLevelKey, kRelayLevelKey);
}

namespace {

// The clip map and world of a lit floor 1024 inches square holding `ents`,
// with the gate (brush model 1) when asked for.
void write_floor_level(tw::ZoneWriter& w, std::string_view key, const std::string& ents, bool gate) {
  const std::string bsp = fmt::format("maps/{}.d3dbsp", key);
  WorldBuilder b;
  b.spec.name = bsp;
  b.spec.base_name = std::string(key);
  b.spec.materials = {lit_material("outpost/concrete", "sample_concrete_c", 64)};
  b.quad(0, {-kHalf, -kHalf, 0}, {2 * kHalf, 0, 0}, {0, 2 * kHalf, 0}, pack_axis(2, 1), pack_axis(0, 1));
  const Vec3f lo = {-kHalf, -kHalf, -32}, hi = {kHalf, kHalf, 256};
  const auto world_surfaces = static_cast<std::uint16_t>(b.spec.surfaces.size());
  b.spec.models = {{lo, hi, world_surfaces, 0}};
  if (gate) {
    b.box(0, kGateLo, kGateHi);
    const auto gate_surfaces = static_cast<std::uint16_t>(b.spec.surfaces.size() - world_surfaces);
    b.spec.models.push_back({kGateLo, kGateHi, gate_surfaces, world_surfaces});
  }
  b.spec.mins = lo;
  b.spec.maxs = hi;
  b.spec.lightmaps = {{lightmap("outpost_lightmap_primary", 50, 1, 200), lightmap("outpost_lightmap_secondary", 21, 4, 160)}};
  b.spec.sun_name = "outpost_sun";
  b.spec.sun_angles = {-50, 30, 0};

  tw::ClipMapSpec clip;
  clip.name = bsp;
  clip.materials = {{"outpost/concrete", 5 << 20, 1}};
  tw::ClipBrushSpec floor = tw::clip_brush({-kHalf, -kHalf, -32}, {kHalf, kHalf, 0});
  floor.contents = 0x1;
  floor.axial_materials = {0, 0, 0, 0, 0, 0};
  clip.brushes.push_back(floor);
  clip.leaf_brush_nodes = {{{0}, {}}};
  clip.submodels = {{lo, hi, 0, 0}};
  if (gate) {
    clip.brushes.push_back(tw::clip_brush(kGateLo, kGateHi));
    clip.leaf_brush_nodes.push_back({{1}, {}});
    clip.submodels.push_back({kGateLo, kGateHi, 64, 1});
  }
  clip.map_ents = std::pair<std::string, std::string>{bsp, ents};
  tw::write_clip_map(w, clip);
  tw::write_world(w, b.spec);
}

// The yard: two enemy soldiers at their posts and the character script that dresses them.
std::string yard_entities() {
  using Entity = std::vector<std::pair<std::string, std::string>>;
  std::vector<Entity> ents;
  ents.push_back({{"classname", "worldspawn"}, {"ambient", ".3"}, {"_color", "1 1 1"}});
  ents.push_back({{"classname", "info_player_start"}, {"origin", "-256 0 8"}, {"angles", "0 0 0"}});
  ents.push_back({{"classname", "actor_enemy_ak47"}, {"targetname", "yard"}, {"origin", "256 64 0"}, {"angles", "0 180 0"}});
  ents.push_back({{"classname", "actor_enemy_ak47"}, {"targetname", "yard"}, {"origin", "256 -64 0"}, {"angles", "0 180 0"}});
  return tw::build_entity_string(ents);
}

}  // namespace

std::vector<std::uint8_t> campaign_level_zone_image() {
  tw::ZoneWriter w;
  // The dummy model's bones are named by these script strings.
  w.script_strings({"", "j_arm", "tag_origin", "j_hand"});
  w.asset_list({{11}, {16}, {31}, {32}, {31}, {3}, {2}, {23}});
  write_floor_level(w, kCampaignLevelKey, entities(), true);
  tw::write_raw_file(w, fmt::format("maps/{}.lsc", kCampaignLevelKey), bytes_of(kScript));
  tw::write_string_table(w, "SP\\Outpost_Lines.csv", 2, {"held", "the outpost is held"});
  tw::write_raw_file(w, "shock/outpost_blast.shock",
                     bytes_of(R"(bg_shock_screenType\"blurred"\bg_shock_screenBlurBlendTime\"0.2"\bg_shock_screenBlurBlendFadeTime\"0.5")"));
  tw::write_model(w, dummy_model());
  testing::write_xanim_zone_asset(w, kDummyWave, dummy_clip(true));
  // A campaign-only launcher: two rounds that burst where they land.
  tw::GunNumbers launcher;
  launcher.clip = 2;
  launcher.max_ammo = 2;
  launcher.fire_time_ms = 800;
  launcher.weapon_class = 6;
  tw::GenStruct def = tw::weapon_def("sample_launcher", launcher, 0, 0);
  def.i32("iExplosionRadius", 96).i32("iExplosionInnerDamage", 150).i32("iExplosionOuterDamage", 50);
  tw::write_generic_asset(w, {23, def});
  return w.image();
}

std::vector<std::uint8_t> yard_level_zone_image() {
  tw::ZoneWriter w;
  w.script_strings({"", "j_arm", "tag_origin", "j_hand"});
  w.asset_list({{11}, {16}, {31}, {3}});
  write_floor_level(w, kYardLevelKey, yard_entities(), false);
  tw::write_raw_file(w, "character/character_sample_yard.lsc",
                     bytes_of(fmt::format("main()\n{{\n\tself setModel(\"{}\");\n}}\n", kDummyModel)));
  tw::write_model(w, dummy_model());
  return w.image();
}

std::vector<std::uint8_t> relay_level_zone_image() {
  using Entity = std::vector<std::pair<std::string, std::string>>;
  const std::vector<Entity> ents = {{{"classname", "worldspawn"}, {"ambient", ".3"}, {"_color", "1 1 1"}},
                                    {{"classname", "info_player_start"}, {"origin", "-256 0 8"}, {"angles", "0 0 0"}}};
  tw::ZoneWriter w;
  w.script_strings({});
  w.asset_list({{11}, {16}, {31}});
  write_floor_level(w, kRelayLevelKey, tw::build_entity_string(ents), false);
  tw::write_raw_file(w, fmt::format("maps/{}.lsc", kRelayLevelKey), bytes_of(fmt::format(R"(main()
{{
	print("{0} start");
	wait 0.5;
	changelevel("{1}");
}}
)", kRelayLevelKey, kYardLevelKey)));
  return w.image();
}

std::vector<std::uint8_t> common_zone_image() {
  tw::ZoneWriter w;
  w.script_strings({});
  w.asset_list({{31}, {32}});
  tw::write_raw_file(w, "common_scripts/utility.lsc", bytes_of(kUtility));
  tw::write_string_table(w, "sp/outpost_lines.csv", 2, {"held", "the outpost is quiet"});
  return w.image();
}

base::Result<void> write_sample_campaign(const std::filesystem::path& english) {
  TW_TRY_VOID(base::atomic_write_file(english / (std::string(kCampaignLevelKey) + ".ff"),
                                      tw::make_harnak_fastfile(campaign_level_zone_image())));
  TW_TRY_VOID(base::atomic_write_file(english / (std::string(kYardLevelKey) + ".ff"),
                                      tw::make_harnak_fastfile(yard_level_zone_image())));
  TW_TRY_VOID(base::atomic_write_file(english / (std::string(kRelayLevelKey) + ".ff"),
                                      tw::make_harnak_fastfile(relay_level_zone_image())));
  return base::atomic_write_file(english / "common.ff", tw::make_harnak_fastfile(common_zone_image()));
}

}  // namespace sample_install
