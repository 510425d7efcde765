/*
 * Runs script files in a fresh VM and merges prints, host events, VM errors and link results into
 * one transcript. The host appends its events to `log`; run_scripts keeps one cursor into that log
 * and one into `vm.errors`, and copies whatever is new. It does so before a further event is
 * logged, before a print and after each frame, which keeps the lines in the order they happened.
 */
#include "testing/lsc/recording_host.hpp"

#include <cstdlib>

#include "lsc/transcript.hpp"

namespace testing_lsc {

using lsc::ScriptValue;

std::string call_text(std::string_view name, const ScriptValue* self, std::span<const ScriptValue> args) {
  std::string s = "call ";
  s += name;
  if (self) s += " on " + lsc::value_debug(*self);
  s += "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) s += ", ";
    s += lsc::value_debug(args[i]);
  }
  s += ")";
  return s;
}

void RecordingHost::add(std::string line) {
  // The hook runs before the push, so it may clear the log without losing the new line.
  if (before_log) before_log();
  log.push_back(std::move(line));
}

std::optional<base::Result<ScriptValue>> RecordingHost::run_builtin(lsc::vm::Vm& vm, std::string_view name,
                                                                    const ScriptValue* self,
                                                                    std::span<const ScriptValue> args) {
  // Logged before the lookup, so a call without a handler still reaches the transcript.
  add(call_text(name, self, args));
  auto it = builtins.find(name);
  if (it == builtins.end()) return std::nullopt;
  return it->second(vm, self, args);
}

std::optional<ScriptValue> RecordingHost::get_field(lsc::vm::Vm&, std::uint64_t entity, std::string_view field) {
  auto it = fields.find({entity, std::string(field)});
  if (it == fields.end()) return std::nullopt;
  return it->second;
}

bool RecordingHost::set_field(lsc::vm::Vm&, std::uint64_t entity, std::string_view field, const ScriptValue& value) {
  // A refused write leaves no log line and no stored value; an accepted one is what get_field
  // answers from then on.
  if (!taken_fields.contains(field)) return false;
  add("set " + std::to_string(entity) + "." + std::string(field) + " = " + lsc::value_debug(value));
  fields[{entity, std::string(field)}] = value;
  return true;
}

void RecordingHost::end_of_frame(lsc::vm::Vm& vm) {
  ++end_of_frame_calls;
  add("end_of_frame");
  if (on_end_of_frame) on_end_of_frame(vm);
}

std::vector<std::string> run_scripts(const std::vector<SourceFile>& files, const RunOptions& options,
                                     RecordingHost* given_host) {
  RecordingHost own_host;
  RecordingHost& host = given_host ? *given_host : own_host;
  lsc::Transcript out;
  lsc::vm::Vm vm = lsc::vm::vm_new();
  if (options.game_bounds) lsc::vm::vm_use_game_bounds(vm);
  vm.fast_paths = options.fast_paths;
  std::size_t errors_seen = 0;
  // A given host may hold lines of an earlier run; starting at its current size keeps them out.
  std::size_t log_seen = host.log.size();
  auto flush = [&] {
    for (; errors_seen < vm.errors.size(); ++errors_seen) out.add("error: " + vm.errors[errors_seen]);
  };
  auto flush_log = [&] {
    for (; log_seen < host.log.size(); ++log_seen) out.add(host.log[log_seen]);
    // A host of the run's own keeps nothing the transcript holds.
    if (!given_host) {
      host.log.clear();
      log_seen = 0;
    }
  };
  host.before_log = [&] {
    flush_log();
    flush();
  };
  vm.print_sink = [&](std::string_view line) {
    flush_log();
    flush();
    out.add("print: " + std::string(line));
  };
  for (const SourceFile& f : files) {
    if (auto r = lsc::vm::lsc_compile_script(vm, f.path, f.source); !r)
      out.add("compile error " + lsc::vm::normalize_path(f.path) + ": " + r.error().to_string());
  }
  for (const std::string& m : lsc::vm::vm_link(vm)) out.add("missing " + m);
  std::optional<lsc::vm::FuncId> entry;
  if (!files.empty()) entry = lsc::vm::vm_find_function(vm, files[0].path, options.entry);
  if (!entry) {
    out.add("no " + options.entry);
  } else {
    lsc::vm::vm_thread_function(vm, *entry, ScriptValue::of_object(vm.level_obj), {});
    // Time comes from the frame number, not a running sum: at 0.05 s the frames run at 0, 0.05,
    // 0.1.
    for (int frame = 0; frame < options.max_frames && lsc::vm::vm_live_thread_count(vm) > 0; ++frame) {
      lsc::vm::vm_run_frame(vm, host, frame * options.frame_seconds);
      flush_log();
      flush();
    }
  }
  flush_log();
  flush();
  // The ordered map sorts the names, so these lines don't depend on the VM container's iteration
  // order.
  std::map<std::string, std::uint32_t> unknown(vm.unknown_builtins.begin(), vm.unknown_builtins.end());
  for (const auto& [name, count] : unknown) out.add("unknown " + name + " x" + std::to_string(count));
  // The hook refers to locals of this call, which a given host outlives. A hook the caller had set
  // is not restored.
  host.before_log = nullptr;
  return std::move(out).finish();
}

}  // namespace testing_lsc
