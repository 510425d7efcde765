// The zone walk both optional games share, on zones of each game: technique
// passes counted by their rule, animation parts sized by rules nested in
// their unions, nested structs cut short by their parent, model rotations;
// every zone is also walked by the reference walk and must read the same.
#include <gtest/gtest.h>

#include <cstring>

#include "drelk/generic/access.hpp"
#include "drelk/optional_zone/convert.hpp"
#include "drelk/optional_zone/walk.hpp"
#include "peskar/convert/convert.hpp"
#include "peskar/zone/reader.hpp"
#include "testing/drelk/optional_zone/reference_walk.hpp"
#include "testing/peskar/kinds_writer.hpp"
#include "testing/ulkor/asset_writer.hpp"
#include "testing/ulkor/zone_writer.hpp"
#include "ulkor/convert/convert.hpp"
#include "ulkor/zone/reader.hpp"

namespace {

namespace oz = drelk::optional_zone;
namespace gv = drelk::gv;
using drelk::GenericStruct;
using testing::kInline;
using testing::OptionalGame;

// Writes small zones with known contents for each game, walks them and checks the generic structs
// that come back. The walk helper reads the image, requires a complete result and holds it to the
// reference walk; the tests then go down from an asset's value through nested members with
// structs, and compare leaf bytes with bytes_of. A text asset closes each zone, so a wrong size in
// anything before it shows up as a misread text. The last test goes one step further and converts
// the model it has read.
struct GameCase {
  const char* name;
  OptionalGame game;
  // A getter and not the game itself, so the table holds only an address and the game is first
  // asked for inside walk.
  const oz::Game& (*walk)();
};
const GameCase kGames[] = {{"Ostvald", OptionalGame::Ostvald, ulkor::ulkor_game},
                           {"Grenmark", OptionalGame::Grenmark, peskar::peskar_game}};

// Walks the image; the zone must read whole, and as the reference reads it.
oz::Zone walk(const GameCase& g, const std::vector<std::uint8_t>& image) {
  auto zone = oz::read_zone(g.walk(), image);
  EXPECT_TRUE(zone) << zone.error().to_string();
  // EXPECT_TRUE does not leave the function, so this return keeps a failed result from being
  // dereferenced. The callers then fail on the missing assets.
  if (!zone) return {};
  // A zone can come back and still carry an error, so success of the read alone does not show that
  // it was read whole.
  EXPECT_FALSE(zone->error) << *zone->error;
  EXPECT_EQ(testing::drelk::optional_reference::walk_difference(g.walk(), image), "");
  return std::move(*zone);
}

// The span owns nothing; the tests keep the zone in a local for as long as they look into it.
std::span<const GenericStruct> structs(const GenericStruct& s, std::string_view member) {
  return drelk::generic_get_structs(s, member);
}
std::vector<std::uint8_t> bytes_of(const GenericStruct& s, std::string_view member) {
  // get_if gives null for a null pointer as well as for a member of another kind. Both become an
  // empty vector, which then fails the caller's comparison.
  const auto* b = std::get_if<gv::Bytes>(drelk::generic_struct_member(s, member));
  return b ? std::vector<std::uint8_t>(b->data.begin(), b->data.end()) : std::vector<std::uint8_t>{};
}
std::vector<std::uint8_t> words(std::initializer_list<std::uint32_t> w) {
  testing::Stream s;
  for (std::uint32_t v : w) s.u32(v);
  return s.bytes;
}

// The text is found intact only if the assets before it took exactly their own bytes. The ASSERT
// here returns from this helper only, so the calling test goes on after a failure.
void expect_after(const oz::Zone& zone, std::size_t index) {
  ASSERT_GT(zone.assets.size(), index);
  EXPECT_EQ(zone.assets[index].name, "AFTER");
  EXPECT_EQ(drelk::generic_get_string(zone.assets[index].value, "value"), "in step");
}

TEST(OptionalZoneWalk, TechniquePassesFollowTheirCount) {
  testing::PassSpec lit{.vertex_shader = "vs_lit",
                        .vertex_program = {0xFFFE0300u, 7, 9},
                        .pixel_shader = "ps_lit",
                        .pixel_program = {0xFFFF0300u},
                        .per_prim_args = 1,
                        .per_obj_args = 1,
                        .args = {{.type = 3, .dest = 4, .value = 0x00010002u},
                                 {.type = 1, .dest = 8, .literal = {0.5f, 1, 2, 4}},
                                 {.type = 7, .dest = 1, .literal = {-1, 0, 0, 1}}}};
  // Shadow has only a pixel shader and one argument, and bare has neither shaders nor arguments,
  // so passes of unequal length follow each other in one technique.
  testing::PassSpec shadow{.pixel_shader = "ps_shadow", .args = {{.type = 2, .dest = 0, .value = 0xCAFEu}}};
  testing::PassSpec bare{};
  for (const GameCase& g : kGames) {
    SCOPED_TRACE(g.name);
    testing::ZoneSpec spec;
    spec.entries = {{7, kInline}, {23, kInline}};
    // The number of slots differs by game. Filling the first and the last one makes the walk cover
    // the whole slot table.
    const std::uint32_t last = testing::technique_slots(g.game) - 1;
    spec.data.append(testing::technique_set_with(g.game, "mc_lit",
                                                 {{.slot = 0, .name = "lit", .passes = {lit, shadow}},
                                                  {.slot = last, .name = "depth", .passes = {bare, lit, shadow}}}));
    spec.data.append(testing::localize_entry("AFTER", "in step"));
    oz::Zone zone = walk(g, testing::ulkor_zone_image(spec));
    ASSERT_EQ(zone.assets.size(), 2u);
    expect_after(zone, 1);
    EXPECT_EQ(zone.assets[0].name, "mc_lit");
    auto techniques = structs(zone.assets[0].value, "techniques");
    // Only the two filled slots yield a struct; the empty ones between them leave no placeholder,
    // so "depth" is at index 1 whatever its slot was.
    ASSERT_EQ(techniques.size(), 2u);
    EXPECT_EQ(drelk::generic_get_string(techniques[0], "name"), "lit");
    EXPECT_EQ(drelk::generic_get_string(techniques[1], "name"), "depth");
    auto passes = structs(techniques[0], "passArray");
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(structs(techniques[1], "passArray").size(), 3u);
    // The passes lie inside the technique's own bytes: 8 bytes ahead of them and 20 for each pass,
    // 48 for two.
    EXPECT_EQ(techniques[0].raw.size(), 8u + 2 * 20);

    // The first pass: its shaders, their programs and the arguments whose
    // union holds a literal.
    auto vs = structs(passes[0], "vertexShader");
    ASSERT_EQ(vs.size(), 1u);
    EXPECT_EQ(drelk::generic_get_string(vs[0], "name"), "vs_lit");
    auto prog = structs(vs[0], "prog");
    ASSERT_EQ(prog.size(), 1u);
    auto load = structs(prog[0], "loadDef");
    ASSERT_EQ(load.size(), 1u);
    EXPECT_EQ(bytes_of(load[0], "program"), words({0xFFFE0300u, 7, 9}));
    auto args = structs(passes[0], "args");
    ASSERT_EQ(args.size(), 3u);
    std::vector<std::size_t> literal_members;
    for (const GenericStruct& a : args) {
      auto u = structs(a, "u");
      ASSERT_EQ(u.size(), 1u);
      literal_members.push_back(u[0].members.size());
    }
    // The argument type decides whether the union has a member to show: type 3 leaves it without
    // one, while types 1 and 7 each give the literal.
    EXPECT_EQ(literal_members, (std::vector<std::size_t>{0, 1, 1}));
    auto u = structs(args[1], "u");
    auto floats = bytes_of(u[0], "literalConst");
    ASSERT_EQ(floats.size(), 16u);
    float first;
    // Copied out because the member is held as plain bytes; reading them through a float pointer
    // would break the aliasing rules.
    std::memcpy(&first, floats.data(), 4);
    EXPECT_EQ(first, 0.5f);
    // The second pass, read after all of the first.
    auto ps = structs(passes[1], "pixelShader");
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(drelk::generic_get_string(ps[0], "name"), "ps_shadow");
    EXPECT_EQ(structs(passes[1], "args").size(), 1u);
  }
}

TEST(OptionalZoneWalk, AnimationPartsAreReadToTheSizeTheirRulesGive) {
  struct Case {
    std::uint16_t frames;
    // An empty optional leaves the track out of the zone, and the walk must then give no struct
    // for it.
    std::optional<testing::AnimTrackSpec> trans, quat;
  };
  const Case cases[] = {
      {10, testing::AnimTrackSpec{5, true}, testing::AnimTrackSpec{2, false}},    // byte indices
      {300, testing::AnimTrackSpec{1, false}, testing::AnimTrackSpec{3, false}},  // 16-bit indices
      {40, testing::AnimTrackSpec{4, false}, std::nullopt},
      {12, std::nullopt, testing::AnimTrackSpec{6, false}},
  };
  for (const GameCase& g : kGames) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(g.name) + " frames " + std::to_string(c.frames));
      testing::AnimSpec a{.name = "pb_walk",
                          .frames = c.frames,
                          .bone_names = {1, 2, 3},
                          .notes = {{4, 0.5f}, {5, 1.0f}},
                          .trans = c.trans,
                          .quat = c.quat,
                          .data_byte = {9, 8, 7},
                          .data_short = {0x1111, 0x2222},
                          .data_int = {0xDEADBEEFu},
                          .indices = {1, 2, 3, 4, 5}};
      testing::ZoneSpec spec;
      spec.entries = {{4, kInline}, {4, kInline}, {23, kInline}};
      spec.data.append(testing::xanim_parts(g.game, a));
      // The same content again under another name: the second animation reads correctly only if
      // the first one ended exactly where its rules say.
      a.name = "pb_run";
      spec.data.append(testing::xanim_parts(g.game, a));
      spec.data.append(testing::localize_entry("AFTER", "in step"));
      oz::Zone zone = walk(g, testing::ulkor_zone_image(spec));
      ASSERT_EQ(zone.assets.size(), 3u);
      EXPECT_EQ(zone.assets[0].name, "pb_walk");
      EXPECT_EQ(zone.assets[1].name, "pb_run");
      expect_after(zone, 2);
      const GenericStruct& anim = zone.assets[0].value;
      EXPECT_EQ(bytes_of(anim, "dataInt"), words({0xDEADBEEFu}));
      auto indices = structs(anim, "indices");
      ASSERT_EQ(indices.size(), 1u);
      // Five indices take 5 bytes below 256 frames and 10 bytes from there on, and the union
      // member that is present changes with them.
      EXPECT_EQ(bytes_of(indices[0], c.frames < 256 ? "_1" : "_2").size(), c.frames < 256 ? 5u : 10u);
      auto delta = structs(anim, "deltaPart");
      ASSERT_EQ(delta.size(), 1u);
      for (bool translation : {true, false}) {
        const auto& track = translation ? c.trans : c.quat;
        auto part = structs(delta[0], translation ? "trans" : "quat");
        // Without a track there is no part[0] to look at, so the remaining checks are skipped.
        if (!track) {
          EXPECT_TRUE(part.empty());
          continue;
        }
        ASSERT_EQ(part.size(), 1u);
        // Compares the whole struct, so a wrong length fails as well as a wrong byte. The length
        // depends on the track and on the frame count.
        EXPECT_EQ(std::vector<std::uint8_t>(part[0].raw.begin(), part[0].raw.end()),
                  testing::anim_track_struct(translation, *track, c.frames));
        auto data = structs(part[0], "u");
        ASSERT_EQ(data.size(), 1u);
        auto frames = structs(data[0], "frames");
        ASSERT_EQ(frames.size(), 1u);
        // The translation's frames sit in a union of their own (bytes or
        // 16-bit triples); the rotation's are the pointer itself.
        std::vector<std::uint8_t> got;
        if (translation) {
          auto which = structs(frames[0], "frames");
          ASSERT_EQ(which.size(), 1u);
          // The track's small flag picks the byte triples, otherwise the 16-bit ones; asking for
          // the member that is not there would give no bytes.
          got = bytes_of(which[0], track->small ? "_1" : "_2");
        } else {
          got = bytes_of(frames[0], "frames");
        }
        EXPECT_EQ(got, testing::anim_track_frames(translation, *track));
      }
    }
  }
}

TEST(OptionalZoneWalk, NestedStructsPastTheirParentsBytesReadAsZeros) {
  // A track of one key ends within its union: the union is read from the
  // bytes there are, the rest zeros.
  for (const GameCase& g : kGames) {
    SCOPED_TRACE(g.name);
    testing::AnimSpec a{.name = "pb_still",
                        .frames = 2,
                        .trans = testing::AnimTrackSpec{0, true},
                        .quat = testing::AnimTrackSpec{0, false}};
    testing::ZoneSpec spec;
    spec.entries = {{4, kInline}, {23, kInline}};
    spec.data.append(testing::xanim_parts(g.game, a));
    spec.data.append(testing::localize_entry("AFTER", "in step"));
    oz::Zone zone = walk(g, testing::ulkor_zone_image(spec));
    expect_after(zone, 1);
    // Needed although expect_after has checked the size, because a failed ASSERT in the helper
    // does not end this test.
    ASSERT_FALSE(zone.assets.empty());
    auto delta = structs(zone.assets[0].value, "deltaPart");
    ASSERT_EQ(delta.size(), 1u);
    struct Want {
      const char* member;
      std::size_t raw, union_size;
    };
    // Raw is the size of the track as read, union_size the full size of its union. The translation
    // is cut short at 16 bytes against a union of 32, the rotation at 8 against 8.
    for (Want w : {Want{"trans", 16, 32}, Want{"quat", 8, 8}}) {
      auto part = structs(delta[0], w.member);
      ASSERT_EQ(part.size(), 1u) << w.member;
      ASSERT_EQ(part[0].raw.size(), w.raw) << w.member;
      auto u = structs(part[0], "u");
      ASSERT_EQ(u.size(), 1u) << w.member;
      // The union starts 4 bytes into the track. The translation thus has 16 - 4 = 12 real bytes
      // and 20 zeros, the rotation 4 real bytes and 4 zeros.
      std::vector<std::uint8_t> want(part[0].raw.begin() + 4, part[0].raw.end());
      want.resize(w.union_size, 0);
      EXPECT_EQ(std::vector<std::uint8_t>(u[0].raw.begin(), u[0].raw.end()), want) << w.member;
    }
  }
}

TEST(OptionalZoneWalk, ModelsHoldFourRotationValuesAndFourOffsetFloatsPerNonRootBone) {
  // One entry per non-root bone: four bones with one root make three. The values include both
  // signs and 32767, and must come back unchanged, so any scaling or normalising on the way would
  // fail.
  const std::vector<std::array<std::int16_t, 4>> quats = {{1, -2, 3, 32767}, {-5, 6, -7, 8}, {0, 0, 16384, -16384}};
  for (const GameCase& g : kGames) {
    SCOPED_TRACE(g.name);
    testing::ZoneSpec spec;
    spec.script_strings = {"tag_origin", "j_a", "j_b", "j_c"};
    spec.entries = {{5, kInline}, {23, kInline}};
    if (g.game == OptionalGame::Ostvald) {
      spec.data.append(testing::ostvald_model({.name = "body",
                                               .num_bones = 4,
                                               .num_root_bones = 1,
                                               .bone_names = {0, 1, 2, 3},
                                               .parents = {0, 1, 2},
                                               .quats = quats,
                                               .trans = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
                                               .radius = 12}));
    } else {
      testing::GrenmarkModelSpec m;
      m.name = "body", m.num_bones = 4, m.num_root_bones = 1, m.bone_names = {0, 1, 2, 3}, m.parents = {0, 1, 2};
      m.quats = quats;
      m.trans = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
      // One entry for each of the four bones, root included, unlike the quats and trans above,
      // which leave the root out.
      m.base_mats.resize(4);
      spec.data.append(testing::grenmark_model(m));
    }
    spec.data.append(testing::localize_entry("AFTER", "in step"));
    oz::Zone zone = walk(g, testing::ulkor_zone_image(spec));
    ASSERT_EQ(zone.assets.size(), 2u);
    expect_after(zone, 1);
    // The converters need a way to translate asset links. This one answers with an empty link, as
    // nothing checked below depends on links.
    const oz::AssetRemap remap = [](const drelk::AssetLink&) { return drelk::AssetLink{}; };
    // One converter takes the model with the script strings, the other the whole zone; from here
    // on both results meet the same expectations.
    drelk::XModelAsset model = g.game == OptionalGame::Ostvald
                                   ? ulkor::ulkor_convert_model(zone.assets[0].value, zone.script_strings, remap)
                                   : peskar::peskar_convert_model(zone, zone.assets[0].value, remap);
    EXPECT_EQ(model.name, "body");
    EXPECT_EQ(model.quats, quats);
    // The zone holds four floats per offset; each bone gets its own three.
    EXPECT_EQ(model.trans, (std::vector<drelk::Vec3f>{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
    // The zone stores bone names as indices into the script strings; 0 to 3 must come out as the
    // four texts in that order.
    EXPECT_EQ(model.bone_names, (std::vector<std::string>{"tag_origin", "j_a", "j_b", "j_c"}));
    EXPECT_EQ(model.base_mats.size(), 4u);
  }
}

}  // namespace
