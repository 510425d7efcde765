// Fuzz entry: the optional games' zone walk against the reference walk of
// the same bytes, for both games, on arbitrary images and on a valid zone of
// each game (technique passes, animation parts sized by nested rules,
// unions, models, texts and tables) with the input's byte edits applied.
// Any difference between the two readings stops the run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "peskar/zone/reader.hpp"
#include "testing/drelk/optional_zone/reference_walk.hpp"
#include "testing/peskar/kinds_writer.hpp"
#include "testing/peskar/zone_writer.hpp"
#include "testing/ulkor/asset_writer.hpp"
#include "testing/ulkor/zone_writer.hpp"
#include "ulkor/zone/reader.hpp"

namespace {

using testing::kInline;
using testing::OptionalGame;

// Builds one well-formed zone image per game and holds the walk of it, and of the raw input, to
// the reference walk. The fuzz entry builds both images on its first call and edits a fresh copy
// each time, so changes from one input never reach the next. Each game first gets the input itself
// as an image; an input of two bytes or more then steers the edits, the cut and the stop value for
// that game's copy. Both paths end in check, which prints a non-empty difference and traps.
std::vector<std::uint8_t> seed(OptionalGame game) {
  testing::PassSpec lit{.vertex_shader = "vs",
                        .vertex_program = {1, 2},
                        .pixel_shader = "ps",
                        .pixel_program = {3},
                        .per_prim_args = 1,
                        .args = {{.type = 1, .literal = {1, 2, 3, 4}}, {.type = 5, .value = 7}, {.type = 7}}};
  testing::PassSpec plain{.args = {{.type = 2, .value = 9}}};
  testing::AnimSpec anim{.name = "anim",
                         .frames = 12,
                         .bone_names = {1, 2},
                         .notes = {{1, 0.25f}},
                         .trans = testing::AnimTrackSpec{3, true},
                         .quat = testing::AnimTrackSpec{2, false},
                         .data_byte = {1, 2},
                         .data_short = {3},
                         .data_int = {4},
                         .indices = {1, 2}};
  // From 256 frames on the indices are 16-bit instead of bytes, so 12 and 300 frames put one
  // animation on each side of that rule.
  testing::AnimSpec wide = anim;
  wide.name = "wide", wide.frames = 300, wide.trans = testing::AnimTrackSpec{0, false};
  testing::ZoneSpec spec;
  spec.script_strings = {"tag_origin", "j_a", "j_b"};
  // The data appended below has to follow the order of these entries: technique set, two
  // animations, model, text.
  spec.entries = {{7, kInline}, {4, kInline}, {4, kInline}, {5, kInline}, {23, kInline}};
  spec.data.append(testing::technique_set_with(
      game, "tech",
      {{.slot = 1, .name = "a", .passes = {lit, plain}}, {.slot = 2, .name = "b", .passes = {plain, lit, plain}}}));
  spec.data.append(testing::xanim_parts(game, anim));
  spec.data.append(testing::xanim_parts(game, wide));
  if (game == OptionalGame::Ostvald) {
    spec.data.append(testing::ostvald_model({.name = "m",
                                             .num_bones = 3,
                                             .num_root_bones = 1,
                                             .bone_names = {0, 1, 2},
                                             .parents = {0, 1},
                                             .quats = {{1, 2, 3, 4}, {5, 6, 7, 8}},
                                             .trans = {{1, 2, 3}, {4, 5, 6}}}));
  } else {
    testing::GrenmarkModelSpec m;
    m.name = "m", m.num_bones = 3, m.num_root_bones = 1, m.bone_names = {0, 1, 2}, m.parents = {0, 1};
    m.quats = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    m.trans = {{1, 2, 3}, {4, 5, 6}};
    m.base_mats.resize(3);
    spec.data.append(testing::grenmark_model(m));
  }
  spec.data.append(testing::localize_entry("KEY", "value"));
  if (game == OptionalGame::Ostvald) {
    spec.entries.push_back({33, kInline});
    spec.data.append(testing::string_table("t.csv", 2, {"a", "b", "c", "d"}));
  } else {
    // The string table is type 37 here and 33 for the other game. Its entry goes last because its
    // data does.
    spec.entries.push_back({37, kInline});
    spec.data.append(testing::grenmark_string_table("t.csv", 2, {"a", "b", "c", "d"}));
  }
  return testing::ulkor_zone_image(spec);
}

void check(const drelk::optional_zone::Game& game, std::span<const std::uint8_t> image, std::uint8_t stop) {
  const std::string d = testing::drelk::optional_reference::walk_difference(game, image, stop);
  if (d.empty()) return;
  std::fprintf(stderr, "the walk and the reference differ: %s\n", d.c_str());
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> seeds[] = {seed(OptionalGame::Ostvald), seed(OptionalGame::Grenmark)};
  // Same order as the seeds, since one index picks both.
  const drelk::optional_zone::Game* games[] = {&ulkor::ulkor_game(), &peskar::peskar_game()};
  std::span<const std::uint8_t> in(data, size);
  for (int g = 0; g < 2; ++g) {
    check(*games[g], in, drelk::optional_zone::kNoStop);
    if (size < 2) continue;
    // Up to 16 edits of three bytes each (offset, value) on the game's
    // valid zone, which may also be cut short.
    std::vector<std::uint8_t> z = seeds[g];
    // With data[1] = 5 and ten input bytes, six edits would end at 20, so end is 10: bytes 2 to 7
    // make two edits and the incomplete triple after them is ignored.
    const std::size_t end = std::min<std::size_t>(size, 2 + 3 * (1 + data[1] % 16));
    // The offset is high byte first, so 1 and 2 give 258, wrapped to the image size.
    for (std::size_t i = 2; i + 2 < end; i += 3)
      z[(static_cast<std::size_t>(data[i]) << 8 | data[i + 1]) % z.size()] = data[i + 2];
    // The low seven bits are the part kept, in 128ths: 0xC0 keeps half, 0x80 nothing. The cut
    // comes after the edits because an empty image would make their modulo divide by zero.
    if (data[0] & 0x80) z.resize(z.size() * (data[0] & 0x7F) / 128);
    // Only when both top bits are set do the low six become the stop value; 0xC5 stops at 5 and
    // also asks for six edits.
    check(*games[g], z,
          (data[1] & 0xC0) == 0xC0 ? static_cast<std::uint8_t>(data[1] & 0x3F) : drelk::optional_zone::kNoStop);
  }
  return 0;
}
