/*
 * Keeps the campaign's progress as key=value lines in one text file, with built-in defaults behind
 * every read. Reading goes from path to file to parser, and a failure along the way ends in a
 * logged warning and the defaults. Changing one value reads the whole set, replaces the entry and
 * writes everything back. No copy is held in memory between calls, so the file is the only shared
 * state.
 */
#include "game/campaign/progress.hpp"

#include <cstdlib>
#include <system_error>

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/fs.hpp"
#include "base/paths.hpp"
#include "base/split.hpp"
#include "base/user_files.hpp"
#include "base/utf8.hpp"
#include "game/dev/program_env.hpp"

namespace campaign {
namespace {

constexpr const char* kPathSwitch = "TARNWICK_CAMPAIGN_PROGRESS";

bool is_progress_key(std::string_view key) {
  for (std::string_view k : kProgressKeys)
    if (k == key) return true;
  return false;
}

}  // namespace

// The environment variable wins over the user data folder. With neither, the result is empty:
// reads then give the defaults and saves return without a log line.
std::optional<std::filesystem::path> campaign_progress_path() {
  // Any operating-system string names the file, valid Unicode or not.
  if (const char* p = std::getenv(kPathSwitch)) return std::filesystem::path(p);
  if (auto dir = base::user_data_dir()) return *dir / "campaign.txt";
  return std::nullopt;
}

Settings campaign_progress_defaults() {
  return {{"mis_01", "0"}, {"mis_difficulty", std::string(40, '0')}, {"mis_cheat", "0"}, {"g_gameskill", "1"}};
}

// Starts from the defaults, so a key absent from the text keeps its default, and a repeated key
// takes its last value. The counter is added to, not reset, so the caller must set it to zero
// first.
Settings campaign_progress_parse(std::string_view text, std::size_t* not_understood) {
  Settings out = campaign_progress_defaults();
  for (std::string_view line : base::split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto eq = line.find('=');
    const std::string_view key =
        eq == std::string_view::npos ? std::string_view() : base::trim_ascii(line.substr(0, eq));
    // A line without '=' has an empty key and is dropped here, before eq + 1 is used below. Blank
    // lines are skipped uncounted.
    if (!is_progress_key(key)) {
      if (not_understood && !base::trim_ascii(line).empty()) ++*not_understood;
      continue;
    }
    // Only the first '=' splits: a known key followed by "= a=b" stores "a=b".
    out[std::string(key)] = std::string(base::trim_ascii(line.substr(eq + 1)));
  }
  return out;
}

base::Result<Settings> campaign_progress_read(const std::filesystem::path& path) {
  auto text = base::read_user_file(path);
  if (!text) return base::fail(base::Error("the campaign progress " + path.string() + " cannot be read", text.error()));
  // A read that succeeds but holds no text is not an error.
  if (!*text) return campaign_progress_defaults();
  if (!base::is_valid_utf8(**text)) return base::fail("the campaign progress " + path.string() + " is not UTF-8 text");
  return campaign_progress_parse(**text);
}

Settings campaign_progress_dvars() {
  const auto path = campaign_progress_path();
  if (!path) return campaign_progress_defaults();
  auto read = campaign_progress_read(*path);
  if (read) return std::move(*read);
  spdlog::warn("campaign: {}; the defaults stand in", read.error().to_string());
  return campaign_progress_defaults();
}

std::string progress_kv_line(const Settings& settings, std::string_view key) {
  const auto it = settings.find(std::string(key));
  if (it == settings.end()) return {};
  return std::string(key) + "=" + it->second + "\n";
}

// Follows the order of kProgressKeys, not of the map; entries under other keys are not written.
std::string campaign_progress_text(const Settings& settings) {
  std::string out;
  for (std::string_view key : kProgressKeys) out += progress_kv_line(settings, key);
  return out;
}

base::Result<void> campaign_progress_write(const std::filesystem::path& path, const Settings& settings) {
  // Whatever a bad or partly understood file holds stays on disk beside the new one.
  auto text = base::read_user_file(path);
  std::size_t not_understood = 0;
  // Parsed only for the count; the settings are discarded.
  if (text && *text && base::is_valid_utf8(**text)) (void)campaign_progress_parse(**text, &not_understood);
  if (!text || (*text && (!base::is_valid_utf8(**text) || not_understood > 0))) {
    auto kept = base::keep_file_aside(path);
    // Must come before the write below, which replaces the file. If the old file cannot be kept,
    // nothing is written.
    if (!kept) return base::fail(kept.error());
    spdlog::warn("campaign: {} could not be read whole as progress; kept as {}", path.string(), kept->string());
  }
  if (path.has_parent_path()) (void)base::create_folders(path.parent_path());
  return base::atomic_write_file(path, campaign_progress_text(settings));
}

void campaign_progress_save(const Settings& settings) {
  // A test run never touches the player's own file, only one it names.
  const bool named = std::getenv(kPathSwitch) != nullptr;
  if (dev::program_env_vars() && !named) return;
  const auto path = campaign_progress_path();
  if (!path) return;
  if (auto r = campaign_progress_write(*path, settings); !r)
    spdlog::warn("campaign: the progress was not saved: {}", r.error().to_string());
  else
    spdlog::info("campaign: progress saved to {}", path->string());
}

void campaign_progress_set(std::string_view key, std::string_view value) {
  Settings s = campaign_progress_dvars();
  s[std::string(key)] = std::string(value);
  campaign_progress_save(s);
}

}  // namespace campaign
