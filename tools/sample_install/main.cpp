// Writes the sample Harnak install into the folder named on the command line,
// and, when asked, small Ostvald, Grenmark and Sorrel installs into other folders.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/sample_install/grenmark.hpp"
#include "tools/sample_install/ostvald.hpp"
#include "tools/sample_install/sample_install.hpp"
#include "tools/sample_install/ui.hpp"

// Returns 2 for a bad command line, before anything is written, 1 when a write fails and 0 when
// everything asked for is in place.
int main(int argc, char** argv) {
  // These point into argv; null means the folder was not asked for.
  const char* harnak = nullptr;
  const char* ostvald = nullptr;
  const char* grenmark = nullptr;
  const char* sorrel = nullptr;
  bool plain_menus = false;
  bool bad = false;
  for (int i = 1; i < argc && !bad; ++i) {
    // An option takes the next word whatever it looks like, and a repeated one keeps the last
    // folder. As the final word it has no folder, falls through to the last branch and is refused.
    if (std::strcmp(argv[i], "--ostvald") == 0 && i + 1 < argc) {
      ostvald = argv[++i];
    } else if (std::strcmp(argv[i], "--grenmark") == 0 && i + 1 < argc) {
      grenmark = argv[++i];
    } else if (std::strcmp(argv[i], "--sorrel") == 0 && i + 1 < argc) {
      sorrel = argv[++i];
    } else if (std::strcmp(argv[i], "--plain-menus") == 0) {
      plain_menus = true;
    } else if (std::strcmp(argv[i], "--match-menus") == 0 || std::strcmp(argv[i], "--supply-menus") == 0 ||
               std::strcmp(argv[i], "--cac-menus") == 0) {
      // Every install carries these menus; the words are still taken.
    } else if (argv[i][0] != '-' && !harnak) {
      // The first word without a dash is the main folder; a second one is an error.
      harnak = argv[i];
    } else {
      bad = true;
    }
  }
  if (bad || !harnak) {
    std::fprintf(stderr, "usage: tarnwick-sample-install DIR [--ostvald OSTVALD_DIR] [--grenmark GRENMARK_DIR] [--sorrel SORREL_DIR] [--plain-menus]\n");
    return 2;
  }
  auto done = sample_install::write_sample_install(harnak);
  if (!done) {
    std::fprintf(stderr, "sample install: %s\n", done.error().to_string().c_str());
    return 1;
  }
  // Works on the folder just filled, so it has to follow the full install.
  if (plain_menus) {
    if (auto m = sample_install::write_sample_plain_menus(harnak); !m) {
      std::fprintf(stderr, "sample install: %s\n", m.error().to_string().c_str());
      return 1;
    }
  }
  std::printf("sample install written to %s\n", harnak);
  // A folder that was not asked for counts as success, so the calls below need no checks of their
  // own.
  auto extra = [](const char* dir, const char* what, base::Result<void> (*write)(const std::filesystem::path&)) {
    if (!dir) return true;
    auto r = write(dir);
    if (!r) {
      std::fprintf(stderr, "sample install: %s\n", r.error().to_string().c_str());
      return false;
    }
    std::printf("sample %s install written to %s\n", what, dir);
    return true;
  };
  // The first failure ends the run; installs already written stay on disk.
  if (!extra(ostvald, "Ostvald", sample_install::write_ostvald_install)) return 1;
  if (!extra(grenmark, "Grenmark", sample_install::write_grenmark_install)) return 1;
  if (!extra(sorrel, "Sorrel", sample_install::write_sample_sorrel_install)) return 1;
  return 0;
}
