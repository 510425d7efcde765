// lsc-run FILE...: loads and links the script files, runs `main` of the
// first one with the recording host and prints the transcript.
#include <cstdio>
#include <cstdlib>

#include "base/fs.hpp"
#include "testing/lsc/recording_host.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: lsc-run FILE...\n");
    return 2;
  }
  std::vector<testing_lsc::SourceFile> files;
  for (int i = 1; i < argc; ++i) {
    auto bytes = base::read_file(argv[i]);
    if (!bytes) {
      std::fprintf(stderr, "lsc-run: cannot read %s\n", argv[i]);
      return 1;
    }
    files.push_back({argv[i], std::string(bytes->begin(), bytes->end())});
  }
  // The runner shows what scripts print.
  setenv("LSC_PRINTLN", "1", 0);
  // Scripts run within the bounds the game gives them.
  testing_lsc::RunOptions options;
  options.game_bounds = true;
  for (const std::string& line : testing_lsc::run_scripts(files, options)) std::printf("%s\n", line.c_str());
  return 0;
}
