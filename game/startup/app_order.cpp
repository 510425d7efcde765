#include "game/startup/app_order.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <regex>
#include <variant>

#include "engine/core/state.hpp"
#include "engine/core/symbols.hpp"
#include "game/state/game_state.hpp"

namespace startup {
namespace {

// Empty while every conflicting pair of the app has its order.
const std::array<UnorderedPair, 0> kUnorderedPairs{};

using state::Phase;

}  // namespace

std::vector<eng::ScheduleLabel> app_schedules() {
  std::vector<eng::ScheduleLabel> out = {
      eng::Startup,        eng::First,       eng::PreUpdate,       eng::StateTransition,
      eng::FixedPreUpdate, eng::FixedUpdate, eng::FixedPostUpdate, eng::Update,
      eng::PostUpdate,     eng::Last,        eng::Extract};
  const GameState states[] = {GameState::Frontend, GameState::Loading, GameState::InGame};
  for (GameState s : states) {
    out.push_back(eng::OnEnter(s));
    out.push_back(eng::OnExit(s));
    for (GameState t : states)
      if (s != t) out.push_back(eng::OnTransition(s, t));
  }
  return out;
}

std::span<const UnorderedPair> unordered_pairs() { return kUnorderedPairs; }

void pin_unordered_pairs(eng::App& app, std::span<const UnorderedPair> pairs) {
  for (const UnorderedPair& p : pairs) {
    eng::Schedule* s = app.world().schedules().find(p.schedule);
    if (!s) continue;
    const std::vector<eng::SystemFn> order = s->order();
    const auto at_a = std::find(order.begin(), order.end(), p.a);
    const auto at_b = std::find(order.begin(), order.end(), p.b);
    if (at_a == order.end() || at_b == order.end()) continue;
    const eng::SystemFn first = at_a < at_b ? p.a : p.b, second = at_a < at_b ? p.b : p.a;
    for (std::size_t i = 0; i < s->system_count(); ++i)
      if (s->node(i).fn == second)
        for (std::size_t j = 0; j < s->system_count(); ++j)
          if (s->node(j).fn == first) s->node(i).after_nodes.push_back(j);
    s->mark_dirty();
  }
}

bool in_pin_group(std::string_view place, std::string_view group) {
  if (group.ends_with(')')) return place == group.substr(0, group.size() - 1);
  if (!place.starts_with(group)) return false;
  return group.ends_with('/') || (place.size() > group.size() && place[group.size()] == ':');
}

std::string pin_group_in(std::string_view group, std::span<const std::string> places,
                         std::span<const std::string> names) {
  const std::size_t open = group.find('(');
  if (open == std::string_view::npos || !group.ends_with(')')) return std::string(group);
  const std::string_view file = group.substr(0, open), name = group.substr(open + 1, group.size() - open - 2);
  for (std::size_t i = 0; i < places.size() && i < names.size(); ++i)
    if (names[i] == name && places[i].starts_with(file) && places[i].size() > file.size() &&
        places[i][file.size()] == ':')
      return places[i] + ")";
  return std::string(group);
}

std::string system_name(eng::Schedule::SystemNode& node) {
  std::string d = node.describe();
  if (const std::size_t at = d.rfind(" ("); at != std::string::npos) d.resize(at);
  return d;
}

std::string added_from(const eng::Schedule::SystemNode& node) {
  return eng::detail::source_place(node.where.file_name(), node.where.line());
}

std::optional<state::Phase> phase_of(eng::Schedule& schedule, std::size_t node) {
  const eng::SetLabel any_phase(Phase::Input);
  std::vector<eng::SetLabel> stack = schedule.node(node).sets, seen;
  while (!stack.empty()) {
    const eng::SetLabel l = stack.back();
    stack.pop_back();
    if (std::find(seen.begin(), seen.end(), l) != seen.end()) continue;
    seen.push_back(l);
    if (l.type == any_phase.type) return static_cast<Phase>(l.value);
    for (const eng::SetLabel& p : schedule.set(l).parents) stack.push_back(p);
  }
  return std::nullopt;
}

namespace {

// What each system of a schedule is ordered before, through every path, as
// its declarations (order targets, sets, chains) say: a row a system, one
// bit a system.
class Reach {
 public:
  explicit Reach(eng::Schedule& s) : n_(s.system_count()), words_((n_ + 63) / 64), bits_(n_ * words_, 0) {
    std::vector<std::vector<eng::SetLabel>> member_of(n_);
    std::vector<eng::SetLabel> sets;
    for (std::size_t i = 0; i < n_; ++i) {
      std::vector<eng::SetLabel> stack = s.node(i).sets;
      while (!stack.empty()) {
        const eng::SetLabel l = stack.back();
        stack.pop_back();
        if (std::find(member_of[i].begin(), member_of[i].end(), l) != member_of[i].end()) continue;
        member_of[i].push_back(l);
        if (std::find(sets.begin(), sets.end(), l) == sets.end()) sets.push_back(l);
        for (const eng::SetLabel& p : s.set(l).parents) stack.push_back(p);
      }
    }
    auto expand = [&](const eng::OrderTarget& t) {
      std::vector<std::size_t> out;
      for (std::size_t i = 0; i < n_; ++i)
        if (const auto* fn = std::get_if<eng::SystemFn>(&t.v) ? std::get_if<eng::SystemFn>(&t.v) : nullptr) {
          if (s.node(i).fn == *fn) out.push_back(i);
        } else {
          const eng::SetLabel& l = std::get<eng::SetLabel>(t.v);
          if (std::find(member_of[i].begin(), member_of[i].end(), l) != member_of[i].end()) out.push_back(i);
        }
      return out;
    };
    std::vector<std::vector<std::size_t>> out(n_);
    for (std::size_t i = 0; i < n_; ++i) {
      for (const auto& t : s.node(i).before)
        for (std::size_t j : expand(t)) out[i].push_back(j);
      for (const auto& t : s.node(i).after)
        for (std::size_t j : expand(t)) out[j].push_back(i);
      for (std::size_t j : s.node(i).after_nodes) out[j].push_back(i);
    }
    for (const eng::SetLabel& l : sets) {
      std::vector<std::size_t> members;
      for (std::size_t i = 0; i < n_; ++i)
        if (std::find(member_of[i].begin(), member_of[i].end(), l) != member_of[i].end()) members.push_back(i);
      const eng::Schedule::SetNode& set = s.set(l);
      for (const auto& t : set.before)
        for (std::size_t j : expand(t))
          for (std::size_t m : members) out[m].push_back(j);
      for (const auto& t : set.after)
        for (std::size_t j : expand(t))
          for (std::size_t m : members) out[j].push_back(m);
    }
    // Each system's row from those it is ordered before, latest first: the
    // schedule's own order is one that keeps every declaration.
    std::map<std::string, std::vector<std::size_t>> by_name;
    for (std::size_t i = n_; i-- > 0;) by_name[s.node(i).describe()].push_back(i);
    std::vector<std::size_t> order;
    for (const std::string& name : s.order_names()) {
      order.push_back(by_name[name].back());
      by_name[name].pop_back();
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it)
      for (std::size_t j : out[*it]) {
        if (j == *it) continue;
        set_bit(*it, j);
        for (std::size_t w = 0; w < words_; ++w) row(*it)[w] |= row(j)[w];
      }
  }
  bool reaches(std::size_t a, std::size_t b) const { return (bits_[a * words_ + b / 64] >> (b % 64)) & 1u; }
  // Orders `first` before each of `then`, and everything that reaches
  // `first` before them and what they reach.
  void add(std::size_t first, const std::vector<std::size_t>& then) {
    std::vector<std::uint64_t> gained(words_, 0);
    for (std::size_t g : then) {
      gained[g / 64] |= std::uint64_t{1} << (g % 64);
      for (std::size_t w = 0; w < words_; ++w) gained[w] |= row(g)[w];
    }
    for (std::size_t x = 0; x < n_; ++x)
      if (x == first || reaches(x, first))
        for (std::size_t w = 0; w < words_; ++w) row(x)[w] |= gained[w];
  }

 private:
  std::uint64_t* row(std::size_t a) { return &bits_[a * words_]; }
  void set_bit(std::size_t a, std::size_t b) { bits_[a * words_ + b / 64] |= std::uint64_t{1} << (b % 64); }
  std::size_t n_, words_;
  std::vector<std::uint64_t> bits_;
};

// A schedule's systems as the pins name them (where each was added, its
// name, its phase) and what the declarations order among them, read when
// the first pin of the schedule asks.
class PinnedSystems {
 public:
  explicit PinnedSystems(eng::Schedule& s) : s_(s) {}
  std::size_t size() { return load().places_.size(); }
  Reach& reach() { return *load().reach_; }
  // The systems a pin's group names here, as `in` takes them.
  std::string group(std::string_view g) {
    load();
    return pin_group_in(g, places_, names_);
  }
  // Whether system `i` lies in `group` (from `group()`) and in `phase`.
  bool in(std::size_t i, std::string_view group, const std::optional<Phase>& phase) const {
    return (!phase || phases_[i] == phase) && in_pin_group(places_[i], group);
  }

 private:
  PinnedSystems& load() {
    if (reach_) return *this;
    for (std::size_t i = 0; i < s_.system_count(); ++i) {
      places_.push_back(added_from(s_.node(i)));
      names_.push_back(system_name(s_.node(i)));
      phases_.push_back(phase_of(s_, i));
    }
    reach_.emplace(s_);
    return *this;
  }
  eng::Schedule& s_;
  std::vector<std::string> places_, names_;
  std::vector<std::optional<Phase>> phases_;
  std::optional<Reach> reach_;
};

}  // namespace

std::vector<PinnedPair> pinned_pairs(std::span<const OrderPin> pins) {
  std::vector<PinnedPair> out;
  for (const OrderPin& pin : pins)
    for (std::string_view first : pin.first)
      for (std::string_view second : pin.then) out.push_back({pin.schedule, pin.phase, first, second});
  return out;
}

void pin_game_order(eng::App& app, std::span<const OrderPin> pins) {
  const std::vector<PinnedPair> pairs = pinned_pairs(pins);
  for (const eng::ScheduleLabel& label : app_schedules()) {
    eng::Schedule* s = app.world().schedules().find(label);
    if (!s) continue;
    PinnedSystems systems(*s);
    for (const PinnedPair& pin : pairs) {
      if (!(pin.schedule == label)) continue;
      const std::string first_group = systems.group(pin.first);
      const std::string second_group = systems.group(pin.second);
      std::vector<std::size_t> second;
      for (std::size_t i = 0; i < systems.size(); ++i)
        if (systems.in(i, second_group, pin.phase)) second.push_back(i);
      // A pair a declaration (or an earlier pin) already orders the other
      // way keeps that order: systems only some starts add (a harness's)
      // may sit in a group against a declared order.
      for (std::size_t f = 0; f < systems.size(); ++f) {
        if (!systems.in(f, first_group, pin.phase)) continue;
        std::vector<std::size_t> then;
        for (std::size_t g : second)
          if (g != f && !systems.reach().reaches(g, f)) {
            s->node(g).after_nodes.push_back(f);
            then.push_back(g);
          }
        systems.reach().add(f, then);
      }
      s->mark_dirty();
    }
  }
}

std::vector<bool> pins_ordered_by_declarations(eng::App& app, std::span<const OrderPin> pins) {
  std::vector<bool> out(pins.size(), true);
  for (const eng::ScheduleLabel& label : app_schedules()) {
    eng::Schedule* s = app.world().schedules().find(label);
    if (!s) continue;
    PinnedSystems systems(*s);
    for (std::size_t p = 0; p < pins.size(); ++p) {
      const OrderPin& pin = pins[p];
      if (!(pin.schedule == label)) continue;
      for (const PinnedPair& pair : pinned_pairs(std::span(&pin, 1))) {
        const std::string first_group = systems.group(pair.first);
        const std::string second_group = systems.group(pair.second);
        const Reach& reach = systems.reach();
        for (std::size_t f = 0; f < systems.size() && out[p]; ++f) {
          if (!systems.in(f, first_group, pin.phase)) continue;
          for (std::size_t g = 0; g < systems.size() && out[p]; ++g)
            if (g != f && systems.in(g, second_group, pin.phase) && !reach.reaches(f, g) && !reach.reaches(g, f))
              out[p] = false;
        }
      }
    }
  }
  return out;
}

std::string describe_app_order(eng::App& app) {
  static const std::regex line_number(R"(:[0-9]+\)$)");
  std::string out;
  for (const eng::ScheduleLabel& label : app_schedules()) {
    eng::Schedule* s = app.world().schedules().find(label);
    if (!s || s->system_count() == 0) continue;
    out += "## " + label.describe() + "\n";
    for (const std::string& name : s->order_names()) out += std::regex_replace(name, line_number, ")") + "\n";
  }
  return out;
}

}  // namespace startup
