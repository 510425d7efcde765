/*
 * Checks material conversion on zones built in memory. Most tests use a fixture that appends an
 * image, a technique set and a material linked to both, converts the newest material and inspects
 * the engine material or its side record. Others convert through separate apps to show that
 * nothing leaks between their records. The last test writes real archives to a scratch directory
 * and compares a run with prefetching to one without, down to image ids and pixel data.
 */
#include "game/content/material.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <tuple>

#include "drelk/qzd/archive.hpp"
#include "engine/core/app.hpp"
#include "engine/core/log.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/zone_routines.hpp"
#include "testing/drelk/qzd/writer.hpp"
#include "testing/drelk/qzi/writer.hpp"
#include "testing/drelk/wavelet/encoder.hpp"
#include "testing/scratch_dir.hpp"

namespace content {
namespace {

// Zone: 0 image "$white", 1 technique set, 2 the material under test.
struct Fixture {
  // Shared, so several content records can be built over the same zone while each has its own
  // caches.
  std::shared_ptr<std::vector<drelk::Zone>> zones = std::make_shared<std::vector<drelk::Zone>>(1);
  eng::Assets<eng::StandardMaterial> materials;
  eng::Assets<eng::Image> images;

  // Every call appends three assets, so a second material lands at index 5 and last() then means
  // that one. Use the returned reference before the next call, whose push_back can move the
  // assets.
  drelk::MaterialAsset& make(std::string name, std::string technique,
                             std::optional<std::pair<std::uint32_t, std::uint32_t>> bits = {},
                             std::string image = "$white") {
    auto& z = (*zones)[0];
    drelk::ImageAsset img;
    img.name = std::move(image);
    z.assets.push_back({6, img});
    drelk::TechniqueSetAsset ts;
    ts.name = std::move(technique);
    z.assets.push_back({5, ts});
    drelk::MaterialAsset m;
    m.name = std::move(name);
    // Leaves every slot without an entry. With `bits` given, slot 7, the first one the conversion
    // tries, points at them; otherwise the material has no render state at all.
    m.state_bits_entry.fill(255);
    m.technique_set = drelk::AssetLink{static_cast<std::uint32_t>(z.assets.size() - 1)};
    drelk::MaterialTexture t;
    // Semantic 2 makes this the texture the colour image is taken from.
    t.semantic = 2;
    // The technique set was pushed last and the image just before it, hence the distances 1 and 2
    // from the end.
    t.image = drelk::AssetLink{static_cast<std::uint32_t>(z.assets.size() - 2)};
    m.textures = {t};
    if (bits) {
      m.state_bits = {*bits};
      m.state_bits_entry[7] = 0;
    }
    z.assets.push_back({4, m});
    return drelk::asset_get<drelk::MaterialAsset>(z.assets.back().value);
  }
  std::size_t last() const { return (*zones)[0].assets.size() - 1; }
  MaterialInfos infos;
  std::vector<eng::AssetId> objectives;  // those of the last convert()
  // Builds a new content record per call, so the material cache starts empty and nothing is
  // answered from an earlier conversion. The pointer is null when the material was left out.
  std::pair<ConvertedMaterial, const eng::StandardMaterial*> convert() {
    Content c = new_model_spawn_ctx(zones, nullptr);
    auto r = convert_zone_material(c, 0, last(), materials, images, &infos);
    // Copied out because the content record ends with this call.
    objectives = c.objective_materials;
    return {r, r.material ? materials.get(*r.material) : nullptr};
  }
};

// Packs the first state word the way the conversion unpacks it: blend(5, 6) is 5 | 6 << 4 | 1 <<
// 8, or 0x165. The default operation 1 turns blending on.
std::uint32_t blend(std::uint32_t src, std::uint32_t dst, std::uint32_t op = 1) { return src | dst << 4 | op << 8; }

TEST(ZoneMaterial, StateBitsGiveAlphaCullingBiasAndLighting) {
  using K = eng::AlphaModeKind;
  struct Case {
    const char* what;
    std::string technique;
    std::pair<std::uint32_t, std::uint32_t> bits;
    K alpha;
    // Compared only for masked materials; in the other rows the value has no effect.
    float cutoff;
    bool unlit;
  };
  // In the alpha test rows, 1 << 12 is test value 1 with cutoff 0.01, and 3 << 12 is test value 3
  // with cutoff 0.5. Their operation bits are 0, so the blend factors do not decide the alpha
  // mode.
  const Case cases[] = {
      {"one, one: additive and unlit", "l_add", {blend(2, 2), 0}, K::Add, 0.5f, true},
      {"src alpha, inv src alpha: blend, lit", "l_blend", {blend(5, 6), 0}, K::Blend, 0.5f, false},
      {"blend with an unlit technique", "unlit_blend", {blend(5, 6), 0}, K::Blend, 0.5f, true},
      {"zero, src colour: multiply", "l", {blend(1, 3), 0}, K::Multiply, 0.5f, false},
      {"dest colour, src colour: multiply, unlit", "l", {blend(9, 3), 0}, K::Multiply, 0.5f, true},
      {"one, zero is no blending", "l", {blend(2, 1), 0}, K::Opaque, 0.5f, false},
      {"alpha test > 0", "l", {1u << 12, 0}, K::Mask, 0.01f, false},
      {"alpha test >= 128", "l", {3u << 12, 0}, K::Mask, 0.5f, false},
      {"alpha test switched off by bit 11", "l", {1u << 12 | 1u << 11, 0}, K::Opaque, 0.5f, false},
      {"objective wins over additive", "l_objective", {blend(2, 2), 0}, K::Opaque, 0.5f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.make("m", c.technique, c.bits);
    auto [r, m] = f.convert();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->alpha_mode.kind, c.alpha);
    if (c.alpha == K::Mask) {
      EXPECT_EQ(m->alpha_mode.cutoff, c.cutoff);
    }
    EXPECT_EQ(m->unlit, c.unlit);
    EXPECT_TRUE(m->base_color_texture.valid());
    const bool objective = c.technique.find("objective") != std::string::npos;
    // Comparing the whole list also shows that other materials leave it empty and that an
    // objective one is entered once.
    EXPECT_EQ(f.objectives, objective ? std::vector<eng::AssetId>{r.material->id()} : std::vector<eng::AssetId>{});
  }
  Fixture f;
  // Bit 14 of the first word gives cull value 1, no culling; bit 4 of the second gives a depth
  // bias value other than 0.
  f.make("m", "l", std::make_pair(1u << 14, 1u << 4));
  auto [r, m] = f.convert();
  EXPECT_TRUE(m->double_sided);
  EXPECT_EQ(m->cull_mode, eng::CullMode::None);
  EXPECT_EQ(m->depth_bias, 2.0f);
  // The defaults remain, since neither the state bits nor this technique name changes them.
  EXPECT_EQ(m->perceptual_roughness, 0.85f);
  EXPECT_EQ(m->reflectance, 0.2f);
}

// The objective materials are kept in the app's content record: a second
// app converting the same zone's materials starts with none of the first's.
TEST(RecordsPerApp, ObjectiveMaterialsAreEachAppsOwn) {
  Fixture f;
  f.make("m", "l_objective");
  eng::App first, second;
  // Both records are built over the same zone, so a list shared between them would show up in the
  // second app.
  first.insert_resource(new_model_spawn_ctx(f.zones, nullptr));
  second.insert_resource(new_model_spawn_ctx(f.zones, nullptr));
  const auto a =
      convert_zone_material(first.world().resource_mut<Content>(), 0, f.last(), f.materials, f.images, &f.infos);
  ASSERT_TRUE(a.material);
  EXPECT_EQ(first.world().resource<Content>().objective_materials, std::vector<eng::AssetId>{a.material->id()});
  EXPECT_TRUE(second.world().resource<Content>().objective_materials.empty());
}

// The converted materials' side records are the app's, keyed by the ids of
// its own material store: two apps that convert different materials (their
// ids repeat across the stores) each keep the record of their own.
TEST(RecordsPerApp, EachAppKeepsTheSideRecordsOfTheMaterialsItConverted) {
  Fixture f;
  f.make("mtl_jacket", "l_sm");
  // The index must be taken before the next make, after which last() refers to the boots.
  const std::size_t jacket = f.last();
  f.make("mtl_boots", "l_sm_b");
  const std::size_t boots = f.last();
  eng::App first, second;
  for (eng::App* app : {&first, &second}) {
    app->insert_resource(new_model_spawn_ctx(f.zones, nullptr));
    app->init_resource<eng::Assets<eng::StandardMaterial>>();
    app->init_resource<eng::Assets<eng::Image>>();
    app->init_resource<MaterialInfos>();
  }
  // Hands over resources of one app alone: its content record, its two stores and its side
  // records.
  auto convert = [](eng::App& app, std::size_t asset) {
    eng::World& w = app.world();
    return convert_zone_material(w.resource_mut<Content>(), 0, asset,
                                 w.resource_mut<eng::Assets<eng::StandardMaterial>>(),
                                 w.resource_mut<eng::Assets<eng::Image>>(), w.try_resource_mut<MaterialInfos>());
  };
  const auto a = convert(first, jacket), b = convert(second, boots);
  ASSERT_TRUE(a.material && b.material);
  // The test depends on this clash: were the ids different, a table shared by both apps could hold
  // the two records side by side and the names would still be found.
  ASSERT_EQ(a.material->id(), b.material->id()) << "each store's first material";
  for (auto [app, name, technique] :
       {std::tuple{&first, "mtl_jacket", "l_sm"}, std::tuple{&second, "mtl_boots", "l_sm_b"}}) {
    const MaterialInfoTable& table = app->world().resource<MaterialInfos>().table;
    ASSERT_EQ(table.size(), 1u) << name;
    // The id from the first app serves for both tables, as the ids were just shown to be equal.
    EXPECT_EQ(table.at(a.material->id()).name, name);
    EXPECT_EQ(table.at(a.material->id()).technique, technique);
  }
}

TEST(ZoneMaterial, TechniqueAndNameRules) {
  {
    Fixture f;
    // Leading commas must not keep the suffix from being recognised.
    f.make("m", ",,x_shadowcaster");
    EXPECT_FALSE(f.convert().first.material);
  }
  {
    Fixture f;
    // The bare suffix, with nothing in front of it, still counts as a shadow caster.
    f.make("m", "_shadowcaster");
    EXPECT_FALSE(f.convert().first.material);
  }
  {
    Fixture f;
    // Without the underscore it is an ordinary technique name and the material is converted.
    f.make("m", "shadowcaster");
    EXPECT_TRUE(f.convert().first.material);
  }
  {
    Fixture f;
    f.make("m", "sky_box");
    EXPECT_TRUE(f.convert().first.is_sky);
  }
  {
    // An unlit opaque lamp glows; the same name blended does not.
    Fixture f;
    // State bits of zero mean no blending and no alpha test, so the material is opaque, and
    // "unlit" in the technique makes it unlit. Both are needed for the glow, which multiplies the
    // colour by 3 here.
    f.make("Street_LAMP_on", "unlit_x", std::make_pair(0u, 0u));
    auto [r, m] = f.convert();
    EXPECT_EQ(m->base_color, glm::vec4(3, 3, 3, 1));
    Fixture g;
    g.make("Street_LAMP_on", "unlit_x", std::make_pair(blend(5, 6), 0u));
    EXPECT_EQ(g.convert().second->base_color, glm::vec4(1, 1, 1, 1));
  }
  {
    Fixture f;
    // One technique name can trigger several rules: this one turns fog off and halves the base
    // colour.
    f.make("m", "l_nofog_ambient");
    auto [r, m] = f.convert();
    EXPECT_FALSE(m->fog_enabled);
    EXPECT_EQ(m->base_color, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
  }
}

TEST(ZoneMaterial, HiddenMaterialsAndMissingImages) {
  // The empty items in front must be skipped without ending the search, so "crate" still hides the
  // material.
  setenv("TARNWICK_HIDEMAT", ",,crate", 1);
  {
    Fixture f;
    f.make("wood_crate", "l");
    EXPECT_FALSE(f.convert().first.material);
  }
  // A list of nothing but empty items must hide nothing.
  setenv("TARNWICK_HIDEMAT", ",,", 1);
  {
    Fixture f;
    f.make("wood_crate", "l");
    EXPECT_TRUE(f.convert().first.material);
  }
  // The variable belongs to the whole process; left set, it would reach the conversions that
  // follow.
  unsetenv("TARNWICK_HIDEMAT");
  // A material naming an image that no archive holds is made untextured.
  Fixture f;
  f.make("m", "l", {}, "no_such_image");
  auto [r, m] = f.convert();
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->base_color_texture.valid());
}

TEST(ZoneMaterial, CachedOnceWithItsSideRecord) {
  Fixture f;
  // The names use capitals to show that the side record is lowered while the technique rules see
  // the original spelling.
  auto& mat = f.make("Mixed_Case", "L_Objective");
  mat.constants.push_back({0, "envMapParms", {1, 2, 3, 4}});
  // One content record serves both calls, because the cache lives in it; the fixture's convert()
  // would start a new one each time.
  Content c = new_model_spawn_ctx(f.zones, nullptr);
  auto a = convert_zone_material(c, 0, f.last(), f.materials, f.images, &f.infos);
  auto b = convert_zone_material(c, 0, f.last(), f.materials, f.images, &f.infos);
  ASSERT_TRUE(a.material && b.material);
  EXPECT_EQ(a.material->id(), b.material->id());
  // The second call must add no material to the store.
  EXPECT_EQ(f.materials.size(), 1u);
  EXPECT_TRUE(c.objective_materials.empty());  // "Objective": the test is case-sensitive
  ASSERT_EQ(f.infos.table.size(), 1u);
  const auto& info = f.infos.table.at(a.material->id());
  EXPECT_EQ(info.name, "mixed_case");
  EXPECT_EQ(info.technique, "l_objective");
  EXPECT_EQ(info.env_params, (std::array<float, 4>{1, 2, 3, 4}));
}

// Prefetching reads and decodes every texture the conversions will load at
// once; the conversions after it read no image again, and the image store,
// the texture cache and each material come out as converting alone makes
// them. An image that fails to decode is reported as before and the others
// still load.
TEST(ZoneMaterial, PrefetchedTexturesMatchConvertingAlone) {
  testing::ScratchDir dir("material_test");
  std::vector<testing::QzdEntry> entries;
  // Eight images cover the five variants and three sizes: i = 4 gives variant 4 with side 16, and
  // i = 5 gives variant 0 with side 32.
  for (int i = 0; i < 8; ++i) {
    const int variant = i % 5;
    const std::uint32_t side = 8u << (i % 3);
    const auto levels = testing::wavelet_test_levels(variant, side, side, static_cast<std::uint32_t>(i) + 40);
    testing::QziHeader hd{.version = 6, .format = static_cast<std::uint8_t>(6 + variant), .flags = 0,
                          .width = static_cast<std::uint16_t>(side), .height = static_cast<std::uint16_t>(side)};
    entries.push_back({.name = "images/t" + std::to_string(i) + ".qzi",
                       .data = testing::write_qzi(hd, testing::encode_qzi_wavelet(variant, side, side, levels))});
  }
  // Three bytes that cannot be decoded: the archive has the entry, but loading it must fail.
  entries.push_back({.name = "images/broken.qzi", .data = {'Q', 'Z', 'x'}});
  testing::write_qzd_file(dir.path() / "images.qzd", entries);
  auto archives = drelk::qzd_mount_archives(std::vector{dir.path() / "images.qzd"});
  ASSERT_TRUE(archives);

  // Materials: colour images (one shared, one missing, one broken, one
  // built-in, one written with a leading comma), some with a specular image
  // (one of them also another material's colour), and a shadow caster that
  // loads nothing.
  auto zones = std::make_shared<std::vector<drelk::Zone>>(1);
  auto& z = (*zones)[0];
  // Appends an image asset and returns a link to it, so asset indices depend on the order of these
  // calls.
  auto image = [&](std::string name) {
    drelk::ImageAsset img;
    img.name = std::move(name);
    z.assets.push_back({6, img});
    return drelk::AssetLink{static_cast<std::uint32_t>(z.assets.size() - 1)};
  };
  struct Spec {
    std::string colour, specular, technique;
  };
  const Spec specs[] = {{"t0", "t5", "l"},      {"t1", "", "l"},      {"t0", "t6", "l"},
                        {"missing", "", "l"},   {"broken", "t1", "l"}, {"$white", "t7", "l"},
                        {"t2", "", "l_shadowcaster"}, {",t3", "t4", "l"}, {"t4", "", "l"}};
  std::vector<std::size_t> material_assets;
  for (const Spec& sp : specs) {
    drelk::TechniqueSetAsset ts;
    ts.name = sp.technique;
    z.assets.push_back({5, ts});
    drelk::MaterialAsset m;
    m.name = "m" + std::to_string(material_assets.size());
    m.state_bits_entry.fill(255);
    // Taken right after the technique set is pushed; the images added below would make the last
    // index point elsewhere.
    m.technique_set = drelk::AssetLink{static_cast<std::uint32_t>(z.assets.size() - 1)};
    auto texture = [&](std::uint8_t semantic, const std::string& name) {
      drelk::MaterialTexture t;
      t.semantic = semantic;
      t.image = image(name);
      m.textures.push_back(t);
    };
    texture(2, sp.colour);
    // Semantic 8 marks the texture as specular. An empty name in the table means the material has
    // none.
    if (!sp.specular.empty()) texture(8, sp.specular);
    z.assets.push_back({4, m});
    material_assets.push_back(z.assets.size() - 1);
  }
  // A material asked for twice converts once.
  material_assets.push_back(material_assets[1]);

  // A material's specular image as its run's side records give it.
  using Specular = std::optional<std::pair<std::string, eng::AssetId>>;
  // Gives nothing for a left-out material or one without a loaded specular image. It returns ids
  // instead of handles, so results from two separate stores can be compared.
  auto specular_of = [](const MaterialInfos& infos, const ConvertedMaterial& m) {
    Specular out;
    if (!m.material) return out;
    if (auto it = infos.table.find(m.material->id()); it != infos.table.end() && it->second.specular)
      out = std::pair{it->second.specular->first, it->second.specular->second.id()};
    return out;
  };
  // Each run has stores of its own that start empty, which makes the image ids of the two runs
  // comparable.
  struct Run {
    eng::Assets<eng::StandardMaterial> materials;
    eng::Assets<eng::Image> images;
    MaterialInfos infos;
    std::vector<ConvertedMaterial> converted;
    std::vector<Specular> speculars;
    std::size_t cached_textures = 0;
    std::size_t broken_reports = 0;
  };
  auto run = [&](Run& r, bool prefetch) {
    // A log file per run keeps the failure reports of the two runs apart.
    testing::ScratchDir log_dir("material_test_log");
    eng::log::init();
    ASSERT_TRUE(eng::log::add_file_layer(log_dir.path() / "log.txt"));
    Content c = new_model_spawn_ctx(zones, *archives);
    if (prefetch) {
      prefetch_material_textures(c, 0, material_assets, r.images);
      EXPECT_GT(r.images.size(), 0u);
    }
    // Counted between prefetch and conversion: if the store grows after this, the prefetch missed
    // a texture that a conversion needed.
    const std::size_t before = r.images.size();
    for (std::size_t a : material_assets)
      r.converted.push_back(convert_zone_material(c, 0, a, r.materials, r.images, &r.infos));
    if (prefetch) {
      EXPECT_EQ(r.images.size(), before) << "a conversion read an image again";
    }
    for (const ConvertedMaterial& m : r.converted) r.speculars.push_back(specular_of(r.infos, m));
    r.cached_textures = c.texture_cache.size();
    // The log must be flushed before it is read back below.
    eng::log::flush();
    std::ifstream in(log_dir.path() / "log.txt");
    // Adds one per matching line. In the prefetched run both the prefetch and the conversion ask
    // for the broken image, so a single report shows that its failure was remembered.
    for (std::string line; std::getline(in, line);) r.broken_reports += line.find("bad qzi broken") != std::string::npos;
    // Detaches the file, so the next run does not write to this run's log.
    eng::log::remove_extra_layers();
  };
  Run alone, prefetched;
  run(alone, false);
  run(prefetched, true);

  // The same images under the same ids.
  auto images_of = [](const Run& r) {
    // The index is compared along with size, format and pixels, so loading the same images in
    // another order would fail.
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, eng::ImageFormat, std::vector<std::uint8_t>>> out;
    r.images.for_each([&](eng::AssetId id, const eng::Image& img) {
      out.emplace_back(id.index, img.width, img.height, img.format, img.data);
    });
    return out;
  };
  EXPECT_EQ(images_of(prefetched), images_of(alone));
  // Colour t0, t1, t3, t4 and the built-in white; specular t5, t6, t1, t7 and
  // t4, linear and so apart from the colour ones. t2 belongs to the shadow
  // caster; broken and missing are remembered failures.
  EXPECT_EQ(alone.images.size(), 10u);
  EXPECT_EQ(prefetched.cached_textures, alone.cached_textures);
  EXPECT_EQ(alone.broken_reports, 1u);
  EXPECT_EQ(prefetched.broken_reports, 1u);

  // Stops here if the counts differ, since the loop indexes both lists with the same i.
  ASSERT_EQ(alone.converted.size(), prefetched.converted.size());
  for (std::size_t i = 0; i < alone.converted.size(); ++i) {
    SCOPED_TRACE("material " + std::to_string(i));
    ASSERT_EQ(alone.converted[i].material.has_value(), prefetched.converted[i].material.has_value());
    // The shadow caster yields no material in either run, so there is nothing further to compare.
    if (!alone.converted[i].material) continue;
    const auto* a = alone.materials.get(*alone.converted[i].material);
    const auto* b = prefetched.materials.get(*prefetched.converted[i].material);
    ASSERT_TRUE(a && b);
    // The materials with the missing and the broken image have no colour texture, so validity is
    // compared before the ids.
    EXPECT_EQ(a->base_color_texture.asset.valid(), b->base_color_texture.asset.valid());
    if (a->base_color_texture.asset.valid()) {
      EXPECT_EQ(a->base_color_texture.asset.id(), b->base_color_texture.asset.id());
    }
    EXPECT_EQ(alone.speculars[i], prefetched.speculars[i]);
  }
  // The broken colour image leaves its material without a colour texture but with its specular image.
  const auto* broken = prefetched.materials.get(*prefetched.converted[4].material);
  ASSERT_TRUE(broken);
  EXPECT_FALSE(broken->base_color_texture.valid());
  EXPECT_TRUE(prefetched.speculars[4]);
}

}  // namespace
}  // namespace content
