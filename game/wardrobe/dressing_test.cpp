/*
 * Covers the background jobs and the dressing that consumes them, without game files: reads are
 * replaced by jobs that fail at once or give empty zones. The job tests check that values, errors
 * and exceptions come back through wait(), on a thread, on a pool and in place. The dressing tests
 * then look at the log lines, at what stays in the Wardrobe and at which reads are still pending.
 * Meshes are never built, so outfits are expected to stay empty.
 */
#include "game/wardrobe/dressing.hpp"

#include <functional>
#include <future>
#include <stdexcept>

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "engine/core/task.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/content.hpp"

namespace wardrobe {
namespace {

// Collects the default logger's lines while it lives.
class LogLines {
 public:
  // Keeps the last 64 lines. The pattern leaves the bare message, without time or level, so that
  // has() can match from the start of a line.
  LogLines() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64)) {
    sink_->set_pattern("%v");
    spdlog::default_logger()->sinks().push_back(sink_);
  }
  // Takes out just this sink; left in place it would go on collecting the lines of later tests.
  ~LogLines() {
    auto& sinks = spdlog::default_logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  std::vector<std::string> lines() const { return sink_->last_formatted(); }
  bool has(std::string_view line) const {
    const auto all = lines();
    return std::any_of(all.begin(), all.end(), [&](const std::string& l) { return l.starts_with(line); });
  }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

struct Stores {
  eng::Assets<eng::Mesh> meshes;
  eng::Assets<eng::StandardMaterial> materials;
  eng::Assets<eng::Image> images;
  eng::Assets<eng::SkinnedMeshInverseBindposes> ibp;
  // Declared last because members are built in declaration order and this one is made from the
  // four stores above.
  models::ModelAssets assets{meshes, materials, images, ibp, {}};
};

TEST(Dressing, JobsHandBackValuesErrorsAndEscapes) {
  Job<int> ok([] { return base::Result<int>(3); });
  Job<int> failed([]() -> base::Result<int> { return base::fail("no Grenmark install"); });
  // The exception must not leave wait(); it comes back as the Panicked alternative instead.
  Job<int> thrown([]() -> base::Result<int> { throw std::runtime_error("boom"); });
  EXPECT_EQ(std::get<int>(ok.wait()), 3);
  EXPECT_EQ(std::get<base::Error>(failed.wait()).to_string(), "no Grenmark install");
  EXPECT_TRUE(std::holds_alternative<Panicked>(thrown.wait()));
}

// A match's zone reads run on the io pool: a read queued behind a busy pool
// thread is still pending, and done once the pools are idle, so a seeded run
// that waits for the pools between frames dresses everyone in the same
// frame; it hands back what a thread's job does. Without pools it runs in place.
TEST(Dressing, JobsOnThePoolAreDoneWhenThePoolsAre) {
  struct Case {
    const char* what;
    std::function<base::Result<int>()> body;
    int value;            // for a value
    const char* error;    // for an error
  };
  const Case cases[] = {
      {"a value", [] { return base::Result<int>(3); }, 3, nullptr},
      {"an error", []() -> base::Result<int> { return base::fail("no Grenmark install"); }, 0, "no Grenmark install"},
      {"an escape", []() -> base::Result<int> { throw std::runtime_error("boom"); }, 0, nullptr},
  };
  // A case with neither error text nor a non-zero value expects Panicked, so a value case must not
  // use 0.
  const auto check = [](const Case& c, JobOutcome<int> got) {
    if (c.error) EXPECT_EQ(std::get<base::Error>(got).to_string(), c.error);
    else if (c.value) EXPECT_EQ(std::get<int>(got), c.value);
    else EXPECT_TRUE(std::holds_alternative<Panicked>(got));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::TaskPools pools(1, 1, 1);  // one worker
    std::promise<void> release;
    // Occupies the single worker until release is set. Without it the job could finish before the
    // two checks that expect it to be unfinished.
    pools.io().run_detached([busy = release.get_future().share()] { busy.wait(); });
    Job<int> job(&pools, c.body);
    EXPECT_FALSE(job.finished()) << "queued behind the busy pool thread";
    EXPECT_FALSE(job.poll());
    // Has to come before wait_idle(), which would otherwise wait forever for the blocked task.
    release.set_value();
    pools.io().wait_idle();
    EXPECT_TRUE(job.finished()) << "done once the pools are";
    check(c, job.wait());

    Job<int> in_place(nullptr, c.body);
    EXPECT_TRUE(in_place.finished()) << "without pools the job runs in place";
    check(c, in_place.wait());
  }
}

TEST(Dressing, FailedReadsLeaveCharactersWithoutOutfit) {
  Stores s;
  Wardrobe w;
  w.local = find_character_by_key("rus_spet_flak");
  w.arms = choose_arms(*w.local, "mp_drillyard");
  const ZoneSet set = zone_set_of(*w.local);
  // The assets are present, so it is the failed outcomes that stop the dressing and not a missing
  // store.
  DressContext ctx{nullptr, &s.assets, "mp_drillyard"};
  LogLines log;
  // The nested error prints outer text first, then the inner one after a colon, as the log check
  // below expects.
  dress_from_zones(w, set, base::Error("reading zone", base::Error("no Grenmark install")), ctx);
  dress_from_zones(w, set, Panicked{}, ctx);
  EXPECT_TRUE(log.has("wardrobe: characters from mp_g_compound unavailable: reading zone: no Grenmark install"));
  EXPECT_TRUE(log.has("wardrobe: loading mp_g_compound panicked"));
  EXPECT_TRUE(w.outfits.empty());
  EXPECT_FALSE(w.arms_model);
  // Failed reads leave the arms choice in place, so a later read could still fill it.
  EXPECT_TRUE(w.arms.has_value());
}

TEST(Dressing, ZonesWithoutTheModelsWarnAndKeepTheDefault) {
  Stores s;
  Wardrobe w;
  w.local = find_character_by_key("dez_assault");
  // spetsnaz lives in mp_saltmarsh like dez_assault, so a single read has to dress, and here warn
  // about, both rows.
  w.teams[1] = {find_character_by_key("spetsnaz")};
  const ZoneSet set = zone_set_of(*w.local);
  DressContext ctx{nullptr, &s.assets, "mp_drillyard"};
  LogLines log;
  // One zone without assets counts as a successful read, which takes the path through
  // dress_character instead of the early returns.
  dress_from_zones(w, set, ReadZones{{drelk::Zone{}}, nullptr}, ctx);
  EXPECT_TRUE(log.has("wardrobe: dez_assault has no models in mp_saltmarsh"));
  EXPECT_TRUE(log.has("wardrobe: spetsnaz has no models in mp_saltmarsh"));
  EXPECT_TRUE(w.outfits.empty());
  // The name and team are ignored for the local player, so any would do.
  EXPECT_EQ(ready_outfit(w, "you", 0, true), nullptr);
}

TEST(Dressing, MatchStartWaitsOnlyForTheLocalPlayersReads) {
  Stores s;
  Wardrobe w;
  w.local = find_character_by_key("dez_assault");  // mp_saltmarsh
  w.teams[0] = {find_character_by_key("usa_ranger")};
  w.arms = choose_arms(*w.local, "mp_drillyard");
  for (const ZoneSet& z : zones_to_read(w, "mp_drillyard"))
    w.pending.push_back({z, std::make_unique<Job<ReadZones>>([]() -> base::Result<ReadZones> {
                           return base::fail("unreadable zone");
                         })});
  // One set for dez_assault and one for usa_ranger; the arms add no third.
  ASSERT_EQ(w.pending.size(), 2u);
  DressContext ctx{nullptr, &s.assets, "mp_drillyard"};
  finish_dressing(w, ctx);
  // The local player's read is gone although it failed, as a failed read is used up and not tried
  // again. The team mate's read was neither waited for nor collected.
  ASSERT_EQ(w.pending.size(), 1u);
  EXPECT_EQ(w.pending[0].zone_set.zone, "g_embassy");
  // The other read is collected once it has finished; then nothing is left.
  while (!w.pending[0].job->finished()) std::this_thread::yield();
  // The zone is returned even though its read failed, so a result means that a read was consumed,
  // not that someone was dressed.
  EXPECT_EQ(collect_one(w, ctx), std::optional<std::string>("g_embassy"));
  EXPECT_EQ(collect_one(w, ctx), std::nullopt);
}

TEST(Dressing, SeveralFinishedReadsAreCollectedOneAtATime) {
  Stores s;
  Wardrobe w;
  for (std::string_view zone : {"a", "b"})
    w.pending.push_back({ZoneSet{std::string(zone), {}, 0},
                         std::make_unique<Job<ReadZones>>([] { return base::Result<ReadZones>(ReadZones{}); })});
  for (auto& p : w.pending)
    while (!p.job->finished()) std::this_thread::yield();
  DressContext ctx{nullptr, &s.assets, "m"};
  EXPECT_EQ(collect_one(w, ctx), std::optional<std::string>("a"));
  // The second read had finished as well but stays for the next call; reads are taken in the order
  // of w.pending.
  EXPECT_EQ(w.pending.size(), 1u);
  EXPECT_EQ(collect_one(w, ctx), std::optional<std::string>("b"));
}

}  // namespace
}  // namespace wardrobe
