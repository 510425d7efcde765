#pragma once
// Networked matches: the host simulates every pawn; guests send their
// inputs, predict their own pawn and draw every other pawn from the host's
// snapshots. The role comes from NetStart (player number 0 hosts) and holds
// for the whole match: nothing elects a new host once a match runs, and a
// guest whose host is gone leaves with "the host left; back to the menus".
//
// Frame order: session events, input, movement (prediction on a guest, the
// replay of guest inputs on the host), pose history (host), then snapshots
// (host) or puppets and the own pawn's cover state (guest), then body
// animation.
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/cover/cover.hpp"
#include "game/loadout/class.hpp"
#include "game/match/records/role.hpp"
#include "game/netplay/lagcomp.hpp"
#include "game/netplay/link_notice.hpp"
#include "game/netplay/predict.hpp"
#include "game/netplay/puppet.hpp"
#include "game/netplay/records.hpp"
#include "game/netplay/session.hpp"
#include "game/netplay/snapshot.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/weapons/stats.hpp"
#include "multiplayer/protocol/lobby.hpp"

namespace content {
struct Content;
}

namespace netplay {

// A host pawn driven by a guest's inputs (game/netplay/records/net_role.hpp).
using netplay::RemotePlayer;

// A pawn's network identity and the counts snapshots and rosters carry.
struct NetIdentity {
  std::uint16_t id = 0;
  std::string name;
  std::uint32_t kills = 0;
  std::uint32_t deaths = 0;
  float health = 100.0f;
  friend bool operator==(const NetIdentity&, const NetIdentity&) = default;
};

struct RosterRecord {
  std::string name;
  std::uint32_t value = 0;
  std::int16_t player = -1;
  std::uint8_t team = 0;  // 0 Allies, otherwise Axis
};

// At most this long (real seconds) the host keeps a respawned guest's pawn
// facing its spawn while the guest's inputs are still made on a view of its
// old life (HostState::respawn_views).
inline constexpr float kRespawnViewHold = 0.5f;

struct HostState {
  std::vector<RosterRecord> joining;
  std::vector<RosterRecord> players;
  std::map<std::int16_t, RemoteInputs> inputs;
  std::map<std::uint16_t, multiplayer::protocol::PawnInfo> sent_pawns;
  std::uint64_t cover_count = 0;
  float next_snapshot = 0;
  std::uint16_t next_pawn_id = 1;
  // A player back on a new connection, by its player number: the player
  // number of its old connection and when the new one came (real time),
  // until the old one is let go (rejoin_replaces).
  struct Rejoin {
    std::int16_t old = -1;
    float at = 0;
  };
  std::map<std::int16_t, Rejoin> rejoined;
  // The pass each seated guest was given, and the pass each joiner showed
  // before its join (rejoin.hpp), by player number.
  std::map<std::int16_t, std::uint64_t> passes;
  std::map<std::int16_t, std::uint64_t> claims;
  // Each guest's last change of team taken (real time), and whether a
  // request refused since has been logged (kTeamSwitchGap).
  struct TeamSwitch {
    float at = 0;
    bool refusal_told = false;
  };
  std::map<std::int16_t, TeamSwitch> team_switches;
  // A guest's class that came before its pawn, by player number: the pawn
  // spawns with it.
  std::map<std::int16_t, loadout::PawnClass> early_classes;
  // The installed games of each player who joined the running match, from
  // its lobby profile (those of the start are in match::NetStart).
  std::map<std::int16_t, std::uint8_t> joined_games;
  // The guests whose pawn was dead when the inputs were last applied, and
  // for each pawn that has respawned since, the tick of its respawn and the
  // real time the spawn's view is kept until at most (kRespawnViewHold):
  // inputs the guest made before it saw the respawn carry the view it died
  // with, and must not turn the new life away from the spawn's facing.
  std::set<std::int16_t> dead_guests;
  struct RespawnView {
    float tick = 0;
    float until = 0;
  };
  std::map<std::int16_t, RespawnView> respawn_views;
};

// A hit of this guest's own shot on a puppet, kept until the host's
// snapshots show the puppet hurt (the hit marker then shows it) or the hit
// has waited kHitConfirmWait without that. The wait is counted in the
// guest's frames as the host's silence is, each at most kMaxSilentFrame: a
// stall of the guest's own program is no wait for the host (the snapshot
// that came meanwhile is taken in by the frame after it).
struct PendingHit {
  std::uint16_t id = 0;     // the puppet's pawn id
  std::uint8_t health = 0;  // its health in the newest snapshot when the shot hit
  float waited = 0.0f;      // seconds waited since the shot, counted by frames
  bool headshot = false;
  friend bool operator==(const PendingHit&, const PendingHit&) = default;
};
inline constexpr float kHitConfirmWait = 1.0f;
inline constexpr std::size_t kMaxPendingHits = 64;

struct GuestState {
  std::optional<Snapshot> latest;
  std::deque<float> arrivals;
  SequenceWatch sequences;
  TickWatch ticks;
  std::optional<float> last_arrival;  // real time of the last accepted snapshot
  StreamQuality stream;
  float next_ping = 0;
  std::map<std::uint16_t, multiplayer::protocol::PawnInfo> pawn_table;
  std::optional<std::uint16_t> own_pawn;
  std::optional<std::string> killer_name;
  PuppetClock clock;
  SnapshotRing ring;
  // The host's restarts in place that its world state showed after this
  // copy of the match ended, and the host's match start of the last one.
  std::uint32_t restarts = 0;
  std::optional<float> restart_start;
  // Real seconds since a snapshot was taken in, counted only while this
  // game's own link to the relay is up: the host's silence, not the link's.
  float host_silent_live = 0;
  // Since when the host's snapshots have come with none among them that
  // could be used (unreadable, or ticks that follow on from nothing), and
  // why the last could not; none while they can be used.
  std::optional<float> unusable_since;
  std::string unusable_reason;
  // This guest's hits on puppets that the host has not yet confirmed.
  std::vector<PendingHit> pending_hits;
  // The host took this guest out of the match (msg::Removed): why.
  std::optional<std::uint8_t> removed;
};

// A guest's cover tap asked for by a script rather than the X key (the
// automatic cover key of harness/cover/, which inserts it): the guest's next
// input sent carries the tap and clears the request.
struct ScriptedCoverTap {
  bool pending = false;
};

// Network figures for the net graph, and the host's per-player maps.
struct NetStats {
  struct PeerShots {
    std::uint32_t shots = 0, hits = 0;
    friend bool operator==(const PeerShots&, const PeerShots&) = default;
  };
  bool rtt_known = false;
  float rtt = 0;  // seconds
  float loss = 0, snap_rate = 0, interp_ms = 0, jitter_ms = 0;
  float predict_err_cm = 0;
  std::uint32_t eased = 0, snapped = 0, cmds_sent = 0;
  std::uint32_t shots = 0, hits_shown = 0;
  std::map<std::int16_t, float> peer_ping, peer_cmd_rate, peer_loss;
  std::map<std::int16_t, PeerShots> peer_shots;
};

// Where the host puts a joining guest's pawn: base + player x spacing.
struct RemoteSpawn {
  glm::vec3 base{0.0f};
  glm::vec3 spacing{2.0f, 0.0f, 0.0f};
};

// A guest changes team at most once in this many seconds: requests that come
// sooner are refused (the first of a run logged), so a flood of them neither
// turns the soldier over and over nor fills the log. The lobby keeps the
// same bound for its members.
inline constexpr float kTeamSwitchGap = 1.0f;

// Seconds of the real-time clock and of the engine clock (0 without them).
float real_now(const eng::World& world);
float engine_now(const eng::World& world);

// is_host and is_guest, with NetStart, are in game/match/records/role.hpp.

// A bot that could make way for a joining player.
struct BotCandidate {
  std::string name;
  std::uint8_t team = 0;  // 0 Allies, 1 Axis
  bool dead = false;
  std::uint32_t kills = 0;
};
// The bot that makes way: the one named `replaces` when there is one,
// otherwise among the joining team's bots the first of dead before living
// and fewer kills before more; none without a candidate.
std::optional<std::size_t> bot_to_make_way(std::span<const BotCandidate> bots, std::uint8_t team,
                                           const std::optional<std::string>& replaces);
// Host: the roster takes a player joining the running match: its record
// replaces any of the same player number, every pawn is announced again,
// and the player gets a pawn at the next spawn pass.
void join_in_progress(HostState& host, const RosterRecord& record);
// Host: each player that matchmaking brings into the running match takes a
// bot's place (netplay::JoinInProgress), or the place of its own silent
// old connection (rejoin_replaces).
void host_join_in_progress(eng::World& world);

// A guest whose input packets have stopped for kGuestSilenceOut is taken out
// of the match: its soldier waits as a dead one does (no body standing as a
// target, no kill counted) until its inputs come again, when it respawns.
// The transport's idle timeout ends a connection that stays silent, and a
// bot then takes the player's place.
inline constexpr float kGuestSilenceOut = 4.0f;
enum class SilenceStep { Keep, TakeOut, BringBack };
// What to do with a guest's soldier whose inputs last came `silent_for`
// seconds ago, `out` telling whether it is out of the match already.
SilenceStep guest_silence_step(float silent_for, bool out);
// Component: the remote pawn is out of the match for its guest's silence.
struct SilentOut {};
// Host: takes silent guests' soldiers out of the match and brings them back.
void host_guest_silence(eng::World& world);

// A player joining who shows the pass of a guest in the match (rejoin.hpp)
// is that player back on a new connection (its program was restarted, and
// its old connection has not timed out yet; a restarted program can be back
// within a fraction of a second): it plays on the old one's team, taking its
// place (no bot makes way), and the old connection is let go, with no bot
// taking its place, when the relay says it left or once it has sent no input
// for kGuestSilenceOut; one still there then is told so. A name proves
// nothing: a joiner under a seated guest's name without its pass is a new
// player, and both play.
struct SeatedGuest {
  std::int16_t player = -1;
  std::optional<std::uint64_t> pass;  // the pass the host gave it
  std::uint8_t team = 0;
};
// The seated guest a player joining as `joining` with the pass `shown` takes
// the place of: the one (other than `joining` itself) given that pass; none
// without a pass shown or a seated guest given it.
std::optional<std::size_t> rejoin_replaces(std::span<const SeatedGuest> seated, std::optional<std::uint64_t> shown,
                                           std::int16_t joining);

// A guest's pawn on the host waits dead, frozen and hidden for its guest's
// class (at its spawn and after a team switch). The guest sends its class
// in its first frames in the match, with its first inputs, over the
// session's reliable stream; so once the host has heard inputs from it, a
// class still missing kClassWait later is not coming soon (a guest of
// another build, or a bad link retransmitting with backed-off timeouts:
// three losses in a row at a 600 ms round trip take about 8.5 s), and the
// pawn spawns with the class it has, the provisional one at the join. The
// guest's class when it comes is then built at once. A guest never heard
// from stays out, as a silent one does.
inline constexpr float kClassWait = 10.0f;
// Component: the pawn waits for its guest's class; `heard_at` is when the
// host first had an input from the guest during the wait (real time).
struct ClassWait {
  std::optional<float> heard_at;
};
// Component: the pawn plays with the class it had when its wait ran out; the
// guest's class, when it comes, is built at once.
struct ProvisionalClass {};
// Host: a pawn whose wait for its class ran out spawns with the class it has.
void host_class_wait(eng::World& world);

// Host systems.
void assign_net_ids(eng::World& world);
void host_message_loop(eng::World& world);
void spawn_remote_players(eng::World& world);
void apply_remote_inputs(eng::World& world);
// A remote player's cover key from its newest input and from every input
// taken in since the last frame: a tap in any of them counts once.
cover::CoverTap cover_tap_from(const cover::CoverTap& before, std::uint16_t newest, std::uint16_t since_last);
void replay_guest_inputs(eng::World& world);
void record_pose_history(eng::World& world);
void send_snapshots(eng::World& world);
// Guest systems.
void guest_message_loop(eng::World& world);
void send_guest_inputs(eng::World& world);
void predict_local_pawn(eng::World& world);
void sync_puppets(eng::World& world);
// The pending hits that the host's newest pawn states confirm, by their
// headshot flags, oldest first: a hit is confirmed once its puppet's health
// is below what it was when the shot hit (a later pending hit on the same
// puppet then waits for a further drop). Each pending hit first waits
// `frame`, the real length of the guest's frame since the last call, at
// most kMaxSilentFrame; hits that have waited more than kHitConfirmWait are
// dropped unconfirmed. A health that rose meanwhile (regeneration) raises
// what a hit waits to fall below.
std::vector<bool> take_confirmed_hits(std::vector<PendingHit>& pending, std::span<const PawnState> pawns, float frame);
// On a guest: this frame's hits of its own shots on puppets wait for the
// host's verdict, and the hit marker (weapons::HitConfirmed) shows each
// that the host's snapshots confirm. Local damage never touches a puppet.
void confirm_puppet_hits(eng::World& world);
// A puppet's weapon for a spec the host named: the spec this machine can
// build (an optional game's gun it lacks becomes the fallback), built; null
// when nothing builds.
weapons::WeaponRef puppet_weapon(const content::Content* catalogue, std::string_view spec);
// The guest's own pawn takes what only the host decides: health, counts,
// team, cover (pulled toward the host's position while in it), death and
// respawn (at the host's position). Whenever the host moves the pawn the
// prediction history is dropped.
void guest_cover_sync(eng::World& world);
// Seconds after the later of the match's end and its final killcam that a
// guest leaves a match that is over: when the host would leave too; when the
// host promised to restart in place, that and the transport's idle timeout
// more, so a host gone without restarting is noticed by the connection (the
// guest then leaves with "the host left") before the guest stops waiting.
float guest_end_wait(bool restarts_in_place);
void guest_leave_match(eng::World& world);
// Both.
void start_networked_match(eng::World& world);
// One pawn for the roster listing: "name (kind[, dead]) x,y,z hp H weapon clip C fire F".
std::string pawn_debug_line(const eng::World& world, eng::Entity pawn);
// Every 2 s: every pawn's debug line at debug level.
void log_pawn_roster(eng::World& world);
void netplay_exit_cleanup(eng::World& world);

// Rates and rules of the networked match that a test run may set in place
// of the match's own (the tools layer's two-program test fills it from its
// switches). Without the resource the match keeps its own.
struct NetOverrides {
  std::optional<float> snapshot_hz;  // snapshots a second (see snapshot_hz)
  bool lag_compensation = true;      // the host rewinds the targets of a friend's shots
  std::uint64_t host_bots = 0;       // bots the host adds to each team (at most 8)
};
inline constexpr std::uint64_t kMaxHostBotsPerTeam = 8;

// The snapshot rate: the override when it is a number, else the tuning
// value; limited to 10..60.
float snapshot_hz(const NetOverrides* overrides, float tuning_hz = 40.0f);

// The network play of a networked match; it adds NetReceivePlugin where
// start-up has not.
struct NetplayPlugin : eng::Plugin {
  void build(eng::App& app) override;
};
// The frame's receive step (netplay::NetStep::Receive): the net role, the
// host's inboxes and the guests' inputs on their pawns, a guest's inbox and
// the world's state and streaks it mirrors, all taken in as the input phase
// opens. Start-up adds it ahead of the plugins whose input follows it.
struct NetReceivePlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace netplay
