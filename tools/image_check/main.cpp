// Prints the size of a PNG image and how many different colours it holds, for
// run tests that check a screenshot shows something: "W H COLOURS". Given two
// images of one size and a region (fractions of the width and height), prints
// the mean absolute difference of their colour channels there instead. Given
// one image, "--near", a colour, a tolerance and a region, prints the share of
// the region's pixels whose every channel lies within the tolerance of it.
// Given one image, "--spread" and a region, prints the region's mean red,
// green and blue and the standard deviation of its luma (0 to 255): a view
// washed out by one hue keeps little spread.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <string_view>
#include <unordered_set>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace {

// A region in pixels from four fractions of the width and height.
struct Region {
  int x0, y0, x1, y1;
};
Region region_of(char** fractions, int w, int h) {
  double f[4];
  for (int i = 0; i < 4; ++i) f[i] = std::atof(fractions[i]);
  return {static_cast<int>(f[0] * w), static_cast<int>(f[1] * h), static_cast<int>(f[2] * w),
          static_cast<int>(f[3] * h)};
}

// The image's RGBA pixels, or null after saying why.
unsigned char* load_rgba(const char* path, int& w, int& h) {
  int n = 0;
  unsigned char* px = stbi_load(path, &w, &h, &n, 4);
  if (px == nullptr) std::fprintf(stderr, "%s: %s\n", path, stbi_failure_reason());
  return px;
}

int compare(char** argv) {
  int w = 0, h = 0, n = 0, w2 = 0, h2 = 0;
  unsigned char* a = stbi_load(argv[1], &w, &h, &n, 4);
  unsigned char* b = stbi_load(argv[2], &w2, &h2, &n, 4);
  if (a == nullptr || b == nullptr || w != w2 || h != h2) {
    std::fprintf(stderr, "%s, %s: unreadable or of different sizes\n", argv[1], argv[2]);
    stbi_image_free(a);
    stbi_image_free(b);
    return 1;
  }
  const auto [x0, y0, x1, y1] = region_of(argv + 3, w, h);
  double sum = 0;
  long count = 0;
  for (int y = y0; y < y1 && y < h; ++y)
    for (int x = x0; x < x1 && x < w; ++x) {
      const unsigned char* p = a + 4 * (static_cast<long>(y) * w + x);
      const unsigned char* q = b + 4 * (static_cast<long>(y) * w + x);
      for (int c = 0; c < 3; ++c) sum += std::abs(int(p[c]) - int(q[c]));
      count += 3;
    }
  stbi_image_free(a);
  stbi_image_free(b);
  std::printf("%.2f\n", count > 0 ? sum / count : 0.0);
  return 0;
}

int near_share(char** argv) {
  int w = 0, h = 0;
  unsigned char* px = load_rgba(argv[1], w, h);
  if (px == nullptr) return 1;
  int colour[3];
  for (int c = 0; c < 3; ++c) colour[c] = std::atoi(argv[3 + c]);
  const int tolerance = std::atoi(argv[6]);
  const auto [x0, y0, x1, y1] = region_of(argv + 7, w, h);
  long near = 0, count = 0;
  for (int y = y0; y < y1 && y < h; ++y)
    for (int x = x0; x < x1 && x < w; ++x) {
      const unsigned char* p = px + 4 * (static_cast<long>(y) * w + x);
      bool close = true;
      for (int c = 0; c < 3; ++c) close = close && std::abs(int(p[c]) - colour[c]) <= tolerance;
      near += close;
      ++count;
    }
  stbi_image_free(px);
  std::printf("%.4f\n", count > 0 ? static_cast<double>(near) / static_cast<double>(count) : 0.0);
  return 0;
}

int spread(char** argv) {
  int w = 0, h = 0;
  unsigned char* px = load_rgba(argv[1], w, h);
  if (px == nullptr) return 1;
  const auto [x0, y0, x1, y1] = region_of(argv + 3, w, h);
  double sum[3] = {0, 0, 0}, luma = 0, luma2 = 0;
  long count = 0;
  for (int y = y0; y < y1 && y < h; ++y)
    for (int x = x0; x < x1 && x < w; ++x) {
      const unsigned char* p = px + 4 * (static_cast<long>(y) * w + x);
      for (int c = 0; c < 3; ++c) sum[c] += p[c];
      const double l = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
      luma += l;
      luma2 += l * l;
      ++count;
    }
  stbi_image_free(px);
  if (count == 0) {
    std::fprintf(stderr, "%s: empty region\n", argv[1]);
    return 1;
  }
  const double c = static_cast<double>(count), mean = luma / c;
  std::printf("%.1f %.1f %.1f %.2f\n", sum[0] / c, sum[1] / c, sum[2] / c, std::sqrt(std::max(luma2 / c - mean * mean, 0.0)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::string_view(argv[2]) != "--spread") return compare(argv);
  if (argc == 11 && std::string_view(argv[2]) == "--near") return near_share(argv);
  if (argc == 7 && std::string_view(argv[2]) == "--spread") return spread(argv);
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: tarnwick-image-check FILE.png | A.png B.png X0 Y0 X1 Y1 | FILE.png --near R G B TOL X0 Y0 X1 Y1 | "
                 "FILE.png --spread X0 Y0 X1 Y1\n");
    return 2;
  }
  int w = 0, h = 0;
  unsigned char* px = load_rgba(argv[1], w, h);
  if (px == nullptr) return 1;
  std::unordered_set<std::uint32_t> colours;
  for (long i = 0; i < static_cast<long>(w) * h; ++i) {
    const unsigned char* p = px + 4 * i;
    colours.insert(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16);
  }
  stbi_image_free(px);
  std::printf("%d %d %zu\n", w, h, colours.size());
  return 0;
}
