/*
 * Turns environment variables, a file beside the program and command-line arguments into switch
 * values, and builds the map list, the texture index and the colour table. The from_env functions
 * gather raw inputs, and the developer and motive switches hand them to pure parsers that tests
 * can call without touching the environment. The texture index and the map list are kept in
 * function-local statics, so later changes on disk go unseen until the program restarts. The
 * stored arguments can be replaced at run time, so a mutex guards them, and set_program_args has
 * to run before Motives::from_env for --motives to count.
 */
#include "game/dev/dev.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <system_error>

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/paths.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "base/split.hpp"
#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"
#include "engine/core/world.hpp"

namespace dev {
namespace {

using base::split;

std::mutex& args_mutex() {
  static std::mutex m;
  return m;
}
std::vector<std::string>& program_args() {
  static std::vector<std::string> args;
  return args;
}

}  // namespace

// The count is fixed here and in the declaration in dev.hpp, so a new row changes both. Too many
// rows fail to compile, but too few leave null keys and titles at the end, and build_map_list
// would construct std::string from them, which is undefined.
const std::array<BuiltinMap, 21> kHarnakMaps = {{
    {"mp_drillyard", "Drill Yard"},   {"mp_saltmarsh", "Saltmarsh"},   {"mp_kettlerow", "Kettle Row"},
    {"mp_ironyard", "Iron Yard"},     {"mp_lowgate", "Lowgate"},       {"mp_fenmoor", "Fenmoor"},
    {"mp_cinderhill", "Cinder Hill"}, {"mp_brackwater", "Brackwater"}, {"mp_ashfall", "Ashfall"},
    {"mp_gullpoint", "Gull Point"},   {"mp_morrowfield", "Morrowfield"}, {"mp_tallowmill", "Tallow Mill"},
    {"mp_sablecut", "Sable Cut"},     {"mp_quarrel", "Quarrel"},       {"mp_emberlane", "Ember Lane"},
    {"mp_hollowmere", "Hollowmere"},  {"mp_wrenfold", "Wrenfold"},     {"mp_coldharbour", "Cold Harbour"},
    {"mp_thistledown", "Thistledown"}, {"mp_pikestaff", "Pikestaff"},  {"mp_ravelin", "Ravelin"},
}};

const std::array<BuiltinMap, 26> kSorrelMaps = {{
    {"mp_alderbank", "Alderbank"},   {"mp_barrowgate", "Barrowgate"}, {"mp_corvid", "Corvid"},
    {"mp_dunlin", "Dunlin"},         {"mp_eastwick", "Eastwick"},     {"mp_fallowmere", "Fallowmere"},
    {"mp_gantry", "Gantry"},         {"mp_hearth", "Hearth"},         {"mp_inchcape", "Inchcape"},
    {"mp_juniper", "Juniper"},       {"mp_kelpie", "Kelpie"},         {"mp_larkspur", "Larkspur"},
    {"mp_millrace", "Millrace"},     {"mp_nettlebed", "Nettlebed"},   {"mp_oxbow", "Oxbow"},
    {"mp_pennyroyal", "Pennyroyal"}, {"mp_quayside", "Quayside"},     {"mp_rookery", "Rookery"},
    {"mp_saltpan", "Saltpan"},       {"mp_tidewrack", "Tidewrack"},   {"mp_umberdale", "Umberdale"},
    {"mp_vesper", "Vesper"},         {"mp_weirhouse", "Weirhouse"},   {"mp_yarrow", "Yarrow"},
    {"mp_zephyr_yard", "Zephyr Yard"}, {"mp_bramblecross", "Bramble Cross"},
}};

bool parse_dev_flag(std::optional<std::string_view> dev_value, bool dev_txt_exists, bool tool_switch_present) {
  bool a = dev_value && base::trim_unicode(*dev_value) == "1";
  return a || dev_txt_exists || tool_switch_present;
}

SimRun SimRun::from_env() {
  // Present is on, whatever the value; the text is kept only when it is text.
  const std::optional<std::string> text = base::env_text("TARNWICK_SIM");
  return {base::env_present("TARNWICK_SIM"), text.value_or(std::string())};
}

const SimRun& sim_run(eng::World& world) {
  if (const SimRun* run = world.try_resource<SimRun>()) return *run;
  return world.insert_resource(SimRun::from_env());
}

DevTools DevTools::from_env() {
  auto v = base::env_text("TARNWICK_DEV");
  bool dev_txt = false;
  if (auto exe = base::executable_path(); exe && exe->has_parent_path()) {
    // With an error code, exists reports false instead of throwing, so a folder that can't be read
    // counts as having no dev.txt.
    std::error_code ec;
    dev_txt = std::filesystem::exists(exe->parent_path() / "dev.txt", ec);
  }
  bool tools = base::env_present("TARNWICK_MAPEDIT") || base::env_present("TARNWICK_LOOKEDIT") ||
               base::env_present("TARNWICK_FLYCAM");
  bool on = parse_dev_flag(v ? std::optional<std::string_view>(*v) : std::nullopt, dev_txt, tools);
  spdlog::info("dev tools {}", on ? "enabled" : "disabled");
  return {on};
}

bool log_dev_tools_disabled(const DevTools* tools, std::string_view tool) {
  const bool on = tools && tools->enabled;
  if (!on)
    spdlog::info("dev tools disabled: {} is off in this build (TARNWICK_DEV=1 or dev.txt beside the exe turns it on)",
                 tool);
  return on;
}

// A value of "0" only makes the variable count as unset; the arguments are still searched, so
// --motives wins over it.
bool parse_motives(std::optional<std::string_view> motives_value, std::span<const std::string> args) {
  if (motives_value && *motives_value != "0") return true;
  for (const auto& a : args)
    if (a == "--motives") return true;
  return false;
}

void set_program_args(std::vector<std::string> args) {
  std::lock_guard lock(args_mutex());
  program_args() = std::move(args);
}

Motives Motives::from_env() {
  // Any value counts here, valid text or not.
  const char* raw = std::getenv("TARNWICK_MOTIVES");
  // The lock is held through the parse because the span looks straight into the shared vector,
  // which set_program_args could replace meanwhile.
  std::lock_guard lock(args_mutex());
  return {parse_motives(raw ? std::optional<std::string_view>(raw) : std::nullopt, program_args())};
}

// The environment variable wins without a check that the folder exists. Otherwise the search
// climbs from the program and then from the working directory: for /opt/game/bin/app it tries
// /opt/game/bin/app/data/upscaled, then /opt/game/bin/data/upscaled, /opt/game/data/upscaled and
// so on, and the first folder found is returned.
std::optional<std::filesystem::path> upscaled_dir() {
  if (const char* v = std::getenv("TARNWICK_UPSCALED_DIR")) return std::filesystem::path(v);
  std::vector<std::filesystem::path> starts;
  if (auto exe = base::executable_path()) starts.push_back(*exe);
  std::error_code ec;
  if (auto cwd = std::filesystem::current_path(ec); !ec) starts.push_back(cwd);
  for (auto p : starts) {
    for (;;) {
      auto candidate = p / "data" / "upscaled";
      if (std::filesystem::is_directory(candidate, ec)) return candidate;
      if (!p.has_parent_path() || p.parent_path() == p) break;
      p = p.parent_path();
    }
  }
  return std::nullopt;
}

std::map<std::string, std::filesystem::path> build_upscaled_index(const std::filesystem::path& dir) {
  std::map<std::string, std::filesystem::path> index;
  std::error_code ec;
  auto it = std::filesystem::recursive_directory_iterator(dir, std::filesystem::directory_options::skip_permission_denied, ec);
  if (ec) return index;
  for (auto end = std::filesystem::recursive_directory_iterator(); it != end; it.increment(ec)) {
    if (ec) {
      ec.clear();
      continue;
    }
    std::error_code fec;
    if (!it->is_regular_file(fec)) continue;
    std::string name = it->path().filename().string();
    if (!base::is_valid_utf8(name) || name.size() < 4 || !name.ends_with(".qzi")) continue;
    // Wall.qzi is filed under "wall". Two files whose names differ only in folder or letter case
    // share a key, and the one walked last replaces the other; the library leaves the walk order
    // unspecified.
    index[base::utf8_lower(name.substr(0, name.size() - 4))] = it->path();
  }
  return index;
}

const std::map<std::string, std::filesystem::path>& upscaled_index() {
  static const auto index = [] {
    std::map<std::string, std::filesystem::path> out;
    auto dir = upscaled_dir();
    if (!dir) return out;
    out = build_upscaled_index(*dir);
    spdlog::info("upscaled textures: {} files under {}", out.size(), dir->string());
    return out;
  }();
  return index;
}

// Repeated mp_ prefixes are all removed, and empty pieces between underscores are skipped, so
// "mp_old__mill" becomes "Old Mill".
std::string usermap_title(std::string_view key) {
  while (key.starts_with("mp_")) key.remove_prefix(3);
  std::string title;
  for (auto part : split(key, '_')) {
    if (part.empty()) continue;
    if (!title.empty()) title += ' ';
    // Upper-case the first character (a whole UTF-8 sequence).
    std::size_t pos = 0;
    base::decode_utf8_at(part, pos);
    title += base::utf8_upper(part.substr(0, pos));
    title += part.substr(pos);
  }
  return title;
}

std::vector<MapEntry> build_map_list(const std::vector<std::string>& usermaps,
                                     const std::optional<std::filesystem::path>& sorrel_install) {
  std::vector<MapEntry> out;
  for (const auto& m : kHarnakMaps) out.push_back({m.key, m.title});
  for (const auto& key : usermaps) {
    bool known = false;
    // The search covers the rows added so far, so a user map with a built-in key keeps the
    // built-in title, and a key repeated in usermaps is listed once.
    for (const auto& e : out) known = known || e.key == key;
    if (!known) out.push_back({key, usermap_title(key)});
  }
  if (sorrel_install) {
    for (const auto& m : kSorrelMaps) {
      std::error_code ec;
      // The file is looked up by the bare key but the row gets a prefixed one, so mp_corvid is
      // listed as sorrel_mp_corvid and stays distinct from a user map named mp_corvid.
      if (std::filesystem::exists(drelk::tosvik_zone_path(*sorrel_install, m.key), ec))
        out.push_back({std::string("sorrel_") + m.key, std::string("Sorrel ") + m.title});
    }
  }
  return out;
}

void mark_installed_maps(std::vector<MapEntry>& maps, const std::filesystem::path& install) {
  for (MapEntry& m : maps) {
    if (std::none_of(kHarnakMaps.begin(), kHarnakMaps.end(), [&](const BuiltinMap& b) { return m.key == b.key; })) continue;
    std::error_code ec;
    m.installed = std::filesystem::is_regular_file(drelk::drelk_map_fastfile_path(install, m.key), ec);
  }
}

const std::vector<MapEntry>& multiplayer_maps() {
  static const auto list = [] {
    std::vector<std::string> usermaps;
    const auto install = drelk::drelk_install_dir();
    if (install) usermaps = drelk::drelk_list_usermaps(*install);
    std::optional<std::filesystem::path> sorrel;
    if (auto dir = drelk::tosvik_install_dir()) sorrel = *dir;
    std::vector<MapEntry> maps = build_map_list(usermaps, sorrel);
    if (install) mark_installed_maps(maps, *install);
    return maps;
  }();
  return list;
}

const std::array<float, 256>& srgb_to_linear_table() {
  static const auto table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
      double c = i / 255.0;
      // The sRGB curve is linear near black and a power law above. Index 10 is 10/255 = 0.0392,
      // below the 0.04045 threshold, and gives 0.0392/12.92 = 0.00304; index 11 is 0.0431 and
      // takes the power branch.
      t[i] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return t;
  }();
  return table;
}

}  // namespace dev
