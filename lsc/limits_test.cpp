// What bounds a machine's scripts beyond the language: the memory their
// values may hold, the work of one frame, and waits without a proper time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "lsc/vm.hpp"
#include "testing/lsc/recording_host.hpp"

namespace lsc::vm {
namespace {

using testing_lsc::RecordingHost;

// Sets the value memory budget for one test and puts the old one back.
class BudgetScope {
 public:
  explicit BudgetScope(std::size_t bytes) : before_(set_value_memory_budget(bytes)) {}
  ~BudgetScope() { set_value_memory_budget(before_); }

 private:
  std::size_t before_;
};

struct Machine {
  explicit Machine(std::string_view src, bool fast_paths = true) {
    vm.fast_paths = fast_paths;
    vm.print_sink = [this](std::string_view line) { prints.emplace_back(line); };
    auto r = lsc_compile_script(vm, "t", src);
    EXPECT_TRUE(r) << r.error().to_string();
    vm_link(vm);
  }
  void start(std::string_view name, int times = 1) {
    auto f = vm_find_function(vm, "t", name);
    ASSERT_TRUE(f) << name;
    for (int i = 0; i < times; ++i) vm_thread_function(vm, *f, ScriptValue::of_object(vm.level_obj), {});
  }
  std::int32_t level_int(std::string_view field) { return vm_get_field(vm, vm.level_obj, field).as_int(); }
  Vm vm = vm_new();
  RecordingHost host;
  std::vector<std::string> prints;
};

constexpr std::size_t kSmallBudget = std::size_t{8} << 20;

struct MemoryCase {
  const char* name;
  const char* src;
  const char* line;  // where the report is made
};

// Scripts that grow their values without end, in one frame or frame by
// frame: each ends with the memory report, its thread only; what it held
// is given back, and all of it once the machine is gone.
TEST(ValueMemory, ScriptsThatGrowWithoutEndStopAtTheBudget) {
  BudgetScope budget(kSmallBudget);
  const std::string report = "script values need more than their memory budget (8 MiB)";
  const MemoryCase cases[] = {
      {"a string doubled", "main() {\n  s = \"x\";\n  for (;;)\n    s = s + s;\n}\n", "t::main line 4: "},
      {"a string doubled in place", "main() {\n  s = \"x\";\n  for (;;)\n    s += s;\n}\n", "t::main line 4: "},
      {"strings appended to an array each frame",
       "main() {\n  a = [];\n  for (;;) {\n    for (i = 0; i < 20000; i++)\n      a[a.size] = \"s\" + i;\n"
       "    wait 0.05;\n  }\n}\n",
       "t::main line 5: "},
      {"an array held by the level",
       "main() {\n  level.list = [];\n  for (;;) {\n    for (i = 0; i < 5000; i++)\n"
       "      level.list[level.list.size] = spawnstruct();\n    wait 0.05;\n  }\n}\n",
       "t::main line 5: "},
      {"fields without end",
       "main() {\n  s = spawnstruct();\n  for (i = 0;; i++) {\n    s[\"f\" + i] = i;\n"
       "    if (i % 1000 == 999)\n      wait 0.05;\n  }\n}\n",
       "t::main line 4: "},
      {"copies of an array",
       "main() {\n  a = [];\n  for (i = 0; i < 1000; i++)\n    a[i] = i;\n  b = [];\n  for (;;) {\n"
       "    c = a;\n    c[0] = 1;\n    b[b.size] = c;\n    wait 0.05;\n  }\n}\n",
       "t::main line 8: "},
      {"keys of a growing array",
       "main() {\n  a = [];\n  for (i = 0; i < 2000; i++)\n    a[i] = i;\n  b = [];\n  for (;;) {\n"
       "    b[b.size] = getarraykeys(a);\n    wait 0.05;\n  }\n}\n",
       "t::main line 7: "},
      {"a text mapped to lower case",
       "main() {\n  s = \"AbC\";\n  for (;;) {\n    s = tolower(s + s);\n    wait 0.05;\n  }\n}\n", "t::main line 4: "},
  };
  for (bool fast : {true, false}) {
    for (const MemoryCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (fast ? "" : ", general path"));
      const std::int64_t before = value_memory_used();
      {
        Machine m(c.src, fast);
        m.start("main");
        vm_run_frame(m.vm, m.host, 0);
        for (int frame = 1; frame < 400 && vm_live_thread_count(m.vm) > 0; ++frame) {
          vm_run_frame(m.vm, m.host, frame * 0.05);
          // Past the budget by at most one step of growth.
          EXPECT_LE(value_memory_used() - before, static_cast<std::int64_t>(kSmallBudget + kSmallBudget / 8));
        }
        EXPECT_EQ(vm_live_thread_count(m.vm), 0u);
        ASSERT_EQ(m.vm.errors.size(), 1u);
        EXPECT_EQ(m.vm.errors[0], c.line + report);
      }
      EXPECT_EQ(value_memory_used(), before);
    }
  }
}

TEST(ValueMemory, BudgetIsBoundedSoThatSizesCannotWrap) {
  BudgetScope budget(kSmallBudget);
  EXPECT_EQ(value_memory_budget(), kSmallBudget);
  set_value_memory_budget(std::size_t{8} << 30);
  EXPECT_EQ(value_memory_budget(), kMaxValueMemoryBudget);
  // Below the largest text, so that every size fits its counter.
  EXPECT_LT(kMaxValueMemoryBudget, kMaxTextBytes);
}

// Operations that each make a long text or copy a large array count what
// they make as operations: a loop of them ends with the operation budget's
// report after making kResumeMadeBytes, not after millions of copies.
TEST(ValueMemory, MakingCountsAgainstTheOperationBudget) {
  const char* const kSixteenK = "sixteen_k() {\n  s = \"x\";\n  for (i = 0; i < 14; i++)\n    s = s + s;\n  return s;\n}\n";
  const MemoryCase cases[] = {
      {"a long text joined", "main() {\n  level.n = 0;\n  s = sixteen_k();\n  for (;;) {\n    t = s + \"a\";\n    level.n++;\n  }\n}\n",
       "t::main line 5: "},
      {"a long text mapped to lower case",
       "main() {\n  level.n = 0;\n  s = sixteen_k();\n  for (;;) {\n    t = tolower(s);\n    level.n++;\n  }\n}\n",
       "t::main line 5: "},
      {"an array copied on write",
       "main() {\n  level.n = 0;\n  a = [];\n  for (i = 0; i < 256; i++)\n    a[i] = i;\n  for (;;) {\n    b = a;\n    b[0] = 1;\n"
       "    level.n++;\n  }\n}\n",
       "t::main line 8: "},
  };
  for (bool fast : {true, false}) {
    for (const MemoryCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (fast ? "" : ", general path"));
      Machine m(std::string(c.src) + kSixteenK, fast);
      m.start("main");
      vm_run_frame(m.vm, m.host, 0);
      EXPECT_EQ(vm_live_thread_count(m.vm), 0u);
      EXPECT_EQ(m.vm.errors, std::vector<std::string>{std::string(c.line) + "too many operations without a wait (infinite loop?)"});
      // Each copy makes 16 KiB: far fewer rounds than the operation budget alone allows.
      const std::int32_t rounds = m.level_int("n");
      EXPECT_GT(rounds, 0);
      EXPECT_LE(rounds, static_cast<std::int32_t>(kResumeMadeBytes / (std::int64_t{16} << 10)));
    }
  }
  // Outside a resume nothing bounds the making.
  EXPECT_TRUE(value_memory_room(std::size_t{1} << 20));
}

// getsubstr counts characters and reads only the part it answers; damaged
// bytes read as U+FFFD.
TEST(ValueMemory, SubstringsOfTexts) {
  struct Sub {
    const char* call;
    const char* expected;
  };
  const Sub cases[] = {
      {"getsubstr(\"hello\", 1, 3)", "el"},
      {"getsubstr(\"hello\", 3, 1)", ""},
      {"getsubstr(\"hello\", -2)", "hello"},
      {"getsubstr(\"hello\", 2, \"x\")", "llo"},
      {"getsubstr(\"h\xC3\xA9llo w\xC3\xB6rld\", 1, 8)", "\xC3\xA9llo w\xC3\xB6"},
      {"getsubstr(\"h\xC3\xA9llo\", 2)", "llo"},
      {"getsubstr(\"a\xE2\x82\xAC\xF0\x9F\x98\x80z\", 1, 3)", "\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"getsubstr(\"a\xE2\x82\xAC\", 5, 9)", ""},
      {"getsubstr(\"a\xFF"
       "b\xEF\xBF\xBD"
       "c\", 1, 4)",
       "\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
      {"getsubstr(\"ab\xE2\x82\", 1)", "b\xEF\xBF\xBD"},
      {"getsubstr(\"\", 0, 3)", ""},
  };
  for (const Sub& c : cases) {
    SCOPED_TRACE(c.call);
    Machine m(std::string("main() { print(") + c.call + "); }\n");
    setenv("LSC_PRINTLN", "", 1);
    m.start("main");
    vm_run_frame(m.vm, m.host, 0);
    unsetenv("LSC_PRINTLN");
    EXPECT_TRUE(m.vm.errors.empty());
    EXPECT_EQ(m.prints, std::vector<std::string>{std::string("lsc: ") + c.expected});
  }
}

// Storms that would hold every frame at the machine's bounds: each frame's
// work stays within the bounds, one report names the storm, and after
// kBoundedRunsToEnd frames in a row the busiest threads are ended, each with
// a report, while a thread that only ticks goes on. Notifies that nobody
// listens to cost next to nothing.
struct StormCase {
  const char* name;
  const char* storm;  // t::storm, started `threads` times
  int threads;
  std::uint64_t instruction_budget, notify_budget;
  const char* first;  // the one report of the bounds; none when the frames stay within them
  std::size_t left;   // storm threads left at the end, at most
};

TEST(FrameBudget, StormsAreBoundedReportedOnceAndEnded) {
  const std::string ended =
      "scripts at the frame's bounds for 20 frames in a row or more; this thread, one of the busiest, is ended";
  const StormCase cases[] = {
      {"threads that re-notify what they wait for",
       "storm() {\n  for (;;) {\n    level notify(\"go\");\n    level waittill(\"go\");\n  }\n}\n", 300,
       kMaxRunInstructions, 200000,
       "t::storm line 10: too many notifications in one frame; ready threads resume next frame", 1},
      {"threads that notify, after every shortest wait, an object they all listen to",
       "storm() {\n  level endon(\"stop\");\n  for (;;) {\n    wait 0.001;\n    level notify(\"x\");\n  }\n}\n", 2000,
       kMaxRunInstructions, 1000000,
       "t::storm line 10: too many notifications in one frame; ready threads resume next frame", 1000},
      {"threads that notify, after every shortest wait, an object nobody listens to",
       "storm() {\n  for (;;) {\n    wait 0.001;\n    level notify(\"x\");\n  }\n}\n", 2000, kMaxRunInstructions, 10000,
       nullptr, 2000},
      {"a thread that works a long time every frame",
       "storm() {\n  for (;;) {\n    for (i = 0; i < 300000; i++) {}\n    wait 0.05;\n  }\n}\n", 1, 1000000,
       kMaxRunNotifyWork, "t::storm line 10: too many operations in one frame; ready threads resume next frame", 0},
  };
  const std::string ticker = "ticker() {\n  for (;;) {\n    level.ticks++;\n    wait 0.05;\n  }\n}\n";
  for (bool fast : {true, false}) {
    for (const StormCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (fast ? "" : ", general path"));
      Machine m(ticker + c.storm, fast);
      m.vm.run_instruction_budget = c.instruction_budget;
      m.vm.run_notify_budget = c.notify_budget;
      vm_set_field(m.vm, m.vm.level_obj, "ticks", ScriptValue::of_int(0));
      m.start("ticker");
      m.start("storm", c.threads);
      const int frames = 40;
      for (int frame = 0; frame < frames; ++frame) {
        vm_run_frame(m.vm, m.host, frame * 0.05);
        // Past a bound by at most the thread that took it over.
        EXPECT_LE(m.vm.run_instructions, c.instruction_budget + kInstructionBudget);
        EXPECT_LE(m.vm.run_notify_work, c.notify_budget + c.threads + 2);
        if (frame < static_cast<int>(kBoundedRunsToEnd) - 1) {
          EXPECT_EQ(vm_live_thread_count(m.vm), static_cast<std::size_t>(c.threads) + 1) << frame;
          ASSERT_LE(m.vm.errors.size(), 1u) << frame;
        }
      }
      if (!c.first) {
        EXPECT_TRUE(m.vm.errors.empty());
        EXPECT_EQ(vm_live_thread_count(m.vm), static_cast<std::size_t>(c.threads) + 1);
        continue;
      }
      ASSERT_FALSE(m.vm.errors.empty());
      EXPECT_EQ(m.vm.errors[0], c.first);
      std::size_t ends = 0;
      for (std::size_t i = 1; i < m.vm.errors.size(); ++i) {
        EXPECT_TRUE(m.vm.errors[i].starts_with("t::storm line ")) << m.vm.errors[i];
        EXPECT_TRUE(m.vm.errors[i].ends_with(ended)) << m.vm.errors[i];
        ++ends;
      }
      EXPECT_GE(ends, static_cast<std::size_t>(c.threads) - c.left);
      // The storm is over or within the bounds; the ticker ticked all along.
      EXPECT_EQ(m.vm.bounded_runs, 0u);
      EXPECT_LE(vm_live_thread_count(m.vm), c.left + 1);
      EXPECT_GE(m.level_int("ticks"), frames - 2);
    }
  }
}

// A notify looks only at the threads that listen to its object; they wake
// and end in thread order, also after ended threads renumbered the others and
// after threads moved from one object to another.
TEST(Notify, ListenersWakeInThreadOrder) {
  Machine m(
      "waiter(i) {\n  if (i % 3 == 0)\n    return;\n  s = spawnstruct();\n  s waittill(\"never\");\n}\n"
      "mover(i) {\n  if (i % 2 == 0)\n    self endon(\"stop\");\n  level waittill(\"a\");\n"
      "  level.order[level.order.size] = i;\n  self waittill(\"b\");\n  level.order[level.order.size] = i;\n}\n");
  vm_set_field(m.vm, m.vm.level_obj, "order", ScriptValue::new_array());
  auto waiter = vm_find_function(m.vm, "t", "waiter");
  auto mover = vm_find_function(m.vm, "t", "mover");
  ASSERT_TRUE(waiter && mover);
  for (int i = 0; i < 30; ++i) {
    vm_thread_function(m.vm, *waiter, ScriptValue(), {ScriptValue::of_int(i)});
    vm_thread_function(m.vm, *mover, ScriptValue::of_object(m.vm.level_obj), {ScriptValue::of_int(i)});
  }
  vm_run_frame(m.vm, m.host, 0);
  EXPECT_EQ(vm_live_thread_count(m.vm), 50u);
  vm_notify(m.vm, m.vm.level_obj, "a", {});
  vm_run_frame(m.vm, m.host, 0.05);
  vm_notify(m.vm, m.vm.level_obj, "stop", {});
  vm_notify(m.vm, m.vm.level_obj, "b", {});
  vm_run_frame(m.vm, m.host, 0.1);
  std::vector<std::int32_t> order;
  for (const auto& [key, value] : vm_get_field(m.vm, m.vm.level_obj, "order").array().entries)
    order.push_back(value.as_int());
  std::vector<std::int32_t> want;
  for (int i = 0; i < 30; ++i) want.push_back(i);
  for (int i = 1; i < 30; i += 2) want.push_back(i);
  EXPECT_EQ(order, want);
  EXPECT_EQ(vm_live_thread_count(m.vm), 20u);
  EXPECT_TRUE(m.vm.errors.empty());
}

// Threads that only fail, frame after frame: a frame holds no more than the
// bound's error reports, however many failures the scripts ask for, and after
// kBoundedRunsToEnd frames of it the threads behind them are ended, so that
// the frames' cost and the thread list fall back to nothing.
TEST(FrameBudget, ThreadsThatOnlyFailEveryFrameEnd) {
  struct FailCase {
    const char* name;
    const char* src;    // t::main is started once
    const char* ended;  // the function whose threads are ended as the busiest
    std::size_t left;   // live threads left at the end, at most: failures within the bound, or sleepers
  };
  const char* const kFail = "fail() {\n  x = undefined.a;\n}\n";
  const FailCase cases[] = {
      {"one thread starting more failing threads than the cap holds, every frame",
       "main() {\n  for (;;) {\n    for (i = 0; i < 50000; i++)\n      thread fail();\n    wait 0.05;\n  }\n}\n", "main", 0},
      {"the cap full of threads each starting a failing thread every frame",
       "main() {\n  for (i = 0; i < 25000; i++)\n    thread loop();\n}\n"
       "loop() {\n  for (;;) {\n    thread fail();\n    wait 0.05;\n  }\n}\n",
       "loop", kMaxRunErrors - 1},
      {"threads each starting a thousand failing threads every frame",
       "main() {\n  for (i = 0; i < 100; i++)\n    thread loop();\n}\n"
       "loop() {\n  for (;;) {\n    for (i = 0; i < 1000; i++)\n      thread fail();\n    wait 0.05;\n  }\n}\n",
       "loop", 0},
      {"a thread whose starts are all refused, every frame",
       "main() {\n  for (i = 0; i < 20000; i++)\n    thread sleeper();\n  for (;;) {\n    for (i = 0; i < 50000; i++)\n"
       "      thread fail();\n    wait 0.05;\n  }\n}\nsleeper() {\n  level waittill(\"never\");\n}\n",
       "main", kMaxThreads},
  };
  const std::string ended =
      "scripts at the frame's bounds for 20 frames in a row or more; this thread, one of the busiest, is ended";
  for (bool fast : {true, false}) {
    for (const FailCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (fast ? "" : ", general path"));
      Machine m(std::string(c.src) + kFail, fast);
      m.start("main");
      bool starter_ended = false;
      for (int frame = 0; frame < 200; ++frame) {
        vm_run_frame(m.vm, m.host, frame * 0.05);
        // The reports of one frame: the bound, the run's own report, the
        // thread whose failure reached it and, past kBoundedRunsToEnd such
        // frames, one for each busiest thread ended, of those that ran.
        ASSERT_LE(m.vm.errors.size(), 2 * kMaxRunErrors + 2) << frame;
        for (const std::string& e : m.vm.errors)
          starter_ended |= e.starts_with(std::string("t::") + c.ended + " line ") && e.ends_with(ended);
        m.vm.errors.clear();
        EXPECT_LE(m.vm.threads.size(), kMaxThreads);
      }
      EXPECT_TRUE(starter_ended);
      // What is left runs within the bounds.
      EXPECT_LE(vm_live_thread_count(m.vm), c.left);
      EXPECT_EQ(m.vm.bounded_runs, 0u);
    }
  }
}

// A heavy frame now and then is no storm: nothing is ended.
TEST(FrameBudget, BoundedFramesApartEndNothing) {
  Machine m("storm() {\n  for (;;) {\n    for (i = 0; i < 300000; i++) {}\n    wait 0.5;\n  }\n}\n");
  m.vm.run_instruction_budget = 1000000;
  m.start("storm", 5);
  for (int frame = 0; frame < 100; ++frame) vm_run_frame(m.vm, m.host, frame * 0.05);
  EXPECT_EQ(vm_live_thread_count(m.vm), 5u);
  // Reported once for each stretch of bounded frames.
  EXPECT_EQ(m.vm.errors.size(), 10u);
}

// wait of NaN or of negative seconds (minus infinity too) waits the least
// time, as 0 does, and is reported once for each place; wait of an infinite
// time ends the thread with the report.
TEST(Waits, TimesThatAreNoTimes) {
  struct WaitCase {
    const char* name;
    const char* time;
    const char* report;  // none: nothing is reported
    int loops;           // loops of the waiting thread done after 5 frames
  };
  const WaitCase cases[] = {
      {"NaN", "5.5 % 0", "t::main line 4: wait of NaN seconds; waits 0.001 s", 5},
      {"infinity", "level.big", "t::main line 4: wait of an infinite time", 0},
      {"negative", "-1", "t::main line 4: wait of a negative time; waits 0.001 s", 5},
      {"a little below 0", "0.25 - 0.5", "t::main line 4: wait of a negative time; waits 0.001 s", 5},
      {"minus infinity", "-level.big", "t::main line 4: wait of a negative time; waits 0.001 s", 5},
      {"zero", "0", nullptr, 5},
  };
  for (bool fast : {true, false}) {
    for (const WaitCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (fast ? "" : ", general path"));
      Machine m(std::string("main() {\n  level.big = 10000000000.0 * 10000000000.0 * 10000000000.0 * 10000000000.0;\n"
                            "  for (;;) {\n    wait ") +
                    c.time + ";\n    level.loops++;\n  }\n}\n",
                fast);
      vm_set_field(m.vm, m.vm.level_obj, "loops", ScriptValue::of_int(0));
      m.start("main");
      for (int frame = 0; frame <= 5; ++frame) vm_run_frame(m.vm, m.host, frame * 0.05);
      EXPECT_EQ(m.level_int("loops"), c.loops);
      if (c.report) {
        EXPECT_EQ(m.vm.errors, std::vector<std::string>{c.report});
      } else {
        EXPECT_TRUE(m.vm.errors.empty());
      }
      EXPECT_EQ(vm_live_thread_count(m.vm), c.loops ? 1u : 0u);
    }
  }
  // Each place reports once, in every thread; another place reports again,
  // and so does a place for the other kind of bad time.
  Machine m("main() {\n  wait 5.5 % 0;\n  wait 5.5 % 0;\n  for (i = 0; i < 3; i++)\n    wait 0.5 % 0;\n"
            "  for (i = 0; i < 4; i++)\n    wait level.t[i % 2];\n}\n");
  vm_set_field(m.vm, m.vm.level_obj, "t", vm_float_array(std::vector<float>{-1.0f, std::nanf("")}));
  m.start("main");
  m.start("main");
  for (int frame = 0; frame <= 12; ++frame) vm_run_frame(m.vm, m.host, frame * 0.05);
  EXPECT_EQ(m.vm.errors, (std::vector<std::string>{"t::main line 2: wait of NaN seconds; waits 0.001 s",
                                                   "t::main line 3: wait of NaN seconds; waits 0.001 s",
                                                   "t::main line 5: wait of NaN seconds; waits 0.001 s",
                                                   "t::main line 7: wait of a negative time; waits 0.001 s",
                                                   "t::main line 7: wait of NaN seconds; waits 0.001 s"}));
  EXPECT_EQ(vm_live_thread_count(m.vm), 0u);
}

// An operator that reads its left local itself counts against the operation
// budget as the load and the operator it stands for: a loop cut by the budget
// stops at the same place whether its sum is written local first or last, with
// the budget reached at every point of the loop's body.
TEST(OperationBudget, AnOperatorOnALocalCountsAsTheLoadAndTheOperator) {
  auto program = [](const char* sum, int pairs, bool odd) {
    std::string src = "main() {\n  s = 1; i = 0; q = 0; level.n = 0;\n  ";
    for (int k = 0; k < pairs; ++k) src += "p = q; ";  // two operations each
    if (odd) src += "level.z;";                        // three
    src += "\n  for (;;) {\n    i++;\n";
    src += std::string("    ") + sum + "\n";
    src += "    level.n = i;\n  }\n}\n";
    return src;
  };
  for (bool fast : {true, false}) {
    for (int pairs = 0; pairs <= 8; ++pairs) {
      for (bool odd : {false, true}) {
        SCOPED_TRACE(std::to_string(pairs) + (odd ? " pairs and three" : " pairs") + (fast ? "" : ", general path"));
        Machine last(program("s = (i & 7) * 2 + s;", pairs, odd), fast);
        last.start("main");
        vm_run_frame(last.vm, last.host, 0.0);
        ASSERT_EQ(last.vm.errors.size(), 1u);
        EXPECT_GT(last.level_int("n"), 0);
        for (const char* sum : {"s = s + (i & 7) * 2;", "s += (i & 7) * 2;"}) {
          SCOPED_TRACE(sum);
          Machine first(program(sum, pairs, odd), fast);
          first.start("main");
          vm_run_frame(first.vm, first.host, 0.0);
          EXPECT_EQ(first.vm.errors, last.vm.errors);
          EXPECT_EQ(first.level_int("n"), last.level_int("n"));
          EXPECT_EQ(first.vm.run_instructions, last.vm.run_instructions);
        }
      }
    }
  }
}

}  // namespace
}  // namespace lsc::vm
