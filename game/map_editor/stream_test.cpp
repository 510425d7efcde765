/*
 * Checks the catalogue parser, the zone lookups and the streamer's bookkeeping without loading a
 * zone. The tests that need a catalogue parse the same text, kText, whose line order matters
 * because model lines name zones by position. The streaming test fills the Streamer's fields by
 * hand to stand for loaded and failed zones.
 */
#include "game/map_editor/stream.hpp"

#include <gtest/gtest.h>

#include "game/content/content.hpp"

namespace map_editor {
namespace {

// Model lines have nine words, so the eight-word and ten-word lines are dropped. Indices count the
// "z" lines from 0: "2,0" means mp_twin, then mp_small.
const char* kText =
    "z mp_small 100\r\n"
    "z mp_big 900\r\n"
    "z mp_twin 100\r\n"
    "z mp_bad -5\r\n"
    "com_both 0,1 0 0 0 10 10 10 1\r\n"
    "com_second_smaller 1,0 0 10 0 10 -20 x 1\n"
    "com_equal 2,0 0 0 0 1 1 1 +3\n"
    "com_bad_zone 3 0 0 0 1 1 1 1\n"
    "com_twice 1 0 0 0 1 1 1 1\n"
    "com_twice 2 0 0 0 1 1 1 7\n"
    "eight words here 1 2 3 4 5\n"
    "ten words 1 2 3 4 5 6 7 8\n"
    "y notazone 10\n";

TEST(ModelCatalogue, ParsesZonesAndModels) {
  const ModelCatalogue c = model_catalogue_parse(kText);
  ASSERT_EQ(c.zones.size(), 4u);
  // A size that does not parse becomes the largest value, so the zone loses to one with a readable
  // size.
  EXPECT_EQ(c.zones[3].size, UINT64_MAX);
  EXPECT_EQ(c.models.size(), 5u);
  const CatalogueModel& m = c.models.at("com_second_smaller");
  // y1 = 10, y2 = -20: engine z runs -0.254 .. 0.508; the bad sixth value is 0.
  EXPECT_NEAR(m.min.z, -0.254f, 1e-6f);
  EXPECT_NEAR(m.max.z, 0.508f, 1e-6f);
  EXPECT_EQ(m.max.y, 0.0f);
  EXPECT_EQ(c.models.at("com_equal").bones, 3);
  EXPECT_EQ(c.models.at("com_twice").bones, 7);  // the second line wins
}

TEST(ModelCatalogue, SmallestZoneAndCase) {
  const ModelCatalogue c = model_catalogue_parse(kText);
  struct Case {
    const char* model;
    std::optional<std::string> zone;
  };
  // com_bad_zone shows that a zone of unreadable size is still chosen when the model has no other.
  const Case cases[] = {{"com_both", "mp_small"},
                        {"COM_Second_Smaller", "mp_small"},
                        {"com_equal", "mp_twin"},  // equal sizes: the first listed
                        {"com_bad_zone", "mp_bad"},
                        {"com_unknown", std::nullopt}};
  for (const auto& k : cases) EXPECT_EQ(catalogue_smallest_zone(c, k.model), k.zone) << k.model;
  EXPECT_TRUE(catalogue_model_in_zone(c, "mp_big", "COM_BOTH"));
  EXPECT_FALSE(catalogue_model_in_zone(c, "MP_BIG", "com_both"));  // zone names match exactly
}

TEST(ModelStreaming, RequestsAndPicks) {
  const ModelCatalogue c = model_catalogue_parse(kText);
  stream::Streamer s;
  stream::streamer_request_zone(s, "mp_big");
  stream::streamer_request_zone(s, "mp_big");
  EXPECT_EQ(s.queue.size(), 1u);
  s.failed.insert("mp_twin");
  stream::streamer_request_zone(s, "mp_twin");
  EXPECT_EQ(s.queue.size(), 1u);
  // The first queued zone that holds the model beats the smaller catalogue zone.
  EXPECT_EQ(stream::streamer_pick_zone(s, c, "com_both"), "mp_big");
  // No queued or loaded zone holds com_equal, so the catalogue decides. It names mp_twin even
  // though that zone is in the failed set: picking does not consult the set, only requesting does.
  EXPECT_EQ(stream::streamer_pick_zone(s, c, "com_equal"), "mp_twin");
  EXPECT_FALSE(stream::streamer_pick_zone(s, c, "com_unknown"));
  s.loaded = stream::LoadedZone{"mp_small", std::make_shared<content::Content>(), 1.0f};
  stream::streamer_request_zone(s, "mp_small");
  EXPECT_EQ(s.queue.size(), 1u);
  EXPECT_EQ(stream::streamer_pick_zone(s, c, "com_both"), "mp_small");
  // The later com_twice line puts the model in mp_twin alone, so the loaded mp_small cannot serve
  // it.
  EXPECT_EQ(stream::streamer_zone_for_model(s, c, "com_twice", 5.0f), nullptr);
  EXPECT_NE(stream::streamer_zone_for_model(s, c, "com_both", 5.0f), nullptr);
  EXPECT_EQ(s.loaded->last_use, 5.0f);
  stream::streamer_reset(s);
  EXPECT_TRUE(s.queue.empty() && !s.loaded && s.failed.empty());
  stream::streamer_request_zone(s, "mp_twin");  // failed before the reset: asked again
  EXPECT_EQ(s.queue.size(), 1u);
}

TEST(ModelStreaming, IdleLimits) {
  struct Case {
    float idle;
    bool open, queued, drop;
  };
  // The cases bracket three limits: between 44 and 46 seconds with the editor open, 5 seconds with
  // it closed, and between 0.9 and 1.5 seconds when another zone waits.
  const Case cases[] = {{44, true, false, false}, {46, true, false, true}, {5, false, false, false},
                        {5.1f, false, false, true}, {1.5f, true, true, true}, {0.9f, true, true, false}};
  for (const auto& k : cases) EXPECT_EQ(stream::stream_zone_idle(k.idle, k.open, k.queued), k.drop) << k.idle;
}

}  // namespace
}  // namespace map_editor
