// Writes the sample Harnak install into the folder named on the command line,
// and, when asked, a small Ostvald install into another folder.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/sample_install/ostvald.hpp"
#include "tools/sample_install/sample_install.hpp"

int main(int argc, char** argv) {
  const char* harnak = nullptr;
  const char* ostvald = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ostvald") == 0 && i + 1 < argc) {
      ostvald = argv[++i];
    } else if (argv[i][0] != '-' && !harnak) {
      harnak = argv[i];
    } else {
      harnak = nullptr;
      break;
    }
  }
  if (!harnak) {
    std::fprintf(stderr, "usage: tarnwick-sample-install DIR [--ostvald OSTVALD_DIR]\n");
    return 2;
  }
  auto done = sample_install::write_sample_install(harnak);
  if (!done) {
    std::fprintf(stderr, "sample install: %s\n", done.error().to_string().c_str());
    return 1;
  }
  std::printf("sample install written to %s\n", harnak);
  if (ostvald) {
    auto o = sample_install::write_ostvald_install(ostvald);
    if (!o) {
      std::fprintf(stderr, "sample install: %s\n", o.error().to_string().c_str());
      return 1;
    }
    std::printf("sample Ostvald install written to %s\n", ostvald);
  }
  return 0;
}
