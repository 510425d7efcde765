// Actor figures spawned on the sample map's zone: posed and armed, a
// missing gun or zone falling back cleanly, a zone still loading tried again,
// an optional game's gun from that game's gun content.
#include "game/map_editor/figures.hpp"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <future>
#include <memory>

#include <gtest/gtest.h>

#include "drelk/zone/reader.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/character_look/character_look.hpp"
#include "game/content/content.hpp"
#include "game/grenmark/grenmark.hpp"
#include "game/grenmark/tables.hpp"
#include "game/grenmark/zones.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/map_editor/actors.hpp"
#include "game/map_editor/map_editor.hpp"
#include "game/map_editor/stream.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/ostvald/ostvald.hpp"
#include "testing/drelk/xanim/decoded.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"
#include "testing/scoped_env.hpp"
#include "tools/sample_install/grenmark.hpp"
#include "tools/sample_install/guns.hpp"
#include "tools/sample_install/ostvald.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace map_editor::actors {
namespace {

class FigureSpawn : public ::testing::Test {
 protected:
  void SetUp() override {
    auto zones = std::make_shared<std::vector<drelk::Zone>>();
    for (const auto& image : {sample_install::map_zone_image(), sample_install::common_mp_zone_image()}) {
      auto zone = drelk::drelk_read_zone(image);
      ASSERT_TRUE(zone);
      zones->push_back(std::move(*zone));
    }
    w_.insert_resource(content::new_model_spawn_ctx(zones, nullptr));
    w_.init_resource<gunmodel::GunContentCaches>();
    w_.init_resource<eng::Assets<eng::Mesh>>();
    w_.init_resource<eng::Assets<eng::StandardMaterial>>();
    w_.init_resource<eng::Assets<eng::Image>>();
    w_.init_resource<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
    w_.init_resource<eng::Assets<gunmodel::CamoMaterial>>();
    w_.init_resource<stream::Streamer>();
    w_.init_resource<ActorAssets>();
    root_ = w_.spawn();
  }
  bool place(std::string name, std::size_t index) {
    layout::LayoutObject o;
    o.name = std::move(name);
    o.position = {2, 0, -1};
    o.scale = 1.5f;
    const auto spec = parse_actor_name(o.name);
    EXPECT_TRUE(spec);
    const bool done = map_editor_actors_update(w_, o, *spec, index, root_, 5);
    w_.apply_commands();
    return done;
  }
  std::optional<eng::Entity> figure(std::size_t index) {
    for (auto [e, p] : w_.query<layout::PlacedObject>())
      if (p.index == index) return e;
    return std::nullopt;
  }
  std::size_t count_under(eng::Entity e, auto pred) {
    std::size_t n = pred(e) ? 1 : 0;
    if (const auto* kids = w_.get<eng::Children>(e))
      for (eng::Entity k : kids->list) n += count_under(k, pred);
    return n;
  }
  eng::World w_;
  eng::Entity root_;
};

TEST_F(FigureSpawn, PosedArmedAndPickable) {
  ASSERT_TRUE(place("@actor:marine_yard_assault/sample_rifle:/at_ease", 1));
  const auto e = figure(1);
  ASSERT_TRUE(e);
  EXPECT_EQ(w_.get<eng::Name>(*e)->value, "placed actor marine_yard_assault");
  EXPECT_EQ(w_.get<eng::ChildOf>(*e)->parent, root_);
  EXPECT_EQ(w_.get<eng::Transform>(*e)->scale, glm::vec3(1.5f));
  EXPECT_EQ(w_.get<layout::ObjectBounds>(*e)->max, glm::vec3(0.35f, 1.8f, 0.35f));
  EXPECT_EQ(*w_.get<eng::physics::CollisionLayers>(*e), (eng::physics::CollisionLayers{2, 0}));
  // Body and head on one skeleton with the look asked for, the rifle in the right hand.
  const auto* skeleton = w_.get<models::Skeleton>(*e);
  ASSERT_TRUE(skeleton);
  EXPECT_TRUE(models::skeleton_bone_entity(*skeleton, "tag_weapon_right"));
  EXPECT_EQ(count_under(*e, [&](eng::Entity k) { return w_.has<character_look::Worn>(k); }), 2u);
  EXPECT_GT(count_under(*e, [&](eng::Entity k) { return w_.has<gunmodel::GunSurface>(k); }), 0u);
  // The pose's three clips, the first playing 1.37 s in.
  const auto* idle = w_.get<actor_idle::Idling>(*e);
  ASSERT_TRUE(idle);
  EXPECT_EQ(idle->clips.size(), 3u);
  EXPECT_EQ(idle->leg, 2);
  const auto* player = w_.get<models::AnimPlayer>(*e);
  ASSERT_TRUE(player && player->clip);
  EXPECT_EQ(player->clip, idle->clips[0]);
  EXPECT_NEAR(player->time, std::fmod(1.37f, std::max(actor_idle::clip_length(*idle->clips[0]), 0.1f)), 1e-4f);
  // A second figure of the same character and pose reuses what the first built.
  const auto& assets = w_.resource<ActorAssets>();
  const auto models_before = assets.characters.at("marine_yard_assault");
  ASSERT_TRUE(place("@actor:Marine_Yard_Assault/-/at_ease", 2));
  EXPECT_EQ(w_.resource<ActorAssets>().characters.at("marine_yard_assault"), models_before);
  EXPECT_EQ(count_under(*figure(2), [&](eng::Entity k) { return w_.has<gunmodel::GunSurface>(k); }), 0u);
}

// A figure's palette picture is its character's body and head in their
// common box (a soldier's height), not the pick box; another map's
// character waits for its zone, and an unknown one has none.
TEST_F(FigureSpawn, ThumbnailShowsTheCharacter) {
  bool wait = false;
  const auto model = actor_thumbnail_model(w_, *parse_actor_name("@actor:marine_yard_assault/-/at_ease"), 0, wait);
  ASSERT_TRUE(model);
  EXPECT_FALSE(wait);
  EXPECT_EQ(model->parts.size(), 2u);
  const glm::vec3 size = model->bounds.second - model->bounds.first;
  EXPECT_GT(size.y, 1.5f);
  EXPECT_LT(size.y, 2.1f);
  EXPECT_LT(std::max(size.x, size.z), 1.0f);
  EXPECT_FALSE(actor_thumbnail_model(w_, *parse_actor_name("@actor:nobody/-/at_ease"), 0, wait));
  EXPECT_FALSE(wait);
  EXPECT_FALSE(actor_thumbnail_model(w_, *parse_actor_name("@actor:spetsnaz/-/at_ease"), 0, wait));
  EXPECT_TRUE(wait);
}

// A figure's name resolves to its character (what the placing preview
// shows and rests on the ground), and to the figure box when the character
// is unknown or its map still streams.
TEST_F(FigureSpawn, ResolvedFigureIsTheCharacterElseItsBox) {
  const auto soldier = map_editor_resolve_model(w_, "@actor:marine_yard_assault/-/at_ease");
  ASSERT_TRUE(soldier);
  EXPECT_EQ(soldier->parts.size(), 2u);
  EXPECT_GT(soldier->bounds.second.y - soldier->bounds.first.y, 1.5f);
  for (const char* name : {"@actor:nobody/-/at_ease", "@actor:spetsnaz/-/at_ease"}) {
    SCOPED_TRACE(name);
    const auto box = map_editor_resolve_model(w_, name);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->parts.empty());
    EXPECT_EQ(box->bounds.first, glm::vec3(-0.35f, 0.0f, -0.35f));
    EXPECT_EQ(box->bounds.second, glm::vec3(0.35f, 1.8f, 0.35f));
  }
}

TEST_F(FigureSpawn, MissingPiecesFallBackCleanly) {
  // A gun no zone holds: the figure stands without one.
  ASSERT_TRUE(place("@actor:marine_yard_assault/m4:/at_ease", 0));
  EXPECT_TRUE(w_.has<actor_idle::Idling>(*figure(0)));
  EXPECT_EQ(count_under(*figure(0), [&](eng::Entity k) { return w_.has<gunmodel::GunSurface>(k); }), 0u);
  // Unknown character: nothing, every time.
  layout::LayoutObject o;
  o.name = "@actor:nobody/auto/at_ease";
  EXPECT_FALSE(map_editor_actors_update(w_, o, *parse_actor_name(o.name), 1, root_, 0));
  // A character of another map: its zone is asked for and the figure waits;
  // once that zone cannot be had it stands as its box.
  EXPECT_FALSE(place("@actor:spetsnaz/auto/at_ease", 3));
  EXPECT_FALSE(figure(3));
  auto& st = w_.resource_mut<stream::Streamer>();
  ASSERT_EQ(st.queue.size(), 1u);
  EXPECT_EQ(st.queue.front(), "mp_saltmarsh");
  st.queue.clear();
  st.failed.insert("mp_saltmarsh");
  ASSERT_TRUE(place("@actor:spetsnaz/auto/at_ease", 3));
  ASSERT_TRUE(figure(3));
  EXPECT_FALSE(w_.has<actor_idle::Idling>(*figure(3)));
  EXPECT_FALSE(w_.has<models::Skeleton>(*figure(3)));
  // A pose whose clips are on a level not installed: asked for, then the
  // figure stands still with what the map holds (here nothing).
  EXPECT_FALSE(place("@actor:marine_yard_assault/auto/chess_a", 4));
  ASSERT_EQ(w_.resource<stream::Streamer>().queue.size(), 1u);
  w_.resource_mut<stream::Streamer>().failed.insert(std::string(actor_anim_table[pose_row("chess_a")].zone));
  ASSERT_TRUE(place("@actor:marine_yard_assault/auto/chess_a", 4));
  EXPECT_TRUE(w_.get<actor_idle::Idling>(*figure(4))->clips.empty());
  EXPECT_TRUE(w_.resource<ActorAssets>().animations.contains("chess_a"));
}

// A figure holding an optional game's gun: its model comes from that game's
// gun content (here a small zone whose model of the catalogue's world-model
// name has its own bone), not from a base-game model of that name; the
// figure waits while that content loads and is tried again once it has.
TEST_F(FigureSpawn, AnOptionalGamesGunComesFromItsOwnGunContent) {
  namespace fs = std::filesystem;
  struct Game {
    const char* name;
    const char* path_variable;
    bool (*write_install)(const fs::path&);
    void (*forget)();
    content::GunContentSlot& (*slot)(eng::World&);
    const char* gun;          // the figure's gun spec
    const char* world_model;  // the model its catalogue names for the third person
  };
  const Game games[] = {
      {"Grenmark", "GRENMARK_PATH", [](const fs::path& d) { return bool(sample_install::write_grenmark_install(d)); },
       [] {
         grenmark::forget_grenmark_tables();
         grenmark::forget_grenmark_zones();
       },
       [](eng::World& w) -> content::GunContentSlot& {
         w.insert_resource(grenmark::MatchContent{});
         return w.resource_mut<grenmark::MatchContent>();
       },
       "peskar_sample_carbine:", "weapon_sample_carbine"},
      {"Ostvald", "OSTVALD_PATH", [](const fs::path& d) { return bool(sample_install::write_ostvald_install(d)); },
       [] { ostvald::forget_ostvald_catalog(); },
       [](eng::World& w) -> content::GunContentSlot& {
         w.insert_resource(ostvald::MatchContent{});
         return w.resource_mut<ostvald::MatchContent>();
       },
       "ulkor_sample_rifle:", "weapon_sample_rifle"},
  };
  const fs::path dir = fs::temp_directory_path() / ("figures_test_" + std::to_string(::getpid()));
  std::size_t index = 10;
  for (const Game& game : games) {
    SCOPED_TRACE(game.name);
    ++index;
    const fs::path install = dir / game.name;
    ASSERT_TRUE(game.write_install(install));
    // The process-wide catalogues read this install, and afresh after it.
    struct Installed {
      ::testing::ScopedEnv path;
      void (*forget)();
      Installed(const Game& g, const fs::path& d) : path(g.path_variable, d.c_str()), forget(g.forget) { forget(); }
      ~Installed() { forget(); }
    } installed(game, install);

    namespace tw = testing::drelk;
    tw::ZoneWriter zw;
    zw.script_strings({"", "j_optional_gun"});
    zw.asset_list({tw::AssetEntry{3}});
    tw::write_model(zw, sample_install::stock_gun_model(game.world_model, 1, 20));
    auto gun_zone = drelk::drelk_read_zone(zw.image());
    ASSERT_TRUE(gun_zone) << gun_zone.error().to_string();
    auto zones = std::make_shared<std::vector<drelk::Zone>>();
    zones->push_back(std::move(*gun_zone));
    // Its loader runs until released.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    content::GunContentSlot& slot = game.slot(w_);
    slot.start(
        [released, zones]() -> base::Result<content::Content> {
          released.wait();
          return content::new_model_spawn_ctx(zones, nullptr);
        },
        "test");

    const std::string name = std::string("@actor:marine_yard_assault/") + game.gun + "/at_ease";
    EXPECT_FALSE(place(name, index)) << "placed while the gun content loads";
    EXPECT_FALSE(figure(index));
    EXPECT_FALSE(actors_gun_content_arrived(w_));

    release.set_value();
    slot.wait_for_loader();
    EXPECT_TRUE(actors_gun_content_arrived(w_)) << "the waiting figure is not tried again";
    EXPECT_FALSE(actors_gun_content_arrived(w_)) << "tried again once more";
    ASSERT_TRUE(place(name, index));
    const auto e = figure(index);
    ASSERT_TRUE(e);
    const auto* skeleton = w_.get<models::Skeleton>(*e);
    ASSERT_TRUE(skeleton);
    EXPECT_TRUE(models::skeleton_bone_entity(*skeleton, "j_optional_gun")) << "not the game's own model";
    EXPECT_FALSE(models::skeleton_bone_entity(*skeleton, "j_gun")) << "the base game's model";
    EXPECT_GT(count_under(*e, [&](eng::Entity k) { return w_.has<gunmodel::GunSurface>(k); }), 0u);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace map_editor::actors
