// The embedding operations: objects and entities, host threads, the host
// interface's field rules, traces, summaries and error reports.
#include "lsc/vm.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

#include "testing/lsc/recording_host.hpp"

namespace lsc::vm {
namespace {

using testing_lsc::RecordingHost;

// Every TEST_F below gets its own machine, recording host and list of printed lines, so object
// indexes, thread counts and error lists start from the same state. The environment variables
// belong to the whole process instead, which is why SetUp puts them back before each test.
class VmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable only has to exist: the empty value turns printing on, and
    // PrintingNeedsTheSwitch turns it off with unsetenv.
    setenv("LSC_PRINTLN", "", 1);
    unsetenv("LSC_ERROR_DETAIL");
    unsetenv("LSC_TRACE");
    // The sink is the channel by which script output reaches the assertions. It captures the
    // fixture, which owns both the machine and the list, so it must not be carried over to a
    // machine that outlives the test.
    vm.print_sink = [this](std::string_view line) { prints.emplace_back(line); };
  }
  // Compiles one source under a path and links at once, so the scripts can be started right after.
  // A failed ASSERT leaves only this helper, not the calling test, which then goes on without the
  // functions.
  void load(std::string_view src, std::string_view path = "t") {
    auto r = lsc_compile_script(vm, path, src);
    ASSERT_TRUE(r) << r.error().to_string();
    vm_link(vm);
  }
  // Uses EXPECT because the ASSERT macros return without a value and don't fit a function that
  // returns an id. A missing name fails the test but yields 0, and that id may belong to another
  // function.
  FuncId fn(std::string_view name, std::string_view path = "t") {
    auto id = vm_find_function(vm, path, name);
    EXPECT_TRUE(id) << name;
    return id.value_or(0);
  }
  Vm vm = vm_new();
  RecordingHost host;
  std::vector<std::string> prints;
};

// Level, game and anim occupy the first three object slots, with level at 0 and anim at 2. Code
// that counts objects or expects a given index relies on this layout.
TEST_F(VmTest, FreshMachine) {
  ASSERT_EQ(vm.objects.size(), 3u);
  EXPECT_EQ(vm.objects[vm.level_obj].kind, ObjKind::Level);
  EXPECT_EQ(vm.objects[vm.game_obj].kind, ObjKind::Game);
  EXPECT_EQ(vm.objects[vm.anim_obj].kind, ObjKind::Anim);
  EXPECT_EQ(vm.level_obj, 0u);
  EXPECT_EQ(vm.anim_obj, 2u);
  load("main() { s = spawnstruct(); print(s == level, isdefined(s)); level.s = s; }");
  // Starting a thread from the host only queues it: one live thread exists, but nothing has
  // executed and there is no backtrace until vm_run_frame.
  vm_thread_function(vm, fn("main"), ScriptValue(), {});
  EXPECT_EQ(vm_live_thread_count(vm), 1u);
  EXPECT_EQ(vm_current_backtrace(vm), "");
  vm_run_frame(vm, host, 0);
  EXPECT_EQ(vm_current_backtrace(vm), "");
  EXPECT_EQ(vm_live_thread_count(vm), 0u);
  EXPECT_TRUE(vm.threads.empty());
  // Slots 0 to 2 are taken by the built-in objects, so the first spawnstruct gets index 3. The
  // script parks the struct in level.s so that it can be read after the thread has gone.
  EXPECT_EQ(vm_get_field(vm, vm.level_obj, "s").obj(), 3u);
}

// Inserts, overwrites and removals in mixed orders, against a plain map: ids
// that collide and removals in the middle of a probe run must stay findable.
TEST(FieldTable, AgreesWithAMap) {
  // The small span rewrites and erases the same few ids again and again, while 1000 ids make the
  // table grow. About a third of the steps erase, so near two thirds of the ids are present at the
  // end and both answers of find get checked.
  for (std::uint32_t span : {7u, 40u, 1000u}) {
    FieldTable table;
    std::map<FieldId, std::int32_t> want;
    // A fixed seed for each span repeats the same sequence on every run, so a failure reported
    // with its span and step can be reproduced.
    std::uint64_t rng = 12345 + span;
    for (int step = 0; step < 20000; ++step) {
      rng = rng * 6364136223846793005ull + 1442695040888963407ull;
      // The id and the choice of operation come from shifted values because the lowest bits of a
      // generator that wraps at a power of two repeat after short periods.
      const FieldId id = static_cast<FieldId>((rng >> 33) % span);
      if ((rng >> 20) % 3 == 0) {
        // The id is often absent here. Erasing it must then change nothing, or the size check
        // below parts from the map.
        table.erase(id);
        want.erase(id);
      } else {
        // slot serves both to insert and to overwrite. The step number is a different value each
        // time, so a stale entry left behind by an earlier write shows up as a wrong value and not
        // just as a wrong count.
        table.slot(id) = ScriptValue::of_int(step);
        want[id] = step;
      }
      ASSERT_EQ(table.size(), want.size()) << "span " << span << " step " << step;
    }
    // Looks up every id below span, present or not, so a lost entry and one that outlived its
    // removal both fail. The ids span + 1 and span + 2 used further down lie outside this range
    // and are checked on their own.
    auto agrees = [&](const FieldTable& t, const char* which) {
      for (FieldId id = 0; id < span; ++id) {
        const ScriptValue* got = t.find(id);
        auto it = want.find(id);
        ASSERT_EQ(got != nullptr, it != want.end()) << which << " span " << span << " id " << id;
        if (got) {
          EXPECT_EQ(got->as_int(), it->second);
        }
      }
    };
    agrees(table, "table");
    // Copies and moves find through their own slots; what was moved from is
    // empty and takes new fields.
    FieldTable copy = table;
    FieldTable assigned;
    // Gives the target a field of its own before the assignment. It must be gone afterwards, which
    // shows that assigning replaces the contents and doesn't merge them.
    assigned.slot(span + 1) = ScriptValue::of_int(-1);
    assigned = copy;
    FieldTable moved = std::move(copy);
    table.slot(span + 2) = ScriptValue::of_int(-2);  // the copies keep their own
    agrees(assigned, "assigned");
    agrees(moved, "moved");
    EXPECT_EQ(assigned.find(span + 1), nullptr);
    EXPECT_EQ(moved.find(span + 2), nullptr);
    EXPECT_EQ(copy.size(), 0u);
    for (FieldId id = 0; id < span; ++id) ASSERT_EQ(copy.find(id), nullptr) << "moved-from span " << span;
    copy.slot(3) = ScriptValue::of_int(33);
    ASSERT_NE(copy.find(3), nullptr);
    EXPECT_EQ(copy.find(3)->as_int(), 33);
    // A table that has held nothing must answer a lookup too, without any slots to probe.
    EXPECT_EQ(FieldTable().find(0), nullptr);
  }
}

TEST_F(VmTest, FieldsAndEntities) {
  vm_set_field(vm, vm.level_obj, "a", ScriptValue::of_int(1));
  EXPECT_EQ(vm_get_field(vm, vm.level_obj, "a").as_int(), 1);
  // Storing undefined makes the field read as undefined again, just like one that was not set.
  vm_set_field(vm, vm.level_obj, "a", ScriptValue());
  EXPECT_TRUE(vm_get_field(vm, vm.level_obj, "a").is_undefined());
  // Index 99 is past the end of the object list. Reading there gives undefined, and the write that
  // follows is dropped without growing the list.
  EXPECT_TRUE(vm_get_field(vm, 99, "a").is_undefined());
  vm_set_field(vm, 99, "a", ScriptValue::of_int(1));
  EXPECT_EQ(vm.objects.size(), 3u);

  EXPECT_FALSE(vm_entity_object(vm, 7));
  // The host's entity number and the object index are separate: 7 is the entity, e.obj() the
  // index. The first request creates the object, later ones return the same one, and
  // value_entity_id maps back. The level object has no entity number.
  ScriptValue e = vm_entity_object_or_new(vm, 7);
  EXPECT_EQ(vm_entity_object_or_new(vm, 7).obj(), e.obj());
  EXPECT_EQ(value_entity_id(vm, e), 7u);
  EXPECT_FALSE(value_entity_id(vm, ScriptValue::of_object(vm.level_obj)));

  // Entity 7 keeps its existing object, while 8 and 9 get theirs as a side effect of building the
  // array.
  ScriptValue arr = vm_entity_array(vm, {7, 8, 9});
  ASSERT_EQ(arr.array().entries.size(), 3u);
  EXPECT_TRUE(vm_entity_object(vm, 8));
  EXPECT_EQ(arr.array().entries[0].second.obj(), e.obj());

  // Undefined inputs are skipped and the keys stay dense: 1, undefined, 3 becomes key 0 with 1 and
  // key 1 with 3, not key 2.
  ScriptValue vals = vm_array_from_values({ScriptValue::of_int(1), ScriptValue(), ScriptValue::of_int(3)});
  ASSERT_EQ(vals.array().entries.size(), 2u);
  EXPECT_EQ(vals.array().entries[1].first, ArrayKey::of_int(1));
  EXPECT_EQ(vals.array().entries[1].second.as_int(), 3);
  NamedFloat recs[] = {{"a", 1}, {"b", 2}, {"a", 3}};
  // Keeps the input order of the records whose name matches, here 1 and 3, so the second entry is
  // 3.
  ScriptValue matching = vm_float_array_matching(recs, "a");
  ASSERT_EQ(matching.array().entries.size(), 2u);
  EXPECT_EQ(matching.array().entries[1].second.as_float(), 3.0f);
  EXPECT_TRUE(vm_float_array({}).array().entries.empty());
}

// Four threads share one entity as self but differ in what they wait for. Shutdown ends those
// waiting on the entity, except the one waiting for entityshutdown, which wakes, and leaves alone
// the one that waits on level.
TEST_F(VmTest, EntityShutdown) {
  load(
      "dies() { self endon(\"death\"); self waittill(\"never\"); print(\"dies never\"); }\n"
      "trig() { self waittill(\"trigger\"); print(\"trig never\"); }\n"
      "shut() { self waittill(\"entityshutdown\"); print(\"shut woke\"); }\n"
      "other() { level waittill(\"x\"); print(\"other woke\"); }\n");
  ScriptValue ent = vm_entity_object_or_new(vm, 5);
  vm_set_field(vm, ent.obj(), "targetname", vm_str_value("door"));
  vm_thread_function(vm, fn("dies"), ent, {});
  vm_thread_function(vm, fn("trig"), ent, {});
  vm_thread_function(vm, fn("shut"), ent, {});
  vm_thread_function(vm, fn("other"), ent, {});
  vm_run_frame(vm, host, 0);
  auto summaries = vm_thread_summaries(vm);
  ASSERT_EQ(summaries.size(), 4u);
  // The text in brackets is the object's targetname, and None says that the wait has no match
  // argument. ThreadSummariesAndBacktrace shows the other form, Some with the text.
  EXPECT_EQ(summaries[0], "t::dies:1 <- waittill never on ent 5 (door) None");
  EXPECT_TRUE(vm_thread_waits_for(vm, ent.obj(), "trigger"));
  EXPECT_FALSE(vm_thread_waits_for(vm, vm.level_obj, "trigger"));

  // The object stays in its slot with kind Removed, so a value that scripts still hold remains
  // valid to use. Only the link from entity number 5 to it is cut, and its fields become
  // read-only: the targetname write below has no effect.
  vm_entity_shutdown(vm, 5);
  EXPECT_FALSE(vm_entity_object(vm, 5));
  EXPECT_FALSE(value_entity_id(vm, ent));
  EXPECT_EQ(vm.objects[ent.obj()].kind, ObjKind::Removed);
  EXPECT_EQ(vm_value_to_text(vm_get_field(vm, ent.obj(), "targetname")), "door");
  vm_set_field(vm, ent.obj(), "targetname", vm_str_value("x"));
  EXPECT_EQ(vm_value_to_text(vm_get_field(vm, ent.obj(), "targetname")), "door");
  EXPECT_EQ(object_description(vm, ent.obj()), "removed ent 5");
  vm_run_frame(vm, host, 0.05);
  EXPECT_EQ(prints, std::vector<std::string>{"lsc: shut woke"});
  EXPECT_EQ(vm_live_thread_count(vm), 1u);  // other still waits on level
  // Entity number 5 can be used again, but under a new object index. Reusing the old slot would
  // turn stale references into references to the new entity.
  EXPECT_NE(vm_entity_object_or_new(vm, 5).obj(), ent.obj());

  // A removed object reads only its own fields and is no longer defined.
  host.fields[{5, "targetname"}] = vm_str_value("from host");
  load("look() { print(isdefined(self), self.targetname); }", "t3");
  vm_thread_function(vm, fn("look", "t3"), ent, {});
  vm_run_frame(vm, host, 0.07);
  EXPECT_EQ(prints.back(), "lsc: 0 door");

  // A removed object can still be waited on and notified.
  load("w() { self waittill(\"z\"); print(\"removed woke\"); }", "t2");
  // This run brings the thread to its waittill; a notify sent earlier would find nobody waiting.
  // The thread then prints in the run after the notify.
  vm_thread_function(vm, fn("w", "t2"), ent, {});
  vm_run_frame(vm, host, 0.1);
  vm_notify(vm, ent.obj(), "z", {});
  vm_run_frame(vm, host, 0.15);
  EXPECT_EQ(prints.back(), "lsc: removed woke");
}

TEST_F(VmTest, ThreadSummariesAndBacktrace) {
  load(
      "main()\n{\n  wait_loop();\n}\n"
      "wait_loop()\n{\n  e = spawnstruct();\n  level waittillmatch(\"anim\", \"end\");\n}\n"
      "sleeper() { wait 12.5; }\n"
      "sleeper2() { wait 3; }\n"
      "framer() { waittillframeend; }\n"
      "bt() { x = 1;\n  record();\n}\n");
  vm_thread_function(vm, fn("main"), ScriptValue(), {});
  vm_thread_function(vm, fn("sleeper"), ScriptValue(), {});
  vm_thread_function(vm, fn("sleeper2"), ScriptValue(), {});
  std::string backtrace;
  // The builtin is called in the middle of a script thread, the one moment in these tests where
  // the current backtrace is not empty. It stores the text for the check after the run.
  host.builtins["record"] = [&](Vm& v, const ScriptValue*, std::span<const ScriptValue>) {
    backtrace = vm_current_backtrace(v);
    return base::Result<ScriptValue>(ScriptValue());
  };
  vm_thread_function(vm, fn("bt"), ScriptValue(), {});
  vm_run_frame(vm, host, 0);
  EXPECT_EQ(backtrace, "t::bt:14");
  auto s = vm_thread_summaries(vm);
  ASSERT_EQ(s.size(), 3u);
  // Frames are listed from the outermost to the innermost, each with the line it has reached. bt
  // has ended by now and framer was not started, so three summaries remain.
  EXPECT_EQ(s[0], "t::main:3 > t::wait_loop:8 <- waittill anim on Level Some(\"end\")");
  EXPECT_EQ(s[1], "t::sleeper:10 <- Sleep(12.5)");
  EXPECT_EQ(s[2], "t::sleeper2:11 <- Sleep(3.0)");
}

TEST_F(VmTest, WakeTolerance) {
  load("a() { wait 0.5; print(\"a\"); }\nb() { wait 0.1; print(\"b\"); }\n");
  vm_run_frame(vm, host, 1.0);
  vm_thread_function(vm, fn("a"), ScriptValue(), {});
  vm_thread_function(vm, fn("b"), ScriptValue(), {});
  // Both threads reach their wait at time 1.0, so a is due at 1.5 and b at 1.1.
  vm_run_frame(vm, host, 1.0);
  vm_run_frame(vm, host, 1.0999);
  EXPECT_TRUE(prints.empty());
  // A sleeper wakes slightly ahead of its due time, so that rounding in the frame clock doesn't
  // cost it a whole frame. For b, 1.0999 is too early and 1.09991 is enough; for a, 1.4998 is too
  // early and 1.4999 is enough. The nominal gap of 0.0001 gives different answers for the two, so
  // changing the arithmetic or its types can move the edge.
  vm_run_frame(vm, host, 1.09991);
  EXPECT_EQ(prints, std::vector<std::string>{"lsc: b"});
  vm_run_frame(vm, host, 1.4998);
  EXPECT_EQ(prints.size(), 1u);
  vm_run_frame(vm, host, 1.4999);
  EXPECT_EQ(prints.back(), "lsc: a");
}

TEST_F(VmTest, EndOfFrameHook) {
  load("a() { waittillframeend; print(\"a\"); }\nplain() { print(\"plain\"); }\nlate() { print(\"late\"); }\n");
  vm_thread_function(vm, fn("plain"), ScriptValue(), {});
  vm_run_frame(vm, host, 0);
  // The hook is skipped in a run where no thread waits for the frame end. Two waiters in the next
  // run still cause just one call.
  EXPECT_EQ(host.end_of_frame_calls, 0);

  vm_thread_function(vm, fn("a"), ScriptValue(), {});
  vm_thread_function(vm, fn("a"), ScriptValue(), {});
  // The hook may start threads; they run before the frame-end waiters resume.
  FuncId late = fn("late");
  host.on_end_of_frame = [&](Vm& v) { vm_thread_function(v, late, ScriptValue(), {}); };
  vm_run_frame(vm, host, 0.05);
  EXPECT_EQ(host.end_of_frame_calls, 1);
  EXPECT_EQ(prints, (std::vector<std::string>{"lsc: plain", "lsc: late", "lsc: a", "lsc: a"}));
}

TEST_F(VmTest, CallNow) {
  load(
      "starter() { thread child(); print(\"starter\"); wait 1; print(\"starter late\"); }\n"
      "child() { print(\"child\"); }\n"
      "queued() { print(\"queued\"); }\n"
      "spawner() { spawn_actor(); print(\"after spawn\"); }\n"
      "actor_main() { print(\"actor main\", self.name); }\n"
      "recurse() { again(); }\n");
  // Queued ahead of the immediate call on purpose, to show that vm_call_now runs its own thread
  // and the threads that one starts, but not what was already waiting.
  vm_thread_function(vm, fn("queued"), ScriptValue(), {});
  // Returns as soon as starter sleeps, not when it ends. The sleeping thread stays alive until the
  // end of the test and is the one counted there.
  vm_call_now(vm, host, fn("starter"), ScriptValue(), {});
  // The older queued thread is left for the next run.
  EXPECT_EQ(prints, (std::vector<std::string>{"lsc: child", "lsc: starter"}));
  vm_run_frame(vm, host, 0);
  EXPECT_EQ(prints.back(), "lsc: queued");

  FuncId actor = fn("actor_main");
  host.builtins["spawn_actor"] = [&](Vm& v, const ScriptValue*, std::span<const ScriptValue>) {
    ScriptValue o = vm_entity_object_or_new(v, 40);
    // The field has to be set before the immediate call, because actor_main reads self.name before
    // vm_call_now returns.
    vm_set_field(v, o.obj(), "name", vm_str_value("bob"));
    // Runs a second thread while spawner is still inside its builtin. actor_main therefore prints
    // before spawner gets to its own print.
    vm_call_now(v, host, actor, o, {});
    return base::Result<ScriptValue>(ScriptValue());
  };
  vm_thread_function(vm, fn("spawner"), ScriptValue(), {});
  vm_run_frame(vm, host, 0.05);
  EXPECT_EQ(prints[prints.size() - 2], "lsc: actor main bob");
  EXPECT_EQ(prints.back(), "lsc: after spawn");

  // Immediate calls that keep nesting stop at a fixed depth instead of the C++ stack.
  FuncId recurse = fn("recurse");
  int calls = 0;
  host.builtins["again"] = [&](Vm& v, const ScriptValue*, std::span<const ScriptValue>) {
    ++calls;
    vm_call_now(v, host, recurse, ScriptValue(), {});
    return base::Result<ScriptValue>(ScriptValue());
  };
  vm_thread_function(vm, recurse, ScriptValue(), {});
  vm_run_frame(vm, host, 0.1);
  // The first call comes from the queued thread, and each permitted level of nesting adds one
  // more. The last of them asks for a level too many and is refused, hence the limit plus one.
  EXPECT_EQ(calls, static_cast<int>(kMaxCallNowDepth) + 1);
  ASSERT_FALSE(vm.errors.empty());
  EXPECT_EQ(vm.errors.back(), "t::recurse line 6: immediate calls nested too deep");
  EXPECT_EQ(vm_live_thread_count(vm), 1u);  // only the sleeping starter is left
}

// A script read asks the host first and then the object's own map; a write goes to the own map
// unless the host takes it. Here health is taken by the host, name and list land in the own map,
// and the struct reached through level.arr[0] is the same one as level.sub, so w is visible
// through both.
TEST_F(VmTest, HostFieldRules) {
  load(
      "main() {\n"
      "  e = self;\n"
      "  print(e.health, e.name, e[\"health\"]);\n"
      "  e.health = 5; e.name = \"n\"; e.list[0] = 1; e.hlist[1] = 2;\n"
      "  print(e.health, e.name, e.list[0], e.hlist.size);\n"
      "  level.sub = spawnstruct(); level.sub.v = 3; level.arr = []; level.arr[0] = level.sub; level.arr[0].w = 4;\n"
      "  print(level.sub.w);\n"
      "}\n");
  ScriptValue ent = vm_entity_object_or_new(vm, 3);
  host.fields[{3, "health"}] = ScriptValue::of_int(100);
  // The host supplies this one-element array. Writing hlist[1] puts a two-element array into the
  // object's own map, but the script still sees the host's, so the printed size is 1 while
  // vm_get_field below finds 2 entries.
  host.fields[{3, "hlist"}] = vm_array_from_values({ScriptValue::of_int(9)});
  host.taken_fields.insert("health");
  vm_thread_function(vm, fn("main"), ent, {});
  vm_run_frame(vm, host, 0);
  // The streamed message is evaluated only when the check fails, so errors[0] is not touched while
  // the list is empty.
  EXPECT_TRUE(vm.errors.empty()) << vm.errors[0];
  EXPECT_EQ(prints, (std::vector<std::string>{"lsc: 100 undefined 100", "lsc: 5 n 1 1", "lsc: 4"}));
  // The nested write into a host field landed in the object's own map.
  EXPECT_EQ(vm_get_field(vm, ent.obj(), "hlist").array().entries.size(), 2u);
  // vm_get_field reads just the object's own map. The 5 went to the host, so nothing is stored
  // here.
  EXPECT_TRUE(vm_get_field(vm, ent.obj(), "health").is_undefined());
  EXPECT_EQ(host.log.back(), "set 3.health = Int(5)");
}

TEST_F(VmTest, HostErrorsAndUnknownNames) {
  load("main() { a(); a(); fails(); print(\"never\"); }\nother() { self notify(\"x\"); self endon(\"y\"); }\n"
       "uses_named() { named(); print(\"never\"); }\n");
  host.builtins["fails"] = [](Vm&, const ScriptValue*, std::span<const ScriptValue>) {
    return base::Result<ScriptValue>(base::fail(std::string("no such thing")));
  };
  // An error whose text is the builtin's own name is still an error.
  host.builtins["named"] = [](Vm&, const ScriptValue*, std::span<const ScriptValue>) {
    return base::Result<ScriptValue>(base::fail(std::string("named")));
  };
  // The failing builtin must not be reached: notify is handled by the machine itself, so other
  // adds no error and the list holds just two.
  host.builtins["notify"] = host.builtins["fails"];
  vm_thread_function(vm, fn("main"), ScriptValue(), {});
  vm_thread_function(vm, fn("other"), ScriptValue::of_object(vm.level_obj), {});
  vm_thread_function(vm, fn("uses_named"), ScriptValue(), {});
  vm_run_frame(vm, host, 0);
  // Calling a name the host doesn't know is counted and the thread goes on, which is how a reaches
  // 2. A builtin that returns an error ends its thread instead, so neither "never" is printed.
  EXPECT_EQ(vm.unknown_builtins["a"], 2u);
  EXPECT_FALSE(vm.unknown_builtins.contains("named"));
  ASSERT_EQ(vm.errors.size(), 2u);
  EXPECT_EQ(vm.errors[0], "t::main line 1: fails: no such thing");
  EXPECT_EQ(vm.errors[1], "t::uses_named line 3: named: named");
  EXPECT_TRUE(prints.empty());
}

TEST_F(VmTest, ErrorDetail) {
  load("main() { f(); }\nf() { x = 1 / 0; }\n");
  setenv("LSC_ERROR_DETAIL", "", 1);
  vm_thread_function(vm, fn("main"), ScriptValue::of_int(1), {});
  ScriptValue ent = vm_entity_object_or_new(vm, 12);
  vm_thread_function(vm, fn("main"), ent, {});
  vm_run_frame(vm, host, 0);
  unsetenv("LSC_ERROR_DETAIL");
  ASSERT_EQ(vm.errors.size(), 2u);
  // The first self is a plain integer, not an object, and is described as level/none. The second
  // is an entity without a targetname, shown as undefined in brackets. The call chain runs from
  // the outermost function to the failing one.
  EXPECT_EQ(vm.errors[0], "t::f line 2: divide by 0 [self level/none; t::main > t::f]");
  EXPECT_EQ(vm.errors[1], "t::f line 2: divide by 0 [self ent 12 (undefined); t::main > t::f]");
}

TEST_F(VmTest, ErrorListCap) {
  load("bad() { x = undefined.f; }\ndeep() { deep(); }\n");
  // Leaves room for exactly one more ordinary error.
  vm.errors.assign(kMaxErrors - 1, "old");
  vm_thread_function(vm, fn("bad"), ScriptValue(), {});
  vm_thread_function(vm, fn("bad"), ScriptValue(), {});
  vm_thread_function(vm, fn("deep"), ScriptValue(), {});
  vm_run_frame(vm, host, 0);
  // The first bad takes the last free place, the second adds nothing, and the stack overflow of
  // deep is still recorded beyond the cap: kMaxErrors - 1 + 1 + 0 + 1.
  ASSERT_EQ(vm.errors.size(), kMaxErrors + 1);
  EXPECT_EQ(vm.errors[kMaxErrors - 1], "t::bad line 1: field f of undefined");
  EXPECT_EQ(vm.errors[kMaxErrors], "t::deep: call stack too deep");
  EXPECT_TRUE(vm.threads.empty());
}

TEST_F(VmTest, CallTrace) {
  load("main() { helper(1, \"a\\\"b\"); other(); }\nhelper(a, b) { }\nother() { }\n");
  std::fflush(stderr);
  ::testing::internal::CaptureStderr();
  // The value is a piece of text to look for in the function name: help matches t::helper but
  // neither main nor other. An empty value matches every name, and a change takes effect for the
  // calls that follow.
  setenv("LSC_TRACE", "help", 1);
  vm_thread_function(vm, fn("main"), ScriptValue::of_object(vm.level_obj), {});
  vm_run_frame(vm, host, 3.5);
  setenv("LSC_TRACE", "nothing has this", 1);
  vm_thread_function(vm, fn("main"), ScriptValue(), {});
  vm_run_frame(vm, host, 4);
  setenv("LSC_TRACE", "", 1);
  // A thread started by the host is traced when it is started, not when it first runs. The clock
  // still shows the previous run, so the expected time is 4.00 and not a rounded 4.256.
  vm_thread_function(vm, fn("other"), ScriptValue::of_int(3), {});
  vm_run_frame(vm, host, 4.256);
  unsetenv("LSC_TRACE");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "lsc call t::helper at 3.50 this Level args [\"1\", \"a\\\"b\"]\n"
            "lsc call t::other at 4.00 this 3 args []\n");
}

TEST_F(VmTest, AnimationTrees) {
  load("#using_animtree(\"Human\");\nmain() { a = %Idle; t = #animtree; print(a, t, isdefined(a)); level.a = a; level.t = t; }\n");
  load("plain() { level.b = %run; }\n", "t2");
  vm_thread_function(vm, fn("main"), ScriptValue(), {});
  vm_thread_function(vm, fn("plain", "t2"), ScriptValue(), {});
  vm_run_frame(vm, host, 0);
  // Animation names are lowered, so %Idle prints as idle. The tree reference prints as the word
  // animtree, although its text, checked below, is the tree's name.
  EXPECT_EQ(prints, std::vector<std::string>{"lsc: idle animtree 1"});
  ScriptValue a = vm_get_field(vm, vm.level_obj, "a");
  ASSERT_TRUE(a.is(ValueTag::Anim));
  EXPECT_EQ(a.anim().tree.view(), "human");
  EXPECT_EQ(vm_get_field(vm, vm.level_obj, "t").text().view(), "human");
  // The tree directive applies to its own source file. t2 has none, so its animation carries an
  // empty tree name even though it was loaded after t.
  EXPECT_EQ(vm_get_field(vm, vm.level_obj, "b").anim().tree.view(), "");
}

TEST_F(VmTest, LoadingAndLinking) {
  ASSERT_TRUE(lsc_compile_script(vm, "animscripts/Init.lsc", "main() { return 1; }\nmain() { return 2; }\n"));
  auto a = vm_find_function(vm, "animscripts/Init.lsc", "main");
  ASSERT_TRUE(a);
  // Script paths are compared without regard to case, slash direction or trailing .lsc suffixes,
  // even repeated ones. Function names do keep their case, so MAIN is not found.
  EXPECT_EQ(vm_find_function(vm, "animscripts\\init", "main"), a);
  EXPECT_EQ(vm_find_function(vm, "animscripts\\init.lsc.lsc", "main"), a);
  EXPECT_EQ(*a, 1u);  // the later definition
  EXPECT_FALSE(vm_find_function(vm, "animscripts\\init", "MAIN"));
  EXPECT_FALSE(vm_find_function(vm, "nothere", "main"));

  std::size_t funcs = vm.functions.size();
  EXPECT_FALSE(lsc_compile_script(vm, "broken", "main() {"));
  // The first function is fine and the second has a break outside a loop. A file is added as a
  // whole or not at all, so main must not be left behind in the function list.
  EXPECT_FALSE(lsc_compile_script(vm, "broken2", "main() { x(); }\nf() { break; }"));
  EXPECT_EQ(vm.functions.size(), funcs);
  EXPECT_FALSE(vm.files.contains("broken2"));

  // Code linked before a recompile keeps calling the old function.
  ASSERT_TRUE(lsc_compile_script(vm, "lib", "v() { return \"old\"; }"));
  ASSERT_TRUE(lsc_compile_script(vm, "user", "main() { print(lib::v()); }"));
  EXPECT_TRUE(vm_link(vm).empty());
  ASSERT_TRUE(lsc_compile_script(vm, "lib", "v() { return \"new\"; }"));
  ASSERT_TRUE(lsc_compile_script(vm, "user2", "main() { print(lib::v()); }"));
  // Binds lib::v for user2 to the new function. The call in user was bound by the earlier link and
  // isn't looked up again, so the recompile must leave the old function in place under its id.
  vm_link(vm);
  vm_thread_function(vm, *vm_find_function(vm, "user", "main"), ScriptValue(), {});
  vm_thread_function(vm, *vm_find_function(vm, "user2", "main"), ScriptValue(), {});
  vm_run_frame(vm, host, 0);
  EXPECT_EQ(prints, (std::vector<std::string>{"lsc: old", "lsc: new"}));
}

TEST_F(VmTest, NotifyFromTheHostUnwindsTheCaller) {
  load(
      "main() { r = g(); print(\"main goes on\", r); }\n"
      "g() { self endon(\"stop\"); poke(); print(\"g never\"); }\n");
  host.builtins["poke"] = [](Vm& v, const ScriptValue*, std::span<const ScriptValue>) {
    // The notify arrives while g is still inside poke and ends g's frame through its endon. The 7
    // returned afterwards has no frame to go to and must not become the result of g, so main sees
    // undefined.
    vm_notify(v, v.level_obj, "stop", {});
    return base::Result<ScriptValue>(ScriptValue::of_int(7));
  };
  vm_thread_function(vm, fn("main"), ScriptValue::of_object(vm.level_obj), {});
  vm_run_frame(vm, host, 0);
  EXPECT_TRUE(vm.errors.empty());
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints[0], "lsc: main goes on undefined");
}

// A host write that ends the method's frame by a notify must not hand the
// method's array self to the caller.
TEST_F(VmTest, HostWriteThatUnwindsLeavesTheCallersSelf) {
  load(
      "main(e) { arr = []; arr[0] = e; x = arr m(); print(\"main goes on\", self == level, x); }\n"
      "m() { level endon(\"stop\"); self[0].hp = 1; print(\"m never\"); }\n");
  struct NotifyingHost : RecordingHost {
    bool set_field(Vm& v, std::uint64_t, std::string_view, const ScriptValue&) override {
      vm_notify(v, v.level_obj, "stop", {});
      return true;
    }
  } notifying;
  // main runs with level as self and calls m with the array as self. Once m is cut off in the
  // middle of its field write, main's self must again be level, which the printed 1 confirms.
  vm_thread_function(vm, fn("main"), ScriptValue::of_object(vm.level_obj), {vm_entity_object_or_new(vm, 5)});
  vm_run_frame(vm, notifying, 0);
  EXPECT_TRUE(vm.errors.empty());
  EXPECT_EQ(prints, std::vector<std::string>{"lsc: main goes on 1 undefined"});
}

}  // namespace
}  // namespace lsc::vm

namespace lsc::vm {
namespace {

// A thread call in a script runs the new thread at once, until it ends or waits, before the
// caller's next statement. The queued other comes after both, though it was queued before f was
// started.
TEST_F(VmTest, ThreadCallsRunBeforeOlderQueuedThreads) {
  load(
      "main() { thread f(); print(\"main\"); }\n"
      "f() { print(\"f\"); }\n"
      "other() { print(\"other\"); }\n");
  vm_thread_function(vm, fn("main"), ScriptValue(), {});
  vm_thread_function(vm, fn("other"), ScriptValue(), {});
  vm_run_frame(vm, host, 0);
  EXPECT_EQ(prints, (std::vector<std::string>{"lsc: f", "lsc: main", "lsc: other"}));
}

TEST_F(VmTest, PrintingNeedsTheSwitch) {
  load("main() { print(\"a\", 1, (1, 2, 3)); println(); }\n");
  unsetenv("LSC_PRINTLN");
  vm_thread_function(vm, fn("main"), ScriptValue(), {});
  vm_run_frame(vm, host, 0);
  EXPECT_TRUE(prints.empty());
  setenv("LSC_PRINTLN", "", 1);
  // The same machine prints now, so the switch is consulted while scripts run and not fixed when
  // the machine is made. A println without arguments still gives a line, with just the prefix.
  vm_thread_function(vm, fn("main"), ScriptValue(), {});
  vm_run_frame(vm, host, 0.05);
  EXPECT_EQ(prints, (std::vector<std::string>{"lsc: a 1 (1, 2, 3)", "lsc: "}));
}

}  // namespace
}  // namespace lsc::vm

namespace lsc::vm {
namespace {

// Scripts that would keep one run going forever: the run stops at its bounds
// and the threads go on in the next runs, the others too. A stretch of runs
// at their bounds is reported once, at the place of the busiest thread.
constexpr std::string_view kRunaways =
    "spawner()\n{\n  for (;;)\n    thread spawned();\n}\n"
    "spawned()\n{\n  level.count++;\n}\n"
    "ping()\n{\n  for (;;) {\n    level notify(\"ping\");\n    level waittill(\"pong\");\n  }\n}\n"
    "pong()\n{\n  for (;;) {\n    level waittill(\"ping\");\n    level.count++;\n    level notify(\"pong\");\n  }\n}\n"
    "starter()\n{\n  start_spawner();\n  level.started++;\n}\n"
    "ticker()\n{\n  for (;;) {\n    level.ticks++;\n    wait 0.05;\n  }\n}\n";

// One runaway situation: the threads to queue, in order, and the single error expected for the
// whole stretch of bounded runs.
struct RunawayCase {
  const char* name;
  std::vector<const char*> threads;
  // The one report of the runs.
  std::string error;
};

TEST_F(VmTest, RunawayRunsEndAndGoOnNextRun) {
  const std::string spawner =
      "t::spawner line 4: too many threads started in one frame; ready threads resume next frame";
  const std::string runs = ": too many thread runs in one frame; ready threads resume next frame";
  // pong is listed before ping because it must already be waiting when ping first notifies. In the
  // other order that notify would find no waiter and both threads would wait for each other
  // without any runaway.
  const RunawayCase cases[] = {
      {"threads started in a loop", {"spawner", "ticker"}, spawner},
      {"threads waking each other", {"pong", "ping", "ticker"}, "t::pong line 20" + runs},
      {"started by an immediate call", {"starter", "ticker"}, spawner},
  };
  for (const RunawayCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new machine for each case clears errors, counters and threads. The sink from SetUp goes
    // with the old one, which doesn't matter because these scripts print nothing.
    vm = vm_new();
    RecordingHost fresh;
    load(kRunaways);
    FuncId spawner = fn("spawner");
    fresh.builtins["start_spawner"] = [&](Vm& v, const ScriptValue*, std::span<const ScriptValue>) {
      vm_call_now(v, fresh, spawner, ScriptValue::of_object(v.level_obj), {});
      return base::Result<ScriptValue>(ScriptValue());
    };
    // The counters start as integers so that the scripts can increment them and as_int has a
    // number to read even if a thread hasn't run yet.
    for (const char* field : {"count", "ticks", "started"}) vm_set_field(vm, vm.level_obj, field, ScriptValue::of_int(0));
    for (const char* name : c.threads) vm_thread_function(vm, fn(name), ScriptValue::of_object(vm.level_obj), {});
    std::int32_t count = 0;
    for (int frame = 1; frame <= 3; ++frame) {
      vm_run_frame(vm, fresh, frame * 0.05);
      // The count stays at one over three bounded runs, since a stretch is reported once, while
      // bounded_runs goes up with every run.
      ASSERT_EQ(vm.errors.size(), 1u);
      EXPECT_EQ(vm.errors.back(), c.error);
      EXPECT_EQ(vm.bounded_runs, static_cast<std::uint32_t>(frame));
      std::int32_t now = vm_get_field(vm, vm.level_obj, "count").as_int();
      EXPECT_GT(now, count);
      count = now;
    }
    // The ticker is not starved and nothing was ended; the immediate call returned.
    EXPECT_GE(vm_get_field(vm, vm.level_obj, "ticks").as_int(), 2);
    // True compares as 1 and false as 0: only the starter case increments this field, and only
    // after its immediate call has come back from the endless spawner.
    EXPECT_EQ(vm_get_field(vm, vm.level_obj, "started").as_int(), std::string_view(c.threads[0]) == "starter");
    EXPECT_EQ(vm_live_thread_count(vm), vm.threads.size());
    // Finished children have to be removed as they end. Beyond the queued threads at most one more
    // may remain, such as the spawner begun by the immediate call.
    EXPECT_LE(vm.threads.size(), c.threads.size() + 1);
  }
}

TEST_F(VmTest, ThreadsStartingThemselvesStopAtTheCap) {
  // Each c starts the next before it ends, so the whole chain is alive at the same time and fills
  // the machine.
  load("main() { thread c(); level.main_done = 1; }\nc() { thread c(); level.ended++; }\n");
  vm_set_field(vm, vm.level_obj, "ended", ScriptValue::of_int(0));
  vm_thread_function(vm, fn("main"), ScriptValue::of_object(vm.level_obj), {});
  for (int frame = 0; frame < 3; ++frame) {
    vm_run_frame(vm, host, frame * 0.05);
    EXPECT_LE(vm.threads.size(), kMaxThreads);
  }
  // The start that found the machine full was refused with a report, its
  // starter went on, and every thread of the chain then ended.
  ASSERT_EQ(vm.errors.size(), 1u);
  EXPECT_EQ(vm.errors[0], "t::c line 2: too many threads (" + std::to_string(kMaxThreads) + " live); t::c not started");
  EXPECT_TRUE(vm.threads.empty());
  EXPECT_EQ(vm_get_field(vm, vm.level_obj, "main_done").as_int(), 1);
  // main occupies one of the kMaxThreads places, and the others each go to a c that runs on to its
  // increment after the start it made.
  EXPECT_EQ(vm_get_field(vm, vm.level_obj, "ended").as_int(), static_cast<std::int32_t>(kMaxThreads - 1));

  // Room again once they are gone; a host start on a full machine is refused too.
  vm_thread_function(vm, fn("main"), ScriptValue::of_object(vm.level_obj), {});
  EXPECT_EQ(vm.threads.size(), 1u);
  vm.threads.clear();
  // The queue still refers to the thread that was just dropped, so both containers have to be
  // emptied together.
  vm.ready_queue.clear();
  for (std::size_t i = 0; i < kMaxThreads; ++i) vm_thread_function(vm, fn("c"), ScriptValue(), {});
  vm_thread_function(vm, fn("main"), ScriptValue(), {});
  EXPECT_EQ(vm.threads.size(), kMaxThreads);
  // A start from the host has no running script, so this report lacks the function and line that
  // begin the one above.
  EXPECT_EQ(vm.errors.back(), "too many threads (" + std::to_string(kMaxThreads) + " live); t::main not started");
}

TEST_F(VmTest, ParentsResumeBeforeAChainOfChildren) {
  // Each child works close to its own budget before starting the next, so a
  // run reaches its bound in the middle of the chain.
  load("main() { thread c(); level.ended++; }\n"
       "c() { for (k = 0; k < 400000; k++) {} thread c(); level.ended++; }\n");
  vm_set_field(vm, vm.level_obj, "ended", ScriptValue::of_int(0));
  vm_thread_function(vm, fn("main"), ScriptValue::of_object(vm.level_obj), {});
  std::int32_t ended = 0;
  for (int frame = 0; frame < 3; ++frame) {
    vm_run_frame(vm, host, frame * 0.05);
    // The first run is spent going down the chain until the bound, so no parent is required to
    // have finished yet.
    if (frame == 0) continue;
    // The parents left waiting by the bound come first in the next run.
    std::int32_t now = vm_get_field(vm, vm.level_obj, "ended").as_int();
    EXPECT_GT(now, ended) << "frame " << frame;
    ended = now;
    // Takes one child to cost 400000 * 9 instructions, which gives the number of children that fit
    // in a run, then allows twice that plus 2. Without the parents ending first, the live count
    // would grow with every run.
    EXPECT_LE(vm_live_thread_count(vm), 2 * kMaxRunInstructions / (400000 * 9) + 2);
  }
}

// Each worker runs up to its waittill when it is started, so all 2000 are waiting before main
// sends go. main in turn is waiting for all by the time the last worker sends it. A run cut off at
// a bound would leave threads behind or break the totals.
TEST_F(VmTest, HeavyFramesStayWhole) {
  load(
      "main() {\n"
      "  level.sum = 0; level.done = 0; level.children = 0; level.late = 0; level.crunched = 0;\n"
      "  for (i = 0; i < 12; i++) thread crunch();\n"
      "  for (i = 0; i < 2000; i++) thread worker(i);\n"
      "  level notify(\"go\");\n"
      "  level waittill(\"all\");\n"
      "  print(\"all\", level.sum, level.children, level.crunched);\n"
      "}\n"
      "worker(i) {\n"
      "  level waittill(\"go\");\n"
      "  s = 0;\n"
      "  for (k = 0; k < 200; k++) s += (k + i) % 7;\n"
      "  thread child();\n"
      "  level.sum += s; level.done++;\n"
      "  if (level.done == 2000) level notify(\"all\");\n"
      "}\n"
      "child() { level.children++; waittillframeend; level.late++; }\n"
      "crunch() { s = 0; for (k = 0; k < 200000; k++) s += k & 3; level.crunched++; }\n");
  vm_thread_function(vm, fn("main"), ScriptValue::of_object(vm.level_obj), {});
  vm_run_frame(vm, host, 0);
  EXPECT_TRUE(vm.errors.empty()) << vm.errors.front();
  // Every thread ran to its end in the one run, the frame-end waiters after the hook.
  EXPECT_TRUE(vm.threads.empty());
  EXPECT_EQ(host.end_of_frame_calls, 1);
  // Repeats the workers' arithmetic in C++, so a worker that was skipped or run twice changes the
  // total. The 2000 and 12 in the printed line are the children and the crunch threads.
  std::int64_t sum = 0;
  for (int i = 0; i < 2000; ++i)
    for (int k = 0; k < 200; ++k) sum += (k + i) % 7;
  EXPECT_EQ(prints, std::vector<std::string>{"lsc: all " + std::to_string(sum) + " 2000 12"});
  // Each child adds to late only after waittillframeend, so this counts the waiters resumed behind
  // the single hook call.
  EXPECT_EQ(vm_get_field(vm, vm.level_obj, "late").as_int(), 2000);
  // A good part of the bounds, so the frame really was heavy.
  EXPECT_GT(vm.run_instructions, kMaxRunInstructions / 2);
}

}  // namespace
}  // namespace lsc::vm
