// Script programs on the script machine and the same programs on Lua 5.4.
// Each benchmark times the script version (manual time) and reports the Lua
// time of the same work and the ratio script / Lua as counters.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "lsc/vm.hpp"

namespace {

// Turns down every builtin call, field read and field write, and does nothing at the end of a
// frame, so no host work enters the timings. A program added to the table can count only on what
// the machine provides without its host.
struct NullHost : lsc::ScriptHost {
  std::optional<base::Result<lsc::ScriptValue>> run_builtin(lsc::vm::Vm&, std::string_view, const lsc::ScriptValue*,
                                                            std::span<const lsc::ScriptValue>) override {
    // The empty outer optional says that no builtin was run at all, which is a different answer
    // from a Result that holds an error.
    return std::nullopt;
  }
  std::optional<lsc::ScriptValue> get_field(lsc::vm::Vm&, std::uint64_t, std::string_view) override { return std::nullopt; }
  bool set_field(lsc::vm::Vm&, std::uint64_t, std::string_view, const lsc::ScriptValue&) override { return false; }
  void end_of_frame(lsc::vm::Vm&) override {}
};

// One benchmark as a pair of source texts for the same work. Neither the script's level.result nor
// Lua's return value is read back, so a change to loop counts or arithmetic in one text has to be
// made by hand in the other, or the ratio compares unequal work.
struct Program {
  const char* name;
  // Must define main(), which run_script looks up by that name and starts; other functions may
  // stand beside it.
  const char* script;
  const char* lua;  // defines main()
  // run_script stops once no more than this many threads live. In "threads" the 1000 workers loop
  // forever on waittill, so the count falls from 1001 to 1000 when main returns and never reaches
  // 0; with 0 here the run would go on to the frame limit.
  std::size_t workers = 0;  // threads that stay waiting once main is done
  // Needed where the script keeps fields on self, as "entity_fields" does with health, origin and
  // speed; otherwise main gets a default ScriptValue as its self.
  bool entity_self = false;  // main runs on an entity object of the host
};

// Sizes keep every script run below the machine's instruction budget.
const Program kPrograms[] = {
    {"arith",
     "main() { s = 0; for (i = 0; i < 150000; i++) { s = s + (i * 3 + 1) % 7 - (i & 3); } level.result = s; }",
     "function main() local s = 0 for i = 0, 149999 do s = s + (i * 3 + 1) % 7 - (i & 3) end return s end"},
    {"calls",
     "main() { level.result = fib(24); }\nfib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "function main() return fib(24) end"},
    {"arrays_strings",
     "main() {\n"
     "  a = []; for (i = 0; i < 20000; i++) a[i] = i * 2;\n"
     "  s = 0; for (i = 0; i < a.size; i++) s += a[i];\n"
     "  t = \"\"; for (i = 0; i < 2000; i++) t = t + (i % 10);\n"
     "  n = 0; for (i = 0; i < t.size; i += 7) if (t[i] == \"3\") n++;\n"
     "  level.result = s + n;\n"
     "}",
     "function main()\n"
     "  local a = {} for i = 0, 19999 do a[i] = i * 2 end\n"
     "  local s = 0 for i = 0, #a do s = s + a[i] end\n"
     "  local t = \"\" for i = 0, 1999 do t = t .. (i % 10) end\n"
     "  local n = 0 for i = 1, #t, 7 do if t:sub(i, i) == \"3\" then n = n + 1 end end\n"
     "  return s + n\n"
     "end"},
    {"threads",
     "main() { level.count = 0; for (i = 0; i < 1000; i++) thread worker();\n"
     "  for (k = 0; k < 100; k++) { level notify(\"tick\", k); wait 0.05; } }\n"
     "worker() { for (;;) { level waittill(\"tick\", k); level.count++; } }",
     "function main()\n"
     "  local count = 0\n"
     "  local waiting = {}\n"
     "  local function worker() while true do local k = coroutine.yield(\"tick\") count = count + 1 end end\n"
     "  for i = 1, 1000 do local co = coroutine.create(worker) coroutine.resume(co) waiting[#waiting + 1] = co end\n"
     "  for k = 0, 99 do\n"
     "    local woken = waiting waiting = {}\n"
     "    for i = 1, #woken do coroutine.resume(woken[i], k) waiting[#waiting + 1] = woken[i] end\n"
     "  end\n"
     "  return count\n"
     "end",
     1000},
    // Shaped like level scripts.
    {"struct_fields",
     "main() {\n"
     "  p = spawnstruct(); p.x = 0; p.y = 0; p.hits = 0;\n"
     "  for (i = 0; i < 60000; i++) {\n"
     "    p.x = p.x + i % 5; p.y = p.y + p.x % 3;\n"
     "    if (p.x > 1000) { p.x = p.x - 1000; p.hits++; }\n"
     "  }\n"
     "  level.result = p.x + p.y + p.hits;\n"
     "}",
     "function main()\n"
     "  local p = {} p.x = 0 p.y = 0 p.hits = 0\n"
     "  for i = 0, 59999 do\n"
     "    p.x = p.x + i % 5 p.y = p.y + p.x % 3\n"
     "    if p.x > 1000 then p.x = p.x - 1000 p.hits = p.hits + 1 end\n"
     "  end\n"
     "  return p.x + p.y + p.hits\n"
     "end"},
    // Many small fields of one struct read and written each turn, ints and
    // floats, as a level script's state record.
    {"many_fields",
     "main() {\n"
     "  s = spawnstruct(); s.a = 0; s.b = 1; s.c = 2; s.d = 3; s.e = 0.5; s.f = 1.5; s.g = 0; s.h = 0;\n"
     "  for (i = 0; i < 40000; i++) {\n"
     "    s.a = s.a + s.b; s.b = s.c - s.a % 7; s.c = s.d + i % 3; s.d = s.a & 255;\n"
     "    s.e = s.e * 0.5 + s.f; s.f = s.f - s.e * 0.25; s.g = s.g + s.h; s.h = s.h + 1;\n"
     "    if (s.h > 10) { s.h = 0; s.g = s.g % 100; }\n"
     "  }\n"
     "  level.result = s.a + s.b + s.c + s.d + s.e + s.f + s.g + s.h;\n"
     "}",
     "function main()\n"
     "  local s = {} s.a = 0 s.b = 1 s.c = 2 s.d = 3 s.e = 0.5 s.f = 1.5 s.g = 0 s.h = 0\n"
     "  for i = 0, 39999 do\n"
     "    s.a = s.a + s.b s.b = s.c - s.a % 7 s.c = s.d + i % 3 s.d = s.a & 255\n"
     "    s.e = s.e * 0.5 + s.f s.f = s.f - s.e * 0.25 s.g = s.g + s.h s.h = s.h + 1\n"
     "    if s.h > 10 then s.h = 0 s.g = s.g % 100 end\n"
     "  end\n"
     "  return s.a + s.b + s.c + s.d + s.e + s.f + s.g + s.h\n"
     "end"},
    {"float_math",
     "main() {\n"
     "  x = 0.5; v = 1.5; dt = 0.05; peak = 0.0;\n"
     "  for (i = 0; i < 100000; i++) {\n"
     "    v = v - x * 0.5 * dt; x = x + v * dt;\n"
     "    if (x > peak) peak = x;\n"
     "  }\n"
     "  level.result = x + peak;\n"
     "}",
     "function main()\n"
     "  local x, v, dt, peak = 0.5, 1.5, 0.05, 0.0\n"
     "  for i = 0, 99999 do\n"
     "    v = v - x * 0.5 * dt x = x + v * dt\n"
     "    if x > peak then peak = x end\n"
     "  end\n"
     "  return x + peak\n"
     "end"},
    {"entity_fields",
     "main() {\n"
     "  level.gravity = 2; self.health = 100; self.origin = (0, 0, 0); self.speed = 2.5;\n"
     "  for (i = 0; i < 40000; i++) {\n"
     "    self.health = self.health - level.gravity;\n"
     "    if (self.health <= 0) self.health = 100;\n"
     "    self.origin = self.origin + (self.speed, 0, 1);\n"
     "  }\n"
     "  level.result = self.health + self.origin[0];\n"
     "}",
     "function main()\n"
     "  local level, self = {}, {}\n"
     "  level.gravity = 2 self.health = 100 self.origin = {0, 0, 0} self.speed = 2.5\n"
     "  for i = 0, 39999 do\n"
     "    self.health = self.health - level.gravity\n"
     "    if self.health <= 0 then self.health = 100 end\n"
     "    local o = self.origin\n"
     "    self.origin = {o[1] + self.speed, o[2] + 0, o[3] + 1}\n"
     "  end\n"
     "  return self.health + self.origin[1]\n"
     "end",
     0, true},
    {"self_methods",
     "main() {\n"
     "  o = spawnstruct(); o.a = 1; o.b = 2; o.n = 0;\n"
     "  for (i = 0; i < 50000; i++) o step(i);\n"
     "  level.result = o.n;\n"
     "}\n"
     "step(i) { self.n = self.n + self.a * (i % 3) + self.b; if (self.n > 100000) self.n = 0; }",
     "local function step(self, i) self.n = self.n + self.a * (i % 3) + self.b if self.n > 100000 then self.n = 0 end end\n"
     "function main()\n"
     "  local o = {step = step} o.a = 1 o.b = 2 o.n = 0\n"
     "  for i = 0, 49999 do o:step(i) end\n"
     "  return o.n\n"
     "end"},
    {"struct_arrays",
     "main() {\n"
     "  a = []; for (i = 0; i < 1000; i++) { s = spawnstruct(); s.v = i; s.w = 0; a[i] = s; }\n"
     "  t = 0;\n"
     "  for (r = 0; r < 40; r++)\n"
     "    for (i = 0; i < a.size; i++) { a[i].w = a[i].w + a[i].v % 7; t = t + a[i].w % 13; }\n"
     "  level.result = t;\n"
     "}",
     "function main()\n"
     "  local a = {} for i = 0, 999 do local s = {} s.v = i s.w = 0 a[i] = s end\n"
     "  local t = 0\n"
     "  for r = 0, 39 do\n"
     "    for i = 0, 999 do a[i].w = a[i].w + a[i].v % 7 t = t + a[i].w % 13 end\n"
     "  end\n"
     "  return t\n"
     "end"},
    {"vectors",
     "main() {\n"
     "  p = (0, 0, 0); v = (1, 0.5, 0.25); total = 0.0;\n"
     "  for (i = 0; i < 50000; i++) {\n"
     "    p = p + v * 0.05;\n"
     "    if (length(p) > 50) p = (0, 0, 0);\n"
     "    total = total + length(p - v);\n"
     "  }\n"
     "  level.result = total;\n"
     "}",
     "local function length(x, y, z) return math.sqrt(x * x + y * y + z * z) end\n"
     "function main()\n"
     "  local px, py, pz = 0, 0, 0\n"
     "  local vx, vy, vz = 1, 0.5, 0.25\n"
     "  local total = 0.0\n"
     "  for i = 0, 49999 do\n"
     "    px, py, pz = px + vx * 0.05, py + vy * 0.05, pz + vz * 0.05\n"
     "    if length(px, py, pz) > 50 then px, py, pz = 0, 0, 0 end\n"
     "    total = total + length(px - vx, py - vy, pz - vz)\n"
     "  end\n"
     "  return total\n"
     "end"},
};

// Runs the script once on a new machine and returns the seconds taken, so no state carries over
// from one iteration to the next. Compile errors and script errors both leave as exceptions, never
// as a time.
double run_script(const Program& p) {
  lsc::vm::Vm vm = lsc::vm::vm_new();
  // The name "bench" given here has to match the one in the vm_find_function call below, or main
  // is not found.
  if (auto r = lsc::vm::lsc_compile_script(vm, "bench", p.script); !r) throw std::runtime_error(r.error().to_string());
  lsc::vm::vm_link(vm);
  NullHost host;
  // The clock starts after compiling and linking, as run_lua starts its own after loading the
  // chunk. Making the entity object, starting main and running the frames all count; tearing the
  // machine down does not, since the time is taken before the return.
  auto start = std::chrono::steady_clock::now();
  lsc::ScriptValue self = p.entity_self ? lsc::vm::vm_entity_object_or_new(vm, 1) : lsc::ScriptValue();
  lsc::vm::vm_thread_function(vm, *lsc::vm::vm_find_function(vm, "bench", "main"), self, {});
  // Script time comes from the frame number, not from a clock: each frame is 0.05 later, the same
  // step as the wait in "threads", so waiting costs no real time and its 100 notifies take about
  // 100 frames.
  int frame = 0;
  do {
    // The body runs at least once, so a main that never waits still gets its frame. The limit of
    // 1000 frames, the last at time 49.95, ends a program whose threads never finish.
    lsc::vm::vm_run_frame(vm, host, frame * 0.05);
  } while (++frame < 1000 && lsc::vm::vm_live_thread_count(vm) > p.workers);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Errors raised while frames run are gathered in the machine rather than returned, so they are
  // looked at here, after the clock has been read. Only the first one is reported.
  if (!vm.errors.empty()) throw std::runtime_error(vm.errors.front());
  return secs;
}

// Runs the Lua text once in a new state and returns the seconds spent in main alone. Closing the
// state falls outside the measured time, like the script machine's teardown.
double run_lua(const Program& p) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  // Running the chunk only defines the functions and the global main; the work starts with the
  // call below. On failure Lua leaves the message on top of the stack, where index -1 finds it.
  if (luaL_dostring(L, p.lua) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
  auto start = std::chrono::steady_clock::now();
  lua_getglobal(L, "main");
  // No arguments, one result, no message handler. The result is left on the stack and goes away
  // with the state.
  if (lua_pcall(L, 0, 1, 0) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  lua_close(L);
  return secs;
}

// Runs the two versions in turn within each iteration, so both totals cover the same iterations
// and the same stretch of time.
void BM_Pair(benchmark::State& state, const Program* p) {
  double script_total = 0, lua_total = 0;
  for (auto _ : state) {
    double s = run_script(*p);
    double l = run_lua(*p);
    script_total += s;
    lua_total += l;
    // Only the script's seconds are handed over as the iteration's time. This relies on
    // UseManualTime at registration; the library's own clock would count the Lua run as well.
    state.SetIterationTime(s);
  }
  // Turns the totals into means in milliseconds: 0.6 s over 30 iterations gives 20 ms.
  double n = static_cast<double>(state.iterations());
  state.counters["lua_ms"] = lua_total / n * 1000.0;
  state.counters["lsc_ms"] = script_total / n * 1000.0;
  // A ratio of totals, not a mean of ratios, so one odd iteration weighs little. Script 0.6 s
  // against Lua 0.2 s gives 3, meaning the script is three times slower; 0 stands for no measured
  // Lua time.
  state.counters["ratio"] = lua_total > 0 ? script_total / lua_total : 0.0;
}

// Registers the programs during static initialization. It has to stay below kPrograms, since
// variables in one source file are initialized in the order they are defined.
const bool kRegistered = [] {
  // One benchmark per table row, so a new row needs no other change. The library keeps the pointer
  // &p until the benchmark runs, which works because the table has static storage; a copy of the
  // row in the loop would dangle.
  for (const Program& p : kPrograms)
    benchmark::RegisterBenchmark(p.name, BM_Pair, &p)->UseManualTime()->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
