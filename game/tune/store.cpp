#include "game/tune/store.hpp"

#include <map>
#include <mutex>
#include <set>

#include "game/tune/unread_keys.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <spdlog/spdlog.h>

#include "base/debug_text.hpp"
#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/guarded.hpp"
#include "base/number.hpp"
#include "base/paths.hpp"
#include "base/user_files.hpp"
#include "base/utf8.hpp"
#include "engine/core/log.hpp"

namespace tune {
namespace {

base::SharedGuarded<TuneStore>& guarded() {
  static base::SharedGuarded<TuneStore> g;
  return g;
}

// Runs f under the write lock unless the store is poisoned; an exception
// escaping f poisons it.
template <class F>
void with_write(F&& f) {
  auto w = guarded().write();
  if (w.poisoned()) return;
  f(*w);
}

std::optional<std::filesystem::file_time_type> modified_time(const std::filesystem::path& p) {
  std::error_code ec;
  auto t = std::filesystem::last_write_time(p, ec);
  if (ec) return std::nullopt;
  return t;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (nl == std::string_view::npos) {
      if (!line.empty()) lines.push_back(line);
      break;
    }
    lines.push_back(line);
    start = nl + 1;
  }
  return lines;
}

// What makes a line junk whatever else it holds: "NUL bytes" or "a control
// character" (a tab is none), else null.
const char* control_character_in(std::string_view line) {
  for (char c : line) {
    if (c == '\0') return "NUL bytes";
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) return "a control character";
  }
  return nullptr;
}

// The line of the file that set each file value, and the keys already said
// to be read by nothing; taken after the store's lock when both are held.
struct FileLines {
  std::mutex m;
  std::map<std::string, std::size_t, std::less<>> line_of;
  std::set<std::string, std::less<>> said;
};
FileLines& file_lines() {
  static FileLines f;
  return f;
}

}  // namespace

}  // namespace tune

std::atomic<bool>& state::stock_look_shown() {
  static std::atomic<bool> flag{false};
  return flag;
}
std::atomic<bool>& state::quiet_test_run() {
  static std::atomic<bool> flag{false};
  return flag;
}

namespace tune {

std::filesystem::path tuning_path() {
  if (const char* v = std::getenv("TARNWICK_TUNING")) return std::filesystem::path(v);
  // The player's own file, beside the other per-user files; only without a
  // per-user folder does it lie in the current folder.
  if (auto dir = base::user_data_dir()) return *dir / "tuning.txt";
  return "tuning.txt";
}

float tune_get(std::string_view key, float default_value) {
  std::optional<float> file_value;
  {
    auto r = guarded().read();
    if (r.poisoned()) return default_value;
    const TuneStore& s = *r;
    if (!state::stock_look_shown().load(std::memory_order_relaxed)) {
      if (auto it = s.overlay.find(key); it != s.overlay.end()) return it->second;
    }
    const bool known = s.known_defaults.find(key) != s.known_defaults.end();
    if (auto it = s.file_values.find(key); it != s.file_values.end()) {
      // A key the file sets is registered too at its first read, so the end
      // of the run can tell the file's keys that nothing read.
      if (known) return it->second;
      file_value = it->second;
    } else if (known) {
      return default_value;
    }
  }
  with_write([&](TuneStore& s) {
    s.known_defaults.insert_or_assign(std::string(key), default_value);
    s.dirty = true;
  });
  return file_value.value_or(default_value);
}

bool tune_has(std::string_view key) {
  auto r = guarded().read();
  if (r.poisoned()) return false;
  return r->file_values.find(key) != r->file_values.end();
}

std::optional<TuneLine> parse_tune_line(std::string_view line) {
  if (control_character_in(line)) return std::nullopt;
  std::string_view content = line, comment;
  bool has_comment = false;
  if (auto hash = line.find('#'); hash != std::string_view::npos) {
    content = line.substr(0, hash);
    comment = line.substr(hash + 1);
    has_comment = true;
  }
  auto eq = content.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view key = base::trim_unicode(content.substr(0, eq));
  std::string_view value_text = base::trim_unicode(content.substr(eq + 1));
  auto value = base::parse_f32(value_text);
  if (!value) return std::nullopt;
  TuneLine out{std::string(key), *value, false};
  if (has_comment) {
    std::string_view note = base::trim_unicode(comment);
    if (note.starts_with("default")) {
      auto def = base::parse_f32(base::trim_unicode(note.substr(7)));
      out.shows_default = def && *def == *value;
    }
  }
  return out;
}

std::string rewrite_key_of(std::string_view line) {
  std::string_view s = base::trim_unicode(line);
  // Only leading white space is removed here; trim_unicode trims both ends,
  // which is the same for the text before the first '='.
  while (!s.empty() && s.front() == '#') s.remove_prefix(1);
  auto eq = s.find('=');
  return std::string(base::trim_unicode(s.substr(0, eq)));
}

bool is_junk_tune_line(std::string_view line) {
  // Blank lines and comments are the file's own; anything else that is not
  // "key = number" is a typo the player would otherwise never learn of. NUL
  // bytes and other control characters are never the player's text (a file
  // filled with zeros after a crash, a binary saved over it), comment or not.
  if (control_character_in(line)) return true;
  const std::string_view rest = base::trim_unicode(line);
  return !rest.empty() && !rest.starts_with('#') && !parse_tune_line(line);
}

std::vector<std::pair<std::string, float>> keys_needing_lines(const KeyMap& known_defaults, std::string_view text) {
  // A key is covered by an override line, or by a default line showing its current default.
  std::map<std::string, std::vector<TuneLine>, std::less<>> by_key;
  for (auto line : split_lines(text))
    if (auto l = parse_tune_line(line)) by_key[l->key].push_back(std::move(*l));
  std::vector<std::pair<std::string, float>> out;
  for (const auto& [key, def] : known_defaults) {
    bool covered = false;
    if (auto it = by_key.find(key); it != by_key.end())
      for (const auto& l : it->second)
        if (!l.shows_default || l.value == def) covered = true;
    if (!covered) out.emplace_back(key, def);
  }
  return out;
}

std::string rewrite_tuning_text(std::string_view text, const std::vector<std::pair<std::string, float>>& needing) {
  std::string out;
  bool blank = base::trim_unicode(text).empty();
  if (blank) {
    out += "# Live tuning: change a number, save, and the game picks it up within a second.\n";
    out += "# A line still showing its default follows the game's default; delete a line\n";
    out += "# (or put its default back) to undo a change.\n";
  } else {
    for (auto line : split_lines(text)) {
      if (is_junk_tune_line(line)) continue;
      if (std::binary_search(needing.begin(), needing.end(), std::pair<std::string, float>(rewrite_key_of(line), 0.0f),
                             [](const auto& a, const auto& b) { return a.first < b.first; }))
        continue;
      out += line;
      out += '\n';
    }
  }
  for (const auto& [key, def] : needing) {
    std::string d = base::format_plain(def);
    out += key;
    out += " = ";
    out += d;
    out += "   # default ";
    out += d;
    out += '\n';
  }
  return out;
}

bool load_tuning_file() {
  auto path = tuning_path();
  auto stamp = modified_time(path);
  bool loaded = false;
  std::size_t count = 0;
  with_write([&](TuneStore& s) {
    if (s.file_stamp == stamp) return;
    s.file_stamp = stamp;
    s.file_values.clear();
    FileLines& lines_of = file_lines();
    std::lock_guard lines_lock(lines_of.m);
    lines_of.line_of.clear();
    lines_of.said.clear();
    loaded = true;
    auto text = base::read_user_text(path);
    if (!text) eng::log::warn("tuning: {}; the defaults stand", text.error().to_string());
    if (!text || !*text) return;
    const auto lines = split_lines(**text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      auto l = parse_tune_line(lines[i]);
      if (!l) {
        if (const char* what = control_character_in(lines[i]))
          eng::log::warn("tuning: line {} of {} holds {}; it is ignored", i + 1, path.string(), what);
        else if (is_junk_tune_line(lines[i]))
          eng::log::warn("tuning: line {} of {} is not \"key = number\"; it is ignored", i + 1, path.string());
        continue;
      }
      if (!l->shows_default) {
        lines_of.line_of.insert_or_assign(l->key, i + 1);
        s.file_values.insert_or_assign(std::move(l->key), l->value);
      }
    }
    count = s.file_values.size();
    spdlog::info("tuning: {} values from {}", count, path.string());
  });
  return loaded;
}

void write_check() {
  if (state::quiet_test_run().load()) return;
  auto path = tuning_path();
  std::string current;
  std::vector<std::pair<std::string, float>> needing;
  bool proceed = false;
  bool unreadable = false;
  bool junk = false;
  with_write([&](TuneStore& s) {
    if (!s.dirty) return;
    s.dirty = false;
    auto t = base::read_user_text(path);
    if (t && *t) current = std::move(**t);
    unreadable = !t;
    needing = keys_needing_lines(s.known_defaults, current);
    for (auto line : split_lines(current)) junk = junk || is_junk_tune_line(line);
    proceed = true;
  });
  if (!proceed || needing.empty()) return;
  std::string text = rewrite_tuning_text(current, needing);
  // A file that could not be read is kept aside, never written over.
  base::Result<void> written;
  // The per-user folder may not exist yet; a folder named by TARNWICK_TUNING must.
  if (!std::getenv("TARNWICK_TUNING") && path.has_parent_path()) written = base::create_folders(path.parent_path());
  // So is one whose junk lines the new text leaves out.
  if (written && (unreadable || junk)) {
    auto kept = base::keep_file_aside(path);
    if (kept)
      eng::log::warn("tuning: {} {}; kept as {}", path.string(),
                     unreadable ? "could not be read" : "holds lines that are not \"key = number\"", kept->string());
    else written = std::unexpected(kept.error());
  }
  if (written) written = base::atomic_write_file(path, std::string_view(text));
  if (!written) {
    // Still pending: the next check tries again. One line per distinct reason.
    const base::Error* cause = written.error().cause();
    std::string why = cause ? cause->message() : written.error().message();
    bool report = false;
    with_write([&](TuneStore& s) {
      s.dirty = true;
      report = s.last_write_error != why;
      s.last_write_error = why;
    });
    if (report) eng::log::warn("tuning: couldn't write {} ({})", path.string(), why);
    return;
  }
  auto stamp = modified_time(path);
  with_write([&](TuneStore& s) {
    s.file_stamp = stamp;
    s.last_write_error.clear();
  });
}

std::vector<std::pair<std::string, std::size_t>> unread_file_keys() {
  std::vector<std::pair<std::string, std::size_t>> out;
  auto r = guarded().read();
  if (r.poisoned()) return out;
  FileLines& lines_of = file_lines();
  std::lock_guard lock(lines_of.m);
  for (const auto& [key, value] : r->file_values)
    if (r->known_defaults.find(key) == r->known_defaults.end()) {
      auto line = lines_of.line_of.find(key);
      out.emplace_back(key, line == lines_of.line_of.end() ? 0 : line->second);
    }
  return out;
}

void warn_unread_file_keys() {
  const auto unread = unread_file_keys();
  const auto path = tuning_path();
  for (const auto& [key, line] : unread) {
    FileLines& lines_of = file_lines();
    bool fresh = false;
    {
      std::lock_guard lock(lines_of.m);
      fresh = lines_of.said.insert(key).second;
    }
    if (fresh)
      eng::log::warn("tuning: nothing in this run read {} (line {} of {}); a key the game does not know?",
                     base::debug_quote(key), line, path.string());
  }
}

void reset_store_for_tests() {
  auto w = guarded().write();
  w.clear_poison();
  *w = TuneStore{};
  std::lock_guard lock(file_lines().m);
  file_lines().line_of.clear();
  file_lines().said.clear();
}

void look_values_replace(KeyMap values) {
  with_write([&](TuneStore& s) { s.overlay = std::move(values); });
}

void look_value_set(std::string_view key, std::optional<float> value) {
  with_write([&](TuneStore& s) {
    if (!value || !std::isfinite(*value)) {
      if (auto it = s.overlay.find(key); it != s.overlay.end()) s.overlay.erase(it);
    } else {
      s.overlay.insert_or_assign(std::string(key), *value);
    }
  });
}

KeyMap look_values_snapshot() {
  auto r = guarded().read();
  if (r.poisoned()) return {};
  return r->overlay;
}

bool overlay_has(std::string_view key) {
  // While the stock look is shown the overlay is skipped, here as in tune_get.
  if (state::stock_look_shown().load(std::memory_order_relaxed)) return false;
  auto r = guarded().read();
  if (r.poisoned()) return false;
  return r->overlay.find(key) != r->overlay.end();
}

float tune_base_value(std::string_view key, float default_value) {
  auto r = guarded().read();
  if (r.poisoned()) return default_value;
  if (auto it = r->file_values.find(key); it != r->file_values.end()) return it->second;
  if (auto it = r->known_defaults.find(key); it != r->known_defaults.end()) return it->second;
  return default_value;
}

}  // namespace tune
