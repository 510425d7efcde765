/*
 * Picks the kill to show, starts and ends its replay, and while it runs replays sounds and
 * effects, hides live objects and poses the bodies. A death, a round end or a match end fills the
 * one pending slot of `Killcam`; when its start time comes, killcam_flow looks the kill up in
 * record::History and builds a Replay from it. The systems after it work out the same replay time
 * from that Replay and the engine clock, and sample the history there. In Update killcam_replay
 * follows the flow; in PostUpdate the poses and the camera come before transform propagation and
 * killcam_body_move after it. The Replay holds the list of what it hid, so a running one has to
 * end through killcam_end_replay.
 */
#include "game/killcam/killcam.hpp"

#include <array>
#include <numbers>
#include <cmath>
#include <limits>
#include <utility>

#include "drelk/zone/zone.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/audio/audio.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/audio/order_set.hpp"
#include "game/audio/audio.hpp"
#include "game/audio/spatial.hpp"
#include "game/character_look/order_set.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/live_grenade.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/explosives/explosives.hpp"
#include "game/flycam/order_set.hpp"
#include "game/grenades/grenades.hpp"
#include "game/grenades/live.hpp"
#include "game/gunmodel/order_set.hpp"
#include "game/killcam/order_set.hpp"
#include "game/killcam/record.hpp"
#include "game/killcam/replay.hpp"
#include "game/mesh_bounds/order_set.hpp"
#include "game/models/order_set.hpp"
#include "game/models/viewer.hpp"
#include "game/loadout/loadout.hpp"
#include "game/melee/melee.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/asset_records.hpp"
#include "game/models/skeleton.hpp"
#include "game/models/zone_model.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/pads/device/frame.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/player/camera.hpp"
#include "game/player/fov_override.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/player/order_set.hpp"
#include "game/player/process_wide.hpp"
#include "game/settings/settings.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/explosive_defs.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/load_data.hpp"
#include "nimbra/modern_water/water.hpp"

namespace killcam {
namespace {
// A campaign mission plays no killcam.
bool campaign_level_running(const eng::World& world) {
  // A world without the resource counts as no campaign, so killcams play there.
  const auto* running = world.try_resource<world::CampaignLevelRunning>();
  return running && running->on;
}

// Hands out the round-end mark and empties it in one step, so one round end gives at most one
// final killcam even though the flow runs each frame.
std::optional<float> take_request(eng::World& world) {
  if (!world.resource<FinalKillcamRequest>().round_end) return std::nullopt;
  return std::exchange(world.resource_mut<FinalKillcamRequest>().round_end, std::nullopt);
}

// Empty outside a match, which killcam_flow treats like a match still running.
std::optional<MatchView> match_view(const eng::World& world) {
  const auto* view = world.try_resource<MatchView>();
  return view ? std::optional(*view) : std::nullopt;
}

struct PawnInfo {
  std::string name;
  std::uint8_t team = 0;
};
// The attacker or victim may be gone by the time the replay starts. Such a pawn yields an empty
// name and team 0, and the replay still goes ahead.
PawnInfo pawn_info(const eng::World& world, eng::Entity e) {
  const auto* p = world.is_alive(e) ? world.get<combat::Pawn>(e) : nullptr;
  if (!p) return {};
  return {p->name, static_cast<std::uint8_t>(p->team)};
}

// Returns the first match. That is enough because killcam_flow has already returned by then when
// there is more than one local player.
std::optional<eng::Entity> local_pawn(const eng::World& world) {
  for (auto [e, pawn] : world.query<combat::Pawn>(eng::With<movement::LocalPlayer>{})) return e;
  return std::nullopt;
}

// There is one slot, so a later call replaces what was waiting: a second death restarts the delay,
// and a final killcam pushes out a normal one. It keeps entities and a time instead of a pointer
// into the history, which the recorder goes on writing while the killcam waits; make_replay finds
// the record again.
void pend(Killcam& kc, const record::KillRecord& k, std::string title, float start_at, Pending kind) {
  kc.pending_victim = k.victim;
  kc.pending_attacker = k.attacker;
  kc.pending_time = k.time;
  kc.pending_title = std::move(title);
  kc.start_at = start_at;
  kc.pending = kind;
}

}  // namespace

// Names are compared exactly, and whatever is not listed gets 2.5 s. kRespawnHold counts on 4.5 s
// being the longest: 1.75 + 4.5 + 2 + 0.25 = 8.5. A longer preroll here needs a longer hold there,
// or the respawn comes due while the replay still runs.
float killcam_preroll(std::string_view weapon) {
  if (weapon == "artillery_mp") return 1.3f;
  if (weapon == "Frag Grenade") return 4.5f;
  return 2.5f;
}

bool killcam_busy(const eng::World& world) {
  const auto* b = world.try_resource<KillcamBusy>();
  return b && b->busy;
}
bool killcam_replay_showing(const eng::World& world) {
  const auto* k = world.try_resource<Killcam>();
  return k && k->replay.has_value();
}
// Minus infinity until a killcam has ended, so a wait measured from it counts as already over.
float killcam_finish_time(const eng::World& world) {
  const auto* b = world.try_resource<KillcamBusy>();
  return b ? b->finish : KillcamBusy{}.finish;
}
// A second request before the flow's next run overwrites the first.
void request_final_killcam(eng::World& world, float round_end_time) {
  world.init_resource<FinalKillcamRequest>().round_end = round_end_time;
}

// Fills in everything but the names and the killer's team, which killcam_flow adds from the live
// pawns. Of `pending` it uses the victim, the attacker and the time; the weapon comes from the
// record found.
std::optional<Replay> make_replay(const record::History& history, const record::KillRecord& pending, std::string title,
                                  bool final_killcam, float now) {
  const record::KillRecord* found = nullptr;
  // Searches newest first, so of two close kills of the same pair the later one wins. The time has
  // a tolerance because a normal killcam's is stamped by the flow, not copied from the record:
  // pending at 10.00, a record at 10.02 fits and one at 9.40 does not.
  for (auto it = history.kills.rbegin(); it != history.kills.rend() && !found; ++it)
    if (it->victim == pending.victim && it->attacker == pending.attacker && std::fabs(it->time - pending.time) < 0.5f)
      found = &*it;
  if (!found) return std::nullopt;
  Replay r;
  r.title = std::move(title);
  r.kill = *found;
  const float preroll = final_killcam ? kFinalPreroll : killcam_preroll(found->weapon);
  // The replay cannot start before the oldest recorded frame. A final killcam of a kill at 3.0
  // asks for -2.0; if the first frame is from 0.0, it starts there and is shorter. With no frames
  // it starts at the kill itself.
  const float oldest = history.frames.empty() ? found->time : history.frames.front().time;
  r.start = std::max(oldest, found->time - preroll);
  r.end = found->time + kAfterKill;
  r.started_at = now;
  // killcam_replay plays what lies after the cursor, so starting it here keeps shots from before
  // the replay silent.
  r.cursor = r.start;
  r.skippable = !final_killcam;
  // Needs `start` and `end` settled first. Without a table the replay runs at normal speed.
  if (final_killcam) r.time_table = killcam_slowmo_table(slowmo_tuning(), r.start, r.end, found->time);
  r.explosive = record::find_explosive(history, *found);
  // A weapon counts as a kill streak's when its display name differs from its own name. The source
  // is separate and may stay empty: an airstrike is a streak kill with no gun to look from.
  r.streak_kill = combat::killstreak_display_name(found->weapon) != found->weapon;
  if (r.streak_kill) r.streak_source = record::find_streak_source(history, *found);
  return r;
}

// Does nothing when no replay shows, so callers need not check first.
void killcam_end_replay(eng::World& world) {
  auto& kc = world.resource_mut<Killcam>();
  if (!kc.replay) return;
  // The replay is moved out and cleared before entities are despawned, so the rest works on a
  // local copy and does not touch `kc` while the world changes.
  Replay r = std::move(*kc.replay);
  kc.replay.reset();
  eng::log::info("killcam: the replay of {}'s kill of {} ended", r.killer_name, r.victim_name);
  // Collected first, since despawning inside the query would change what it is walking over.
  std::vector<eng::Entity> ghosts;
  for (auto [e, g] : world.query<Ghost>()) ghosts.push_back(e);
  for (eng::Entity e : ghosts)
    if (world.is_alive(e)) world.despawn(e);
  if (r.view_model && world.is_alive(*r.view_model)) world.despawn(*r.view_model);
  // A hidden entity may have died meanwhile, such as a grenade that went off. The list holds no
  // entity that was already hidden when the replay came to it, so this does not reveal something
  // the game itself keeps hidden.
  for (eng::Entity e : r.hidden)
    if (world.is_alive(e) && world.has<eng::Visibility>(e)) *world.get_mut<eng::Visibility>(e) = eng::Visibility::Inherited;
}

// Runs on entering a match. Besides the state of the killcam it empties the history, so a final
// killcam cannot pick a kill of the match before, and it sets the finish time back to minus
// infinity.
void killcam_reset(eng::World& world) {
  auto& kc = world.resource_mut<Killcam>();
  kc.replay.reset();  // the match's entities are gone already
  kc.pending = Pending::Nothing;
  kc.final_queued = false;
  world.insert_resource(record::History{});
  world.insert_resource(KillcamBusy{});
  world.insert_resource(ReplayEffects{});
  world.insert_resource(FinalKillcamRequest{});  // a round end of the last match is no final killcam of this one
}

// One run goes in a fixed order: read the input and kills, publish the busy flag, queue a killcam,
// then either start the one that is due or check whether the showing one ends. A run that starts a
// replay returns at once, so that replay is first tested for its end on the next run.
void killcam_flow(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  const auto* keys = world.try_resource<eng::ButtonInput<eng::KeyCode>>();
  const bool skip_key = keys && keys->just_pressed(eng::KeyCode::KeyF);
  // The pad's use button (its west face button), on its press.
  const auto* pad = world.try_resource<pads::device::PadFrame>();
  const bool pad_held = pad && pad->use_held != 0;
  // Kept from one run to the next, so a button held over three runs counts as a press on the first
  // alone. It is updated ahead of the early return below; otherwise a button already held while
  // the killcam is off would look like a fresh press later.
  bool& pad_was = world.local<bool>();
  const bool pad_use = pad_held && !pad_was;
  pad_was = pad_held;
  // Copied out, so the loop below can change components while it goes through the kills.
  std::vector<combat::Killed> killed;
  for (const auto& k : world.read<combat::Killed>()) killed.push_back(k);

  const auto match = match_view(world);
  const bool hardcore = combat::match_hardcore(world) || (match && match->hardcore);
  const bool split_screen = splitscreen::local_player_count(world) > 1;
  auto& status = world.init_resource<KillcamBusy>();
  // The flag has to be cleared here as well, or the match flow would go on waiting for a killcam
  // that is not going to run.
  if (hardcore || split_screen || campaign_level_running(world)) {
    status.busy = false;
    return;
  }
  auto& kc = world.resource_mut<Killcam>();
  // Judged by what the last run left behind, so a killcam queued further down is reported from the
  // next run on. The finish time is written just on the change from busy to idle: a replay ended
  // by the run at 20.00 gives a finish of 20.01 with 10 ms frames. Waiting and showing hand over
  // within one run, so the flag does not drop between them.
  if (!kc.replay) {
    const bool busy = kc.pending != Pending::Nothing;
    if (std::exchange(status.busy, busy) && !busy) status.finish = now;
  } else {
    status.busy = true;
  }
  const auto me = local_pawn(world);
  const bool running = !match || !match->over;
  // Leaves 0.1 s for kills recorded just after the end: for a match over at 100.0, a kill at
  // 100.05 still counts and one at 100.2 does not.
  const float end_mark = (match ? match->end_time : 0.0f) + 0.1f;

  if (running && me)
    for (const combat::Killed& k : killed) {
      // Leaves out other pawns' deaths, deaths without an attacker such as falls, and suicides.
      if (k.victim != *me || !k.attacker || *k.attacker == *me) continue;
      // Stamped with this run's clock; the 0.5 s tolerance in make_replay takes up the difference
      // to the recorded time.
      pend(kc, {k.victim, *k.attacker, k.weapon, now, false}, "KILLCAM", now + kStartDelay, Pending::Normal);
      // Only ever moves the respawn later: dead at 10.0 with a respawn at 12.0 becomes 18.5, while
      // an infinite time stays infinite. It relies on `Dead` being on the pawn by the time the
      // kill is read.
      if (auto* dead = world.get_mut<movement::Dead>(*me)) dead->respawn_at = std::max(dead->respawn_at, now + kRespawnHold);
    }

  const auto& history = world.resource<record::History>();
  bool end_showing = false;
  // The match stays over for many runs, and `final_queued` lets just the first of them queue.
  // Without it each run would push the start back by another half second and end the replay.
  if (!running && !kc.final_queued) {
    kc.final_queued = true;
    if (const auto* k = record::newest_kill_between(history, -std::numeric_limits<float>::infinity(), end_mark)) {
      // Starts 2 s after the kill at the earliest, when the whole stretch up to kAfterKill has
      // been recorded, and at least 0.5 s from now. Kill at 100, match over at 101: max(101.5,
      // 102) = 102.
      pend(kc, *k, "FINAL KILLCAM", std::max(now + 0.5f, k->time + 2.0f), Pending::Final);
      end_showing = true;
    }
    // Drops a round end that came together with the match's end; the match's own final killcam
    // already covers it.
    take_request(world);
  } else if (running) {
    // Arms the latch again for the next time a match ends.
    kc.final_queued = false;
    // The mark is used up even if no kill fits. A round end at 60.0 takes the newest kill between
    // 56.0 and 60.1; a round whose last kill is older gets no final killcam.
    if (const auto t = take_request(world))
      if (const auto* k = record::newest_kill_between(history, *t - 4.0f, *t + 0.1f)) {
        pend(kc, *k, "FINAL KILLCAM", std::max(now + 0.5f, k->time + 2.0f), Pending::Final);
        end_showing = true;
      }
  }
  // A queued final killcam ends the showing replay at once, so the live view returns until it
  // starts. A second death instead leaves the first replay on screen until the new one is ready.
  if (end_showing) killcam_end_replay(world);

  auto& cam = world.resource_mut<Killcam>();
  if (cam.pending != Pending::Nothing && now >= cam.start_at) {
    const bool final_killcam = cam.pending == Pending::Final;
    // Cleared before the lookup, so a kill missing from the history is dropped and not tried again
    // each run.
    cam.pending = Pending::Nothing;
    record::KillRecord wanted{cam.pending_victim, cam.pending_attacker, {}, cam.pending_time, false};
    auto replay = make_replay(world.resource<record::History>(), wanted, cam.pending_title, final_killcam, now);
    if (!replay) {
      eng::log::warn("killcam: the kill isn't in the history");
      return;
    }
    // Copied into the replay now, because either pawn may be gone before the replay ends and its
    // names are logged.
    const PawnInfo killer = pawn_info(world, replay->kill.attacker);
    replay->killer_name = killer.name;
    replay->victim_name = pawn_info(world, replay->kill.victim).name;
    replay->killer_team = killer.team;
    eng::log::info("killcam: {} killed {} with {} ({:.1f}s){}", replay->killer_name, replay->victim_name,
                   replay->kill.weapon, replay->end - replay->start,
                   replay->explosive ? ", riding the explosive" : "");
    // A replay still showing ends first, so what it hid is shown again.
    killcam_end_replay(world);
    // Fetched anew, after killcam_end_replay has despawned entities and cleared the old replay.
    world.resource_mut<Killcam>().replay = std::move(*replay);
    return;
  }

  if (!cam.replay) return;
  const float t = replay_time(*cam.replay, now);
  // A normal replay ends by a skip or by running out, and just the skip touches the respawn. An
  // infinite `respawn_at` is left alone, since taking the minimum with `now` would turn it into an
  // immediate respawn. A final killcam ignores the skip and runs to its end.
  if (cam.replay->skippable) {
    const bool skip = skip_key || pad_use;
    if (!skip && t < cam.replay->end) return;
    // A skip frees the respawn at once, unless the team's respawn is held.
    if (skip && me)
      if (auto* dead = world.get_mut<movement::Dead>(*me);
          dead && std::isfinite(dead->respawn_at) &&
          !combat::respawn_held(world, static_cast<std::uint8_t>(world.get<combat::Pawn>(*me)->team)))
        dead->respawn_at = std::min(dead->respawn_at, now);
    killcam_end_replay(world);
  } else if (t >= cam.replay->end) {
    killcam_end_replay(world);
  }
}

// Works through the history in slices: each run plays what was recorded between the cursor and the
// current replay time, then moves the cursor up. Hiding is repeated each run, because live
// grenades can appear while the replay is on.
void killcam_replay(eng::World& world) {
  const bool log = world.has_resource<ReplayLog>();
  auto& effects = world.init_resource<ReplayEffects>();
  // Emptied before the returns below, so the blasts of a replay's last frame are not played again
  // once it has ended.
  effects.plays.clear();
  auto& kc = world.resource_mut<Killcam>();
  if (!kc.replay) return;
  Replay& r = *kc.replay;
  const float now = world.resource<eng::Time>().elapsed_secs();
  const float t = replay_time(r, now);
  const float speed = replay_speed(r, now);
  const auto& history = world.resource<record::History>();
  const auto sample = record::sample_or_newest(history, t);
  // The cursor stays put on this return, so the next slice also covers the time missed here.
  if (!sample) return;
  const auto killer = record::interpolate_pawn(*sample, r.kill.attacker);
  // The camera rides an explosive or stands at a kill streak's gun: not in the killer's eyes.
  const bool riding = (r.camera_override && r.explosive) || r.streak_kill;

  // The live grenades and explosives: their recorded copies stand in.
  auto hide = [&](eng::Entity e) {
    auto* vis = world.get_mut<eng::Visibility>(e);
    // Something already hidden is not added to the list: either this replay hid it before, or the
    // game did and it must stay hidden afterwards.
    if (!vis || *vis == eng::Visibility::Hidden) return;
    *vis = eng::Visibility::Hidden;
    // The entity may be listed already, because the killer's body is shown again while the camera
    // rides an explosive and can then be hidden a second time.
    if (std::find(r.hidden.begin(), r.hidden.end(), e) == r.hidden.end()) r.hidden.push_back(e);
  };
  std::vector<eng::Entity> live;
  for (auto [e, g] : world.query<combat::LiveGrenade>()) live.push_back(e);
  for (auto [e, x] : world.query<explosives::Explosive>()) live.push_back(e);
  for (eng::Entity e : live) hide(e);

  // The killer's live body: hidden while the camera sits in its eye, shown
  // again while the camera rides the explosive.
  if (const auto* body = world.is_alive(r.kill.attacker) ? world.get<thirdperson::Body>(r.kill.attacker) : nullptr;
      body && world.is_alive(body->root)) {
    if (!riding) hide(body->root);
    else if (auto* vis = world.get_mut<eng::Visibility>(body->root); vis && *vis == eng::Visibility::Hidden)
      *vis = eng::Visibility::Inherited;
  }

  // Shots and blasts recorded since the last update, oldest first.
  auto& sfx = world.resource_mut<audio::Sfx>();
  for (const record::ShotRecord& s : history.shots) {
    // Open at the start and closed at the end, so neighbouring slices neither repeat nor lose a
    // shot. With the cursor at 10.00 and t at 10.01, a shot at 10.00 was played last run and one
    // at 10.01 plays now; a long frame plays all it passed.
    if (!(s.time > r.cursor && s.time <= t)) continue;
    // Looks in the earlier frame first and then in the later one, so a shooter present in just one
    // of the two is still found. The sound comes from the weapon he held then, not from the one he
    // holds now.
    const record::PawnSnap* shooter = nullptr;
    for (const record::Frame* f : {sample->before, sample->after})
      for (const auto& p : f->pawns)
        if (!shooter && p.pawn == s.shot.shooter) shooter = &p;
    if (!shooter || !shooter->weapon) continue;
    // In the killer's eye his own shots use the shooter's sound and get no position. Once the
    // camera stands elsewhere they are heard from their origin like anyone else's.
    const bool own = !riding && s.shot.shooter == r.kill.attacker;
    const std::string& alias = shooter->weapon->sounds[own ? 1 : 0];
    if (alias.empty()) continue;
    audio::SfxRequest req;
    req.name = alias;
    if (!own) req.position = s.shot.origin;
    // The sound slows with the picture: at 0.3 of normal speed the pitch is 0.3 too.
    req.pitch = speed;
    sfx.requests.push_back(std::move(req));
  }
  // Effect and sound are independent: a blast without a sound still shows its effect, and one
  // without an effect is still heard.
  for (const record::BlastRecord& b : history.blasts) {
    if (!(b.time > r.cursor && b.time <= t)) continue;
    if (!b.blast.effect.empty()) effects.plays.push_back({b.blast.effect, b.blast.position});
    if (b.blast.sound.empty()) continue;
    audio::SfxRequest req;
    req.name = b.blast.sound;
    req.position = b.blast.position;
    req.pitch = speed;
    sfx.requests.push_back(std::move(req));
  }
  // Moved after both loops, which share the slice, and before the return below, so it also
  // advances while the camera is not in the killer's eye.
  r.cursor = t;
  // The killer's view model follows in viewmodel::killcam_view_model.
  if (!killer || riding) return;
  // Logs at most four times per second of replay time: from t = 10.24 to 10.25 the floor goes from
  // 40 to 41. In slow motion the lines come further apart in real time.
  if (log && std::floor(4.0f * t) != std::floor(4.0f * r.log_time)) {
    r.log_time = t;
    const auto* w = killer->weapon.get();
    eng::log::info("killcam test: killer {} ads {:.2f} ads_fov {} ads_up anim {} overlay {}", w ? w->name : "",
                   killer->ads, w ? w->ads_zoom_fov : 0.0f,
                   w && w->anims.size() > 31 && w->anims[31] ? *w->anims[31] : std::string(),
                   w && w->overlay ? w->overlay->material : std::string("none"));
  }
}

// `m[2]` is the rotated +z axis. Its x and z parts are sin and cos of the yaw, both scaled by the
// cosine of the pitch, which atan2 cancels. A turn of 0.3 about +y gives (sin 0.3, 0, cos 0.3) and
// so 0.3; results lie between -pi and pi.
float rotation_yaw(glm::quat q) {
  const glm::mat3 m = glm::mat3_cast(q);
  return std::atan2(m[2][0], m[2][2]);
}

void killcam_body_poses(eng::World& world) {
  auto& poses = world.resource_mut<ReplayPoses>().by_body;
  // Cleared ahead of the return, so the bodies go back to their live poses in the first frame
  // without a replay.
  poses.clear();
  const auto& kc = world.resource<Killcam>();
  if (!kc.replay) return;
  const float t = replay_time(*kc.replay, world.resource<eng::Time>().elapsed_secs());
  const auto& history = world.resource<record::History>();
  const auto sample = record::killcam_history_sample(history, t);
  if (!sample) return;
  // Goes by the pawns of the earlier frame; one that first appears in the later frame gets its
  // pose when the replay reaches that frame.
  for (const record::PawnSnap& recorded : sample->before->pawns) {
    const auto* body = world.is_alive(recorded.pawn) ? world.get<thirdperson::Body>(recorded.pawn) : nullptr;
    if (!body || !world.is_alive(body->root)) continue;
    const auto snap = record::interpolate_pawn(*sample, recorded.pawn);
    if (!snap) continue;
    // With a body turn of 0.3 the yaw offset is 1.5708 - 0.3 = 1.2708.
    poses[body->root] = ReplayPose{snap->body_rotation, snap->view_yaw, snap->view_pitch,
                                   std::numbers::pi_v<float> / 2.0f - rotation_yaw(snap->body_rotation), snap->lean,
                                   snap->dead};
    // The previous clip and the blend are written after animator_set_clip, so the recorded values
    // stand whatever that call leaves in them. A snapshot without a clip leaves the animator as it
    // is.
    if (auto* anim = world.get_mut<models::AnimPlayer>(body->root); anim && snap->clip_a) {
      models::animator_set_clip(*anim, snap->clip_a, snap->time_a);
      anim->prev_clip = snap->clip_b;
      anim->prev_time = snap->value_b;
      anim->blend = snap->blend;
    }
  }
}

namespace {
// `m` is applied from the left, in world space, to the root and its descendants alike, so bones
// keep their places relative to the body. An entity without a GlobalTransform is passed over, but
// its children are still visited.
void move_hierarchy(eng::World& world, eng::Entity e, const glm::mat4& m) {
  if (auto* g = world.get_mut<eng::GlobalTransform>(e)) g->matrix = m * g->matrix;
  if (const auto* children = world.get<eng::Children>(e))
    for (eng::Entity c : children->list) move_hierarchy(world, c, m);
}
}  // namespace

void killcam_body_move(eng::World& world) {
  const auto& kc = world.resource<Killcam>();
  if (!kc.replay) return;
  const float t = replay_time(*kc.replay, world.resource<eng::Time>().elapsed_secs());
  const auto sample = record::killcam_history_sample(world.resource<record::History>(), t);
  if (!sample) return;
  // The moves are worked out for all bodies before a single matrix changes, so none is based on
  // one already moved.
  std::vector<std::pair<eng::Entity, glm::mat4>> moves;
  for (const record::PawnSnap& recorded : sample->before->pawns) {
    const auto* body = world.is_alive(recorded.pawn) ? world.get<thirdperson::Body>(recorded.pawn) : nullptr;
    const auto* current = body && world.is_alive(body->root) ? world.get<eng::GlobalTransform>(body->root) : nullptr;
    if (!current) continue;
    const auto snap = record::interpolate_pawn(*sample, recorded.pawn);
    if (!snap) continue;
    // The root is drawn as the live frame placed it: turned by the view's
    // yaw (the pawn's own rotation) and then by the body's recorded turn
    // under the pawn, which holds the model's quarter turn and the legs'
    // twist. The view's yaw alone would draw every replayed body turned
    // aside.
    eng::Transform target = eng::Transform::from_translation(snap->position);
    target.rotation = glm::angleAxis(snap->view_yaw, glm::vec3(0.0f, 1.0f, 0.0f)) * snap->body_rotation;
    // The move that takes the live matrix to the recorded one, as (target * inverse(current)) *
    // current = target. With equal rotations, a root live at x = 8 and recorded at x = 5 shifts
    // its whole hierarchy by -3.
    moves.emplace_back(body->root, target.to_matrix() * glm::inverse(current->matrix));
  }
  for (const auto& [root, m] : moves) move_hierarchy(world, root, m);
}

namespace {
// Far skeletons are not thinned while a replay runs (its camera is not the player's).
void publish_replay_running(eng::World& world) {
  const bool on = world.resource<Killcam>().replay.has_value();
  if (world.resource<models::ReplayRunning>().on != on) world.resource_mut<models::ReplayRunning>().on = on;
}
}  // namespace

void KillcamPlugin::build(eng::App& app) {
  // The replay queues the recorded shots' and blasts' sounds.
  eng::needs<KillcamPlugin, audio::SfxPlugin>(app);
  // Created up front because the systems below fetch most of these with `resource`, which has no
  // branch for an absent one.
  app.init_resource<record::History>();
  app.init_resource<Killcam>();
  app.init_resource<KillcamBusy>();
  app.init_resource<FinalKillcamRequest>();
  app.init_resource<ReplayEffects>();
  app.add_systems(eng::OnEnter(GameState::InGame), killcam_reset)
      .writes<KillcamBusy, FinalKillcamRequest, ReplayEffects, killcam::Killcam, killcam::record::History>();
  // Does not run outside a match, so a busy flag left set on leaving keeps its value until
  // killcam_reset clears it on the next entry.
  app.add_systems(eng::Update, killcam_flow)
      .in_set(state::Step::Effects)
      .run_if(eng::in_state(GameState::InGame))
      .writes<KillcamBusy, FinalKillcamRequest>()
      .reads<combat::Pawn, eng::ButtonInput<eng::KeyCode>, eng::State<state::GameState>, eng::Time,
             pads::device::PadFrame, killcam::record::History>()
      .reads<MatchView>()
      .writes<killcam::Killcam>()
      .reads<combat::MatchRules, world::CampaignLevelRunning>()
      .reads<splitscreen::LocalPlayerCount>()
      .reads<killcam::Ghost>()
      // A kill holds the local pawn's respawn and a skip frees it; the end
      // of a replay despawns its ghosts and view model and shows again what
      // it hid.
      .reads<combat::RespawnHolds, eng::ChildOf>()
      .writes<movement::Dead, eng::Visibility>()
      .reads<eng::Messages<combat::Killed>>()
      .in_set(killcam::KillcamOrder::KillcamFlow)
          .inserts<eng::Children, eng::Transform>();
  // After the flow, so a replay that just started plays its first slice in the same frame and one
  // that just ended plays nothing more.
  app.add_systems(eng::Update, killcam_replay)
      .in_set(state::Step::Effects)
      .after(killcam_flow)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>>()
      .writes<killcam::Killcam, killcam::ReplayEffects>()
      .reads<eng::Time, explosives::Explosive, combat::LiveGrenade, killcam::record::History, thirdperson::Body>()
      // The recorded shots' and blasts' sounds; the live grenades and the
      // killer's body hidden.
      .writes<audio::Sfx, eng::Visibility>()
      .in_set(killcam::KillcamOrder::KillcamReplay);
  app.init_resource<ReplayPoses>();
  // Chained so that the recorder reads the animators before killcam_body_poses overwrites them
  // with recorded clips, and placed before the skeletons are animated so those clips show this
  // frame.
  app.add_systems(eng::PostUpdate, {record::killcam_recorder, killcam_body_poses})
      .in_set(state::Step::Poses)
      .after(flycam::FlycamOrder::FlycamFly)
      .chain()
      .before(models::ModelsOrder::AnimateSkeletons)
      .run_if(eng::in_state(GameState::InGame))
      .reads<movement::Dead, combat::Pawn, eng::State<state::GameState>, eng::Time, eng::Transform,
             explosives::Explosive, combat::LiveGrenade, killcam::Killcam, models::AnimPlayer, movement::ViewAngles,
             thirdperson::Body, weapons::WeaponState, weapons::ExplosiveDefs, grenades::GrenadeDefs, loadout::Loadout,
             melee::Melee, movement::Mover>()
      .reads<killcam::StreakGun>()
      .writes<killcam::ReplayPoses, killcam::record::History>()
      .writes<models::AnimPlayer>()
      .reads<eng::Messages<combat::Damage>, eng::Messages<combat::Killed>, eng::Messages<grenades::Exploded>,
             eng::Messages<weapons::ShotFired>>()
      .in_set(killcam_body_poses, killcam::KillcamOrder::KillcamBodyPoses)
      .in_set(record::killcam_recorder, killcam::record::RecordOrder::KillcamRecorder);
  // Has to follow propagation, which would otherwise overwrite the matrices it changes. The local
  // transforms stay untouched, so the bodies return to their live places after the replay.
  app.add_systems(eng::PostUpdate, killcam_body_move)
      .in_set(state::Step::Follow)
      .after(eng::TransformSystems::Propagate)
      // The colliders and the sounds follow the live bodies; what draws
      // follows the replayed ones.
      .after(eng::physics::PhysicsSet::MaintainTree)
      .after(eng::audio::AudioSystems::Update)
      .after(audio::spatial::SpatialOrder::UpdateSpatialSounds)
      .before(nimbra::modern_water::follow_surfaces)
      .before(eng::VisibilitySystems::Propagate)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>, killcam::Killcam>()
      .reads<eng::Time, killcam::record::History, thirdperson::Body>()
      // The bodies' propagated trees moved to their recorded places.
      .reads<eng::Children>()
      .writes<eng::GlobalTransform>()
      .in_set(killcam::KillcamOrder::KillcamBodyMove);
  // After the player's camera update, so the replay's view replaces the live one, and before
  // propagation, so the new camera transform takes effect in the same frame.
  eng::SystemConfig camera = app.add_systems(eng::PostUpdate, killcam_camera)
                                 .in_set(state::Step::Poses)
                                 .after(record::RecordOrder::KillcamRecorder)
                                 .after(killcam_body_poses)
                                 .after(player::PlayerOrder::UpdatePlayerCamera)
                                 .before(eng::TransformSystems::Propagate)
                                 // Its ghosts' models are built after the frame's looks,
                                 // reflex dots and bounds are set, and before the skeletons
                                 // are posed.
                                 .after(character_look::CharacterLookOrder::CharlookPruneRegistry)
                                 .after(gunmodel::GunmodelOrder::AssignGunProbes)
                                 .after(mesh_bounds::MeshBoundsOrder::ApplyRegisteredBounds)
                                 .before(models::ModelsOrder::AnimateSkeletons)
                                 .before(nimbra::modern_water::flat_mesh_cache)
                                 .run_if(eng::in_state(GameState::InGame))
                                 .reads<eng::State<state::GameState>, settings::Settings>()
                                 .writes<killcam::Killcam>()
                                 .reads<eng::Time, killcam::record::History, player::FovOverride>()
                                 // The main camera in the killer's eye with its field of view; the
                                 // recorded grenades and explosives as ghosts with their models.
                                 .reads<player::MainCamera, player::ViewModelCamera>()
                                 .writes<eng::PerspectiveProjection, killcam::Ghost>()
                                 .in_set(killcam::KillcamOrder::KillcamCamera)
          .writes<eng::Transform>();
  models::writes_model_building(camera);
  // The skeletons posed this frame see whether this frame's replay runs.
  app.init_resource<models::ReplayRunning>();
  app.add_systems(eng::PostUpdate, publish_replay_running)
      .in_set(state::Step::Poses)
      .after(killcam_camera)
      .before(models::ModelsOrder::AnimateSkeletons)
      .reads<killcam::Killcam>()
      .writes<models::ReplayRunning>();
}

}  // namespace killcam
