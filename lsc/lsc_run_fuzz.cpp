// Random programs run under the machine's limits with a host that knows
// nothing: odd inputs are read as token numbers (so that they often parse),
// even ones as source text.
#include <cstdint>
#include <string>
#include <string_view>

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
}  // namespace

// Inputs whose first byte is odd are read as token numbers, so that random
// bytes still make code that parses often enough to reach the machine.
std::string token_source(const std::uint8_t* data, std::size_t size) {
  static const char* const kWords[] = {
      "x", "y", "=", "1", "0.5", "+", "-", "*", "/", "%", "<<", "&&", "||", "!", "~", "==", "<", "(", ")",
      "{", "}", "[", "]", "[]", ";", ",", ".", "if", "else", "while", "for", "switch", "case", "default", ":",
      "break", "continue", "return", "wait", "waittillframeend", "thread", "self", "level", "undefined",
      "\"e\"", "&\"k\"", "notify", "waittill", "waittillmatch", "endon", "f", "g", "::", "::f", "[[", "]]",
      "size", "++", "+=", "%a", "#animtree", "spawnstruct", "getarraykeys", "print", "randomint"};
  std::string s = "main() {";
  for (std::size_t i = 1; i < size; ++i) {
    s += ' ';
    s += kWords[data[i] % (sizeof kWords / sizeof kWords[0])];
  }
  s += " }\nf(a, b) { self notify(\"e\", a); return a; }\ng() { level waittill(\"e\", v); wait 0.05; return v; }\n";
  return s;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text;
  std::string_view src(reinterpret_cast<const char*>(data), size);
  if (size > 0 && (data[0] & 1)) {
    text = token_source(data, size);
    src = text;
  }
  lsc::vm::Vm vm = lsc::vm::vm_new();
  // The game's bounds: what a frame may cost there, it may cost here.
  lsc::vm::vm_use_game_bounds(vm);
  if (!lsc::vm::lsc_compile_script(vm, "fuzz", src)) return 0;
  lsc::vm::vm_link(vm);
  NullHost host;
  // Every function gets a thread; a handful of frames is enough to reach the waits.
  for (lsc::vm::FuncId id = 0; id < vm.functions.size() && id < 8; ++id)
    lsc::vm::vm_thread_function(vm, id, lsc::ScriptValue::of_object(vm.level_obj), {});
  for (int frame = 0; frame < 4 && lsc::vm::vm_live_thread_count(vm) > 0; ++frame)
    lsc::vm::vm_run_frame(vm, host, frame * 0.05);
  return 0;
}
