// Random bytes as a map's entity string through the level start: the map's
// entity reader, the records and the script objects, and a few level frames. Never
// crashes or hangs, and every record is found by its id.
#include <cstdint>
#include <string_view>

#include "base/panic.hpp"
#include "lsc/level/level.hpp"
#include "lsc/level_zone/level_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lsc::level;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto ents = level_run::entity_pairs_of(text);
  lsc::vm::Vm vm = lsc::vm::vm_new();
  LevelState s = level_load_map_entities(ents, {{{-1, -1, -1}, {1, 1, 1}}, {{-8, -8, 0}, {8, 8, 8}}});
  level_spawn_map_objects(s, vm, ents);
  s.actor_think = true;
  for (int f = 0; f < 3; ++f) level_think_frame(s, vm, f * 0.05);
  for (std::size_t i = 0; i < s.entities.size(); ++i)
    if (level_entity_record(s, s.entities[i].id) != &s.entities[i]) base::panic("record not found by its id");
  return 0;
}
