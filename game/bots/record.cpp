/*
 * Writes what chosen pawns do in a match as CSV rows, with a short match summary beside each
 * recording. record_setup decides from a launch flag and the environment whether recording is
 * installed at all. After that record_match runs on updates in the game: it opens the files once a
 * bot exists, appends rows, and writes the summary when the match is decided. record_reset closes
 * the files on leaving the game and makes the shared Recorder ready for the next match. Rows go to
 * a temporary file that takes its final name only on a successful close.
 */
#include "game/bots/record.hpp"
#include "game/combat/match_rules.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>
#include <system_error>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <unistd.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/number.hpp"
#include "base/paths.hpp"
#include "base/user_files.hpp"
#include "base/utf8.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/persona/lobby.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/pawn.hpp"
#include "game/dev/program_env.hpp"
#include "game/match/records/match_state.hpp"
#include "game/movement/mover.hpp"
#include "game/photo/photo.hpp"
#include "game/player/local_player.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/stats.hpp"
#include "game/weapons/weapons.hpp"

namespace bots::record {
namespace ph = eng::physics;

// ---- the recording file ----

namespace {
// Together with the process id this gives each temporary file its own name, even when two
// recordings in one process share a target path.
std::atomic<std::uint32_t> temp_serial{0};

// "x.csv" becomes "x.csv.1234-0.tmp" for process 1234. unused_recording_path cuts this suffix off
// again, so the two must change together. Staying in the target's folder lets close() finish with
// a plain rename.
std::filesystem::path temp_path_for(const std::filesystem::path& path) {
  std::filesystem::path t = path;
  t += fmt::format(".{}-{}.tmp", static_cast<long>(::getpid()), temp_serial.fetch_add(1));
  return t;
}
}  // namespace

// Until close() succeeds, a file already at the path stays as it was.
base::Result<Recording> Recording::open(const std::filesystem::path& path, std::string_view header) {
  if (path.has_parent_path()) (void)base::create_folders(path.parent_path());
  Recording r;
  r.path_ = path;
  r.temp_ = temp_path_for(path);
  r.file_ = std::fopen(r.temp_.c_str(), "wb");
  if (!r.file_) return std::unexpected(base::Error(fmt::format("{}: {}", path.string(), std::strerror(errno))));
  // setvbuf has to come before any other operation on the stream, so before the header is written.
  std::setvbuf(r.file_, nullptr, _IOFBF, kWriteBuffer);
  r.write(header);
  r.write("\n");
  return r;
}

// The source is left with a null file, so its destructor closes nothing. Two owners of one FILE
// would close it twice.
Recording::Recording(Recording&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), path_(std::move(other.path_)), temp_(std::move(other.temp_)) {}

// The recording held so far is closed first, which also puts it under its final name. The
// self-assignment test keeps that close from ending the very file being moved.
Recording& Recording::operator=(Recording&& other) noexcept {
  if (this != &other) {
    (void)close();
    file_ = std::exchange(other.file_, nullptr);
    path_ = std::move(other.path_);
    temp_ = std::move(other.temp_);
  }
  return *this;
}

// Dropping a recording finishes it like close() does, rename included, but any error is lost. Call
// close() first where the outcome matters.
Recording::~Recording() { (void)close(); }

// A short write is not reported here: the stream keeps its error flag, and close() reads it.
void Recording::write(std::string_view text) {
  if (file_ && !text.empty()) (void)std::fwrite(text.data(), 1, text.size(), file_);
}

void Recording::flush() {
  if (file_) (void)std::fflush(file_);
}

// Closing again, or closing a moved-from recording, does nothing and succeeds.
base::Result<void> Recording::close() {
  if (!file_) return {};
  // The flush alone could succeed after an earlier write had failed, so the sticky error flag is
  // asked too. That must happen before fclose, after which the stream may not be touched.
  const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  std::error_code ec;
  if (!written || !closed) {
    // A recording the disk did not take whole is not put over the old file.
    std::filesystem::remove(temp_, ec);
    return std::unexpected(base::Error(fmt::format("{}: the recording could not be written", path_.string())));
  }
  // The rename replaces an older file of that name in one step.
  std::filesystem::rename(temp_, path_, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp_, ignored);
    return std::unexpected(base::Error(fmt::format("{}: {}", path_.string(), ec.message())));
  }
  return {};
}

// ---- deciding, naming ----

std::size_t prune_recordings(const std::filesystem::path& folder, std::size_t max_count, std::uintmax_t max_bytes) {
  namespace fs = std::filesystem;
  // One recording with its summary: bytes covers both files, since both are removed together.
  struct Entry {
    fs::file_time_type time;
    fs::path csv;
    std::uintmax_t bytes = 0;
  };
  std::vector<Entry> entries;
  std::error_code ec;
  // A folder that is missing or can't be read gives an empty list, so nothing is removed.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() != ".csv" || !it->is_regular_file(ec)) continue;
    Entry e{it->last_write_time(ec), p, it->file_size(ec)};
    if (ec) {
      // A file whose size can't be read is passed over: it is neither counted nor removed.
      ec.clear();
      continue;
    }
    std::error_code summary_ec;
    const std::uintmax_t summary = fs::file_size(summary_path(p), summary_ec);
    if (!summary_ec) e.bytes += summary;
    entries.push_back(std::move(e));
  }
  // Oldest first; the path decides between equal times, so the order does not depend on how the
  // folder was listed.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.time != b.time ? a.time < b.time : a.csv < b.csv; });
  std::uintmax_t total = 0;
  for (const Entry& e : entries) total += e.bytes;
  std::size_t removed = 0, left = entries.size();
  for (const Entry& e : entries) {
    // Both limits must hold before it stops. Five recordings of 10 MB with limits of 3 files and
    // 25 MB lose three: after two removals the count fits but 30 MB does not.
    if (left <= max_count && total <= max_bytes) break;
    std::error_code rm;
    fs::remove(e.csv, rm);
    if (rm) continue;  // kept: it still counts
    fs::remove(summary_path(e.csv), rm);
    total -= e.bytes;
    --left;
    ++removed;
  }
  return removed;
}

// Chooses where recordings go, or none for no recording. Asked for by flag or environment, they go
// to a folder relative to the working directory or to the given path; unasked, they go to the
// user's folder, unless the test switch is on or there is no such folder.
std::optional<RecordPlan> plan_recording(bool record_flag, std::optional<std::string> record_env,
                                         std::optional<std::string> who_env, bool test_switch,
                                         const std::optional<std::filesystem::path>& user_dir) {
  RecordPlan plan;
  if (!record_env && !record_flag) {
    if (test_switch || !user_dir) return std::nullopt;
    plan.base_folder = *user_dir / "recordings";
  } else {
    plan.base_folder = "recordings";
    // Stays empty when only the flag was given; start_recording then makes up a file name in the
    // base folder.
    plan.record_path = std::move(record_env);
  }
  plan.who = std::move(who_env);
  return plan;
}

bool who_means_all(const std::optional<std::string>& who) {
  return who && who->size() == 3 && base::iequals(*who, "all");
}

std::string default_file_name(std::optional<std::string_view> map, std::int64_t unix_seconds) {
  // The map key may come from the menus or a host: it only names the file
  // when it is one safe file-name part.
  const std::string_view name = map && base::is_safe_path_component(*map) ? *map : std::string_view("map");
  // A clock set before 1970 is written as 0, so no minus sign gets into the name.
  return fmt::format("{}-{}.csv", name, std::max<std::int64_t>(unix_seconds, 0));
}

// Finds a name that no existing file has and no other running program is about to take. The second
// part is needed because a recording in progress exists only under its temporary name.
std::filesystem::path unused_recording_path(const std::filesystem::path& folder, std::string_view name) {
  const std::filesystem::path first(name);
  const std::string stem = first.stem().string(), ext = first.extension().string();
  // The names that other running programs' temporary files stand for.
  std::set<std::string> writing;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto writer = base::temp_file_writer(it->path());
    // This process's own temporary files reserve no name.
    if (!writer || *writer == static_cast<long>(::getpid())) continue;
    // A temporary file left behind by a program that has ended does not hold its name either.
    if (!base::temp_file_writer_running(it->path(), *writer)) continue;
    const std::string file = it->path().filename().string();
    // Cuts at the last dot before the last dash: "x.csv.1234-0.tmp" gives back "x.csv".
    writing.insert(file.substr(0, file.rfind('.', file.rfind('-'))));
  }
  // The plain name is tried first, then numbers from 2: "map-100.csv", "map-100-2.csv",
  // "map-100-3.csv".
  for (int n = 1;; ++n) {
    const std::string candidate = n == 1 ? std::string(name) : fmt::format("{}-{}{}", stem, n, ext);
    std::error_code exists_ec;
    // symlink_status does not follow links, so a link to nothing still counts as taken. If the
    // status can't be read the name counts as free, which also lets the loop end.
    if (!writing.contains(candidate) && !std::filesystem::exists(std::filesystem::symlink_status(folder / candidate, exists_ec)))
      return folder / candidate;
  }
}

std::string main_stem(const std::filesystem::path& main) {
  const std::string stem = base::utf8_lossy(main.stem().string());
  return stem.empty() ? std::string("bots") : stem;
}

// Works by code point, not by byte, so letters and digits of other scripts survive. Separators,
// dots and undecodable bytes become underscores, so a pawn name can't lead out of the folder.
std::string file_name_of_pawn(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t pos = 0;
  while (pos < name.size()) {
    const char32_t cp = base::decode_utf8_at(name, pos);
    if (cp != base::kReplacementChar && base::is_unicode_alphanumeric(cp)) base::append_utf8(out, cp);
    else out += '_';
  }
  return out;
}

// "out/run.csv" and the pawn "Bot 1" give "out/run-Bot_1.csv".
std::filesystem::path bot_file_path(const std::filesystem::path& main, std::string_view pawn_name) {
  return main.parent_path() / (main_stem(main) + "-" + file_name_of_pawn(pawn_name) + ".csv");
}

std::filesystem::path personas_file_path(const std::filesystem::path& main) {
  return main.parent_path() / (main_stem(main) + "-personas.csv");
}

// "x.csv" gives "x.match.txt". Pruning finds a recording's summary through this same function, so
// both follow a change here.
std::filesystem::path summary_path(const std::filesystem::path& recording) {
  std::filesystem::path p = recording;
  p.replace_extension("match.txt");
  return p;
}

// The table is indexed by the mode number, so its order is fixed; numbers past its end are written
// as "Tdm".
std::string_view mode_record_name(std::uint8_t mode) {
  static constexpr std::string_view kNames[] = {"Tdm", "Ffa", "Dom", "Sd", "Koth", "Sab", "Tdm3"};
  return mode < std::size(kNames) ? kNames[mode] : std::string_view("Tdm");
}

// ended=1 is constant because the summary is written only once the match has an outcome.
std::string summary_text(const SummaryFacts& f) {
  return fmt::format(
      "map={}\nmode={}\nended=1\nlength={:.0f}\nallies={}\naxis={}\nscore_allies={}\nscore_axis={}\nscore_limit={}\n"
      "time_limit={:.0f}\n",
      f.map ? *f.map : std::string("?"), mode_record_name(f.mode), f.length, f.allies, f.axis, f.score_allies,
      f.score_axis, f.score_limit, f.time_limit);
}

// ---- personas and debug forms ----

std::string_view persona_style_word(const Persona& p) {
  // The first rule that fits wins, so the order matters: a class 4 gun is judged only by its scope
  // habits, with shares of 0.3 and 0.2 giving "quickscoper", and a camper who throws many grenades
  // is still a camper.
  if (p.gun_class == 4) return p.quickscope_share + p.noscope_share > 0.45f ? "quickscoper" : "sniper";
  if (p.camp_share > 0.06f || p.still_share > 0.45f) return "camper";
  if (p.sprint_share > 0.6f && p.aggression > 0.72f) return "rusher";
  if (p.utility_pm > 0.8f) return "nade spammer";
  if (p.aggression < 0.62f) return "cautious";
  return "all-rounder";
}

std::string persona_style_label(const Bot& bot) {
  std::string first = "no persona";
  if (bot.persona) {
    const std::string gun = bot.class_record.guns.empty() ? std::string() : bot.class_record.guns.front().spec;
    const long figure = std::lround(100.0f * persona_experience(*bot.persona));
    first = fmt::format("{} {} {}", persona_style_word(*bot.persona), gun, figure);
  }
  return fmt::format("{} | {} ({})", first, motive_label(bot.motive), behaviour_name(bot.behaviour));
}

std::string personas_line(std::string_view name, std::uint32_t id, std::uint8_t team, const Bot& bot) {
  std::string clean(name);
  // A comma in the name would shift the columns after it.
  std::replace(clean.begin(), clean.end(), ',', ' ');
  const Persona* p = bot.persona ? &*bot.persona : nullptr;
  std::string kit;
  for (const auto& gun : bot.class_record.guns) {
    if (!kit.empty()) kit += '+';
    // Only the part of the spec before the colon is kept, in lower case: "Gun:scope" gives "gun".
    // Without a colon the whole spec stays.
    kit += base::to_ascii_lower(std::string_view(gun.spec).substr(0, gun.spec.find(':')));
  }
  for (const auto& perk : bot.class_record.perks) {
    if (!kit.empty()) kit += '+';
    kit += perk;
  }
  // The team is written as 2 - team, the same numbering as in the rows, so the two files can be
  // matched by id and team. A bot without a persona gets empty texts and zeros.
  return fmt::format("{},{},{},{},{},{},{},{:.2f},{:.2f},{}", clean, id, 2 - static_cast<int>(team),
                     p ? p->name : std::string(), p ? persona_style_word(*p) : std::string_view(), p ? p->rank : 0,
                     p ? p->prestige : 0, p ? persona_experience(*p) : 0.0f, bot.skill, kit);
}

// Writes a float in its shortest form and marks it as one: 1 becomes "1.0" and 0.00001 becomes
// "1e-5". Exponents appear only below 1e-4 and from 1e16 up; zero is kept out of that branch.
std::string debug_f32(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  const float a = std::fabs(v);
  if (a != 0.0f && (a < 1e-4f || a >= 1e16f)) {
    char buf[64];
    // Without a precision, to_chars gives the shortest digits that read back as the same float.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    // "1e-05" and "1e+16" are written "1e-5" and "1e16".
    const auto e = s.find('e');
    std::string mantissa = s.substr(0, e), exponent = s.substr(e + 1);
    bool negative = !exponent.empty() && exponent[0] == '-';
    if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.erase(0, 1);
    // Drops leading zeros, "05" to "5", but the limit of size - 1 keeps the last digit if all are
    // zeros.
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return mantissa + "e" + (negative ? "-" : "") + exponent;
  }
  std::string s = base::format_plain(v);
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}

namespace {
std::string debug_opt(const std::optional<float>& v) { return v ? "Some(" + debug_f32(*v) + ")" : "None"; }
std::string debug_triple(const std::array<float, 3>& t) {
  return "(" + debug_f32(t[0]) + ", " + debug_f32(t[1]) + ", " + debug_f32(t[2]) + ")";
}
}  // namespace

std::string aim_profile_debug(const AimProfile& a) {
  return fmt::format(
      "AimProfile {{ fitts_a: {}, fitts_b: {}, gain_bias: {}, gain_sd: {}, dir_sd: {}, correction_delay: {}, "
      "pursuit_gain: {}, motion_lag: {}, tremor: {}, recoil_comp: {}, recoil_delay: {} }}",
      debug_f32(a.fitts_a), debug_f32(a.fitts_b), debug_f32(a.gain_bias), debug_f32(a.gain_sd), debug_f32(a.dir_sd),
      debug_f32(a.correction_delay), debug_f32(a.pursuit_gain), debug_f32(a.motion_lag), debug_f32(a.tremor),
      debug_f32(a.recoil_comp), debug_f32(a.recoil_delay));
}

std::string personality_debug(const Personality& p) {
  return fmt::format("Personality {{ aggression: {}, patience: {}, preferred_range: {}, head_bias: {}, sprinter: {} }}",
                     debug_f32(p.aggression), debug_f32(p.patience), debug_f32(p.preferred_range),
                     debug_f32(p.head_bias), debug_f32(p.sprinter));
}

std::string move_style_debug(const MoveStyle& m) {
  return fmt::format(
      "MoveStyle {{ press: {}, pause: {}, flip: {}, ads_range: {}, crouch: {}, crouch_any_range: {}, dropshot: {}, "
      "crouch_taps: {}, jumps: {}, push: {} }}",
      debug_triple(m.press), debug_triple(m.pause), debug_triple(m.flip), debug_f32(m.ads_range),
      debug_f32(m.crouch), m.crouch_any_range, debug_opt(m.dropshot), debug_opt(m.crouch_taps), debug_f32(m.jumps), debug_opt(m.push));
}

// ---- rows ----

std::string row_text(const Row& r) {
  // The columns come in a fixed order that has to agree with kRowHeader, which open_recording
  // writes as the first line.
  std::string out = fmt::format("{:.4f},{:.3f},{:.3f},{:d},{:d},{},{},", r.t, r.yaw, r.pitch, r.fire ? 1 : 0,
                                r.ads ? 1 : 0, base::format_plain(r.fwd), base::format_plain(r.right));
  if (r.target)
    out += fmt::format("{},{:.3f},{:.3f},{:.0f},", r.target->index, r.target->eyaw, r.target->epitch,
                       r.target->edist);
  else
    out += ",,,,";
  // Both branches above end after four target columns, filled or empty, so these always start at
  // the same column.
  out += fmt::format("{:.0f},{:.0f},{:.0f},{},{:d},{:d},{:d},{:.0f},{:d},{:d},{},{},{},{},{},{},{},{},{},{},{:.2f},{:.0f}\n",
                     r.x, r.y, r.z, r.stance, r.sprint ? 1 : 0, r.jump ? 1 : 0, r.ground ? 1 : 0, r.health,
                     r.dead ? 1 : 0, r.reloading ? 1 : 0, r.shots, r.hits, r.heads, r.kills, r.team, r.mode, r.id,
                     r.weapon, r.vis, r.motive, r.ads_level, r.view_dist);
  return out;
}

// Only the Pawn component and its team are looked at, so dead pawns that still have the component
// are counted.
std::uint32_t count_team_pawns(eng::World& world, std::uint8_t team) {
  std::uint32_t n = 0;
  for (auto [e, pawn] : world.query<const combat::Pawn>())
    if (static_cast<std::uint8_t>(pawn.team) == team) ++n;
  return n;
}

// ---- the systems ----

namespace {

// Radians to degrees, 180 / pi.
constexpr float kDegrees = 57.29578f;
// Metres in one inch: dividing by it turns world distances into the inches used in the rows.
constexpr float kInch = 0.0254f;

// One pawn as this frame sees it. mover, weapon and bot point into the world's components while
// the rest are copies, so a view must not be kept beyond the frame.
struct PawnView {
  eng::Entity entity;
  combat::Pawn pawn;
  glm::vec3 position{0.0f};
  const movement::Mover* mover = nullptr;
  movement::ViewAngles view;
  std::optional<movement::MoveInput> move;
  std::optional<weapons::WeaponInput> input;
  bool local = false;
  bool dead = false;
  std::optional<float> health;
  const weapons::WeaponState* weapon = nullptr;
  const Bot* bot = nullptr;
  float eye_height() const { return mover ? mover->eye_height : 0.0f; }
};

struct FrameMessages {
  std::vector<eng::Entity> shooters;
  std::vector<combat::Damage> damage;
  std::vector<combat::Killed> kills;
};

// Harm done to oneself counts neither as a hit nor as a kill. Each head hit is also in hits, so
// heads never exceeds hits.
Counts counts_for(const FrameMessages& m, eng::Entity pawn) {
  Counts c;
  for (eng::Entity s : m.shooters)
    if (s == pawn) ++c.shots;
  for (const auto& d : m.damage)
    if (d.attacker == pawn && d.victim != pawn) {
      ++c.hits;
      if (d.location == combat::HitLocation::Head) ++c.heads;
    }
  for (const auto& k : m.kills)
    if (k.attacker == pawn && k.victim != pawn) ++c.kills;
  return c;
}

// Yaw 0 and pitch 0 look along -z, and positive yaw turns towards -x. The target angles in
// build_row use atan2(-x, -z) to fit this convention.
glm::vec3 view_direction(float yaw, float pitch) {
  return {-std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
}

// A ray from `from` to `to` that meets nothing on the sight layer.
bool clear_line(const ph::SpatialQuery* space, glm::vec3 from, glm::vec3 to) {
  const glm::vec3 d = to - from;
  const float len = glm::length(d);
  // Two points at the same place, or a NaN length, give no line. This also guards the division
  // below.
  if (!(len > 0.0f)) return false;
  // Without a physics query nothing can block, so sight is limited by range alone.
  if (!space) return true;
  return !space->ray_blocked(ph::Ray{from, d / len, len, true}, ph::QueryFilter::layers(kSightMask));
}

// In free-for-all the team says nothing, so anybody with another id is an enemy.
bool is_enemy(const PawnView& a, const PawnView& b, std::uint8_t mode) {
  return mode == match::kFreeForAll ? a.pawn.id != b.pawn.id : a.pawn.team != b.pawn.team;
}

// Turns one pawn's state into a row. It lists each visible enemy, picks one of them as the target,
// and converts angles to degrees and lengths to inches.
Row build_row(const PawnView& p, std::span<const PawnView> pawns, Counts counts, float now, std::uint8_t mode,
              const ph::SpatialQuery* space) {
  Row r;
  r.t = now;
  r.yaw = p.view.yaw * kDegrees;
  r.pitch = p.view.pitch * kDegrees;
  if (p.input) {
    r.fire = p.input->fire;
    r.ads = p.input->aim;
  }
  if (p.move) {
    r.fwd = p.move->forward;
    r.right = p.move->right;
    r.jump = p.move->jump;
  }
  const glm::vec3 eye = p.position + glm::vec3(0.0f, p.eye_height(), 0.0f);
  const glm::vec3 forward = view_direction(p.view.yaw, p.view.pitch);
  // A dead pawn sees nobody and has no target; its other columns are still filled.
  if (!p.dead) {
    float best = 0.0f;
    for (const PawnView& o : pawns) {
      if (o.entity == p.entity || o.dead || !is_enemy(p, o, mode)) continue;
      // The chest is taken at three quarters of the eye height, so it sinks as the eye height
      // does.
      const glm::vec3 chest = o.position + glm::vec3(0.0f, 0.75f * o.eye_height(), 0.0f);
      const glm::vec3 head = o.position + glm::vec3(0.0f, o.eye_height(), 0.0f);
      const glm::vec3 d = chest - eye;
      const float dist = glm::length(d);
      if (!(dist < kSightRange)) continue;
      // A clear line to either the head or the chest is enough to be seen, but the target's angles
      // and distance always refer to the chest.
      if (!clear_line(space, eye, head) && !clear_line(space, eye, chest)) continue;
      // Semicolons separate the ids because commas separate the columns.
      if (!r.vis.empty()) r.vis += ';';
      r.vis += std::to_string(o.entity.index);
      // The cosine of the angle between the view and the enemy. The limit of 0.26 admits about 75
      // degrees to each side, and the largest cosine, the enemy nearest the middle of the view,
      // becomes the target. Enemies outside the cone still stay in vis.
      const float c = glm::dot(forward, d) / std::max(dist, 0.001f);
      if (c >= 0.26f && (!r.target || c > best)) {
        best = c;
        r.target = Target{o.entity.index, std::atan2(-d.x, -d.z) * kDegrees,
                          std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kDegrees, dist / kInch};
      }
    }
  }
  // The world has y up, the rows have z up: (2.54, 1.27, -5.08) in metres is written as 100, 200,
  // 50.
  r.x = p.position.x / kInch;
  r.y = p.position.z / -kInch;
  r.z = p.position.y / kInch;
  if (p.mover) {
    r.stance = p.mover->stance;
    r.sprint = p.mover->sprinting;
    r.ground = p.mover->on_ground;
  }
  r.health = p.health.value_or(0.0f);
  r.dead = p.dead;
  r.shots = counts.shots;
  r.hits = counts.hits;
  r.heads = counts.heads;
  r.kills = counts.kills;
  // Team 0 is written as 2 and team 1 as 1.
  r.team = 2u - static_cast<std::uint32_t>(p.pawn.team);
  if (p.bot) {
    r.mode = behaviour_name(p.bot->behaviour);
    // The brain keeps no reason text beside its goal: the spawn's "none".
    r.motive = std::string(motive_label(p.bot->motive)) + "/none";
  }
  r.id = p.entity.index;
  if (p.weapon) {
    r.reloading = p.weapon->reloading();
    if (p.weapon->stats) r.weapon = p.weapon->stats->name;
    r.ads_level = p.weapon->ads;
  }
  // Kept when the ray meets nothing within its range, or when there is no physics query.
  r.view_dist = 8192.0f;
  if (glm::length(forward) > 0.0f && space)
    if (auto hit = space->cast_ray(ph::Ray{eye, forward, kViewRange, true}, ph::QueryFilter::layers(kSightMask)))
      r.view_dist = hit->distance / kInch;
  return r;
}

// The components taken by reference are required, those by pointer may be missing and then leave
// their field empty. A pawn without a transform, mover or view angles is therefore not listed.
std::vector<PawnView> gather_pawns(eng::World& world) {
  std::vector<PawnView> out;
  for (auto [e, pawn, tf, mover, view, move, input, health, weapon, bot] :
       world.query<const combat::Pawn, const eng::Transform, const movement::Mover, const movement::ViewAngles,
                   const movement::MoveInput*, const weapons::WeaponInput*, const combat::Health*,
                   const weapons::WeaponState*, const Bot*>()) {
    PawnView p;
    p.entity = e;
    p.pawn = pawn;
    p.position = tf.translation;
    p.mover = &mover;
    p.view = view;
    if (move) p.move = *move;
    if (input) p.input = *input;
    if (health) p.health = health->hp;
    p.weapon = weapon;
    p.bot = bot;
    p.local = world.has<movement::LocalPlayer>(e);
    p.dead = world.has<movement::Dead>(e);
    out.push_back(std::move(p));
  }
  return out;
}

const PawnView* find_view(std::span<const PawnView> pawns, eng::Entity e) {
  for (const PawnView& p : pawns)
    if (p.entity == e) return &p;
  return nullptr;
}

// recordings and paths grow together, because write_summary pairs them by index. A file that can't
// be opened is logged and adds to neither.
void open_recording(Recorder& rec, eng::Entity pawn, const std::filesystem::path& path, const PawnView& view) {
  auto opened = Recording::open(path, kRowHeader);
  if (!opened) {
    eng::log::warn("can't record to {}", opened.error().to_string());
    return;
  }
  rec.recordings.emplace_back(pawn, std::move(*opened));
  rec.paths.push_back(path);
  eng::log::info("recording {} to {}", view.pawn.name, path.string());
  if (view.bot)
    eng::log::info("recording bot {} skill {:.2f} reaction {:.3f}s aim {} personality {} style {}", view.pawn.name,
                   view.bot->skill, view.bot->reaction_time, aim_profile_debug(view.bot->aim_profile),
                   personality_debug(view.bot->personality), move_style_debug(view.bot->move_style));
}

void start_recording(Recorder& rec, std::span<const PawnView> pawns) {
  // Set before anything can fail, so a path that can't be opened is tried once a match and not on
  // each frame.
  rec.started = true;
  // Prunes to one below the limit to leave room for the recording about to start.
  if (rec.pruned && rec.default_mode())
    if (const std::size_t n = prune_recordings(rec.base_folder, kKeptRecordings - 1, kKeptRecordingBytes); n > 0)
      eng::log::info("recordings: removed the {} oldest from {}", n, rec.base_folder.string());
  const bool all = who_means_all(rec.who);
  std::filesystem::path main;
  // A path that was asked for is used as given and replaces an older file; a made-up name is
  // chosen to hit none.
  if (rec.record_path) {
    main = *rec.record_path;
  } else {
    const std::string map = state::current_map_name();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    main = unused_recording_path(
        rec.base_folder, default_file_name(map.empty() ? std::nullopt : std::optional<std::string_view>(map), secs));
  }
  if (all) {
    // The personas are written once, at the start, so bots that join later are not in the list.
    std::string text(kPersonasHeader);
    text += '\n';
    for (const PawnView& p : pawns)
      if (p.bot)
        text += personas_line(p.pawn.name, p.entity.index, static_cast<std::uint8_t>(p.pawn.team), *p.bot) + "\n";
    const auto path = personas_file_path(main);
    if (path.has_parent_path()) (void)base::create_folders(path.parent_path());
    (void)base::atomic_write_file(path, text);
  }
  for (const PawnView& p : pawns) {
    // Without a name the local pawn is recorded, with "all" each bot gets its own file, and any
    // other text is compared with the pawn names, ignoring case.
    if (!rec.who) {
      if (p.local) open_recording(rec, p.entity, main, p);
    } else if (all) {
      if (p.bot) open_recording(rec, p.entity, bot_file_path(main, p.pawn.name), p);
    } else if (p.pawn.name.size() == rec.who->size() && base::iequals(p.pawn.name, *rec.who)) {
      open_recording(rec, p.entity, main, p);
    }
  }
}

void write_summary(eng::World& world, Recorder& rec, const match::MatchState& state, float now) {
  // Marks the match as done, with its start time. record_match compares that time later to notice
  // a restart.
  rec.summary_written = true;
  rec.summarised_start = state.start_time;
  if (rec.default_mode()) bots::persona::human_rating_update(rec.local_kills, rec.local_deaths);
  SummaryFacts f;
  if (const std::string map = state::current_map_name(); !map.empty()) f.map = map;
  f.mode = state.mode;
  f.length = now - state.start_time;
  f.allies = count_team_pawns(world, 0);
  f.axis = count_team_pawns(world, 1);
  f.score_allies = state.allies_score;
  f.score_axis = state.axis_score;
  f.score_limit = state.score_limit;
  f.time_limit = state.time_limit;
  const std::string text = summary_text(f);
  // The rows are flushed first, so the recording on disk reaches up to the summary. The files stay
  // open and later rows are still appended.
  for (std::size_t i = 0; i < rec.recordings.size(); ++i) {
    rec.recordings[i].second.flush();
    (void)base::atomic_write_file(summary_path(rec.paths[i]), text);
  }
}

}  // namespace

// The order inside matters: a restart is noticed first, then the summary is written, then the
// files are opened if they are not yet, and the rows come last.
void record_match(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  FrameMessages msgs;
  for (const auto& m : world.read<weapons::ShotFired>()) msgs.shooters.push_back(m.shooter);
  for (const auto& m : world.read<combat::Damage>()) msgs.damage.push_back(m);
  for (const auto& m : world.read<combat::Killed>()) msgs.kills.push_back(m);
  const auto* state = world.try_resource<match::MatchState>();
  const auto* space = world.try_resource<ph::SpatialQuery>();
  // Falls back to the configured mode while there is no match state.
  const std::uint8_t mode = state ? state->mode : combat::match_mode(world);
  auto& rec = world.resource_mut<Recorder>();

  // A restart in place begins a new match: it gets its own summary, and its
  // own kills and deaths for the rating.
  if (state && rec.summary_written && state->outcome == match::kRunning && rec.summarised_start &&
      *rec.summarised_start != state->start_time) {
    rec.summary_written = false;
    rec.summarised_start.reset();
    rec.local_kills = rec.local_deaths = 0;
  }

  // 1. The summary, when the match is decided.
  if (state && state->outcome != match::kRunning && !rec.summary_written && !rec.recordings.empty())
    write_summary(world, rec, *state, now);

  std::vector<PawnView> pawns;
  if (!rec.started) {
    bool has_bot = false;
    for ([[maybe_unused]] auto [e, bot] : world.query<const Bot>()) {
      has_bot = true;
      break;
    }
    // Leaving here keeps started false, so the conditions are tried again on the next frame. Shots
    // and kills of the frames in between are not counted.
    const RecordingHeld& held = world.resource<RecordingHeld>();
    if (held.on || held.campaign || photo::photo_mode_enabled(world) || !has_bot) return;
    pawns = gather_pawns(world);
    start_recording(rec, pawns);
  } else {
    pawns = gather_pawns(world);
  }

  // 2. This frame's rows.
  bool due = true;
  // Outside the default mode a row is written each frame.
  if (rec.default_mode()) {
    due = now >= rec.next_sample;
    // Counted from now, not from the time that was due, so a long frame is followed by one row and
    // not by a burst to catch up.
    if (due) rec.next_sample = now + kSampleInterval;
  }
  const PawnView* local = nullptr;
  for (const PawnView& p : pawns)
    if (p.local) {
      local = &p;
      break;
    }
  for (auto& [pawn, file] : rec.recordings) {
    const PawnView* p = find_view(pawns, pawn);
    // A recorded pawn can disappear, as its entity is replaced. With a chosen name or "all" the
    // file just pauses; otherwise the recording moves to the current local pawn.
    if (!p) {
      if (rec.who || !local) continue;
      // pawn refers to the stored entry, so the change lasts for the following frames. It must
      // precede counts_for, which counts for that entity.
      pawn = local->entity;
      p = local;
    }
    Counts c = counts_for(msgs, pawn);
    if (!rec.who) {
      rec.local_kills += static_cast<std::uint32_t>(c.kills);
      // Counts the change from alive to dead, so a pawn that lies dead for many frames adds one
      // death. This stands before the sampling test below, so deaths between two rows count as
      // well.
      if (p->dead && !rec.local_was_dead) ++rec.local_deaths;
      rec.local_was_dead = p->dead;
    }
    if (rec.default_mode()) {
      // Frames without a row add to the pending counts, so nothing is lost between samples: shots
      // of 1, 0 and 2 over three frames appear as 3 in the next row.
      rec.pending_shots += c.shots;
      rec.pending_hits += c.hits;
      rec.pending_heads += c.heads;
      rec.pending_kills += c.kills;
      c = Counts{rec.pending_shots, rec.pending_hits, rec.pending_heads, rec.pending_kills};
      if (!due) continue;
      // Cleared only once the totals have gone into a row that will be written.
      rec.pending_shots = rec.pending_kills = 0;
      rec.pending_hits = rec.pending_heads = 0;
    }
    file.write(row_text(build_row(*p, pawns, c, now, mode, space)));
  }
}

void record_reset(eng::World& world) {
  auto& rec = world.resource_mut<Recorder>();
  // Closed by hand and not left to the destructors, because only close() returns the error to log.
  for (auto& [pawn, file] : rec.recordings)
    if (auto closed = file.close(); !closed) eng::log::warn("can't record to {}", closed.error().to_string());
  rec.recordings.clear();
  rec.paths.clear();
  rec.summary_written = false;
  rec.summarised_start.reset();
  // Lets the next match open its own files.
  rec.started = false;
  rec.local_kills = rec.local_deaths = 0;
  rec.local_was_dead = false;
}

void record_setup(eng::App& app) {
  const auto* flag = app.world().try_resource<state::RecordRequested>();
  const bool flag_or_env = (flag && flag->value) || base::env_present("TARNWICK_RECORD");
  auto plan = plan_recording(flag && flag->value, base::env_text("TARNWICK_RECORD"),
                             base::env_text("TARNWICK_RECORD_WHO"), dev::program_env_vars(),
                             base::user_data_dir());
  // With no plan neither the resources nor the systems are added, so recording costs nothing.
  if (!plan) return;
  Recorder rec;
  // Old recordings are pruned only when nobody asked for this one; those made on request are not
  // cleaned up.
  rec.pruned = !flag_or_env;
  rec.base_folder = std::move(plan->base_folder);
  rec.record_path = std::move(plan->record_path);
  rec.who = std::move(plan->who);
  app.insert_resource(std::move(rec));
  // record_match reads this resource without testing for it, so it has to exist before the first
  // run.
  app.init_resource<RecordingHeld>();
  app.add_systems(eng::Update, record_match)
      .in_set(state::Step::Reports)
      .run_if(eng::in_state(GameState::InGame))
      .reads<combat::MatchRules>()
      .reads<photo::PhotoMode>();
  // Leaving the game is what closes the files and gives them their final names.
  app.add_systems(eng::OnExit(GameState::InGame), record_reset);
}

}  // namespace bots::record
