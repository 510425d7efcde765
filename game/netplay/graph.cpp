/*
 * Gathers a networked match's figures in NetStats and shows them as text. One system adds up shots
 * and confirmed hits by shooter; the other copies in the prediction's figures at each run and, at
 * most four times a second, builds the guest's or the host's text from the whole. That text
 * reaches the log and the panel only while the switch is on. Both systems return early without
 * NetStart.
 */
#include "game/netplay/graph.hpp"

#include <cmath>
#include <vector>

#include "base/env.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/ui/node.hpp"
#include "fmt/format.h"
#include "game/combat/pawn.hpp"
#include "game/netplay/netplay.hpp"
#include "game/player/local_player.hpp"
#include "game/weapons/shot.hpp"

namespace netplay {

namespace graph {

namespace {
std::string ms_or_dashes(bool known, float ms) { return known ? fmt::format("{:.0f} ms", ms) : std::string("--"); }
}  // namespace

std::string guest_graph_text(const NetStats& s) {
  // The round trip is in seconds and the loss a fraction, so both are scaled: 0.085 shows as 85 ms
  // and 0.02 as 2.0%.
  return fmt::format(
      "ping {}  loss {:.1f}%  snap {:.1f}/s\ninterp {:.0f} ms  jitter {:.0f} ms\npredict err {:.1f} cm  eased {}  "
      "snapped {}  cmds {}\nshots {}  hits shown {}",
      ms_or_dashes(s.rtt_known, s.rtt * 1000.0f), s.loss * 100.0f, s.snap_rate, s.interp_ms, s.jitter_ms,
      s.predict_err_cm, s.eased, s.snapped, s.cmds_sent, s.shots, s.hits_shown);
}

std::string host_graph_text(const NetStats& s, const std::map<std::int16_t, std::string>& names) {
  std::string out = fmt::format("host: {} friend(s)", s.peer_cmd_rate.size());
  // The command rates decide who gets a line: a player found only in the other maps is left out.
  // One missing from those gets "?", "--" or zeros. The ping here is already in milliseconds,
  // unlike rtt.
  for (const auto& [player, rate] : s.peer_cmd_rate) {
    const auto name = names.find(player);
    const auto ping = s.peer_ping.find(player);
    const auto loss = s.peer_loss.find(player);
    const auto shots = s.peer_shots.find(player);
    out += fmt::format("\n{}: ping {}  cmds {:.0f}/s  lost {:.1f}%  shots {}  hits {}",
                       name != names.end() ? name->second : std::string("?"),
                       ms_or_dashes(ping != s.peer_ping.end(), ping != s.peer_ping.end() ? ping->second : 0.0f), rate,
                       loss != s.peer_loss.end() ? loss->second * 100.0f : 0.0f,
                       shots != s.peer_shots.end() ? shots->second.shots : 0u,
                       shots != s.peer_shots.end() ? shots->second.hits : 0u);
  }
  return out;
}

bool netgraph_enabled() {
  auto v = base::env_text("TARNWICK_NETGRAPH");
  return v && !v->empty() && *v != "0";
}

float next_line_due(float due, float now) {
  constexpr float kEvery = 5.0f;
  // Due at 10 and logged at 10.2 gives 15, so lateness does not add up; due at 10 and logged at 17
  // gives 22, as 15 has passed.
  const float next = due + kEvery;
  return next > now ? next : now + kEvery;
}

}  // namespace graph

namespace {

bool on_guest(const eng::World& w) {
  // Player 0 is the host. Without NetStart the answer is false too, so callers check for it first.
  const auto* s = w.try_resource<match::NetStart>();
  return s && s->player != 0;
}

}  // namespace

void net_shot_counter(eng::World& world) {
  if (!world.has_resource<match::NetStart>()) return;
  const bool guest = on_guest(world);
  std::vector<eng::Entity> shots, hits;
  for (const weapons::ShotFired& s : world.read<weapons::ShotFired>())
    if (s.origin != s.impact) shots.push_back(s.shooter);
  for (const weapons::HitConfirmed& h : world.read<weapons::HitConfirmed>()) hits.push_back(h.shooter);
  if (shots.empty() && hits.empty()) return;
  auto& stats = world.resource_mut<NetStats>();
  // On a guest its own pawn counts in the single totals; another shooter counts under its
  // RemotePlayer id, and one without that marker is left out.
  auto count = [&](eng::Entity shooter, bool hit) {
    if (guest && world.has<movement::LocalPlayer>(shooter)) {
      ++(hit ? stats.hits_shown : stats.shots);
    } else if (const RemotePlayer* rp = world.get<RemotePlayer>(shooter)) {
      NetStats::PeerShots& p = stats.peer_shots[rp->id];
      ++(hit ? p.hits : p.shots);
    }
  };
  for (eng::Entity e : shots) count(e, false);
  for (eng::Entity e : hits) count(e, true);
}

eng::Node graph::graph_panel_node() {
  eng::Node node;
  node.position_type = eng::PositionType::Absolute;
  node.left = eng::Val::px(8);
  node.top = eng::Val::percent(30);
  node.padding = eng::UiRect::axes(eng::Val::px(10), eng::Val::px(8));
  node.border = eng::UiRect::all(eng::Val::px(2));
  return node;
}

void net_graph_update(eng::World& world) {
  struct Times {
    float refresh = 0, log = 0;
  };
  Times& t = world.local<Times>();
  if (!world.has_resource<match::NetStart>()) return;
  const float now = engine_now(world);
  auto& stats = world.resource_mut<NetStats>();
  // Copied ahead of the refresh limit, so the stats stay current between two texts. Without a
  // Prediction the earlier figures stay.
  if (const auto* p = world.try_resource<predict::Prediction>()) {
    stats.rtt_known = p->latency.has_value();
    stats.rtt = p->latency.value_or(0.0f);
    stats.predict_err_cm = p->last_error * 100.0f;
    stats.eased = p->blends;
    stats.snapped = p->snaps;
    stats.cmds_sent = p->packets;
  }
  if (now < t.refresh) return;
  t.refresh = now + 0.25f;
  std::string text;
  if (on_guest(world)) {
    text = graph::guest_graph_text(stats);
  } else {
    std::map<std::int16_t, std::string> names;
    for (auto [e, rp, pawn] : world.query<const RemotePlayer, const combat::Pawn>()) names[rp.id] = pawn.name;
    text = graph::host_graph_text(stats, names);
  }
  if (!graph::netgraph_enabled()) return;
  if (now >= t.log) {
    t.log = graph::next_line_due(t.log, now);
    std::string line = text;
    // Each line break becomes " | " to keep the log entry on one line; the search resumes 3
    // characters on, just past the inserted text.
    for (std::size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at + 3))
      line.replace(at, 1, " | ");
    eng::log::info("netgraph: {}", line);
  }
  // The first panel found takes the text and ends the run, so the spawn below is reached only when
  // the query finds none.
  for (auto [e, node, txt] : world.query<const graph::GraphText, eng::Mut<eng::Text>>()) {
    txt.text = text;
    return;
  }
  world.commands().spawn(graph::graph_panel_node(), eng::Text{text}, eng::TextFont{eng::FontId{}, 15.0f, 400.0f},
                         eng::TextColor{{236.0f / 255, 234.0f / 255, 226.0f / 255, 1.0f}}, eng::TextShadow{},
                         eng::BackgroundColor{{14.0f / 255, 18.0f / 255, 19.0f / 255, 0.78f}},
                         eng::BorderColor{{115.0f / 255, 217.0f / 255, 89.0f / 255, 1.0f}}, eng::GlobalZIndex{1000},
                         graph::GraphText{});
}

}  // namespace netplay
