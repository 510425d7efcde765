#pragma once
// A script host for tests and the runner: it records every builtin call and
// field access as a line of a transcript and answers from small tables.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lsc/vm.hpp"

namespace testing_lsc {

class RecordingHost : public lsc::ScriptHost {
 public:
  using Handler = std::function<base::Result<lsc::ScriptValue>(
      lsc::vm::Vm&, const lsc::ScriptValue* self, std::span<const lsc::ScriptValue> args)>;

  // Builtins the host answers; any other name is answered as unknown.
  std::map<std::string, Handler, std::less<>> builtins;
  // Entity fields the host provides, by (entity, field).
  std::map<std::pair<std::uint64_t, std::string>, lsc::ScriptValue> fields;
  // Field names whose writes the host takes.
  std::set<std::string, std::less<>> taken_fields;
  std::function<void(lsc::vm::Vm&)> on_end_of_frame;
  int end_of_frame_calls = 0;

  // Every event in order: "call NAME(...)", "set ENTITY.FIELD = ...", "end_of_frame".
  std::vector<std::string> log;
  // Called before each line is logged (lets a transcript interleave other lines).
  std::function<void()> before_log;

  std::optional<base::Result<lsc::ScriptValue>> run_builtin(lsc::vm::Vm& vm, std::string_view name,
                                                            const lsc::ScriptValue* self,
                                                            std::span<const lsc::ScriptValue> args) override;
  std::optional<lsc::ScriptValue> get_field(lsc::vm::Vm& vm, std::uint64_t entity, std::string_view field) override;
  bool set_field(lsc::vm::Vm& vm, std::uint64_t entity, std::string_view field,
                 const lsc::ScriptValue& value) override;
  void end_of_frame(lsc::vm::Vm& vm) override;

 private:
  void add(std::string line);
};

// "call name(Int(1), Str(\"a\"))" or "call name on Object(ObjId(0))(...)".
std::string call_text(std::string_view name, const lsc::ScriptValue* self, std::span<const lsc::ScriptValue> args);

struct SourceFile {
  std::string path;
  std::string source;
};

struct RunOptions {
  int max_frames = 1000;
  double frame_seconds = 0.05;
  std::string entry = "main";
  bool fast_paths = true;  // the interpreter's shortcuts (see lsc::vm::Vm::fast_paths)
  bool game_bounds = false;  // the game's bounds on a frame (lsc::vm::vm_use_game_bounds), as lsc-run runs
};

// Loads the files, links them, runs the entry function of the first file
// until no thread is left (or the frame limit) and answers the transcript:
// "print: ...", "call ...", "error: ...", "compile error PATH: ...",
// "missing PATH::NAME", "unknown NAME xN", one per line.
std::vector<std::string> run_scripts(const std::vector<SourceFile>& files, const RunOptions& options = {},
                                     RecordingHost* host = nullptr);

}  // namespace testing_lsc
