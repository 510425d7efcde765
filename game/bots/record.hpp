#pragma once
// The match recorder: matches with bots in them written to disk, one CSV file
// per recorded pawn (a row per sample of what it does and sees), a summary
// file beside each once the match is decided, and a file listing every bot
// with its persona when all bots are recorded. In ordinary play it records
// the local player and, when the match is decided, folds the player's kills
// and deaths into the balancing rating.
//
// A recording is written to a temporary name beside its path and renamed
// onto the path when it is closed, so a run cut short, or a file that cannot
// be opened, leaves whatever stood at the path before untouched.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/bots/bot.hpp"
#include "game/collision/layers.hpp"

namespace bots::record {

inline constexpr std::string_view kRowHeader =
    "t,yaw,pitch,fire,ads,fwd,right,enemy,eyaw,epitch,edist,x,y,z,stance,sprint,jump,ground,health,dead,reloading,"
    "shots,hits,heads,kills,team,mode,id,weapon,vis,motive,ads_level,view_dist";
inline constexpr std::string_view kPersonasHeader = "name,id,team,source,style,rank,prestige,knowledge,skill,class";
inline constexpr std::size_t kWriteBuffer = 8192;
inline constexpr float kSampleInterval = 0.05f;
inline constexpr float kSightRange = 6000 * 0.0254f;  // 152.4 m
inline constexpr float kViewRange = 8192 * 0.0254f;   // 208.0768 m
inline constexpr std::uint32_t kSightMask = collision::kMaskWorld;

// One recording file, open for appending rows through an 8192-byte buffer.
class Recording {
 public:
  // Creates the parent folder (a failure shows in the open that follows),
  // opens a temporary file beside `path` and writes the header line. The
  // error reads "<path>: <system's reason>".
  static base::Result<Recording> open(const std::filesystem::path& path, std::string_view header);
  Recording(Recording&& other) noexcept;
  Recording& operator=(Recording&& other) noexcept;
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;
  ~Recording();

  void write(std::string_view text);  // errors are ignored
  void flush();
  // Flushes, closes and renames the temporary file onto the path; nothing
  // when already closed.
  base::Result<void> close();
  bool is_open() const { return file_ != nullptr; }
  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& temp_path() const { return temp_; }

 private:
  Recording() = default;
  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  std::filesystem::path temp_;
};

// Resource, put in by the recorder's setup: no recording starts while either
// is on: `on` while the headquarters hub runs (written by the hub as it
// enters and leaves), `campaign` while a campaign level runs (written by the
// campaign as a match starts and as its mission ends).
struct RecordingHeld {
  bool on = false;
  bool campaign = false;
};

// Resource, inserted by record_setup when the run records.
struct Recorder {
  std::filesystem::path base_folder;
  std::vector<std::pair<eng::Entity, Recording>> recordings;
  std::vector<std::filesystem::path> paths;  // entry i belongs to recording i
  std::optional<std::string> record_path;    // TARNWICK_RECORD
  std::optional<std::string> who;            // TARNWICK_RECORD_WHO
  std::uint64_t pending_shots = 0;
  std::uint32_t pending_hits = 0;
  std::uint32_t pending_heads = 0;
  std::uint64_t pending_kills = 0;
  std::uint32_t local_kills = 0;
  std::uint32_t local_deaths = 0;
  bool local_was_dead = false;
  float next_sample = 0.0f;
  bool summary_written = false;
  bool started = false;
  // The start time of the match the summary was written for: a restart in
  // place is a new match with its own summary and rating update.
  std::optional<float> summarised_start;

  // The base folder is the per-user one (ordinary play), kept bounded.
  bool pruned = false;

  // Neither a record path nor who: ordinary play's recording.
  bool default_mode() const { return !record_path && !who; }
};

// Ordinary play records every match into the per-user folder; before a new
// recording starts there the oldest are removed until at most this many
// remain and they take at most this many bytes.
inline constexpr std::size_t kKeptRecordings = 100;
inline constexpr std::uintmax_t kKeptRecordingBytes = 256ull << 20;
// Removes the oldest recordings of `folder` (by modification time, then
// name): a recording is a ".csv" file with its ".match.txt" summary beside
// it, counted and removed together; other files are left alone. Stops once
// at most `max_count` recordings taking at most `max_bytes` are left.
// Returns the number of recordings removed.
std::size_t prune_recordings(const std::filesystem::path& folder, std::size_t max_count, std::uintmax_t max_bytes);

// Whether and where a run records.
struct RecordPlan {
  std::filesystem::path base_folder;
  std::optional<std::string> record_path;
  std::optional<std::string> who;
};
// `record_flag` is --record; `test_switch` is whether a TARNWICK_ variable
// other than the settings-type ones is set; `user_dir` the per-user folder.
std::optional<RecordPlan> plan_recording(bool record_flag, std::optional<std::string> record_env,
                                         std::optional<std::string> who_env, bool test_switch,
                                         const std::optional<std::filesystem::path>& user_dir);

// Who means all pawns with a bot: "all" in any ASCII case.
bool who_means_all(const std::optional<std::string>& who);
// "<map>-<seconds>.csv"; "map" when there is no map or its name cannot be
// one file name.
std::string default_file_name(std::optional<std::string_view> map, std::int64_t unix_seconds);
// `name` in `folder`, or, when a recording there has it already or another
// running program is writing one under it (its temporary file), the first of
// "<stem>-2.csv", "<stem>-3.csv", ... that is free: two programs started in
// one second in one folder never put one recording in place of the other.
std::filesystem::path unused_recording_path(const std::filesystem::path& folder, std::string_view name);
// The main path's stem (the file name without its last extension), "bots"
// when it has none.
std::string main_stem(const std::filesystem::path& main);
// A pawn's name with every character that is not a letter or digit as "_".
std::string file_name_of_pawn(std::string_view name);
std::filesystem::path bot_file_path(const std::filesystem::path& main, std::string_view pawn_name);
std::filesystem::path personas_file_path(const std::filesystem::path& main);
// x.csv gives x.match.txt; a path without an extension gets ".match.txt".
std::filesystem::path summary_path(const std::filesystem::path& recording);

// "Tdm", "Ffa", "Dom", "Sd", "Koth", "Sab", "Tdm3".
std::string_view mode_record_name(std::uint8_t mode);

struct SummaryFacts {
  std::optional<std::string> map;
  std::uint8_t mode = 0;
  float length = 0.0f;  // seconds since the match started
  std::uint32_t allies = 0, axis = 0;
  std::uint32_t score_allies = 0, score_axis = 0;
  std::uint32_t score_limit = 0;
  float time_limit = 0.0f;
};
std::string summary_text(const SummaryFacts& facts);

// The play-style word of a persona ("quickscoper", "sniper", "camper",
// "rusher", "nade spammer", "cautious", "all-rounder").
std::string_view persona_style_word(const Persona& persona);
// The label over a bot: its persona's word, its first gun and its skill
// figure ("no persona" without one), then its goal and its behaviour, as in
// "camper m4:acog 63 | get kills (Hunt)".
std::string persona_style_label(const Bot& bot);
// One line of the bots file (without its line feed).
std::string personas_line(std::string_view name, std::uint32_t id, std::uint8_t team, const Bot& bot);

// Debug forms for the log: "AimProfile { fitts_a: 0.1, ... }".
std::string debug_f32(float v);
std::string aim_profile_debug(const AimProfile& a);
std::string personality_debug(const Personality& p);
std::string move_style_debug(const MoveStyle& m);

struct Target {
  std::uint32_t index = 0;
  float eyaw = 0.0f, epitch = 0.0f, edist = 0.0f;
};
struct Row {
  float t = 0.0f;
  float yaw = 0.0f, pitch = 0.0f;  // degrees
  bool fire = false, ads = false;
  float fwd = 0.0f, right = 0.0f;
  std::optional<Target> target;
  float x = 0.0f, y = 0.0f, z = 0.0f;  // inches, the outside game's axes
  std::uint8_t stance = 0;
  bool sprint = false, jump = false, ground = false;
  float health = 0.0f;
  bool dead = false, reloading = false;
  std::uint64_t shots = 0;
  std::uint32_t hits = 0, heads = 0;
  std::uint64_t kills = 0;
  std::uint32_t team = 0;  // 2 minus the team byte
  std::string mode;
  std::uint32_t id = 0;
  std::string weapon;
  std::string vis;
  std::string motive;
  float ads_level = 0.0f;
  float view_dist = 8192.0f;
};
// The row's 33 fields and a line feed.
std::string row_text(const Row& row);

// One frame's counts for a pawn.
struct Counts {
  std::uint64_t shots = 0;
  std::uint32_t hits = 0, heads = 0;
  std::uint64_t kills = 0;
};

// The number of pawns on `team`, dead ones included.
std::uint32_t count_team_pawns(eng::World& world, std::uint8_t team);

// Decides from the start-up option and the environment whether this run
// records; when it does, inserts the recorder and adds its two systems.
void record_setup(eng::App& app);
void record_match(eng::World& world);
void record_reset(eng::World& world);

}  // namespace bots::record
