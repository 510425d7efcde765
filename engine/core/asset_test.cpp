/*
 * Drives asset loading through a real App over a temporary folder, with a text loader that can
 * fail or pull in a second asset. The fixture writes the files first, then adds the plugin, the
 * asset type, the event collector and the loader. Tests start loads, call settle() to let
 * background work end and one frame run, then check states, values and errors. The collector
 * appends the asset events it reads in Update to one resource, so a test can compare the whole
 * sequence afterwards.
 */
#include "engine/core/asset.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/fs.hpp"

namespace {

struct Text {
  std::string value;
};

base::Result<Text> load_text(std::span<const std::uint8_t> bytes, const eng::LoadContext& ctx) {
  std::string s(bytes.begin(), bytes.end());
  if (s.starts_with("bad")) return base::fail("bad text");
  // "include:<path>" pulls in another asset's bytes.
  if (s.starts_with("include:")) {
    // Dropping the 8 characters of "include:" leaves the path: inc.txt reads sub/b.TXT this way
    // and ends up as "with beta".
    auto dep = ctx.read(s.substr(8));
    // A dependency that cannot be read fails the including asset with the same error.
    if (!dep) return std::unexpected(dep.error());
    s = "with " + std::string(dep->begin(), dep->end());
  }
  return Text{s};
}

struct Events {
  std::vector<eng::AssetEvent<Text>> seen;
};
void collect_events(eng::World& w) {
  for (const auto& ev : w.read<eng::AssetEvent<Text>>()) w.resource_mut<Events>().seen.push_back(ev);
}

using Kind = eng::AssetEvent<Text>::Kind;

class AssetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's files;
    // tests within one process reuse the path, which TearDown removes.
    root = std::filesystem::temp_directory_path() / ("eng_asset_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "sub");
    write("a.txt", "alpha");
    // The upper-case extension has to find the loader registered for "txt".
    write("sub/b.TXT", "beta");
    write("bad.txt", "bad one");
    write("inc.txt", "include:sub/b.TXT");
    app.add_plugin(eng::AssetPlugin(root));
    eng::init_asset<Text>(app);
    app.init_resource<Events>();
    app.add_systems(eng::Update, collect_events);
    server().register_loader<Text>({"txt"}, load_text);
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  void write(const std::string& name, std::string_view text) {
    base::atomic_write_file(root / name, text).value();
  }
  eng::AssetServer& server() { return app.world().resource_mut<eng::AssetServer>(); }
  eng::Assets<Text>& assets() { return app.world().resource_mut<eng::Assets<Text>>(); }
  // The wait comes first: a frame run before the background work ends could miss its results.
  void settle() {
    server().wait_idle();
    app.update();
  }

  std::filesystem::path root;
  eng::App app;
};

TEST_F(AssetTest, AddModifyAndDropLastStrongHandle) {
  eng::Handle<Text> h = assets().add(Text{"x"});
  eng::Handle<Text> weak = h.weak();
  EXPECT_TRUE(h.is_strong());
  EXPECT_FALSE(weak.is_strong());
  EXPECT_EQ(weak, h);
  app.update();
  assets().get_mut(h)->value = "y";
  app.update();
  EXPECT_EQ(assets().get(weak)->value, "y");
  {
    eng::Handle<Text> copy = h;
    h = eng::Handle<Text>();
    app.update();
    EXPECT_NE(assets().get(weak), nullptr);  // the copy keeps it alive
  }
  // The copy died with the block above. A second frame lets the collector see a Removed event sent
  // after the first one's Update.
  app.update();
  app.update();
  EXPECT_EQ(assets().get(weak), nullptr);
  auto& seen = app.world().resource<Events>().seen;
  EXPECT_EQ(seen, (std::vector<eng::AssetEvent<Text>>{
                      {Kind::Added, weak.id()}, {Kind::Modified, weak.id()}, {Kind::Removed, weak.id()}}));
  // The freed slot comes back with a new generation; the old weak handle stays dead.
  eng::Handle<Text> next = assets().add(Text{"z"});
  EXPECT_EQ(next.id().index, weak.id().index);
  EXPECT_EQ(assets().get(weak), nullptr);
}

TEST_F(AssetTest, LoadsFilesEmbeddedAndDependencies) {
  eng::register_embedded("embedded://test/e.txt", "from the program");
  auto a = server().load<Text>("a.txt");
  auto b = server().load<Text>("sub/b.TXT");
  auto e = server().load<Text>("embedded://test/e.txt");
  auto inc = server().load<Text>("inc.txt");
  // No frame has run since load(), so the state is expected to be Loading however far the
  // background read has got.
  EXPECT_EQ(server().load_state(a), eng::LoadState::Loading);
  EXPECT_EQ(server().load<Text>("a.txt"), a);  // same path, same asset
  settle();
  EXPECT_EQ(server().load_state(a), eng::LoadState::Loaded);
  EXPECT_EQ(assets().get(a)->value, "alpha");
  EXPECT_EQ(assets().get(b)->value, "beta");
  EXPECT_EQ(assets().get(e)->value, "from the program");
  EXPECT_EQ(assets().get(inc)->value, "with beta");
  app.update();
  std::size_t added = 0;
  for (const auto& ev : app.world().resource<Events>().seen) added += ev.kind == Kind::Added;
  // Four, one for each distinct path loaded: neither the repeated load of a.txt nor the read of
  // sub/b.TXT on behalf of inc.txt adds another.
  EXPECT_EQ(added, 4u);
}

TEST_F(AssetTest, FailuresAreReported) {
  struct Case {
    std::string path;
    std::string error;
  };
  // "sub/../../a.txt" starts inside the root but climbs one level above it, so it must be refused
  // like the plain outside paths.
  const Case cases[] = {
      {"bad.txt", "loading bad.txt: bad text"},
      {"missing.txt", "loading missing.txt: reading "},
      {"a.bin", "loading a.bin: no loader for a.bin"},
      {"../outside.txt", "loading ../outside.txt: asset path outside the asset folder: ../outside.txt"},
      {"/etc/passwd.txt", "loading /etc/passwd.txt: asset path outside the asset folder: /etc/passwd.txt"},
      {"sub/../../a.txt", "loading sub/../../a.txt: asset path outside the asset folder"},
      {"embedded://nope.txt", "loading embedded://nope.txt: no embedded asset embedded://nope.txt"},
  };
  std::vector<eng::Handle<Text>> handles;
  for (const auto& c : cases) handles.push_back(server().load<Text>(c.path));
  settle();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(server().load_state(handles[i]), eng::LoadState::Failed) << cases[i].path;
    auto err = server().load_error(handles[i]);
    ASSERT_TRUE(err.has_value()) << cases[i].path;
    // Only the start is compared, since some messages go on with text not fixed here, such as the
    // reason a read failed.
    EXPECT_TRUE(err->to_string().starts_with(cases[i].error)) << err->to_string();
    EXPECT_EQ(assets().get(handles[i]), nullptr);
  }
  // A path inside the root through ".." is fine.
  auto ok = server().load<Text>("sub/../a.txt");
  settle();
  EXPECT_EQ(assets().get(ok)->value, "alpha");
}

TEST_F(AssetTest, ReloadAfterEveryHandleIsGone) {
  eng::AssetId first;
  {
    auto h = server().load<Text>("a.txt");
    first = h.id();
    settle();
  }
  // This frame lets the dropped handle take effect before the path is loaded again; the new id
  // then shows that the file was read afresh.
  app.update();
  write("a.txt", "changed");
  auto again = server().load<Text>("a.txt");
  EXPECT_NE(again.id(), first);
  settle();
  EXPECT_EQ(assets().get(again)->value, "changed");
}

}  // namespace
