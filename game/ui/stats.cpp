#include "game/ui/stats.hpp"

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/number.hpp"
#include "base/paths.hpp"
#include "game/startup/options.hpp"
#include "game/ui/script.hpp"

namespace ui {
namespace {

std::string escape_value(std::string_view v) {
  std::string out;
  for (char c : v) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else out.push_back(c);
  }
  return out;
}

std::string unescape_value(std::string_view v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size() && (v[i + 1] == '\\' || v[i + 1] == 'n')) {
      out.push_back(v[i + 1] == 'n' ? '\n' : '\\');
      ++i;
    } else {
      out.push_back(v[i]);
    }
  }
  return out;
}

}  // namespace

std::int32_t stat_get(const StatsStore& store, std::int32_t index) {
  auto it = store.stats.find(index);
  return it == store.stats.end() ? 0 : it->second;
}

void stats_set_dvar(StatsStore& store, std::string_view name, std::string_view value) {
  auto it = store.dvars.find(std::string(name));
  if (it != store.dvars.end() && it->second == value) return;
  store.dvars[std::string(name)] = std::string(value);
  store.changed = true;
}

std::string stats_file_text(const StatsStore& store) {
  std::string out;
  for (const auto& [index, value] : store.stats) out += std::to_string(index) + " " + std::to_string(value) + "\n";
  for (const auto& [name, value] : store.dvars) out += "dvar " + name + " " + escape_value(value) + "\n";
  return out;
}

void stats_file_parse(StatsStore& store, std::string_view text) {
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with("dvar ")) {
      std::string_view rest = line.substr(5);
      std::size_t sp = rest.find(' ');
      std::string_view name = rest.substr(0, sp);
      if (name.empty()) continue;
      std::string_view value = sp == std::string_view::npos ? std::string_view{} : rest.substr(sp + 1);
      store.dvars[base::to_ascii_lower(name)] = unescape_value(value);
      continue;
    }
    std::size_t sp = line.find(' ');
    if (sp == std::string_view::npos) continue;
    auto index = base::parse_i32(base::trim_ascii(line.substr(0, sp)));
    auto value = base::parse_i32(base::trim_ascii(line.substr(sp + 1)));
    if (index && value) store.stats[*index] = *value;
  }
}

StatsStore stats_store_load(std::optional<std::filesystem::path> save_path,
                            const std::optional<std::filesystem::path>& read_path) {
  StatsStore store;
  store.save_path = std::move(save_path);
  if (read_path) {
    std::error_code ec;
    if (std::filesystem::exists(*read_path, ec)) {
      if (auto text = base::read_text_file(*read_path))
        stats_file_parse(store, *text);
      else
        spdlog::warn("ui: can't read the stats file ({})", text.error().message());
    }
  }
  return store;
}

base::Result<void> stats_save_if_dirty(StatsStore& store) {
  if (!store.changed || !store.save_path) return {};
  if (store.save_path->has_parent_path())
    if (auto made = base::create_folders(store.save_path->parent_path()); !made) return made;
  if (auto written = base::atomic_write_file(*store.save_path, stats_file_text(store)); !written) return written;
  store.changed = false;
  return {};
}

std::optional<std::filesystem::path> stats_data_dir() {
  if (auto dir = base::env_text("TARNWICK_PROFILEDIR"); dir && !dir->empty()) return std::filesystem::path(*dir);
  return base::user_data_dir();
}

std::string profile_file_path(const std::filesystem::path& data_dir) {
  auto text = base::read_text_file(data_dir / "profile.txt");
  if (!text) return {};
  std::string name(base::trim_ascii(*text));
  // A name from the file becomes a folder: refuse separators and dot names.
  if (name.empty() || !base::is_safe_path_component(name)) return {};
  std::error_code ec;
  if (!std::filesystem::exists(profile_stats_path(data_dir, name), ec)) return {};
  return name;
}

std::filesystem::path profile_stats_path(const std::filesystem::path& data_dir, std::string_view profile) {
  if (profile.empty()) return data_dir / "stats.txt";
  return data_dir / "profiles" / std::string(profile) / "stats.txt";
}

bool stats_use_profile() {
  if (base::env_text("TARNWICK_PROFILEDIR")) return true;
  for (const auto& [name, value] : base::env_all())
    if (name.starts_with("TARNWICK_") && name != "TARNWICK_UNLOCKS" && !startup::env_var_is_benign(name))
      return false;
  return true;
}

StatsStore stats_file_load(bool use_profile) {
  auto dir = stats_data_dir();
  if (use_profile && dir) {
    auto path = profile_stats_path(*dir, profile_file_path(*dir));
    return stats_store_load(path, path);
  }
  std::optional<std::filesystem::path> read;
  if (auto file = base::env_text("TARNWICK_STATSFILE")) read = std::filesystem::path(*file);
  return stats_store_load(std::nullopt, read);
}

std::optional<std::pair<std::int32_t, std::string>> stat_set_using_table(std::string_view script) {
  auto tokens = menu_script_tokenize(script);
  std::size_t i = 0;
  for (; i < tokens.size(); ++i)
    if (auto* t = std::get_if<ScriptText>(&tokens[i]); t && base::iequals(t->text, "statsetusingtable")) break;
  if (i == tokens.size()) return std::nullopt;
  std::vector<std::string_view> words{"statsetusingtable"};
  for (++i; i < tokens.size(); ++i) {
    if (auto* p = std::get_if<ScriptPunct>(&tokens[i])) {
      if (p->sign == ';') break;
      continue;
    }
    words.push_back(std::get<ScriptText>(tokens[i]).text);
  }
  if (words.size() < 7) return std::nullopt;
  if (!base::iequals(words[2], "tablelookup") || !base::iequals(words[3], "mp/attachmenttable.csv")) return std::nullopt;
  if (words[4] != "4" || words[6] != "9") return std::nullopt;
  auto stat = base::parse_i32(words[1]);
  if (!stat) return std::nullopt;
  std::int32_t last = (*stat < 0 ? -*stat : *stat) % 10;
  if (last != 2 && last != 4) return std::nullopt;
  return std::pair{*stat, std::string(words[5])};
}

}  // namespace ui
