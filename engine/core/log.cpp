#include "engine/core/log.hpp"
#include "engine/core/log_end.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>

#include <spdlog/details/log_msg_buffer.h>
#include <spdlog/logger.h>
#include <spdlog/spdlog.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "base/ascii.hpp"

namespace eng::log {

struct Capture::Impl {
  std::mutex m;
  std::vector<std::string> lines;
};

namespace {

spdlog::level::level_enum to_spd_level(Level l);

constexpr const char* kPattern = "%Y-%m-%dT%H:%M:%S.%fZ %^%5l%$ %v";

// The extra layers (the log file) hang below this one sink, which every
// logger holds from the first line on. Until the first layer is added it also
// keeps the lines written so far, and hands them to that layer before any
// later line: the lines of start-up written before the log file opens, from
// any thread, reach the file as they reached the console. Adding a layer and
// writing a line take the same lock, so no line falls between the two.
class LayerSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  void add(std::shared_ptr<spdlog::sinks::sink> layer) {
    std::lock_guard lock(mutex_);
    if (keeping_) {
      for (const auto& m : early_) layer->log(m);
      layer->flush();
      early_ = {};
      keeping_ = false;
    }
    layers_.push_back(std::move(layer));
  }
  void clear() {
    std::lock_guard lock(mutex_);
    for (auto& l : layers_) l->flush();
    layers_.clear();
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    if (keeping_) {
      // A program that never opens a log file keeps only the latest lines.
      if (early_.size() >= kEarlyLines) early_.pop_front();
      early_.emplace_back(msg);
    }
    for (auto& l : layers_) l->log(msg);
  }
  void flush_() override {
    for (auto& l : layers_) l->flush();
  }

 private:
  static constexpr std::size_t kEarlyLines = 4096;
  bool keeping_ = true;
  std::deque<spdlog::details::log_msg_buffer> early_;
  std::vector<std::shared_ptr<spdlog::sinks::sink>> layers_;
};

// Every line on its way to the console and the layers: warnings and errors
// of one kind past their burst in a window are counted instead of written
// (RepeatRule).
class RepeatGate final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  void set_outputs(std::vector<spdlog::sink_ptr> outputs) {
    std::lock_guard lock(mutex_);
    outputs_ = std::move(outputs);
  }
  void set_rule(RepeatRule rule) {
    std::lock_guard lock(mutex_);
    // The counts of the old rule's windows are said before they go.
    summarise_ended(rule_.now(), /*all=*/true);
    rule_ = std::move(rule);
    kinds_.clear();
  }
  // Every count not yet said, whether or not its window has ended.
  void summarise_all() {
    std::lock_guard lock(mutex_);
    summarise_ended(rule_.now(), /*all=*/true);
    for (auto& o : outputs_) o->flush();
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    const auto now = rule_.now();
    summarise_ended(now);
    if (msg.level >= spdlog::level::warn) {
      const std::string key = kind_of(std::string_view(msg.payload.data(), msg.payload.size()));
      if (kinds_.size() >= kMaxKinds && !kinds_.contains(key)) {
        summarise_ended(now, /*all=*/true);
        kinds_.clear();
      }
      Kind& k = kinds_[key];
      if (k.written == 0 || now - k.start >= rule_.window) {
        summarise(k, now);
        k = Kind{now, 0, 0, msg.level, {}};
      }
      if (k.written >= rule_.burst) {
        ++k.left_out;
        k.last.assign(msg.payload.data(), msg.payload.size());
        k.level = msg.level;
        return;
      }
      ++k.written;
    }
    out(msg);
  }
  void flush_() override {
    for (auto& o : outputs_) o->flush();
  }

 private:
  struct Kind {
    std::chrono::steady_clock::time_point start;
    std::size_t written = 0, left_out = 0;
    spdlog::level::level_enum level = spdlog::level::warn;
    std::string last;
  };
  static constexpr std::size_t kMaxKinds = 1024;

  // The text with every run of digits as one '#'.
  static std::string kind_of(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (std::isdigit(static_cast<unsigned char>(text[i]))) {
        out += '#';
        while (i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) ++i;
      } else {
        out += text[i];
      }
    }
    return out;
  }
  void out(const spdlog::details::log_msg& msg) {
    for (auto& o : outputs_)
      if (o->should_log(msg.level)) o->log(msg);
  }
  void summarise(Kind& k, std::chrono::steady_clock::time_point now) {
    if (k.left_out == 0) return;
    const double secs = std::chrono::duration<double>(now - k.start).count();
    const std::string text = fmt::format("log: {} more like \"{}\" in the last {:.0f} s", k.left_out, k.last, secs);
    spdlog::details::log_msg summary(spdlog::string_view_t{}, k.level, text);
    out(summary);
    k.left_out = 0;
  }
  // The kinds whose window has ended (or all) say what they left out.
  void summarise_ended(std::chrono::steady_clock::time_point now, bool all = false) {
    for (auto& [key, k] : kinds_)
      if (k.left_out && (all || now - k.start >= rule_.window)) summarise(k, now);
  }

  std::vector<spdlog::sink_ptr> outputs_;
  RepeatRule rule_;
  std::map<std::string, Kind, std::less<>> kinds_;
};

struct State {
  std::mutex m;
  Filter filter;
  bool console = true;
  std::shared_ptr<spdlog::sinks::sink> console_sink;
  std::shared_ptr<LayerSink> layers = std::make_shared<LayerSink>();
  std::shared_ptr<RepeatGate> gate = std::make_shared<RepeatGate>();
  std::shared_ptr<spdlog::logger> logger;
  // Loggers replaced by a later init: code logging through spdlog directly
  // may still hold the raw pointer of the default one on another thread.
  std::vector<std::shared_ptr<spdlog::logger>> retired;
  std::vector<Capture::Impl*> captures;
  LineSink line_sink;

  void rebuild() {
    std::vector<spdlog::sink_ptr> outputs;
    if (console) {
      if (!console_sink) {
        console_sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        console_sink->set_formatter(std::make_unique<spdlog::pattern_formatter>(kPattern, spdlog::pattern_time_type::utc));
      }
      outputs.push_back(console_sink);
    }
    outputs.push_back(layers);
    gate->set_outputs(std::move(outputs));
    std::vector<spdlog::sink_ptr> sinks{gate};
    if (logger) retired.push_back(std::move(logger));
    logger = std::make_shared<spdlog::logger>("tarnwick", sinks.begin(), sinks.end());
    logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(kPattern, spdlog::pattern_time_type::utc));
    logger->set_level(spdlog::level::trace);
    // Progress lines reach the log file as they are written: whoever follows
    // the file (a person, a test waiting on a line) sees the program's state
    // of now, and a killed program loses none of them. Debug and trace lines,
    // the only ones that come in floods, stay buffered.
    logger->flush_on(spdlog::level::info);
    // Code that logs through spdlog directly reaches the same layers, at the
    // filter's default level.
    auto direct = std::make_shared<spdlog::logger>("tarnwick", sinks.begin(), sinks.end());
    direct->set_formatter(std::make_unique<spdlog::pattern_formatter>(kPattern, spdlog::pattern_time_type::utc));
    direct->set_level(to_spd_level(filter.default_level));
    direct->flush_on(spdlog::level::info);
    if (auto old = spdlog::default_logger()) retired.push_back(std::move(old));
    spdlog::set_default_logger(std::move(direct));
  }
};

State& state() {
  static State* s = [] {
    auto* st = new State();  // never destroyed: logging may run during exit
    st->rebuild();
    // A run that ends inside a window still says what it left out. Registered
    // after spdlog's own records exist, so it runs before they go.
    std::atexit([] { summarise_left_out(); });
    return st;
  }();
  return *s;
}

spdlog::level::level_enum to_spd_level(Level l) {
  switch (l) {
    case Level::Trace:
      return spdlog::level::trace;
    case Level::Debug:
      return spdlog::level::debug;
    case Level::Info:
      return spdlog::level::info;
    case Level::Warn:
      return spdlog::level::warn;
    case Level::Error:
      return spdlog::level::err;
    case Level::Off:
      break;
  }
  return spdlog::level::off;
}

std::optional<Level> parse_level(std::string_view s) {
  std::string l = base::to_ascii_lower(base::trim_ascii(s));
  if (l == "trace") return Level::Trace;
  if (l == "debug") return Level::Debug;
  if (l == "info") return Level::Info;
  if (l == "warn" || l == "warning") return Level::Warn;
  if (l == "error") return Level::Error;
  if (l == "off") return Level::Off;
  return std::nullopt;
}

}  // namespace

Filter Filter::parse(std::string_view spec) {
  Filter f;
  while (!spec.empty()) {
    std::size_t comma = spec.find(',');
    std::string_view part = base::trim_ascii(spec.substr(0, comma));
    spec = comma == std::string_view::npos ? std::string_view{} : spec.substr(comma + 1);
    if (part.empty()) continue;
    std::size_t eq = part.find('=');
    if (eq == std::string_view::npos) {
      if (auto l = parse_level(part)) f.default_level = *l;
      continue;
    }
    auto l = parse_level(part.substr(eq + 1));
    std::string_view target = base::trim_ascii(part.substr(0, eq));
    if (l && !target.empty()) f.targets.emplace_back(std::string(target), *l);
  }
  return f;
}

Level Filter::level_for(std::string_view target) const {
  Level out = default_level;
  std::size_t best = 0;
  for (const auto& [t, l] : targets) {
    bool match = target == t || (target.size() > t.size() + 1 && target.starts_with(t) &&
                                 target.substr(t.size(), 2) == "::");
    if (match && t.size() >= best) {
      best = t.size();
      out = l;
    }
  }
  return out;
}

bool Filter::allows(Level level, std::string_view target) const {
  if (level == Level::Off) return false;
  Level min = level_for(target);
  return min != Level::Off && level >= min;
}

void init(const Filter& f, bool console) {
  State& s = state();
  std::lock_guard lock(s.m);
  s.filter = f;
  s.console = console;
  s.rebuild();
}

void set_filter(const Filter& f) {
  State& s = state();
  std::lock_guard lock(s.m);
  s.filter = f;
  spdlog::default_logger()->set_level(to_spd_level(f.default_level));
}

const Filter& filter() { return state().filter; }

base::Result<void> add_file_layer(const std::filesystem::path& path, bool truncate, std::size_t max_bytes,
                                  std::size_t kept) {
  std::shared_ptr<spdlog::sinks::sink> sink;
  try {
    // The rotating file appends; emptied first when asked.
    if (truncate) {
      std::error_code ec;
      if (std::filesystem::exists(path, ec)) std::filesystem::resize_file(path, 0, ec);
    }
    sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path.string(), std::max<std::size_t>(max_bytes, 1),
                                                                  std::max<std::size_t>(kept, 1));
  } catch (const std::exception& e) {
    return base::fail(base::Error("opening log file " + path.string(), base::Error(e.what())));
  }
  sink->set_formatter(std::make_unique<spdlog::pattern_formatter>(kPattern, spdlog::pattern_time_type::utc));
  State& s = state();
  std::lock_guard lock(s.m);
  s.layers->add(std::move(sink));
  return {};
}

void set_repeat_rule(RepeatRule rule) { state().gate->set_rule(std::move(rule)); }

void summarise_left_out() { state().gate->summarise_all(); }

void remove_extra_layers() {
  State& s = state();
  std::lock_guard lock(s.m);
  if (s.logger) s.logger->flush();
  s.layers->clear();
}

bool install_line_sink(LineSink sink) {
  State& s = state();
  std::lock_guard lock(s.m);
  if (s.line_sink) return false;
  s.line_sink = std::move(sink);
  return true;
}

bool enabled(Level level, std::string_view target) {
  State& s = state();
  std::lock_guard lock(s.m);
  return s.filter.allows(level, target);
}

void write(Level level, std::string_view target, std::string_view text) {
  State& s = state();
  std::lock_guard lock(s.m);
  if (!s.filter.allows(level, target)) return;
  for (Capture::Impl* c : s.captures) {
    std::lock_guard cl(c->m);
    c->lines.emplace_back(text);
  }
  if (s.line_sink) return s.line_sink(level, target, text);
  if (target.empty())
    s.logger->log(to_spd_level(level), "{}", text);
  else
    s.logger->log(to_spd_level(level), "{}: {}", target, text);
}

void flush() {
  State& s = state();
  std::lock_guard lock(s.m);
  s.logger->flush();
}

Capture::Capture() : impl_(std::make_shared<Impl>()) {
  State& s = state();
  std::lock_guard lock(s.m);
  s.captures.push_back(impl_.get());
}

Capture::~Capture() {
  State& s = state();
  std::lock_guard lock(s.m);
  std::erase(s.captures, impl_.get());
}

std::vector<std::string> Capture::lines() const {
  std::lock_guard lock(impl_->m);
  return impl_->lines;
}

bool Capture::contains(std::string_view text) const {
  std::lock_guard lock(impl_->m);
  return std::any_of(impl_->lines.begin(), impl_->lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

}  // namespace eng::log

namespace eng {

void LogPlugin::build(App&) {
  log::init(filter, console);
  if (extra_layer) extra_layer();
}

}  // namespace eng
