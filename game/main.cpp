// Program entry. Start-up paths, the command line and the app come with the
// application shell; until then the program only names itself.
#include <cstdio>

#include "game/lib/version.hpp"

int main() {
  std::printf("%s: no start-up path is built yet\n", game::kProgramName);
  return 1;
}
