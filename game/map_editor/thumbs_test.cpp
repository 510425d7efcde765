// The thumbnail queue and its two render slots.
#include "game/map_editor/thumbs.hpp"

#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/render/render_plugin.hpp"

namespace map_editor::thumbs {
namespace {

// Copies the deque into a vector so that a whole queue can be compared, order included.
std::vector<std::string> queue_of(const Thumbs& t) { return {t.queue.begin(), t.queue.end()}; }

TEST(ThumbQueue, RequestsCancelsAndRequeues) {
  Thumbs t;
  t.images["B"] = eng::render::ImageId{7};
  // B already has an image and the second A is still pending, so only A and C are queued.
  for (const char* n : {"A", "B", "C", "A"}) thumbs_request(t, n);
  EXPECT_EQ(queue_of(t), (std::vector<std::string>{"A", "C"}));
  // The next rebuild shows C and D: A leaves the queue.
  thumbs_cancel_pending(t);
  // A name left in the pending set would make the next request for it do nothing, and C could not
  // be queued again below.
  EXPECT_TRUE(t.pending.empty());
  for (const char* n : {"C", "D"}) thumbs_request(t, n);
  EXPECT_EQ(queue_of(t), (std::vector<std::string>{"C", "D"}));
  // Requeuing a pending name does nothing; a taken one waits behind the rest.
  thumbs_requeue(t, "D");
  EXPECT_EQ(queue_of(t), (std::vector<std::string>{"C", "D"}));
  thumbs_requeue(t, "X");
  EXPECT_EQ(queue_of(t), (std::vector<std::string>{"C", "D", "X"}));
}

// A model with bounds but no parts is enough here: the stage still gets its root, lights and
// camera, and no mesh is needed.
content::EditorModel cube() {
  content::EditorModel m;
  m.bounds = {glm::vec3(-0.5f), glm::vec3(0.5f)};
  return m;
}

// Spawns and despawns are deferred commands, so each frame ends by applying them. Checks on
// entities are valid only after that.
struct Staging {
  eng::World world;
  eng::RenderAssets assets;
  Thumbs t;
  // One frame: schedule, then stage every start with `model`.
  std::vector<std::pair<std::size_t, std::string>> frame(const std::optional<content::EditorModel>& model) {
    auto cmds = world.commands();
    auto starts = thumbs_schedule(cmds, t);
    for (const auto& [slot, name] : starts) map_editor_thumbnails(cmds, t, &assets, slot, name, model);
    world.apply_commands();
    return starts;
  }
};

TEST(ThumbSlots, TwoStartAtOnceAndTheThirdThirteenFramesLater) {
  Staging r;
  for (const char* n : {"A", "B", "C"}) thumbs_request(r.t, n);
  const auto first = r.frame(cube());
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], (std::pair<std::size_t, std::string>{0, "A"}));
  EXPECT_EQ(first[1], (std::pair<std::size_t, std::string>{1, "B"}));
  ASSERT_TRUE(r.t.slots[0]);
  // Both entities are noted now because the slot forgets them when it is cleared, and their end is
  // checked later.
  const eng::Entity stage = r.t.slots[0]->entities[0], camera = r.t.slots[0]->entities[1];
  EXPECT_EQ(r.world.get<eng::Name>(stage)->value, "thumbnail A");
  EXPECT_EQ(r.world.get<eng::Camera>(camera)->order, -40);
  EXPECT_TRUE(r.t.images.at("A"));
  int frames = 0;
  std::vector<std::pair<std::size_t, std::string>> later;
  // The limit of 40 ends the loop if a slot is never freed.
  while (later.empty() && frames < 40) {
    later = r.frame(cube());
    ++frames;
  }
  // The twelve frames after staging count the slot up and clear it, and the thirteenth hands it to
  // C. Both slots are free by then, and slot 0 is served first.
  EXPECT_EQ(frames, 13);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0], (std::pair<std::size_t, std::string>{0, "C"}));
  EXPECT_FALSE(r.world.is_alive(stage));
  EXPECT_FALSE(r.world.is_alive(camera));
}

TEST(ThumbSlots, NoModelGetsTheDefaultPictureAndFreesTheSlot) {
  Staging r;
  for (const char* n : {"broken", "next"}) thumbs_request(r.t, n);
  auto cmds = r.world.commands();
  auto starts = thumbs_schedule(cmds, r.t);
  ASSERT_EQ(starts.size(), 2u);
  // Only "broken" is passed on. "next" was taken from the queue for slot 1 but is not staged, so
  // that slot stays empty as well.
  map_editor_thumbnails(cmds, r.t, &r.assets, 0, "broken", std::nullopt);
  r.world.apply_commands();
  EXPECT_FALSE(r.t.slots[0]);
  // The entry exists but holds an empty id, which is what keeps the later request out of the
  // queue.
  EXPECT_FALSE(r.t.images.at("broken"));
  // It is never asked for again.
  thumbs_request(r.t, "broken");
  EXPECT_TRUE(r.t.queue.empty());
  thumbs_request(r.t, "third");
  const auto again = r.frame(cube());
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0], (std::pair<std::size_t, std::string>{0, "third"}));  // the slot was left empty
}

TEST(ThumbSlots, AimAndReset) {
  const auto [eye, rot] = thumb_aim(glm::vec3(-0.5f), glm::vec3(0.5f), {0, -3000, 0});
  // A unit cube's half diagonal is 0.866, so the eye stands about 2.338 from the centre.
  EXPECT_NEAR(glm::length(eye - glm::vec3(0, -3000, 0)), 2.7f * 0.8660254f, 1e-3f);
  // The camera looks at the centre.
  const glm::vec3 forward = rot * glm::vec3(0, 0, -1);
  EXPECT_NEAR(glm::dot(forward, glm::normalize(glm::vec3(0, -3000, 0) - eye)), 1.0f, 1e-4f);
  // A box without size falls back to the smallest radius: 2.7 * 0.05 = 0.135.
  const auto [near_eye, near_rot] = thumb_aim(glm::vec3(1), glm::vec3(1), {});
  EXPECT_NEAR(glm::length(near_eye - glm::vec3(1)), 0.135f, 1e-4f);
  Staging r;
  thumbs_request(r.t, "A");
  r.frame(cube());
  const eng::Entity stage = r.t.slots[0]->entities[0];
  auto cmds = r.world.commands();
  thumbs_reset(cmds, r.t);
  // The reset clears the records at once, but the stage lives until the commands are applied.
  r.world.apply_commands();
  EXPECT_FALSE(r.world.is_alive(stage));
  EXPECT_TRUE(r.t.images.empty());
  EXPECT_FALSE(r.t.slots[0]);
}

}  // namespace
}  // namespace map_editor::thumbs
