/*
 * Exercises the spectator's plain functions, which need no running app: who asks for a spectator,
 * whom it follows, where its camera sits and what the two boxes say. Most cases are tables of
 * inputs and wanted results walked by one loop. The bot cases share one unsorted list whose entity
 * numbers count its rows from 1, so a wanted number names a row. Lengths are metres converted from
 * inches at 0.0254.
 */
#include "game/bots/spectate.hpp"

#include <gtest/gtest.h>

namespace bots::spectate {
namespace {

TEST(SpectateChoice, OptionThenEnvironmentThenPhotoMode) {
  using Opt = std::optional<std::string_view>;
  using Want = std::optional<std::optional<std::string>>;
  // In a wanted value the outer optional says whether there is a spectator; an engaged outer with
  // an empty inner one is the free camera.
  const std::tuple<const char*, Opt, Opt, bool, Want> cases[] = {
      {"nothing asked", std::nullopt, std::nullopt, false, std::nullopt},
      {"option without a value", "", std::nullopt, false, std::optional<std::string>()},
      {"FREE", std::nullopt, "FREE", false, std::optional<std::string>()},
      {"a role", std::nullopt, "rusher", false, std::optional<std::string>("rusher")},
      {"the option wins", "Bravo", "rusher", false, std::optional<std::string>("Bravo")},
      {"photo mode", std::nullopt, std::nullopt, true, std::optional<std::string>()},
  };
  for (const auto& [name, option, env, photo, want] : cases) EXPECT_EQ(spectate_choice(option, env, photo), want) << name;
}

std::vector<BotEntry> bots() {
  return {{"zed", 1, eng::Entity{1, 0}, "Anchor"},   {"Bravo", 0, eng::Entity{2, 0}, "Rusher"},
          {"alpha", 0, eng::Entity{3, 0}, "Flanker"}, {"al", 1, eng::Entity{4, 0}, "Rusher"}};
}

TEST(SpectateBots, FollowRequestAndStepping) {
  const auto list = bots();
  // RUSHER gives 2, not 4, as Bravo comes before al in the list; nobody matches neither a name nor
  // a role, so the first row wins.
  const std::pair<const char*, std::uint32_t> requests[] = {{"bravo", 2}, {"RUSHER", 2}, {"flanker", 3}, {"nobody", 1}};
  for (const auto& [request, want] : requests) EXPECT_EQ(resolve_follow(request, list), (eng::Entity{want, 0})) << request;
  EXPECT_EQ(resolve_follow("x", {}), std::nullopt);

  auto sorted = bots();
  sort_bots(sorted);
  std::vector<std::string> names;
  for (const auto& b : sorted) names.push_back(b.name);
  // Allies first, then by bytes: capitals before small letters, a prefix first.
  EXPECT_EQ(names, (std::vector<std::string>{"Bravo", "alpha", "al", "zed"}));

  // The sorted order is 2, 3, 4, 1, so forward from 1 wraps to 2 and back from 2 wraps to 1; 99 is
  // not listed and steps as from nothing.
  const std::tuple<std::optional<std::uint32_t>, bool, std::uint32_t> steps[] = {
      {std::nullopt, true, 2}, {std::nullopt, false, 1}, {2, true, 3}, {1, true, 2}, {2, false, 1}, {99, false, 1}};
  for (const auto& [from, forward, want] : steps) {
    const std::optional<eng::Entity> f = from ? std::optional(eng::Entity{*from, 0}) : std::nullopt;
    EXPECT_EQ(step_bot(sorted, f, forward), (eng::Entity{want, 0}));
  }
}

TEST(SpectateCamera, SpeedPlacementAndShoulder) {
  // A notch takes 8 to 10 or to 6.4; at 80 and at 1 the speed goes no further.
  const std::tuple<float, float, float> wheel[] = {{8, 1, 10}, {8, -1, 6.4f}, {80, 1, 80}, {1, -1, 1}, {8, 0, 8}};
  for (const auto& [speed, y, want] : wheel) EXPECT_FLOAT_EQ(fly_speed_after_wheel(speed, y), want);

  const glm::vec3 points[] = {{0, 0, 0}, {2, 4, -6}};
  EXPECT_EQ(free_camera_start(points), glm::vec3(1, 2 + 17.78f, -3 + 22.86f));
  EXPECT_EQ(free_camera_start({}), glm::vec3(0, 17.78f, 22.86f));

  // Yaw 0 looks down -z; pitch up raises the view.
  EXPECT_NEAR(glm::length(view_rotation(0, 0) * glm::vec3(0, 0, -1) - glm::vec3(0, 0, -1)), 0, 1e-6f);
  const glm::vec3 up = view_rotation(0.3f, 0.5f) * glm::vec3(0, 0, -1);
  EXPECT_NEAR(up.y, std::sin(0.5f), 1e-6f);

  const float full = std::sqrt(0.4064f * 0.4064f + 0.254f * 0.254f + 2.032f * 2.032f);
  EXPECT_FLOAT_EQ(shoulder_distance(std::nullopt, full), full);
  // The camera stops 0.1524 m (6 inches) short of a hit; at 0.1 m that would be negative and gives
  // 0.
  EXPECT_NEAR(shoulder_distance(1.0f, full), 1.0f - 0.1524f, 1e-6f);
  EXPECT_FLOAT_EQ(shoulder_distance(0.1f, full), 0.0f);
}

TEST(SpectateOverlay, Texts) {
  const std::pair<float, const char*> times[] = {{75, "    1:15"}, {5, "    0:05"}, {0, "    0:00"}, {INFINITY, ""}};
  for (const auto& [left, want] : times) EXPECT_EQ(time_left_text(left), want);

  std::vector<combat::KillFeedEntry> feed;
  for (int i = 0; i < 8; ++i) feed.push_back({"kill " + std::to_string(i), 90.0f + i});  // entries 2..7 younger than 6 s
  // Six entries are young enough at 97.5, yet five show, newest first, so kill 2 (5.5 s old) drops
  // out.
  EXPECT_EQ(match_box_text(std::string("score"), feed, 97.5f), "score\nkill 7\nkill 6\nkill 5\nkill 4\nkill 3");
  EXPECT_EQ(match_box_text(std::nullopt, {}, 10), "");
  EXPECT_EQ(match_box_text(std::nullopt, feed, 200), "");

  FollowedFacts f{"Bravo", "Allies", "Rusher", "Engage", false, 87.6f};
  EXPECT_EQ(camera_box_text(f, false, 8),
            "Following Bravo (Allies, Rusher): Engage, 88 hp\n"
            "Click / right-click: next / previous bot   V: first person   F: free camera");
  f.dead = true;
  EXPECT_EQ(camera_box_text(f, true, 8).substr(0, 41), "Following Bravo (Allies, Rusher): dead\nCl");
  // 12.5 prints as 12: the half goes to the even digit.
  EXPECT_EQ(camera_box_text(std::nullopt, false, 12.5f).substr(0, 24), "Free camera (12 m/s)\nWAS");
  EXPECT_EQ(team_debug_name(0), "Allies");
  EXPECT_EQ(team_debug_name(1), "Axis");
}

}  // namespace
}  // namespace bots::spectate
