/*
 * Turns the tab-separated mission table into Mission rows and answers look-ups on it. Text runs
 * line by line from parse_mission_table into parse_row, whose field parsers fill the row or hand
 * back a reason, so a bad row costs only itself. The process's own table sits in g_table under
 * g_table_lock, filled by the first campaign_missions call or by set_campaign_missions. The
 * look-ups work on whichever table they are given and return pointers into it, valid only while
 * that table is left unchanged.
 */
#include "game/campaign/missions.hpp"

#include <mutex>
#include <string>
#include <unordered_set>
#include <variant>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/fs.hpp"
#include "base/number.hpp"
#include "base/split.hpp"
#include "base/utf8.hpp"
#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"
#include "drelk/qzd/archive.hpp"

namespace campaign {
namespace {

// Finite numbers separated by single blanks, exactly `count` of them.
template <std::size_t N>
std::optional<std::array<float, N>> parse_numbers(std::string_view text) {
  // Two blanks in a row leave an empty item between them, so "1  2 3" splits into four items and
  // fails for N = 3.
  const auto items = base::split(text, ' ');
  if (items.size() != N) return std::nullopt;
  std::array<float, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    const auto v = base::parse_f32(items[i]);
    // A NaN let through here would matter in a start pose: NaN in x is how Mission says it has no
    // start.
    if (!v || !std::isfinite(*v)) return std::nullopt;
    out[i] = *v;
  }
  return out;
}

// The result is the reason for a failure; nullopt means success. Entries read before a bad one
// stay in `out`, which does no harm because parse_row then drops the whole mission.
std::optional<std::string> parse_weapons(std::string_view text, std::vector<StartWeapon>& out) {
  // Splitting empty text still yields one empty entry, which the check below would refuse, so an
  // empty field has to leave here.
  if (text.empty()) return std::nullopt;
  for (std::string_view entry : base::split(text, ';')) {
    const auto eq = entry.find('=');
    // Only the first equals sign divides the entry: "a=b=c" gives spec "a" and display "b=c".
    if (eq == std::string_view::npos || eq == 0 || eq + 1 == entry.size())
      return fmt::format("start weapon \"{}\" is not spec=display", entry);
    out.push_back({std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1))});
  }
  return std::nullopt;
}

std::optional<std::string> parse_objectives(std::string_view text, std::vector<MissionObjective>& out) {
  if (text.empty()) return std::nullopt;
  for (std::string_view entry : base::split(text, ';')) {
    const auto parts = base::split(entry, '=');
    // The text may be empty, the key and the waypoints may not. An equals sign inside the text
    // makes a fourth part and refuses the row.
    if (parts.size() != 3 || parts[0].empty() || parts[2].empty())
      return fmt::format("objective \"{}\" is not key=text=waypoints", entry);
    MissionObjective o{std::string(parts[0]), std::string(parts[1]), {}};
    for (std::string_view p : base::split(parts[2], '/')) {
      const auto v = parse_numbers<3>(p);
      if (!v) return fmt::format("waypoint \"{}\" of objective {} is not three numbers", p, o.key);
      o.waypoints.push_back(*v);
    }
    out.push_back(std::move(o));
  }
  return std::nullopt;
}

// One row, or the reason it is left out.
std::variant<Mission, std::string> parse_row(std::string_view line) {
  // Empty fields count, so a row needs its seven tabs even when the last fields are blank.
  const auto f = base::split(line, '\t');
  if (f.size() != 8) return fmt::format("{} fields, not 8", f.size());
  Mission m;
  m.level = std::string(f[0]);
  if (!base::is_safe_path_component(m.level))
    return fmt::format("level \"{}\" is not a plain map name", m.level);
  m.title = std::string(f[1]);
  if (m.title.empty()) return "no title";
  if (f[2] != "0" && f[2] != "1") return fmt::format("scripted flag \"{}\" is not 0 or 1", f[2]);
  m.level_actors = f[2] == "1";
  if (auto bad = parse_weapons(f[3], m.start_weapons)) return *bad;
  if (!f[4].empty()) m.offhand = std::string(f[4]);
  m.failure_text = std::string(f[5]);
  // An empty field leaves the default NaN in x, and has_start() then answers false.
  if (!f[6].empty()) {
    const auto pose = parse_numbers<4>(f[6]);
    if (!pose) return fmt::format("start \"{}\" is not x y z yaw", f[6]);
    m.start = *pose;
  }
  if (auto bad = parse_objectives(f[7], m.objectives)) return *bad;
  return m;
}

std::mutex g_table_lock;
// nullopt means not read yet. An empty vector is a finished read that found no missions, and it is
// not tried again.
std::optional<std::vector<Mission>> g_table;

// Runs with g_table_lock held, so nothing in here may call campaign_missions or
// set_campaign_missions: the mutex is not recursive.
std::vector<Mission> read_install_table() {
  auto install = drelk::drelk_install_dir();
  if (!install) return {};
  auto list = drelk::drelk_list_main_archives(*install);
  if (!list) return {};
  auto set = drelk::qzd_mount_archives(*list);
  if (!set) {
    spdlog::warn("campaign: no mission table: {}", set.error().to_string());
    return {};
  }
  auto bytes = drelk::qzd_read_file(**set, kMissionTablePath);
  if (!bytes || !*bytes) {
    spdlog::info("campaign: the install has no mission table ({})", kMissionTablePath);
    return {};
  }
  const std::string text((*bytes)->begin(), (*bytes)->end());
  if (!base::is_valid_utf8(text)) {
    spdlog::warn("campaign: {} is not UTF-8 text; no missions", kMissionTablePath);
    return {};
  }
  MissionTableRead read = parse_mission_table(text);
  for (const std::string& e : read.errors) spdlog::warn("campaign: {} {}", kMissionTablePath, e);
  return std::move(read.missions);
}

}  // namespace

MissionTableRead parse_mission_table(std::string_view text) {
  MissionTableRead out;
  // Levels already taken, in ASCII lower case as mission_lookup compares them:
  // one hash look-up per row keeps a long table linear.
  std::unordered_set<std::string> levels;
  // Counts blank lines too, so that the number in an error is the line's place in the text.
  std::size_t number = 0;
  for (std::string_view line : base::split(text, '\n')) {
    ++number;
    // Left in place, the carriage return would join the last field, and an empty objectives field
    // would be refused as a bad objective.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (base::trim_ascii(line).empty()) continue;
    auto row = parse_row(line);
    if (auto* bad = std::get_if<std::string>(&row)) {
      out.errors.push_back(fmt::format("line {}: {}", number, *bad));
      continue;
    }
    auto& m = std::get<Mission>(row);
    // The level is claimed only after its row has parsed, so a bad row does not block a later good
    // one for the same level.
    if (!levels.insert(base::to_ascii_lower(m.level)).second) {
      out.errors.push_back(fmt::format("line {}: level {} is already in the table", number, m.level));
      continue;
    }
    out.missions.push_back(std::move(m));
  }
  return out;
}

const std::vector<Mission>& campaign_missions() {
  std::lock_guard lock(g_table_lock);
  if (!g_table) g_table = read_install_table();
  return *g_table;
}

// Frees the rows held before, so pointers and references into them end here. Called ahead of the
// first campaign_missions, it also keeps the install from being read.
void set_campaign_missions(std::vector<Mission> missions) {
  std::lock_guard lock(g_table_lock);
  g_table = std::move(missions);
}

const Mission* mission_lookup(const std::vector<Mission>& table, std::string_view name) {
  for (const Mission& m : table)
    if (base::iequals(m.level, name)) return &m;
  return nullptr;
}

CampaignSwitch parse_campaign_switch(std::string_view value) {
  CampaignSwitch out;
  const auto items = base::split(value, ',');
  out.name = std::string(base::trim_ascii(items[0]));
  std::vector<float> numbers;
  // Items that are not finite numbers are passed over, not counted: "sp_a,1,x,2,3,4" still gives
  // the pose 1 2 3 4, while five good numbers give none.
  for (std::size_t i = 1; i < items.size(); ++i) {
    const auto v = base::parse_f32(base::trim_ascii(items[i]));
    if (v && std::isfinite(*v)) numbers.push_back(*v);
  }
  if (numbers.size() == 4) out.start = std::array<float, 4>{numbers[0], numbers[1], numbers[2], numbers[3]};
  return out;
}

const Mission* mission_for_switch(const std::vector<Mission>& table, const CampaignSwitch& sw) {
  // Must come before the fallback, since front() has nothing to refer to in an empty table.
  if (table.empty()) return nullptr;
  if (const Mission* m = mission_lookup(table, sw.name)) return m;
  return &table.front();
}

}  // namespace campaign
