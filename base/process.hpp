#pragma once
// Running a helper program and collecting what it prints. The program and its
// arguments go straight to the kernel (no shell), so no argument can change
// what runs.
#include <optional>
#include <string>
#include <vector>

namespace base {

struct ProcessOutput {
  int exit_code = -1;   // -1 when it ended by a signal
  std::string out;      // its standard output, as bytes
};

// Runs argv[0] (looked up on PATH) with the rest as its arguments, waits for
// it to end and returns its exit code and standard output; its standard error
// is discarded. nullopt when it cannot be started (argv empty, no such
// program).
std::optional<ProcessOutput> run_capture(const std::vector<std::string>& argv);

}  // namespace base
