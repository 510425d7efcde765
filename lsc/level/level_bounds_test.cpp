// What the level holds for its scripts (settings, queued requests, spawned
// records) counts against the script values' memory budget, so that scripts
// that make such things without end fail instead of taking all memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "lsc/level/level.hpp"

namespace lsc::level {
namespace {

class BudgetScope {
 public:
  explicit BudgetScope(std::size_t bytes) : before_(set_value_memory_budget(bytes)) {}
  ~BudgetScope() { set_value_memory_budget(before_); }

 private:
  std::size_t before_;
};

constexpr std::size_t kBudget = std::size_t{8} << 20;
const std::string kReport = "script values need more than their memory budget (8 MiB)";

// What the level holds, measured apart from its own tally.
std::size_t held_bytes(const LevelState& s) {
  std::size_t n = s.entities.size() * sizeof(LevelEntity) + s.requests.size() * sizeof(LevelRequest);
  for (const auto& [k, v] : s.dvars) n += k.size() + v.size();
  for (const LevelRequest& r : s.requests)
    if (const auto* p = std::get_if<req::Print>(&r)) n += p->text.size();
  return n;
}

struct BoundCase {
  const char* name;
  const char* src;
  std::string error;  // the one report the script ends with
};

// A kilobyte text, and scripts that keep making level things with it: in
// one frame or frame by frame. Each ends with the memory report, and the
// level never holds much more than the budget.
TEST(LevelBounds, ScriptsThatMakeLevelThingsWithoutEndStopAtTheBudget) {
  BudgetScope budget(kBudget);
  setenv("LSC_PRINTLN", "", 1);
  const std::string kilo = "kilo() {\n  s = \"x\";\n  for (i = 0; i < 10; i++)\n    s = s + s;\n  return s;\n}\n";
  const std::vector<BoundCase> cases = {
      {"settings, a new name each time",
       "main() {\n  s = kilo();\n  for (i = 0;; i++) {\n    setdvar(\"d\" + i, s);\n    if (i % 100 == 0)\n"
       "      wait 0.05;\n  }\n}\n",
       "t::main line 4: setdvar: " + kReport},
      {"saved settings under mixed-case names",
       "main() {\n  s = kilo();\n  for (i = 0;; i++) {\n    setsaveddvar(\"Dvar_\" + i, s);\n    if (i % 100 == 0)\n"
       "      wait 0.05;\n  }\n}\n",
       "t::main line 4: setsaveddvar: " + kReport},
      {"settings under long names",
       "main() {\n  s = kilo();\n  for (i = 0;; i++) {\n    setmissiondvar(s + i, 1);\n    if (i % 100 == 0)\n"
       "      wait 0.05;\n  }\n}\n",
       "t::main line 4: setmissiondvar: " + kReport},
      {"a print storm in one frame", "main() {\n  s = kilo();\n  for (;;)\n    iprintln(s);\n}\n",
       "t::main line 4: " + kReport},
      {"a bold print storm in one frame", "main() {\n  s = kilo();\n  for (;;)\n    iprintlnbold(s);\n}\n",
       "t::main line 4: " + kReport},
      {"short prints in one frame", "main() {\n  for (;;)\n    iprintln(\"x\");\n}\n",
       "t::main line 3: " + kReport},
      {"spawned records, in one frame",
       "main() {\n  for (;;)\n    spawn(\"script_origin\", (0, 0, 0));\n}\n", "t::main line 3: " + kReport},
      {"spawned records, frame by frame",
       "main() {\n  for (i = 0;; i++) {\n    spawn(\"script_model\", (i, 0, 0));\n    if (i % 500 == 0)\n"
       "      wait 0.05;\n  }\n}\n",
       "t::main line 3: " + kReport},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t before = value_memory_used();
    {
      vm::Vm vm = vm::vm_new();
      ASSERT_TRUE(vm::lsc_compile_script(vm, "t", std::string(c.src) + kilo));
      ASSERT_TRUE(vm::vm_link(vm).empty());
      LevelState s = level_load_map_entities({{{"classname", "worldspawn"}}}, {});
      level_spawn_map_objects(s, vm, {{{"classname", "worldspawn"}}});
      const auto main = vm::vm_find_function(vm, "t", "main");
      ASSERT_TRUE(main);
      vm::vm_thread_function(vm, *main, ScriptValue::of_object(vm.level_obj), {});
      std::size_t most = 0;
      for (int frame = 0; frame < 400 && vm::vm_live_thread_count(vm) > 0 && most < 4 * kBudget; ++frame) {
        level_think_frame(s, vm, frame * 0.05);
        vm::vm_run_frame(vm, s, frame * 0.05);
        most = std::max(most, held_bytes(s));
        s.requests.clear();  // as the game takes them every frame
      }
      EXPECT_LE(most, kBudget + kBudget / 8);
      EXPECT_EQ(vm::vm_live_thread_count(vm), 0u);
      EXPECT_EQ(vm.errors, std::vector<std::string>{c.error});
    }
    // The level and its machine gave back all they counted.
    EXPECT_EQ(value_memory_used(), before);
  }
}

// The tally follows records and settings as they come and go, and moves
// and copies with the level.
TEST(LevelBounds, TallyFollowsRecordsSettingsAndRequests) {
  const std::int64_t before = value_memory_used();
  {
    LevelState s;
    const std::uint64_t a = level_store_entity(s, level_entity_new("script_model", {0, 0, 0}));
    level_store_entity(s, level_entity_new("script_origin", {0, 0, 0}));
    const std::int64_t two = value_memory_used() - before;
    EXPECT_GT(two, static_cast<std::int64_t>(2 * sizeof(LevelEntity)));
    vm::Vm vm = vm::vm_new();
    level_delete_entity(s, vm, a);
    EXPECT_LT(value_memory_used() - before, two);
    s.requests.clear();

    const std::int64_t records = value_memory_used();
    EXPECT_TRUE(level_set_dvar(s, "name", std::string(1000, 'v')));
    EXPECT_GE(value_memory_used() - records, 1000);
    EXPECT_TRUE(level_set_dvar(s, "name", "short"));
    EXPECT_LT(value_memory_used() - records, 200);
    EXPECT_EQ(s.dvars.at("name"), "short");

    s.requests.push_back(req::Print{std::string(5000, 'p'), false});
    EXPECT_GE(value_memory_used() - records, 5000);
    {
      LevelState copy = s;
      LevelState moved = std::move(copy);
      EXPECT_GE(value_memory_used() - records, 10000);
    }
    EXPECT_EQ(s.requests.take().size(), 1u);
    EXPECT_LT(value_memory_used() - records, 200);
  }
  EXPECT_EQ(value_memory_used(), before);
}

// A setting that does not fit is refused whole: the old value stays.
TEST(LevelBounds, SettingThatDoesNotFitLeavesTheOldValue) {
  BudgetScope budget(std::size_t{1} << 20);
  LevelState s;
  ASSERT_TRUE(level_set_dvar(s, "a", "old"));
  EXPECT_FALSE(level_set_dvar(s, "a", std::string(std::size_t{2} << 20, 'x')));
  EXPECT_EQ(s.dvars.at("a"), "old");
  EXPECT_FALSE(level_set_dvar(s, "b", std::string(std::size_t{2} << 20, 'x')));
  EXPECT_FALSE(s.dvars.contains("b"));
}

}  // namespace
}  // namespace lsc::level
