// The single-player sample level: a small zone with a clip map (a floor, a
// mover's brush model and a trigger's), the entities the level script works
// with, and the level script itself as a raw file.
#include <string_view>

#include <fmt/format.h>

#include "base/fs.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace sample_install {
namespace {
namespace tw = testing::drelk;

// Every name looked up here must exist in `entities`. The mover follows targets: "mover" leads to
// "mover_path_1" at 0 0 64, then to "mover_path_2" at 128 0 64, which has no target and ends the
// loop. No waittill stands between sending the actors off and waiting on the trigger, so the
// script is listening before they have walked there.
constexpr std::string_view kScript = R"(// The sample level: a spawned crate, a mover along its path, two actors
// walking through a trigger to a node.
main()
{
	print("sp_sample start");
	crate = spawn("script_model", (64, 64, 0));
	crate setmodel("sample_barrel");
	print("spawned", crate.classname, crate.origin);

	mover = getent("mover", "targetname");
	node = getent(mover.target, "targetname");
	while (isdefined(node))
	{
		mover moveto(node.origin, 0.5);
		mover waittill("movedone");
		print("mover at", mover.origin);
		if (!isdefined(node.target))
			break;
		node = getent(node.target, "targetname");
	}

	spawner = getent("squad", "targetname");
	goal = getnode("walk_goal", "targetname");
	for (i = 0; i < 2; i++)
	{
		guy = spawner dospawn();
		guy.goalradius = 16;
		guy setgoalnode(goal);
		print("actor", i, guy.team, guy.origin);
	}

	trigger = getent("walk_trigger", "targetname");
	trigger waittill("trigger", who);
	print("trigger by", who.team);
	iprintln("sample level done");
	print("sp_sample end");
}
)";

// Builds the entity text that the clip map carries. The "targetname" and "target" values tie it to
// the script, and the "*1" and "*2" models to the submodels of the clip map.
std::string entities() {
  using Entity = std::vector<std::pair<std::string, std::string>>;
  std::vector<Entity> ents;
  ents.push_back({{"classname", "worldspawn"}, {"suncolor", "1 0.95 0.85"}});
  ents.push_back({{"classname", "script_brushmodel"}, {"targetname", "mover"}, {"target", "mover_path_1"},
                  {"model", "*1"}, {"origin", "0 0 0"}});
  ents.push_back({{"classname", "script_origin"}, {"targetname", "mover_path_1"}, {"target", "mover_path_2"},
                  {"origin", "0 0 64"}});
  // The last stop has no "target"; giving it one would send the mover on to another entity.
  ents.push_back({{"classname", "script_origin"}, {"targetname", "mover_path_2"}, {"origin", "128 0 64"}});
  ents.push_back({{"classname", "trigger_multiple"}, {"targetname", "walk_trigger"}, {"model", "*2"},
                  {"origin", "0 0 0"}, {"spawnflags", "10"}});
  // The count of 2 matches the two `dospawn` calls in the script's loop.
  ents.push_back({{"classname", "actor_ally_rifle"}, {"targetname", "squad"}, {"spawnflags", "1"}, {"count", "2"},
                  {"origin", "0 32 0"}, {"angles", "0 0 0"}, {"model", "sample_dummy"}});
  ents.push_back({{"classname", "node_pathnode"}, {"targetname", "walk_start"}, {"origin", "64 32 0"}});
  // The goal lies beyond the trigger: walking along y 32 from x 0 to x 512 crosses the trigger's
  // box, which spans x 224 to 288 and y -64 to 64.
  ents.push_back({{"classname", "node_pathnode"}, {"targetname", "walk_goal"}, {"origin", "512 32 0"}});
  return tw::build_entity_string(ents);
}

// The level's path graph: a node at the walk's start linked to one at its goal.
void write_path_world(tw::ZoneWriter& w) {
  using tw::kInline;
  // The bytes that follow the record must come in the order of its inline pointers: name, nodes
  // with their links, then base nodes.
  tw::StructBytes gw("GameWorldSp");
  gw.ptr("name", kInline).u32("path::nodeCount", 2).ptr("path::nodes", kInline).ptr("path::basenodes", kInline);
  w.push_block(0);
  w.data(gw.bytes(), 4);
  w.push_block(4);
  w.string(fmt::format("maps/{}.d3dbsp", kLevelMapKey));
  tw::StructBytes n0("pathnode_t"), n1("pathnode_t");
  n0.u32("constant::type", 1).f32("constant::vOrigin[0]", 64).f32("constant::vOrigin[1]", 32)
      .u16("constant::totalLinkCount", 1).ptr("constant::Links", kInline);
  // The goal node sets no links of its own, so the graph has a single link, from start to goal.
  n1.u32("constant::type", 1).f32("constant::vOrigin[0]", 512).f32("constant::vOrigin[1]", 32);
  // Both nodes are joined into one array before writing, so the first node's link data follows the
  // whole array and doesn't split it.
  std::vector<std::uint8_t> nodes(n0.bytes().begin(), n0.bytes().end());
  nodes.insert(nodes.end(), n1.bytes().begin(), n1.bytes().end());
  w.data(nodes, 4);
  tw::StructBytes link("pathlink_s");
  // The distance is 512 - 64 = 448 along x, as both nodes share y 32; node 1 is the goal's index
  // in the array. Moving either node means changing this too.
  link.f32("fDist", 448).u16("nodeNum", 1);
  w.data(link.bytes(), 4);
  // Base nodes live in a runtime block: counted, not stored.
  w.push_block(1);
  // Two nodes of 16 bytes each; the count must stay equal to "path::nodeCount".
  w.data(std::vector<std::uint8_t>(2 * 16, 0), 4);
  // Three pops undo the three pushes, leaving the writer in the block it was in on entry.
  w.pop_block();
  w.pop_block();
  w.pop_block();
}

}  // namespace

std::vector<std::uint8_t> sample_level_zone_image() {
  tw::ZoneWriter w;
  w.script_strings({});
  // One entry for each asset written below, in the same order: clip map, path world, raw file. A
  // new asset needs both an entry here and its writer at the matching place.
  w.asset_list({{11}, {13}, {31}});
  tw::ClipMapSpec c;
  c.name = fmt::format("maps/{}.d3dbsp", kLevelMapKey);
  c.materials = {{"sample/concrete", 0, 1}};
  // Brush order matters from here on: 0 is the floor with its top at z 0, 1 the mover and 2 the
  // trigger.
  c.brushes.push_back(tw::clip_brush({-1024, -1024, -32}, {1024, 1024, 0}));
  c.brushes.push_back(tw::clip_brush({-16, -16, 0}, {16, 16, 16}));
  c.brushes.push_back(tw::clip_brush({224, -64, 0}, {288, 64, 96}));
  // One leaf node for each brush, so a submodel holds just its own brush. The submodels repeat
  // their brush's bounds, and their place in the list is the number in the entities' "*1" and
  // "*2".
  c.leaf_brush_nodes = {{{0}, {}}, {{1}, {}}, {{2}, {}}};
  c.submodels = {{{-1024, -1024, -32}, {1024, 1024, 0}, 1448, 0},
                 {{-16, -16, 0}, {16, 16, 16}, 24, 1},
                 {{224, -64, 0}, {288, 64, 96}, 100, 2}};
  c.map_ents = std::pair<std::string, std::string>{c.name, entities()};
  tw::write_clip_map(w, c);
  write_path_world(w);
  // Stored under the map's own name, so the script and the clip map share `kLevelMapKey`.
  tw::write_raw_file(w, fmt::format("maps/{}.lsc", kLevelMapKey),
                     std::vector<std::uint8_t>(kScript.begin(), kScript.end()));
  return w.image();
}

// Names the fastfile after the map key and hands a failed write back to the caller.
base::Result<void> write_sample_level(const std::filesystem::path& english) {
  return base::atomic_write_file(english / (std::string(kLevelMapKey) + ".ff"),
                                 tw::make_harnak_fastfile(sample_level_zone_image()));
}

}  // namespace sample_install
