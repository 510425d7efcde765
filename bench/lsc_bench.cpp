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

struct NullHost : lsc::ScriptHost {
  std::optional<base::Result<lsc::ScriptValue>> run_builtin(lsc::vm::Vm&, std::string_view, const lsc::ScriptValue*,
                                                            std::span<const lsc::ScriptValue>) override {
    return std::nullopt;
  }
  std::optional<lsc::ScriptValue> get_field(lsc::vm::Vm&, std::uint64_t, std::string_view) override { return std::nullopt; }
  bool set_field(lsc::vm::Vm&, std::uint64_t, std::string_view, const lsc::ScriptValue&) override { return false; }
  void end_of_frame(lsc::vm::Vm&) override {}
};

struct Program {
  const char* name;
  const char* script;
  const char* lua;  // defines main()
  std::size_t workers = 0;  // threads that stay waiting once main is done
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
};

double run_script(const Program& p) {
  lsc::vm::Vm vm = lsc::vm::vm_new();
  if (auto r = lsc::vm::lsc_compile_script(vm, "bench", p.script); !r) throw std::runtime_error(r.error().to_string());
  lsc::vm::vm_link(vm);
  NullHost host;
  auto start = std::chrono::steady_clock::now();
  lsc::vm::vm_thread_function(vm, *lsc::vm::vm_find_function(vm, "bench", "main"), lsc::ScriptValue(), {});
  int frame = 0;
  do {
    lsc::vm::vm_run_frame(vm, host, frame * 0.05);
  } while (++frame < 1000 && lsc::vm::vm_live_thread_count(vm) > p.workers);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!vm.errors.empty()) throw std::runtime_error(vm.errors.front());
  return secs;
}

double run_lua(const Program& p) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_dostring(L, p.lua) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
  auto start = std::chrono::steady_clock::now();
  lua_getglobal(L, "main");
  if (lua_pcall(L, 0, 1, 0) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  lua_close(L);
  return secs;
}

void BM_Pair(benchmark::State& state, const Program* p) {
  double script_total = 0, lua_total = 0;
  for (auto _ : state) {
    double s = run_script(*p);
    double l = run_lua(*p);
    script_total += s;
    lua_total += l;
    state.SetIterationTime(s);
  }
  double n = static_cast<double>(state.iterations());
  state.counters["lua_ms"] = lua_total / n * 1000.0;
  state.counters["lsc_ms"] = script_total / n * 1000.0;
  state.counters["ratio"] = lua_total > 0 ? script_total / lua_total : 0.0;
}

const bool kRegistered = [] {
  for (const Program& p : kPrograms)
    benchmark::RegisterBenchmark(p.name, BM_Pair, &p)->UseManualTime()->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
