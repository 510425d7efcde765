// Program entry: chooses the bake, gallery or game path.
#include <cstdio>

int main() {
  std::fprintf(stderr, "tarnwick: the game path is not built yet\n");
  return 1;
}
