// The killcams as a player meets them in search and destroy with bots: the
// replays from the killer's view, and the round's FINAL KILLCAM, which the
// living player watches too. Every replay shows the killer's gun posed in
// the killer's hands (a clip playing, never the model standing in its rest
// pose: a knife kill by a rifleman asks for a melee clip the gun may not
// have), the final killcam names the weapon by its display name, and none
// of the living player's own HUD (compass, ammunition, gun name) stands
// over it.
#include "game/startup/play/play_test_support.hpp"

#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/killcam/killcam.hpp"
#include "game/match/records/match_state.hpp"
#include "game/models/anim_player.hpp"
#include "game/modes/sd.hpp"
#include "game/movement/local_player.hpp"
#include "game/player/awaiting_class.hpp"

namespace startup::play {
namespace {

std::optional<eng::Entity> local_pawn(const Game& game) {
  for (auto [e, pawn] : game.world().query<const combat::Pawn>(eng::With<movement::LocalPlayer>{})) return e;
  return std::nullopt;
}

const killcam::Replay* replay(const Game& game) {
  const auto* kc = game.world().try_resource<killcam::Killcam>();
  return kc && kc->replay ? &*kc->replay : nullptr;
}

bool playing(const Game& game) {
  const auto me = local_pawn(game);
  const auto* sd = game.world().try_resource<modes::sd::SdState>();
  return me && sd && !sd->core.round_over && !game.top_menu() && !replay(game) &&
         !game.world().has<movement::Dead>(*me) && !game.world().has<player::AwaitingClass>(*me);
}

bool class_menu_up(const Game& game) {
  const auto top = game.top_menu();
  return top && top->find("changeclass") != std::string::npos && game.shows("ASSAULT");
}

// The living player's own panels: the compass's points and the gun and ammunition at the bottom right.
std::vector<std::string> own_hud_texts(const Game& game) {
  std::vector<std::string> out;
  for (const ShownText& t : game.texts()) {
    const std::string_view s = base::trim_ascii(t.text);
    if (s == "N" || s == "NE" || s == "NW" || s == "M16A4" || (t.x > 1000 && t.y > 620)) out.emplace_back(s);
  }
  return out;
}

// Every frame of a replay with a view model: the gun posed by a clip.
void expect_posed(const Game& game, int& rest_frames, std::string& what) {
  const killcam::Replay* r = replay(game);
  if (!r || !r->view_model || !game.world().is_alive(*r->view_model)) return;
  const auto* vis = game.world().get<eng::Visibility>(*r->view_model);
  if (vis && *vis == eng::Visibility::Hidden) return;
  const auto* anim = game.world().get<models::AnimPlayer>(*r->view_model);
  if (anim && anim->clip) return;
  ++rest_frames;
  what = r->title + " of a kill by " + r->kill.weapon;
}

TEST(PlayKillcam, ReplaysPoseTheKillersGunAndTheFinalOneHasNoOwnHud) {
  Game game({.args = {"--map", "mp_drillyard", "--mode", "sd", "--bots", "6", "--skill", "0"}});
  int rest_frames = 0;
  std::string rest_what;
  // The bots play rounds; the player answers each class menu. Their replays
  // are watched for the pose. Then, in a round the player stands in, his
  // side wins it: he shoots every enemy down where he stands (a fixture's
  // shots, again each frame until they fall, past any spawn's protection),
  // and the round's FINAL KILLCAM plays the last of those kills while he
  // lives. A round in which the bots kill him first leaves it to the next.
  const auto enemies_alive = [&](match::Team mine) {
    std::vector<eng::Entity> out;
    for (auto [e, pawn] : game.world().query<const combat::Pawn>(eng::Without<movement::Dead>{}))
      if (pawn.team != mine) out.push_back(e);
    return out;
  };
  std::optional<eng::Entity> me;
  for (int chance = 0; chance < 8 && !me; ++chance) {
    bool stood = false;
    for (int i = 0; i < 30000 && !stood; ++i) {
      game.frame();
      expect_posed(game, rest_frames, rest_what);
      if (class_menu_up(game)) ASSERT_TRUE(game.click_row("ASSAULT"));
      stood = (chance > 0 || i > 2500) && playing(game);
    }
    ASSERT_TRUE(stood) << "the player never stood in a running round; the match "
                       << (game.world().resource<match::MatchState>().outcome != match::kRunning ? "is over" : "runs");
    ASSERT_FALSE(own_hud_texts(game).empty()) << "no HUD of the player's own while playing:\n" << game.screen();
    const eng::Entity pawn = *local_pawn(game);
    const match::Team mine = game.world().get<combat::Pawn>(pawn)->team;
    if (enemies_alive(mine).empty()) continue;
    for (int i = 0; i < 600 && !replay(game) && !game.world().has<movement::Dead>(pawn); ++i) {
      for (eng::Entity e : enemies_alive(mine))
        game.world().send(combat::Damage{e, "m16_mp", pawn, 1000.0f, combat::HitLocation::Head, combat::DamageKind::Gun});
      game.frame();
      expect_posed(game, rest_frames, rest_what);
    }
    if (!game.world().has<movement::Dead>(pawn) && replay(game)) me = pawn;
  }
  ASSERT_TRUE(me) << "no round in which the player outlived the enemies";
  bool final_seen = false;
  int hud_frames = 0;
  std::string hud_shown, line;
  for (int i = 0; i < 900; ++i) {
    game.frame();
    expect_posed(game, rest_frames, rest_what);
    const killcam::Replay* r = replay(game);
    if (!r || r->title != "FINAL KILLCAM") {
      if (final_seen) break;
      continue;
    }
    final_seen = true;
    ASSERT_FALSE(game.world().has<movement::Dead>(*me)) << "the player died before the final killcam";
    if (const auto own = own_hud_texts(game); !own.empty()) ++hud_frames, hud_shown = own.front();
    if (const auto t = game.text_containing("  ["); t) line = t->text;
  }
  ASSERT_TRUE(final_seen) << "no FINAL KILLCAM at the round's end:\n" << game.screen();
  EXPECT_EQ(hud_frames, 0) << "frames of the player's own HUD (\"" << hud_shown << "\") over the FINAL KILLCAM";
  EXPECT_NE(line.find("[M16A4"), std::string::npos) << "the final killcam's line: \"" << line << "\"";
  EXPECT_EQ(rest_frames, 0) << "frames of the killer's gun in its rest pose, in the " << rest_what;
}

}  // namespace
}  // namespace startup::play
