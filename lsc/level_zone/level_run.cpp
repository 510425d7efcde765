/*
 * Turns a map's zone into plain level data and runs its scripts to a text transcript. load_map
 * reads the zone and map_from_zone copies out the entities, scripts, path graph and boxes.
 * level_state_from_map builds the level from that copy, and run_level drives it frame by frame.
 * BoxTrace answers ray casts against the boxes of the world's brushes, for the level code and for
 * the sight tests here.
 */
#include "lsc/level_zone/level_run.hpp"

#include "lsc/transcript.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "base/ascii.hpp"
#include "drelk/entity/entity.hpp"
#include "drelk/fastfile/fastfile.hpp"
#include "drelk/install/paths.hpp"
#include "drelk/zone/brushes.hpp"
#include "drelk/zone/path_nodes.hpp"
#include "drelk/zone/zone.hpp"
#include "lsc/transcript.hpp"

namespace level_run {

using lsc::level::Box;
using lsc::level::Vec3;

// The key becomes part of a file path, so separators, an embedded null and an empty key are
// refused. Two dots are refused anywhere, so "a..b" fails even without a slash.
bool valid_map_key(std::string_view map) {
  return !map.empty() && map.find('/') == std::string_view::npos && map.find('\\') == std::string_view::npos &&
         map.find("..") == std::string_view::npos && map.find('\0') == std::string_view::npos;
}

base::Result<LoadedMap> load_map(const std::filesystem::path& install, std::string_view map) {
  if (!valid_map_key(map)) return base::fail("invalid map name " + std::string(map));
  const auto ff = drelk::drelk_map_fastfile_path(install, map);
  auto zone = drelk::drelk_load_zone(ff);
  // The decoding case has to come first, since the next test catches any failed load. Here the
  // message names the fastfile; below it names the map.
  if (!zone && zone.error().decoding) return base::fail(base::Error("cannot load " + ff.string(), zone.error().error));
  if (!zone) return base::fail(base::Error("cannot read the zone of " + std::string(map), zone.error().error));
  auto out = map_from_zone(*zone);
  if (!out.has_entities) return base::fail("map " + std::string(map) + " has no entities");
  return out;
}

std::vector<lsc::level::EntityPairs> entity_pairs_of(std::string_view text) {
  std::vector<lsc::level::EntityPairs> out;
  for (const drelk::MapEntity& e : drelk::parse_entity_string(text)) out.push_back(e.pairs());
  return out;
}

LoadedMap map_from_zone(const drelk::Zone& zone) {
  LoadedMap out;
  const drelk::ClipMapAsset* clip = nullptr;
  const drelk::MapEntsAsset* ents = nullptr;
  for (const drelk::ZoneAsset& a : zone.assets) {
    // The first clip map and the first entity asset win; later ones are ignored. Scripts are
    // collected from the whole asset list.
    if (!clip) clip = drelk::asset_if<drelk::ClipMapAsset>(&a.value);
    if (!ents) ents = std::get_if<drelk::MapEntsAsset>(&a.value);
    if (const auto* raw = std::get_if<drelk::RawFileAsset>(&a.value))
      if (base::iends_with(raw->name, ".lsc"))
        out.scripts.push_back({raw->name, std::string(raw->bytes.begin(), raw->bytes.end())});
  }
  // Records that the asset exists, not that it holds anything: an empty entity string still
  // counts, and load_map accepts it.
  out.has_entities = ents != nullptr;
  if (ents) out.entities = entity_pairs_of(ents->entity_string);
  for (const drelk::PathNode& n : drelk::game_world_path_nodes(zone)) {
    lsc::level::PathGraphNode g;
    g.position = {n.origin[0], n.origin[1], n.origin[2]};
    g.type = n.node_type;
    g.angle = n.angle;
    // Negative node indexes are dropped before the cast, which would turn -1 into a huge unsigned
    // index.
    for (const drelk::PathLink& l : n.links)
      if (l.node >= 0) g.neighbours.emplace_back(static_cast<std::uint64_t>(l.node), l.dist);
    out.path_graph.push_back(std::move(g));
  }
  if (clip) {
    for (std::size_t i = 0; i < clip->submodels.size(); ++i) {
      const auto& sm = clip->submodels[i];
      out.brush_boxes.push_back(Box{{sm.mins[0], sm.mins[1], sm.mins[2]}, {sm.maxs[0], sm.maxs[1], sm.maxs[2]}});
      // A shape is pushed for each submodel, even an empty one for submodel 0, so brush_shapes and
      // brush_boxes share the same index.
      auto shape = std::make_shared<lsc::level::BrushShape>();
      if (i > 0)
        for (const drelk::Brush& b : drelk::submodel_brushes(*clip, i)) {
          std::vector<lsc::level::BrushPlane> planes;
          for (const auto& p : b) planes.push_back({{p.normal[0], p.normal[1], p.normal[2]}, p.dist});
          shape->pieces.push_back(std::move(planes));
        }
      out.brush_shapes.push_back(std::move(shape));
    }
    // Brushes owned by submodels stay out of world_boxes, so traces hit the fixed world and not
    // the entities' brush models.
    const auto models = drelk::submodel_brush_set(*clip);
    for (std::size_t i = 0; i < clip->brushes.size(); ++i) {
      if (models.contains(static_cast<std::uint32_t>(i))) continue;
      const auto& b = clip->brushes[i];
      out.world_boxes.push_back(Box{{b.mins[0], b.mins[1], b.mins[2]}, {b.maxs[0], b.maxs[1], b.maxs[2]}});
    }
  }
  return out;
}

lsc::level::LevelState level_state_from_map(const LoadedMap& map) {
  lsc::level::LevelState state = lsc::level::level_load_map_entities(map.entities, map.brush_boxes);
  for (lsc::level::LevelEntity& e : state.entities) {
    // Model 0, a number past the end and a shape without pieces leave the entity's brush as the
    // loader set it.
    const auto n = lsc::level::brush_model_number(e.model);
    if (n && *n > 0 && *n < map.brush_shapes.size() && !map.brush_shapes[*n]->pieces.empty())
      e.brush = map.brush_shapes[*n];
  }
  state.path_graph = map.path_graph;
  return state;
}

// Slab test: each axis narrows the range [tin, tout] of the ray inside the box, and an empty range
// is a miss. From x 0 to 40 against a box spanning 10 to 20, x gives 0.25 to 0.5, so the hit is at
// fraction 0.25 with normal -1 on x.
std::optional<lsc::level::TraceHit> BoxTrace::trace(const Vec3& s, const Vec3& e, std::uint8_t) {
  std::optional<lsc::level::TraceHit> best;
  const Vec3 d = {e[0] - s[0], e[1] - s[1], e[2] - s[2]};
  for (const Box& b : boxes_) {
    // Starting from 0 and 1 limits hits to the segment. A start inside a box keeps tin at 0 and
    // axis_in at -1, giving a hit at fraction 0 whose normal is not set here.
    float tin = 0, tout = 1;
    int axis_in = -1;
    bool miss = false;
    for (int k = 0; k < 3 && !miss; ++k) {
      // A ray parallel to this axis would divide by almost zero, so it is enough to check that the
      // start lies between the two faces.
      if (std::fabs(d[k]) < 1e-9f) {
        if (s[k] < b.mins[k] || s[k] > b.maxs[k]) miss = true;
        continue;
      }
      float t0 = (b.mins[k] - s[k]) / d[k], t1 = (b.maxs[k] - s[k]) / d[k];
      if (t0 > t1) std::swap(t0, t1);
      if (t0 > tin) {
        tin = t0;
        axis_in = k;
      }
      tout = std::min(tout, t1);
      if (tin > tout) miss = true;
    }
    // On equal fractions the earlier box is kept.
    if (miss || (best && tin >= best->fraction)) continue;
    lsc::level::TraceHit h;
    h.fraction = tin;
    h.position = {s[0] + d[0] * tin, s[1] + d[1] * tin, s[2] + d[2] * tin};
    if (axis_in >= 0) h.normal[axis_in] = d[axis_in] > 0 ? -1.0f : 1.0f;
    best = h;
  }
  return best;
}

std::vector<std::string> run_level(const LoadedMap& map, const std::vector<Script>& scripts, const Options& options) {
  using namespace lsc;
  Transcript out;
  vm::Vm machine = vm::vm_new();
  if (options.game_bounds) {
    vm::vm_use_game_bounds(machine);
    if (options.time_budget) machine.run_time_budget = *options.time_budget;
  }
  // Counts the errors already written, so the machine's list stays whole and each error is printed
  // once.
  std::size_t errors_seen = 0;
  auto flush_errors = [&] {
    for (; errors_seen < machine.errors.size(); ++errors_seen) out.add("error: " + machine.errors[errors_seen]);
  };
  std::set<std::string> compiled;
  auto compile = [&](const Script& s) {
    const std::string key = vm::normalize_path(s.path);
    // The path is claimed before compiling, so the first script with a path wins even if it fails
    // to compile.
    if (!compiled.insert(key).second) return;
    if (auto r = vm::lsc_compile_script(machine, s.path, s.source); !r)
      out.add("compile error " + key + ": " + r.error().to_string());
  };
  // The caller's scripts go first and so replace the map's scripts of the same normalized path.
  // Linking waits until both sets are in.
  for (const Script& s : scripts) compile(s);
  for (const Script& s : map.scripts) compile(s);
  for (const std::string& m : vm::vm_link(machine)) out.add("missing " + m);

  level::LevelState state = level_state_from_map(map);
  state.actor_think = true;
  BoxTrace tracer(map.world_boxes);
  auto flush_requests = [&] {
    flush_errors();
    for (const level::LevelRequest& r : state.requests) out.add("request: " + level::level_request_debug(r));
    state.requests.clear();
  };
  // Prints, requests and errors come out in the order they happened.
  machine.print_sink = [&](std::string_view line) {
    flush_requests();
    out.add("print: " + std::string(line));
  };
  {
    level::TraceLend lend(&tracer);
    level::level_spawn_map_objects(state, machine, map.entities);
  }
  flush_requests();
  // The entry point is main of the first script passed in; the map's own scripts are not searched
  // for one.
  std::optional<vm::FuncId> entry;
  if (!scripts.empty()) entry = vm::vm_find_function(machine, scripts[0].path, "main");
  if (!entry) {
    out.add("no main");
  } else {
    vm::vm_thread_function(machine, *entry, ScriptValue::of_object(machine.level_obj), {});
    const int frames = options.frames.value_or(options.max_frames);
    for (int frame = 0; frame < frames; ++frame) {
      // An explicit frame count runs in full, even with no live threads. Without one, max_frames
      // is the cap and the run ends early once the threads are gone.
      if (!options.frames && vm::vm_live_thread_count(machine) == 0) break;
      // Time is multiplied out, not summed, so rounding does not build up: at 0.05 seconds, frame
      // 3 runs at 0.15.
      const double t = frame * options.frame_seconds;
      level::TraceLend lend(&tracer);
      // The sight tests the game answers with ray casts: eye to eye.
      state.sight_results.clear();
      for (const auto& [o, target] : level::level_sight_pairs(state, machine)) {
        const level::LevelEntity* a = level::level_entity_record(state, o);
        const level::LevelEntity* b = level::level_entity_record(state, target);
        const Vec3 from = {a->origin[0], a->origin[1], a->origin[2] + 60};
        const Vec3 to = {b->origin[0], b->origin[1], b->origin[2] + 60};
        // No hit means the target is seen. The results are rebuilt before the level and the
        // scripts step, so both work from positions at the start of the frame.
        state.sight_results[{o, target}] = !tracer.trace(from, to, 1);
      }
      level::level_think_frame(state, machine, t);
      vm::vm_run_frame(machine, state, t);
      flush_requests();
    }
  }
  flush_requests();
  // Copying into an ordered map sorts the names, which keeps the transcript the same whatever
  // order the machine held them in.
  std::map<std::string, std::uint32_t> unknown(machine.unknown_builtins.begin(), machine.unknown_builtins.end());
  for (const auto& [name, count] : unknown) out.add("unknown " + name + " x" + std::to_string(count));
  return std::move(out).finish();
}

}  // namespace level_run
