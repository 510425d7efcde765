// The gun's name and selection rules: weapon specs, camo selections, camo
// resolution, the hidden-tag rule, material-name rules, lens geometry, the
// Grenmark camo lookup, the custom camo keys and images.
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "drelk/qzd/archive.hpp"
#include "testing/drelk/qzd/writer.hpp"
#include "testing/drelk/qzi/writer.hpp"

#include "base/hash.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/gunmodel/custom_camo_image.hpp"
#include "game/gunmodel/grenmark_camo.hpp"
#include "game/gunmodel/lookups.hpp"
#include "game/gunmodel/sources.hpp"
#include "game/gunmodel/surfaces.hpp"

namespace gunmodel {
namespace {

namespace fs = std::filesystem;

TEST(WeaponSpec, SplitsNameAndAttachments) {
  struct Case {
    std::string spec, weapon;
    std::vector<std::string_view> attachments;
  };
  // The first colon splits the spec, so a second one stays inside the attachment, as in a:b. In
  // the fourth case the empty piece between the two plus signs gives no attachment, and irlaser is
  // dropped while reflex after it is kept.
  const std::vector<Case> cases = {
      {"ak47", "ak47", {}},
      {"ak47:", "ak47", {}},
      {"m16:acog+gl", "m16", {"acog", "gl"}},
      {"m16:acog++irlaser+reflex", "m16", {"acog", "reflex"}},
      {"m16:a:b", "m16", {"a:b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    WeaponSpec s = split_weapon_spec(c.spec);
    EXPECT_EQ(s.weapon, c.weapon);
    EXPECT_EQ(s.attachments, c.attachments);
  }
}

TEST(GunCamo, FieldsAndClamps) {
  // Every field above the id is out of range here: the shape bits hold 7 and come back as 6, the
  // colour bits hold 15 and come back as 7, and the size bits are all set and come back as 2. The
  // low 16 bits are the id and pass through whole.
  GunCamo c{0xFFF7'1234u};
  EXPECT_EQ(c.camo_id(), 0x1234u);
  EXPECT_EQ(c.reticle_shape(), 6);
  EXPECT_EQ(c.reticle_colour(), 7);
  EXPECT_EQ(c.reticle_size(), 2);
  // Values within range come back unchanged, which pins the positions: shape from bit 16, colour
  // from bit 20, size from bit 24.
  GunCamo d{(5u << 16) | (2u << 20) | (1u << 24) | 3u};
  EXPECT_EQ(d.reticle_shape(), 5);
  EXPECT_EQ(d.reticle_colour(), 2);
  EXPECT_EQ(d.reticle_size(), 1);
}

TEST(WeaponSource, PrefixesAndCamoResolution) {
  EXPECT_EQ(weapon_source("peskar_ak47"), WeaponSource::Grenmark);
  EXPECT_EQ(weapon_source("tosvik_kar98"), WeaponSource::Sorrel);
  EXPECT_EQ(weapon_source("ulkor_fal"), WeaponSource::Ostvald);
  // The underscore is part of the prefix, so the bare word falls to the default source.
  EXPECT_EQ(weapon_source("ulkor"), WeaponSource::Harnak);
  EXPECT_EQ(weapon_source("ak47"), WeaponSource::Harnak);
  struct Case {
    std::string weapon;
    std::uint32_t camo;
    bool custom;
    CamoChoice want;
  };
  using F = MasteryFinish;
  // Camo 6 on the m16 turns into base camo 1 with the gold finish and camo 200 into base camo 1
  // with platinum, while camo 3 passes through. The custom flag tells whether the slot behind 304
  // is filled; for the Grenmark gun a filled slot still resolves to camo 0.
  const std::vector<Case> cases = {
      {"ak47", 6, false, {6, F::None}},        // its own gold model
      {"m16", 6, false, {1, F::Gold}},
      {"m16", 200, false, {1, F::Platinum}},
      {"m16", 3, false, {3, F::None}},
      {"m16", 304, false, {0, F::None}},       // an empty custom slot
      {"m16", 304, true, {1, F::None}},        // a filled one
      {"peskar_ak47", 304, true, {0, F::None}},
      {"p99", 6, false, {6, F::None}},         // not a camo weapon
      {"p99", 200, false, {200, F::None}},
      {"winchester1200", 200, false, {1, F::Platinum}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weapon + " " + std::to_string(c.camo));
    EXPECT_EQ(resolve_camo(c.weapon, weapon_source(c.weapon), c.camo, c.custom), c.want);
  }
}

TEST(HiddenTags, AnyVariantShowsOrHides) {
  const HideTags base = {"a", "b", "c"};
  struct Case {
    std::vector<HideTags> variants;
    HideTags want;
  };
  // No variants leave the base set as it is, while one variant that hides nothing shows
  // everything. In the fifth case the first variant lacks b and c and the second lacks a and c, so
  // the whole base set is shown, and e stays hidden because a variant hides it beyond the base.
  const std::vector<Case> cases = {
      {{}, {"a", "b", "c"}},
      {{{"a", "b", "c"}}, {"a", "b", "c"}},
      {{{"a", "b"}}, {"a", "b"}},                 // c shown
      {{{"a", "b", "c", "d"}}, {"a", "b", "c", "d"}},  // d hidden beyond the base
      {{{"a"}, {"b", "e"}}, {"e"}},               // each variant shows what it lacks
      {{{}}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(apply_hidden_tag_rule(base, c.variants), c.want);
}

// One matching name in the list is enough and the word may sit anywhere in it, but the match minds
// case: SILENCER in capitals does not count.
TEST(Suppressor, NamedLikeASuppressor) {
  EXPECT_TRUE(mentions_suppressor(std::vector<std::string>{"mtl_x", "mtl_silencer_a"}));
  EXPECT_TRUE(mentions_suppressor(std::vector<std::string>{"suppressor"}));
  EXPECT_FALSE(mentions_suppressor(std::vector<std::string>{"SILENCER", "mtl_barrel"}));
  EXPECT_FALSE(mentions_suppressor(std::vector<std::string>{}));
}

// Puts the materials into the zone in the order given, so that a case's index is also its asset
// index. The raw file at the end has a name that looks like a weapon material, which shows that
// the rules go by asset type and not by name alone.
drelk::Zone material_zone(std::vector<std::pair<std::string, bool>> materials) {
  drelk::Zone z;
  for (auto& [name, detail] : materials) {
    drelk::MaterialAsset m;
    m.name = name;
    drelk::MaterialTexture t;
    // The detail map is recognised by its name hash; the other value is a texture of some other
    // kind, so the material still has one texture.
    t.name_hash = detail ? kDetailMapHash : 0x1234;
    m.textures.push_back(t);
    z.assets.push_back({static_cast<std::uint32_t>(drelk::AssetType::Material), std::move(m)});
  }
  z.assets.push_back({static_cast<std::uint32_t>(drelk::AssetType::RawFile), drelk::RawFileAsset{"mc/mtl_weapon_x", {}}});
  return z;
}

TEST(SurfaceRules, WeaponMasteryLensAndCrosshair) {
  struct Case {
    std::string name;
    bool detail;
    bool camo, mastery, lens, crosshair;
  };
  // The rules differ in how they treat case and the detail map. The capital M16 name takes a camo
  // but no mastery finish, and the usp silencer takes the finish only with a detail map, though it
  // takes a camo without one. Glass is the reverse of the capitals: a finish but no camo. The lens
  // rule ignores case and needs the word lens set off by an underscore, so scopelens is no lens.
  const std::vector<Case> cases = {
      {"mc/mtl_weapon_m16", true, true, true, false, false},
      {"MC/MTL_WEAPON_M16", true, true, false, false, false},
      {",,mc/mtl_weapon_m16", true, true, true, false, false},
      {"mc/mtl_weapon_m16_glass", true, false, true, false, false},
      {"mc/mtl_weapon_usp", false, true, true, false, false},
      {"mc/mtl_weapon_usp_silencer", false, true, false, false, false},
      {"mc/mtl_weapon_usp_silencer", true, true, true, false, false},
      {"mc/mtl_weapon_m16_sights", true, false, false, false, false},
      {"mc/mtl_weapon_scopelens", true, false, false, false, false},
      {"mc/mtl_pka_reticle_crosshair", false, false, false, false, true},
      {"mc/mtl_acog_crosshair", false, false, false, false, false},
      {"mc/mtl_weapon_acog_lens", false, false, false, true, false},
      {"x_telescopic_lens_y", false, false, false, true, false},
      {"mc/mtl_m16_SCOPE_LENS", false, false, false, true, false},
  };
  std::vector<std::pair<std::string, bool>> mats;
  for (const Case& c : cases) mats.push_back({c.name, c.detail});
  const drelk::Zone z = material_zone(mats);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(material_takes_camo(z, i), c.camo);
    EXPECT_EQ(material_takes_mastery_finish(z, i), c.mastery);
    // The last argument selects what is looked for: false asks for a lens, true for a crosshair.
    // The acog crosshair matches neither, the pka reticle one just the second.
    EXPECT_EQ(lens_material_match(z, i, "m", false), c.lens);
    EXPECT_EQ(lens_material_match(z, i, "m", true), c.crosshair);
  }
  // Not a material, or outside the zone: no rule matches.
  for (std::size_t i : {cases.size(), cases.size() + 5}) {
    // The first index is the raw file that material_zone adds last; the second lies past the end
    // of the assets, which number one more than the cases.
    EXPECT_FALSE(material_takes_camo(z, i));
    EXPECT_FALSE(material_takes_mastery_finish(z, i));
    EXPECT_FALSE(lens_material_match(z, i, "m", false));
  }
}

TEST(SurfaceRules, LensGeometryAcrossTheBarrel) {
  drelk::XModelAsset m;
  drelk::ModelSurface s;
  // The box is 30 inches long in x, 1 wide in y and 2 high in z, with x running along the barrel.
  for (auto p : {drelk::Vec3f{0, 0, 0}, drelk::Vec3f{30, 1, 0}, drelk::Vec3f{0, 0, 2}}) {
    drelk::PackedVertex v;
    v.position = p;
    s.vertices.push_back(v);
  }
  // The first value holds the bone index shifted left by six bits, so bone 3 is stored as 192 and
  // has to be shifted back for the expected result below.
  s.rigid_lists = {{3 << 6, 3, 0, 1}};
  m.surfaces.push_back(s);
  LensGeom g = lens_geometry(m, 0);
  EXPECT_NEAR(g.radius, 0.0254f, 1e-6f);  // half of 2 inches; the barrel's 30 inches do not count
  EXPECT_EQ(g.bone, std::optional<std::uint32_t>(3));
  // The centre is the middle of the box, (15, 0.5, 1) in inches, turned into the outside axes and
  // scaled to metres: x stays, the old z becomes y, and the old y becomes z with its sign
  // reversed.
  EXPECT_NEAR(g.centre.x, 15 * 0.0254f, 1e-6f);
  EXPECT_NEAR(g.centre.y, 1 * 0.0254f, 1e-6f);   // outside z
  EXPECT_NEAR(g.centre.z, -0.5f * 0.0254f, 1e-6f);  // outside -y
  // A surface index past the end gives a zero radius at the origin and bone 0, not an absent bone.
  EXPECT_EQ(lens_geometry(m, 4), (LensGeom{0, glm::vec3(0), 0}));
}

// The improved look is the default. It goes off for the exact word harnak in either case, while an
// unset value, an empty one or a longer word that begins with it leaves it on.
TEST(SurfaceRules, GunLookSwitch) {
  EXPECT_TRUE(gun_look_improved_from(std::nullopt));
  EXPECT_FALSE(gun_look_improved_from("HARNAK"));
  EXPECT_FALSE(gun_look_improved_from("harnak"));
  EXPECT_TRUE(gun_look_improved_from(""));
  EXPECT_TRUE(gun_look_improved_from("harnak2"));
}

TEST(GrenmarkCamo, GroupsAndCamoRows) {
  std::unordered_map<std::string, std::vector<std::string>> rows;
  // Each material is named after its place in the row: m_eight is cell 8 and m_nine cell 9.
  // Together with cells 17 and 18 they test both sides of the range that takes the group in cell 4
  // and not the one in cell 3.
  std::vector<std::string> row = {"", "", "", "body", "parts", "m_body", "m_stock", "", "m_eight", "m_nine"};
  row.resize(19);
  row[17] = "m_seventeen";
  row[18] = "m_eighteen";
  rows["ak47"] = row;
  // With five cells the row has groups but no materials, so the lookup uses the fallback even for
  // a material called a, like its first group.
  rows["short"] = {"", "", "", "a", "b"};
  const std::vector<std::string> columns = {"BODY", "parts"};
  // Row 0 can be empty because camo row 0 returns the group without reading it. In row 2 the two
  // spellings show that just the lower-case gold is replaced by camo_gold_c.
  const std::vector<std::vector<std::string>> camo_rows = {{}, {"woodland_body", ""}, {"gold", "Gold"}};
  // The tables are a pointer and two spans, so rows, columns and camo_rows have to outlive t.
  GrenmarkCamoTables t{&rows, columns, camo_rows};
  using O = std::optional<std::string>;
  struct Case {
    std::string weapon, material;
    std::size_t row;
    std::optional<std::string_view> fallback;
    O want;
  };
  const std::vector<Case> cases = {
      {"ak47", "mc/mc/m_body", 0, {}, O("body")},
      {"AK47", ",M_BODY", 0, {}, O("body")},
      {"ak47", "m_nine", 0, {}, O("parts")},
      {"ak47", "m_eight", 0, {}, O("body")},
      {"ak47", "m_seventeen", 0, {}, O("parts")},
      {"ak47", "m_eighteen", 0, {}, O("body")},
      {"ak47", "m_body", 1, {}, O("woodland_body")},
      {"ak47", "m_nine", 1, {}, O("parts")},       // empty cell: the group
      {"ak47", "m_body", 2, {}, O("camo_gold_c")},
      {"ak47", "m_nine", 2, {}, O("Gold")},
      {"ak47", "m_body", 9, {}, O("body")},        // no such camo row
      {"ak47", "m_other", 1, "own_detail", O("own_detail")},
      {"ak47", "m_other", 1, {}, std::nullopt},
      {"ak47", ",,mc/", 0, {}, std::nullopt},       // empty after the prefixes
      {"short", "a", 0, "f", O("f")},
      {"nosuch", "m_body", 0, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weapon + " " + c.material);
    EXPECT_EQ(grenmark_camo_image(t, c.weapon, c.material, c.row, c.fallback), c.want);
  }
}

TEST(CustomCamoKeys, CountsWholeHexSegments) {
  struct Case {
    std::string key;
    std::optional<std::uint64_t> want;
  };
  const std::vector<Case> cases = {
      {"tarnwick/custom/ff/true", 0xff},
      {"tarnwick/custom/+FF", 0xff},
      {"tarnwick/custom/ffffffffffffffff/false", 0xffffffffffffffffull},
      {"tarnwick/custom/10000000000000000", std::nullopt},
      {"tarnwick/custom/0000000000000000f", 0xf},
      {"tarnwick/custom/+", std::nullopt},
      {"tarnwick/custom/", std::nullopt},
      {"tarnwick/custom//x", std::nullopt},
      {"tarnwick/custom/zz", std::nullopt},
      {"tarnwick/custom/-1", std::nullopt},
      {"tarnwick/gold-v2", std::nullopt},
  };
  CamoMaterialCache cache;
  std::size_t counted = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(custom_camo_key_fingerprint(c.key), c.want) << c.key;
    // The count reads the second half of the cache key, so the first half can be the same for all
    // entries and the handles can be empty. The key texts have to differ, since emplace drops a
    // repeated key and the total would then be short.
    cache.emplace(std::pair{std::uint64_t{1}, c.key}, eng::Handle<CamoMaterial>{});
    counted += c.want ? 1 : 0;
  }
  // Four of the keys parse: ff, +FF, the sixteen f digits and the f behind sixteen zeros.
  EXPECT_EQ(custom_camo_cache_count(cache), counted);
}

TEST(CustomCamoImage, FingerprintsAndRankColouring) {
  // The reference SipHash-2-4 vectors (key 00..0f): the empty input and 00..0e.
  const std::uint64_t k0 = 0x0706050403020100ull, k1 = 0x0f0e0d0c0b0a0908ull;
  EXPECT_EQ(siphash({}, k0, k1, 2, 4), 0x726fdb47dd0e0e31ull);
  // Fifteen bytes make one whole eight-byte word and a tail of seven, the longest tail that shares
  // the last word with the length byte.
  std::vector<std::uint8_t> fifteen(15);
  for (std::size_t i = 0; i < fifteen.size(); ++i) fifteen[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(siphash(fifteen, k0, k1, 2, 4), 0xa129ca6149be45e5ull);
  CustomCamo a;
  a.pattern = 7;
  a.count = 4;
  a.colours = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}}};
  // b differs from a in scale, rotation, finish and name, none of which changes the image. The
  // image fingerprints therefore agree, while the material fingerprints, which take in the first
  // three, do not.
  CustomCamo b = a;
  b.scale = 3;
  b.rotation = 45;
  b.finish = 1;
  b.name = "other";
  EXPECT_EQ(custom_camo_fingerprint(a), custom_camo_fingerprint(b));
  EXPECT_NE(custom_camo_material_fingerprint(a), custom_camo_material_fingerprint(b));
  b = a;
  // A change of one in a single channel is enough to change the fingerprint; with a count of 4 the
  // last colour is in use.
  b.colours[3] = {9, 9, 8};
  EXPECT_NE(custom_camo_fingerprint(a), custom_camo_fingerprint(b));

  // Equal shares of the four colours.
  auto texels = camo_colour_by_rank(camo_noise_field(7), a);
  std::array<std::size_t, 4> counts{};
  // Texels are four bytes apart. The fourth byte is left out of the comparison, as the colours
  // have three channels.
  for (std::size_t t = 0; t < texels.size(); t += 4) {
    for (std::size_t k = 0; k < 4; ++k)
      if (texels[t] == a.colours[k][0] && texels[t + 1] == a.colours[k][1] && texels[t + 2] == a.colours[k][2])
        counts[k] += 1;
  }
  // An equal share is 65536 / 4 = 16384 texels, and each count may be off by 64 at most.
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(static_cast<double>(counts[k]), 65536 / 4.0, 64.0) << k;
  // Solid: one colour everywhere.
  a.pattern = 8;
  texels = camo_colour_by_rank(camo_noise_field(8), a);
  // Looks at the red channel of every 997th texel, 66 samples in all, and expects the 255 of the
  // first colour.
  for (std::size_t t = 0; t < texels.size(); t += 4 * 997) EXPECT_EQ(texels[t], 255);
  EXPECT_EQ(camo_colour_count(a), 1u);
  a.pattern = 2;
  a.count = 9;
  // Counts outside 2 to 4 are brought to the nearer end, so 9 gives 4 and 0 gives 2.
  EXPECT_EQ(camo_colour_count(a), 4u);
  a.count = 0;
  EXPECT_EQ(camo_colour_count(a), 2u);
}

// The noise takes u below 1, so the wrap is tested just short of the right edge, with a small
// tolerance for the remaining distance.
TEST(CustomCamoImage, NoiseTilesAndImageHasNineLevels) {
  // Period cells wrap: the value at u = 1 equals the value at u = 0.
  for (std::uint32_t p : {2u, 3u, 8u})
    EXPECT_NEAR(camo_value_noise(0.999999f, 0.3f, p, 7), camo_value_noise(0.0f, 0.3f, p, 7), 1e-3f);
  CustomCamo c;
  c.pattern = 5;
  c.count = 2;
  c.colours = {{{0, 0, 0}, {255, 255, 255}, {}, {}}};
  // A noise pattern needs no image file, so the archives can be null.
  eng::Image img = custom_camo_image(c, nullptr);
  EXPECT_EQ(img.width, 256u);
  // 256 halves eight times before it reaches 1, which makes nine levels with the full size.
  EXPECT_EQ(img.mip_levels, 9u);
  EXPECT_TRUE(img.validate());
  // Level 8 is the 1x1 average: half black, half white.
  const std::uint8_t* last = img.data.data() + img.data.size() - 4;
  // The smallest level is stored last, so the final four bytes are its one texel. An even split of
  // 0 and 255 averages 127.5, and the tolerance of 2 leaves room for rounding on the way down.
  EXPECT_NEAR(last[0], 128, 2);
  // An index beyond the scale steps gives the same factor as step 8.
  EXPECT_EQ(custom_camo_scale_factor(12), 2.5f);
  EXPECT_EQ(custom_camo_scale_factor(8), 2.5f);
  EXPECT_EQ(custom_camo_scale_factor(0), 0.4f);
}

// A DXT1 image: two blocks, 8 x 4 texels, each block's four palette entries
// across every row (index i at column i).
std::vector<std::uint8_t> two_block_dxt1(std::size_t body_bytes = 16) {
  // A block is two little-endian 565 endpoints and then one index byte for each row. 0xE4 is 11 10
  // 01 00 in binary and is read from the low bits, so columns 0 to 3 take entries 0 to 3. The
  // endpoints 0xF800 and 0x001F are red and blue, 0x0000 and 0x07E0 black and green.
  std::vector<std::uint8_t> body = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4,   // red > blue: four colours
                                    0x00, 0x00, 0xE0, 0x07, 0xE4, 0xE4, 0xE4, 0xE4};  // black <= green: three and clear
  // A smaller size cuts off the second block while the header still claims 8 x 4 texels.
  body.resize(body_bytes);
  testing::QziHeader h;
  h.format = 11;  // DXT1
  h.flags = 2;    // one level
  h.width = 8;
  h.height = 4;
  return testing::write_qzi(h, body);
}

// A pattern image's brightness field: DXT1 decoded as BC1 (endpoints
// expanded, the middle colours by thirds or the half and clear black),
// resampled so that texel centres land on whole sample positions.
TEST(CustomCamoImage, PatternFieldOfADxt1Image) {
  const auto field = camo_pattern_field(two_block_dxt1());
  ASSERT_TRUE(field);
  // A texel covers 32 columns and 64 rows of the field. Column 16 maps to 16 / 256 * 8 - 0.5 = 0
  // and row 32 to 32 / 256 * 4 - 0.5 = 0, so no neighbour is blended in at the points read below.
  ASSERT_EQ(field->size(), 256u * 256u);
  // Red weighs 0.299, green 0.587 and blue 0.114. Entry 2 of the first block is two thirds red and
  // one third blue, 170 and 85, and entry 3 the reverse; entry 2 of the second block is half
  // green, 127.
  const float luma[8] = {0.299f * 255, 0.114f * 255, 0.299f * 170 + 0.114f * 85, 0.299f * 85 + 0.114f * 170,
                         0.0f,         0.587f * 255, 0.587f * 127,              0.0f};
  // Row 32 samples texel row 0 exactly; column 16 + 32 i samples texel i.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_NEAR((*field)[32 * 256 + 16 + 32 * i], luma[i], 1e-3f) << i;
  EXPECT_FALSE(camo_pattern_field(two_block_dxt1(8))) << "one block's data for two blocks";
  // Three bytes are too few for a header, and the result is empty.
  EXPECT_FALSE(camo_pattern_field(std::vector<std::uint8_t>{1, 2, 3}));
}

// A base-game pattern stored as DXT1 gives a camo of its colours by rank,
// not one colour.
TEST(CustomCamoImage, ABaseGamePatternStoredAsDxt1IsColouredByRank) {
  // The process id in the name keeps test runs at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("camo_pattern_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The entry's name is the one that pattern 3 is looked up by.
  testing::write_qzd_file(dir / "images.qzd", {{"images/weapon_camo_commando_tiger_red.qzi", two_block_dxt1()}});
  auto archives = drelk::qzd_mount_archives(std::vector{dir / "images.qzd"});
  ASSERT_TRUE(archives);
  CustomCamo c;
  c.pattern = 3;
  c.count = 2;
  c.colours = {{{0, 0, 0}, {255, 255, 255}, {}, {}}};
  const eng::Image img = custom_camo_image(c, archives->get());
  std::size_t white = 0;
  // The image holds black and white alone, so the red channel tells them apart.
  for (std::size_t t = 0; t < 256u * 256u; ++t) white += img.data[4 * t] == 255 ? 1 : 0;
  // Two colours by rank would give about 32768 white texels. The bounds, 16384 and 49152, are wide
  // but rule out an image of one colour.
  EXPECT_GT(white, 256u * 256u / 4);
  EXPECT_LT(white, 256u * 256u * 3 / 4);
  fs::remove_all(dir);
}

TEST(SorrelGuns, VariantsAndModelEntries) {
  // The gun's own attachment list is empty, so the allowed ones come from its variants, which
  // leaves scope alone. The three tag spellings of the plain variant fold into two hidden tags.
  SorrelCatalog cat = {
      {"Kar98",
       {{{}, {"vm_kar", ""}, {"w_kar"}, {"Tag_B", "tag_a", "TAG_A"}}, {{"scope"}, {"vm_kar_scope", ""}, {}, {}}},
       {}}};
  std::vector<std::string_view> none, scope = {"scope"}, other = {"grip"};
  auto plain = sorrel_gun_model_name(cat, "tosvik_kar98", none, false, 0);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->model, "vm_kar");
  EXPECT_EQ(plain->hide_tags, (HideTags{"tag_a", "tag_b"}));
  EXPECT_EQ(sorrel_gun_model_name(cat, "tosvik_kar98", scope, false, 1)->model, "vm_kar_scope");  // empty entry
  // Index 9 is past the end of the list and gives entry 0.
  EXPECT_EQ(sorrel_gun_model_name(cat, "tosvik_kar98", none, true, 9)->model, "w_kar");
  // The scope variant is found but has no world models. The model is then empty and is not taken
  // from the plain gun.
  EXPECT_EQ(sorrel_gun_model_name(cat, "tosvik_kar98", scope, true, 0)->model, "");
  // Without the tosvik_ prefix the name is not a Sorrel gun's, even though the catalogue has a gun
  // of that name.
  EXPECT_FALSE(sorrel_gun_model_name(cat, "kar98", none, false, 0));
  // An attachment the gun does not allow is left out: the plain gun.
  EXPECT_EQ(sorrel_gun_model_name(cat, "tosvik_kar98", other, false, 0)->model, "vm_kar");
}

TEST(LensDisc, ThirtyTwoSidedFan) {
  eng::Mesh disc = lens_disc(0.0127f);
  // The centre and 32 rim points make 33 vertices, and 32 triangles of three make 96 indices.
  EXPECT_EQ(disc.vertex_count(), 33u);
  EXPECT_EQ(disc.index_count(), 96u);
  EXPECT_TRUE(disc.validate());
  // Starts at 1 because vertex 0 is the centre, at distance zero.
  for (std::size_t i = 1; i < disc.positions.size(); ++i) {
    EXPECT_NEAR(glm::length(disc.positions[i]), 0.0127f, 1e-6f);
    EXPECT_EQ(disc.positions[i].z, 0.0f);
  }
  // Counter-clockwise seen from +z.
  const auto& idx = std::get<std::vector<std::uint16_t>>(disc.indices);
  // Takes the first triangle's two edges from the centre; their cross product points to the side
  // from which the triangle runs counter-clockwise.
  const glm::vec3 n = glm::cross(disc.positions[idx[1]] - disc.positions[idx[0]],
                                 disc.positions[idx[2]] - disc.positions[idx[0]]);
  EXPECT_GT(n.z, 0.0f);
}

}  // namespace
}  // namespace gunmodel

#include "game/gunmodel/text_filters.hpp"

namespace gunmodel {
namespace {

TEST(TextFilters, CamoNamesAndWeaponSpecs) {
  // Spaces are kept in camo names, while the number sign and the exclamation mark go.
  EXPECT_EQ(camo_name_filter("My Camo #1!", 16), "My Camo 1");
  EXPECT_EQ(camo_name_filter("ABCDEFGHIJKLMNOPQRS", 16), "ABCDEFGHIJKLMNOP");
  // Accented letters are dropped and not turned into plain ones, but the hyphen stays.
  EXPECT_EQ(camo_name_filter("Caf\u00e9 \u00c9t\u00e9-2", 16), "Caf t-2");
  EXPECT_EQ(camo_name_filter("#!?*", 16), "");
  // The limit counts kept characters: symbols in front do not use it up.
  EXPECT_EQ(camo_name_filter("!!!!ab", 2), "ab");
  EXPECT_EQ(weapon_spec_filter("m4_mp:acog+silencer", 48), "m4_mp:acog+silencer");
  // A weapon spec keeps the underscore, colon and plus sign that its syntax needs; a space or a
  // full stop goes.
  EXPECT_EQ(weapon_spec_filter("m4 :acog.x", 48), "m4:acogx");
  // Unlike the camo name filter, this limit counts characters before they are filtered: the 48
  // number signs use it up, and the letters behind them are not reached.
  EXPECT_EQ(weapon_spec_filter(std::string(48, '#') + "abcdefghijkl", 48), "");
  // A multi-byte character counts once.
  EXPECT_EQ(weapon_spec_filter("\u00e9ab", 2), "a");
}

}  // namespace
}  // namespace gunmodel

#include "tosvik/guns/tables.hpp"

namespace gunmodel {
namespace {

TEST(SorrelGuns, CatalogueFromTheGunTables) {
  tosvik::SorrelTables t;
  tosvik::SorrelGun kar;
  kar.name = "kar98";
  kar.attachments = {"scope", "bayonet"};
  t.guns.push_back(kar);
  // Builds a definition from its three lists, which are taken by value and moved into place.
  auto def = [](std::vector<std::string> gun, std::vector<std::string> world, std::vector<std::string> tags) {
    tosvik::SorrelWeaponDef d;
    d.gun_models = std::move(gun);
    d.world_models = std::move(world);
    d.hide_tags = std::move(tags);
    return d;
  };
  // The keys are in lower case because the catalogue looks definitions up by lower-cased name.
  t.weapon_defs["kar98_mp"] = def({"vm_kar"}, {"w_kar"}, {"TAG_SCOPE"});
  t.weapon_defs["kar98_scope_mp"] = def({"vm_kar_scope"}, {"w_kar_scope"}, {});
  SorrelCatalog cat = sorrel_catalog_from_tables(t);
  ASSERT_EQ(cat.size(), 1u);
  EXPECT_EQ(cat[0].variants.size(), 2u);  // no definition for the bayonet
  std::vector<std::string_view> none, scope = {"scope"}, bayonet = {"bayonet"};
  auto plain = sorrel_gun_model_name(cat, "tosvik_KAR98", none, false, 0);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->model, "vm_kar");
  EXPECT_EQ(plain->hide_tags, (HideTags{"tag_scope"}));
  EXPECT_EQ(sorrel_gun_model_name(cat, "tosvik_kar98", scope, true, 0)->model, "w_kar_scope");
  // No variant of its own: the plain gun.
  EXPECT_EQ(sorrel_gun_model_name(cat, "tosvik_kar98", bayonet, false, 0)->model, "vm_kar");
  // A pair with a definition of its own, asked for in either order.
  t.weapon_defs["kar98_bayonet_scope_mp"] = def({"vm_kar_both"}, {}, {});
  // The catalogue holds copies of the definitions' lists, so it has to be built again before the
  // added pair shows up.
  cat = sorrel_catalog_from_tables(t);
  // In the second list grip is not among the gun's attachments and is left out before the first
  // two are taken, so bayonet and scope remain.
  std::vector<std::string_view> both = {"scope", "bayonet"}, three = {"grip", "bayonet", "scope"};
  EXPECT_EQ(sorrel_gun_model_name(cat, "tosvik_kar98", both, false, 0)->model, "vm_kar_both");
  EXPECT_EQ(sorrel_gun_model_name(cat, "tosvik_kar98", three, false, 0)->model, "vm_kar_both");
}

}  // namespace
}  // namespace gunmodel
