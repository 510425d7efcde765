// Writes the sample Harnak install into the folder named on the command line.
#include <cstdio>

#include "tools/sample_install/sample_install.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarnwick-sample-install DIR\n");
    return 2;
  }
  auto done = sample_install::write_sample_install(argv[1]);
  if (!done) {
    std::fprintf(stderr, "sample install: %s\n", done.error().to_string().c_str());
    return 1;
  }
  std::printf("sample install written to %s\n", argv[1]);
  return 0;
}
