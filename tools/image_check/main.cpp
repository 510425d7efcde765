// Prints the size of a PNG image and how many different colours it holds, for
// run tests that check a screenshot shows something: "W H COLOURS".
#include <cstdio>
#include <cstdint>
#include <unordered_set>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarnwick-image-check FILE.png\n");
    return 2;
  }
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(argv[1], &w, &h, &n, 4);
  if (px == nullptr) {
    std::fprintf(stderr, "%s: %s\n", argv[1], stbi_failure_reason());
    return 1;
  }
  std::unordered_set<std::uint32_t> colours;
  for (long i = 0; i < static_cast<long>(w) * h; ++i) {
    const unsigned char* p = px + 4 * i;
    colours.insert(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16);
  }
  stbi_image_free(px);
  std::printf("%d %d %zu\n", w, h, colours.size());
  return 0;
}
