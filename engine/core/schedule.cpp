#include "engine/core/schedule.hpp"

#include <algorithm>
#include <optional>
#include <queue>

#include <chrono>

#include <fmt/format.h>

#include "engine/core/symbols.hpp"
#include "engine/core/tie_break.hpp"

namespace eng {

namespace {
// The function's or callable's name ("system" when the symbol table has none).
std::string system_name(const Schedule::SystemNode& node) {
  std::string out = node.fn ? detail::function_name(reinterpret_cast<const void*>(node.fn))
                            : (node.callable_type ? detail::type_display_name(*node.callable_type) : std::string());
  if (out.empty()) out = "system";
  return out;
}
}  // namespace

const std::string& Schedule::SystemNode::describe() {
  if (!label.empty()) return label;
  label = fmt::format("{} ({})", system_name(*this), detail::source_place(where.file_name(), where.line()));
  return label;
}

namespace {
// The file of a place as the tie key compares it: relative to the source
// tree, as messages write it, so every checkout and build folder agrees.
std::string tie_file(const char* file) {
  std::string place = detail::source_place(file, 0);
  place.resize(place.size() - 2);  // the ":0"
  return place;
}

std::string describe_running(const void* node) {
  return fmt::format("system {}", static_cast<Schedule::SystemNode*>(const_cast<void*>(node))->describe());
}
}  // namespace

std::string ScheduleLabel::describe() const {
  static constexpr const char* kNames[] = {"?",          "Startup",         "First",          "PreUpdate",
                                           "StateTransition", "FixedPreUpdate", "FixedUpdate", "FixedPostUpdate",
                                           "Update",     "PostUpdate",      "Last",           "Extract",
                                           "OnEnter",    "OnExit",          "OnTransition",   "Custom"};
  const char* name = kind < std::size(kNames) ? kNames[kind] : "?";
  if (kind >= kOnEnter) return fmt::format("{}({}:{},{})", name, type, a, b);
  return name;
}

std::size_t Schedule::add_system(SystemItem item, std::string_view layer) {
  if (running_) base::panic(fmt::format("schedule: systems added to {} while it runs", label_.describe()));
  auto node = std::make_unique<SystemNode>();
  node->fn = item.fn;
  node->callable = std::move(item.callable);
  node->callable_type = item.callable_type;
  node->where = item.where;
  node->layer = layer;
  systems_.push_back(std::move(node));
  dirty_ = true;
  return systems_.size() - 1;
}

Schedule::SetNode& Schedule::set(const SetLabel& label) {
  dirty_ = true;
  for (auto& s : sets_)
    if (s.label == label) return s;
  sets_.push_back(SetNode{label, {}, {}, {}, {}});
  return sets_.back();
}

namespace {
// Why one system runs before another, for the cycle message.
struct EdgeWhy {
  enum Kind : std::uint8_t { Declared, Data, Previous, AfterWrites };
  Kind kind = Declared;
  std::string_view type = {};  // the state, for the data's reasons
  bool send = false;           // Data: the earlier one sends into the queue
};

std::string why_text(const EdgeWhy& why) {
  switch (why.kind) {
    case EdgeWhy::Data:
      return why.send ? fmt::format("sends into {}, which is read by", why.type)
                      : fmt::format("writes {}, which is read by", why.type);
    case EdgeWhy::Previous: return fmt::format("reads the previous frame's {}, before it is written by", why.type);
    case EdgeWhy::AfterWrites: return fmt::format("writes {} before", why.type);
    case EdgeWhy::Declared: break;
  }
  return "runs before";
}
}  // namespace

void Schedule::build() {
  const std::size_t n = systems_.size();
  auto find_set = [&](const SetLabel& l) -> const SetNode* {
    for (const auto& s : sets_)
      if (s.label == l) return &s;
    return nullptr;
  };
  // Every set each system belongs to, through nested sets.
  std::vector<std::vector<SetLabel>> member_of(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<SetLabel> stack = systems_[i]->sets;
    auto& out = member_of[i];
    while (!stack.empty()) {
      SetLabel l = stack.back();
      stack.pop_back();
      if (std::find(out.begin(), out.end(), l) != out.end()) continue;
      out.push_back(l);
      if (const SetNode* sn = find_set(l))
        for (const auto& p : sn->parents) stack.push_back(p);
    }
  }
  auto expand = [&](const OrderTarget& t) {
    std::vector<std::size_t> out;
    if (auto* fn = std::get_if<SystemFn>(&t.v)) {
      for (std::size_t i = 0; i < n; ++i)
        if (systems_[i]->fn == *fn) out.push_back(i);
    } else {
      const SetLabel& l = std::get<SetLabel>(t.v);
      for (std::size_t i = 0; i < n; ++i)
        if (std::find(member_of[i].begin(), member_of[i].end(), l) != member_of[i].end()) out.push_back(i);
    }
    return out;
  };

  std::vector<std::vector<std::size_t>> out_edges(n);
  std::vector<std::vector<std::size_t>> in_edges(n);
  std::vector<std::size_t> indegree(n, 0);
  // The first reason given for each edge, for the cycle message.
  std::unordered_map<std::uint64_t, EdgeWhy> whys;
  auto edge = [&](std::size_t from, std::size_t to, EdgeWhy why = {}) {
    if (from == to) return;
    out_edges[from].push_back(to);
    in_edges[to].push_back(from);
    ++indegree[to];
    whys.try_emplace(static_cast<std::uint64_t>(from) * n + to, why);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const SystemNode& s = *systems_[i];
    for (const auto& t : s.before)
      for (std::size_t j : expand(t.target)) edge(i, j);
    for (const auto& t : s.after)
      for (std::size_t j : expand(t.target)) edge(j, i);
    for (std::size_t j : s.after_nodes) edge(j, i);
  }
  for (const auto& set : sets_) {
    std::vector<std::size_t> members;
    for (std::size_t i = 0; i < n; ++i)
      if (std::find(member_of[i].begin(), member_of[i].end(), set.label) != member_of[i].end()) members.push_back(i);
    // A set ordered against a set it is in (first_in, last_in) is ordered
    // against that set's other members: its own are no order of each other.
    std::vector<SetLabel> ancestors, stack = set.parents;
    while (!stack.empty()) {
      const SetLabel l = stack.back();
      stack.pop_back();
      if (std::find(ancestors.begin(), ancestors.end(), l) != ancestors.end()) continue;
      ancestors.push_back(l);
      if (const SetNode* sn = find_set(l))
        for (const auto& p : sn->parents) stack.push_back(p);
    }
    const auto inside = [&](const OrderTarget& t) {
      const auto* l = std::get_if<SetLabel>(&t.v);
      return l && std::find(ancestors.begin(), ancestors.end(), *l) != ancestors.end();
    };
    const auto member = [&](std::size_t j) { return std::find(members.begin(), members.end(), j) != members.end(); };
    for (const auto& t : set.before)
      for (std::size_t j : expand(t.target))
        if (!inside(t.target) || !member(j))
          for (std::size_t m : members) edge(m, j);
    for (const auto& t : set.after)
      for (std::size_t j : expand(t.target))
        if (!inside(t.target) || !member(j))
          for (std::size_t m : members) edge(j, m);
  }

  // The order the data gives, inside each set marked order_by_access() (and
  // among the systems in none, where the schedule is marked so).
  {
    constexpr std::size_t kNoGroup = static_cast<std::size_t>(-1);
    const std::size_t schedule_group = sets_.size();
    std::vector<std::size_t> group(n, kNoGroup);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t k = 0; k < sets_.size() && group[i] == kNoGroup; ++k)
        if (sets_[k].by_access &&
            std::find(member_of[i].begin(), member_of[i].end(), sets_[k].label) != member_of[i].end())
          group[i] = k;
      // The engine's own systems keep the order their sets give.
      if (group[i] == kNoGroup && ordered_by_access_ && systems_[i]->layer != kEngineLayer) group[i] = schedule_group;
    }
    // Per group and type: who writes it (and sends into it), who reads it
    // without writing, who reads its previous frame, who follows its writers.
    struct Users {
      std::vector<std::size_t> writers, senders, readers, previous, after_writers, commuters;
    };
    std::unordered_map<std::size_t, std::unordered_map<TypeId, std::pair<std::string_view, Users>>> by_group;
    for (std::size_t i = 0; i < n; ++i) {
      if (group[i] == kNoGroup) continue;
      auto& types = by_group[group[i]];
      const SystemNode& node = *systems_[i];
      const auto wrote = [&](TypeId t) {
        return std::any_of(node.access.begin(), node.access.end(), [&](const TypeAccess& a) { return a.type == t && a.write; });
      };
      const auto previous = [&](TypeId t) {
        return std::any_of(node.previous_reads.begin(), node.previous_reads.end(),
                           [&](const TypeAccess& a) { return a.type == t; });
      };
      for (const TypeAccess& a : node.access) {
        auto& [name, users] = types[a.type];
        name = a.name;
        // An insert is ordered as a send: before the pure readers, beside
        // the other inserters; a system that also writes it is a writer.
        const bool writer = a.write && !a.message && !a.insert && !a.commutes;
        if (a.write && !writer && std::any_of(node.access.begin(), node.access.end(), [&](const TypeAccess& b) {
              return b.type == a.type && b.write && !b.message && !b.insert && !b.commutes;
            }))
          continue;
        // A write of a type whose writes commute orders against the type's
        // true writers only (it follows them, as a reader would): its
        // readers take what they find, whichever added first.
        std::vector<std::size_t>& list = a.write ? (writer ? users.writers : a.commutes && !a.insert ? users.commuters : users.senders)
                                                 : (previous(a.type) ? users.previous : users.readers);
        if (!a.write && wrote(a.type)) continue;
        if (std::find(list.begin(), list.end(), i) == list.end()) list.push_back(i);
      }
      for (const TypeAccess& a : node.after_writes) {
        auto& [name, users] = types[a.type];
        name = a.name;
        users.after_writers.push_back(i);
      }
    }
    for (auto& [g, types] : by_group)
      for (auto& [type, entry] : types) {
        const std::string_view name = entry.first;
        Users& u = entry.second;
        for (std::size_t r : u.readers) {
          for (std::size_t w : u.writers) edge(w, r, {EdgeWhy::Data, name});
          for (std::size_t w : u.senders) edge(w, r, {EdgeWhy::Data, name, true});
        }
        for (std::size_t c : u.commuters)
          for (std::size_t w : u.writers) edge(w, c, {EdgeWhy::Data, name});
        for (std::size_t r : u.previous) {
          for (std::size_t w : u.writers) edge(r, w, {EdgeWhy::Previous, name});
          for (std::size_t w : u.senders) edge(r, w, {EdgeWhy::Previous, name});
        }
        const auto follows = [&](std::size_t i) {
          return std::find(u.after_writers.begin(), u.after_writers.end(), i) != u.after_writers.end();
        };
        for (std::size_t a : u.after_writers) {
          for (std::size_t w : u.writers)
            if (!follows(w)) edge(w, a, {EdgeWhy::AfterWrites, name});
          for (std::size_t w : u.senders)
            if (!follows(w)) edge(w, a, {EdgeWhy::AfterWrites, name});
        }
      }
  }

  // Kahn's algorithm. Among ready systems the one of the smallest rank goes
  // first: the order of addition, or the place key where the schedule is
  // marked so (engine/core/tie_break.hpp says what the key is).
  std::vector<std::size_t> rank(n);
  for (std::size_t i = 0; i < n; ++i) rank[i] = i;
  if (find_set(SetLabel(TieBreakByPlace::On))) {
    struct Place {
      std::string file;
      unsigned line, column;
      auto operator<=>(const Place&) const = default;
    };
    std::vector<Place> places;
    places.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::source_location& w = systems_[i]->where;
      places.push_back({tie_file(w.file_name()), w.line(), w.column()});
    }
    // Names are looked up only for systems that share a place.
    std::vector<std::optional<std::string>> names(n);
    auto name = [&](std::size_t i) -> const std::string& {
      if (!names[i]) names[i] = system_name(*systems_[i]);
      return *names[i];
    };
    std::vector<std::size_t> by_key(n);
    for (std::size_t i = 0; i < n; ++i) by_key[i] = i;
    std::stable_sort(by_key.begin(), by_key.end(), [&](std::size_t a, std::size_t b) {
      if (const auto c = places[a] <=> places[b]; c != 0) return c < 0;
      return name(a) < name(b);
    });
    for (std::size_t r = 0; r < n; ++r) rank[by_key[r]] = r;
  }
  auto later = [&](std::size_t a, std::size_t b) { return rank[a] > rank[b]; };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> ready(later);
  for (std::size_t i = 0; i < n; ++i)
    if (indegree[i] == 0) ready.push(i);
  order_.clear();
  while (!ready.empty()) {
    std::size_t i = ready.top();
    ready.pop();
    order_.push_back(i);
    for (std::size_t j : out_edges[i])
      if (--indegree[j] == 0) ready.push(j);
  }
  if (order_.size() != n) {
    // Every system left over waits on another left over; walking back
    // through those waits must come round to a system already seen.
    std::size_t at = 0;
    while (indegree[at] == 0) ++at;
    std::vector<std::size_t> path;
    std::vector<std::size_t> seen_at(n, n);
    while (seen_at[at] == n) {
      seen_at[at] = path.size();
      path.push_back(at);
      for (std::size_t p : in_edges[at])
        if (indegree[p] != 0) {
          at = p;
          break;
        }
    }
    std::vector<std::size_t> cycle(path.begin() + static_cast<std::ptrdiff_t>(seen_at[at]), path.end());
    std::reverse(cycle.begin(), cycle.end());
    std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());  // earliest added first
    std::string text;
    for (std::size_t k = 0; k < cycle.size(); ++k) {
      const std::size_t i = cycle[k], next = cycle[(k + 1) % cycle.size()];
      text += fmt::format("\n  {}", systems_[i]->describe());
      for (const auto& l : systems_[i]->sets) text += fmt::format(" [{}={}]", l.type_name, l.value);
      const auto why = whys.find(static_cast<std::uint64_t>(i) * n + next);
      text += " " + (why != whys.end() ? why_text(why->second) : std::string("runs before"));
    }
    text += fmt::format("\n  {}", systems_[cycle.front()]->describe());
    base::panic(fmt::format("schedule: ordering cycle in {}:{}", label_.describe(), text));
  }

  if (ambiguity_is_error_) {
    // What each system is ordered before, through every path, in reverse run order.
    std::vector<std::vector<bool>> reaches(n, std::vector<bool>(n, false));
    for (auto it = order_.rbegin(); it != order_.rend(); ++it)
      for (std::size_t j : out_edges[*it]) {
        reaches[*it][j] = true;
        for (std::size_t k = 0; k < n; ++k)
          if (reaches[j][k]) reaches[*it][k] = true;
      }
    // The first type both touch with at least one writing, if any, and how
    // ("both write", "one writes", or for a queue "one sends into"); two
    // senders into one message queue do not conflict.
    auto conflict = [&](std::size_t a, std::size_t b) -> std::optional<std::pair<std::string_view, std::string_view>> {
      for (const auto& x : systems_[a]->access)
        for (const auto& y : systems_[b]->access) {
          // What only adds (an insert, a commuting write) is no conflict of
          // another write of the type.
          // A commuting write is no conflict of a read either.
          const bool x_adds = x.insert || x.commutes, y_adds = y.insert || y.commutes;
          if (x.type == y.type && (x.write || y.write) && !(x.message && y.message) &&
              !((x_adds && y.write) || (y_adds && x.write)) && !(x.commutes && !y.write) &&
              !(y.commutes && !x.write)) {
            std::string_view how = "one writes";
            if (x.write && y.write) how = "both write";
            else if (x.message || y.message) how = "one sends into";
            else if (x_adds || y_adds) how = "one adds to";
            return std::pair{x.name, how};
          }
        }
      return std::nullopt;
    };
    std::string text;
    for (std::size_t a = 0; a < n; ++a)
      for (std::size_t b = a + 1; b < n; ++b) {
        if (reaches[a][b] || reaches[b][a]) continue;
        if (const auto c = conflict(a, b))
          text += fmt::format("\n  {} and {} ({} {})", systems_[a]->describe(), systems_[b]->describe(), c->second,
                              c->first);
      }
    if (!text.empty())
      base::panic(fmt::format("schedule: systems with conflicting access and no order in {}:{}", label_.describe(), text));
  }

  effective_conditions_.assign(n, {});
  for (std::size_t i = 0; i < n; ++i) {
    auto& conds = effective_conditions_[i];
    for (const auto& l : member_of[i])
      if (const SetNode* sn = find_set(l))
        for (const auto& c : sn->conditions) conds.push_back(&c);
    for (const auto& c : systems_[i]->conditions) conds.push_back(&c);
  }
  dirty_ = false;
}

void Schedule::run(World& world) {
  if (running_) base::panic(fmt::format("schedule: {} run from inside itself", label_.describe()));
  if (dirty_) build();
  running_ = true;
  world.apply_commands();
  // While recording, what the system touches (its run conditions, its body,
  // the commands applied after it and the observers they set off) goes to
  // its own list; a schedule run from inside a system puts the outer list
  // back when it ends.
  const bool recording = world.access_recording();
  // Points both lists (values touched, presence tests and messages) at the
  // running system's, or at nothing.
  const auto aim = [&](SystemNode* n) {
    world.set_access_target(n ? &n->used : nullptr);
    world.set_presence_target(n ? &n->presence : nullptr);
  };
  for (std::size_t idx : order_) {
    SystemNode& node = *systems_[idx];
    SystemContext* prev = world.enter_system(node.ctx);
    std::vector<TypeAccess>* outer = nullptr;
    std::vector<TypeAccess>* outer_presence = nullptr;
    if (recording) {
      outer = world.set_access_target(&node.used);
      outer_presence = world.set_presence_target(&node.presence);
    }
    bool run = true;
    for (const Condition* c : effective_conditions_[idx])
      if (!(*c)(world)) {
        run = false;
        break;
      }
    if (run) {
      base::PanicScope scope(&describe_running, &node);
      if (recording) aim(nullptr);
      SystemSpans* spans = world.try_resource_mut<SystemSpans>();
      if (recording) aim(&node);
      const auto start = spans ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
      if (node.fn)
        node.fn(world);
      else
        node.callable(world);
      if (recording) aim(nullptr);
      // Looked up again: the system may have removed the resource.
      if (spans && (spans = world.try_resource_mut<SystemSpans>()))
        spans->frame.push_back(
            {label_, node.describe(),
             std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()});
      if (recording) aim(&node);
    }
    world.exit_system(prev, run);
    world.apply_commands();
    if (recording) {
      world.set_access_target(outer);
      world.set_presence_target(outer_presence);
    }
  }
  running_ = false;
}

std::vector<SystemFn> Schedule::order() {
  if (dirty_) build();
  std::vector<SystemFn> out;
  for (std::size_t i : order_) out.push_back(systems_[i]->fn);
  return out;
}

std::vector<std::string> Schedule::order_names() {
  if (dirty_) build();
  std::vector<std::string> out;
  for (std::size_t i : order_) out.push_back(systems_[i]->describe());
  return out;
}

std::string UndeclaredAccess::describe() const {
  const std::string_view verb = message ? (write ? "sends into" : "reads") : (write ? "writes" : "reads");
  return fmt::format("{}: {} {} {}{}", schedule.describe(), system, verb, type,
                     declared_insert ? ", declared as an insert"
                     : declared_read ? ", declared as a read"
                                     : ", not declared");
}

std::vector<UndeclaredAccess> Schedule::undeclared_access(std::span<const TypeId> types) {
  std::vector<UndeclaredAccess> out;
  for (auto& node : systems_) {
    for (const TypeAccess& used : node->used) {
      if (std::find(types.begin(), types.end(), used.type) == types.end()) continue;
      bool declared = false, declared_write = false, declared_insert = false;
      for (const TypeAccess& d : node->access)
        if (d.type == used.type && !d.message) {
          declared = true;
          if (d.write && d.insert && !d.commutes) declared_insert = true;
          else declared_write |= d.write;
        }
      if (declared_write || (declared && !used.write) || (declared_insert && used.insert)) continue;
      out.push_back({label_, node->describe(), used.name, used.write, declared, false, declared_insert});
    }
    // Its message traffic: a read needs a declared read (or write) of the
    // queue, a send a declared send (or write).
    for (const TypeAccess& m : node->presence) {
      if (!m.message || std::find(types.begin(), types.end(), m.type) == types.end()) continue;
      const bool covered = std::any_of(node->access.begin(), node->access.end(), [&](const TypeAccess& d) {
        return d.type == m.type && (m.write ? d.write : !d.message);
      });
      if (!covered) out.push_back({label_, node->describe(), m.name, m.write, false, true});
    }
  }
  return out;
}

void Schedule::clamp_ticks(Tick now) {
  for (auto& s : systems_) clamp_tick(s->ctx.last_run, now);
}

Schedule& Schedules::get(const ScheduleLabel& label) {
  if (Schedule* s = find(label)) return *s;
  list_.push_back(std::make_unique<Schedule>(label));
  return *list_.back();
}

Schedule* Schedules::find(const ScheduleLabel& label) {
  for (auto& s : list_)
    if (s->label() == label) return s.get();
  return nullptr;
}

void Schedules::run(const ScheduleLabel& label, World& world) {
  if (Schedule* s = find(label)) s->run(world);
}

void Schedules::clamp_ticks(Tick now) {
  for (auto& s : list_) s->clamp_ticks(now);
}

std::vector<UndeclaredAccess> Schedules::undeclared_access(std::span<const TypeId> types) {
  std::vector<UndeclaredAccess> out;
  for (auto& s : list_) {
    std::vector<UndeclaredAccess> found = s->undeclared_access(types);
    out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  }
  return out;
}

SystemConfig& SystemConfig::chain() {
  for (std::size_t k = 1; k < nodes_.size(); ++k) s_->node(nodes_[k]).after_nodes.push_back(nodes_[k - 1]);
  s_->mark_dirty();
  return *this;
}
SystemConfig& SystemConfig::in_set(SetLabel set) {
  for (std::size_t i : nodes_) s_->node(i).sets.push_back(set);
  s_->mark_dirty();
  return *this;
}
SystemConfig& SystemConfig::in_set(SystemFn system, SetLabel set) {
  bool found = false;
  for (std::size_t i : nodes_)
    if (s_->node(i).fn == system) {
      s_->node(i).sets.push_back(set);
      found = true;
    }
  if (!found)
    base::panic(fmt::format("schedule: {} in {}: the set names a system its statement does not add", set.type_name,
                            s_->label().describe()));
  s_->mark_dirty();
  return *this;
}
SystemConfig& SystemConfig::before(OrderTarget t, std::source_location at) {
  for (std::size_t i : nodes_) s_->node(i).before.push_back({t, at});
  s_->mark_dirty();
  return *this;
}
SystemConfig& SystemConfig::after(OrderTarget t, std::source_location at) {
  for (std::size_t i : nodes_) s_->node(i).after.push_back({t, at});
  s_->mark_dirty();
  return *this;
}
SystemConfig& SystemConfig::run_if(Condition c) {
  for (std::size_t i : nodes_) s_->node(i).conditions.push_back(c);
  s_->mark_dirty();
  return *this;
}

void SystemConfig::declare(TypeId type, std::string_view name, bool write, bool message, bool insert,
                           bool commutes) {
  for (std::size_t i : nodes_) s_->node(i).access.push_back({type, name, write, message, insert, commutes});
  s_->mark_dirty();
}
void SystemConfig::declare_previous(TypeId type, std::string_view name) {
  declare(type, name, false);
  for (std::size_t i : nodes_) s_->node(i).previous_reads.push_back({type, name, false});
}
void SystemConfig::declare_after_writes(TypeId type, std::string_view name) {
  declare(type, name, true);
  for (std::size_t i : nodes_) s_->node(i).after_writes.push_back({type, name, true});
}

SetConfig& SetConfig::chain(std::source_location at) {
  for (std::size_t k = 1; k < sets_.size(); ++k) s_->set(sets_[k]).after.push_back({OrderTarget(sets_[k - 1]), at});
  return *this;
}
SetConfig& SetConfig::in_set(SetLabel parent) {
  for (const auto& l : sets_) s_->set(l).parents.push_back(parent);
  return *this;
}
SetConfig& SetConfig::before(OrderTarget t, std::source_location at) {
  for (const auto& l : sets_) s_->set(l).before.push_back({t, at});
  return *this;
}
SetConfig& SetConfig::after(OrderTarget t, std::source_location at) {
  for (const auto& l : sets_) s_->set(l).after.push_back({t, at});
  return *this;
}
SetConfig& SetConfig::order_by_access() {
  for (const auto& l : sets_) s_->set(l).by_access = true;
  return *this;
}
SetConfig& SetConfig::first_in(SetLabel parent, std::source_location at) { return in_set(parent).before(parent, at); }
SetConfig& SetConfig::last_in(SetLabel parent, std::source_location at) { return in_set(parent).after(parent, at); }
SetConfig& SetConfig::run_if(Condition c) {
  for (const auto& l : sets_) s_->set(l).conditions.push_back(c);
  return *this;
}

}  // namespace eng
