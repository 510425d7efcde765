#include "engine/core/world.hpp"

#include <algorithm>
#include <atomic>

#include "engine/core/hierarchy.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/symbols.hpp"

namespace eng {

namespace detail {
std::size_t next_stagger_offset() {
  // 128-byte steps through a page; at least one step so the header fits.
  static std::atomic<std::size_t> counter{0};
  return (counter.fetch_add(1, std::memory_order_relaxed) % 31 + 1) * 128;
}

TypeId next_type_id() {
  static std::atomic<TypeId> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace detail

void StorageBase::structural_change_while_held() const {
  base::panic(fmt::format("ecs: {} added or removed while a query walks it (use world.commands())", name_));
}

void StorageBase::two_writing_walks() const {
  base::panic(fmt::format("ecs: two walks write {} at once (a loop writing it inside another; write through one, "
                          "or collect and apply after)",
                          name_));
}

World::World() : schedules_(std::make_unique<Schedules>()) { detail::install_hierarchy_hooks(*this); }

World::~World() {
  // Systems and their locals first, then components, then resources in the
  // reverse order of their insertion (later ones may use earlier ones).
  schedules_.reset();
  one_off_contexts_.clear();
  outside_ = SystemContext{};
  command_queue_.clear();
  for (auto& s : storage_list_) s->clear();
  for (auto it = resource_order_.rbegin(); it != resource_order_.rend(); ++it) resources_[*it].reset();
}

Entity World::spawn_empty() {
  std::uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    TW_ASSERT(index != UINT32_MAX);
    slots_.push_back({});
  }
  slots_[index].alive = true;
  ++alive_count_;
  return Entity{index, slots_[index].generation};
}

std::vector<Entity> World::entities() const {
  std::vector<Entity> out;
  out.reserve(alive_count_);
  for (std::uint32_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].alive) out.push_back(Entity{i, slots_[i].generation});
  return out;
}

std::vector<std::string_view> World::component_names(Entity e) const {
  std::vector<std::string_view> out;
  for (const auto& s : storage_list_)
    if (s->contains(e)) out.push_back(s->name());
  return out;
}

bool World::despawn(Entity e) {
  if (!is_alive(e)) return false;
  // Children first (their links are removed from this entity as they go).
  if (const Children* ch = get<const Children>(e)) {
    std::vector<Entity> kids = ch->list;
    for (Entity c : kids) despawn(c);
  }
  if (!is_alive(e)) return false;
  // Every removal is announced while all components are still readable.
  // By index: an observer may create a new component type.
  for (std::size_t i = 0; i < storage_list_.size(); ++i) {
    if (!storage_list_[i]->contains(e)) continue;
    fire_remove(e, storage_list_[i]->type());
    if (!is_alive(e)) return false;
  }
  for (auto& s : storage_list_) s->erase(e);
  EntitySlot& slot = slots_[e.index];
  slot.alive = false;
  ++slot.generation;
  free_.push_back(e.index);
  --alive_count_;
  return true;
}

void World::finish_insert(Entity e, detail::InsertBatch& batch) {
  // Required companions, transitively (the batch grows while we walk it).
  for (std::size_t k = 0; k < batch.size(); ++k) {
    if (!batch[k].added) continue;
    TypeId t = batch[k].type;
    for (std::size_t r = 0; r < infos_[t].required.size(); ++r) {
      auto fn = infos_[t].required[r].insert_default;
      fn(*this, e, batch);
    }
  }
  // Hooks and observers; infos_ is indexed afresh since they may register types.
  for (std::size_t k = 0; k < batch.size(); ++k) {
    const detail::InsertRecord rec = batch[k];
    auto present = [&] { return is_alive(e) && infos_[rec.type].storage->contains(e); };
    if (!present()) continue;
    if (rec.added) {
      if (auto hook = infos_[rec.type].hooks.on_add) run_hook(hook, e);
      if (present() && has_observers(infos_[rec.type].on_add_event)) infos_[rec.type].fire_add(*this, e);
    }
    if (!present()) continue;
    if (auto hook = infos_[rec.type].hooks.on_insert) run_hook(hook, e);
    if (present() && has_observers(infos_[rec.type].on_insert_event)) infos_[rec.type].fire_insert(*this, e);
  }
}

void World::run_hook(void (*hook)(World&, Entity), Entity e) {
  ++inserting_;
  hook(*this, e);
  --inserting_;
}

void World::fire_remove(Entity e, TypeId type) {
  if (has_observers(infos_[type].on_remove_event)) infos_[type].fire_remove(*this, e);
  if (!is_alive(e)) return;
  auto on_remove = infos_[type].hooks.on_remove;
  if (on_remove && infos_[type].storage->contains(e)) run_hook(on_remove, e);
}

bool World::remove_one(Entity e, TypeId type) {
  if (type >= infos_.size() || !infos_[type].storage) return false;
  if (!infos_[type].storage->contains(e)) return false;
  fire_remove(e, type);
  if (!is_alive(e)) return false;
  return infos_[type].storage->erase(e);
}

void World::trigger_erased(TypeId id, const void* event) {
  if (!has_observers(id)) return;
  // By index: an observer may add observers.
  for (std::size_t i = 0; i < observers_[id].size(); ++i) {
    auto fn = observers_[id][i];
    fn(*this, event);
  }
}

void World::apply_commands() {
  while (!command_queue_.empty()) {
    auto batch = std::move(command_queue_);
    command_queue_.clear();
    for (auto& cmd : batch) cmd(*this);
  }
}

void World::update_messages() {
  for (auto& u : message_updaters_) u(*this);
}

SystemContext* World::enter_system(SystemContext& ctx) {
  SystemContext* prev = current_;
  current_ = &ctx;
  ++tick_;
  return prev;
}

void World::exit_system(SystemContext* previous, bool ran) {
  if (ran) current_->last_run = tick_;
  current_ = previous;
  // Writes made between systems get a tick of their own.
  ++tick_;
}

void World::check_change_ticks() {
  if (tick_ - last_check_tick_ < (1u << 28)) return;
  last_check_tick_ = tick_;
  for (auto& s : storage_list_) s->clamp_ticks(tick_);
  for (auto& r : resources_)
    if (r) {
      clamp_tick(r->added, tick_);
      clamp_tick(r->changed, tick_);
    }
  clamp_tick(outside_.last_run, tick_);
  for (auto& [fn, ctx] : one_off_contexts_) clamp_tick(ctx->last_run, tick_);
  schedules_->clamp_ticks(tick_);
}

void Group::joined(Entity e) {
  if (!member(e.index)) return;
  if (held()) {
    complete = false;
    cursor = len;
    return;
  }
  for (StorageBase* s : owned) {
    const std::uint32_t at = s->find(e.index);
    if (at != len) s->swap_slots(at, len);
  }
  ++len;
  raise_links();
}

void Group::leaving(Entity e, std::uint32_t slot) {
  if (held()) {
    // Nothing may move: the region ends before e, and the members behind it
    // wait for build().
    len = slot;
    complete = false;
    cursor = len;
    return;
  }
  const std::uint32_t last = len - 1;
  for (StorageBase* s : owned) {
    const std::uint32_t at = s->find(e.index);
    if (at != last) s->swap_slots(at, last);
  }
  --len;
  raise_links();
}

std::size_t Group::build(std::size_t budget) {
  if (complete || needs_sort || held()) return 0;
  cursor = std::max(cursor, len);
  const std::uint32_t n = static_cast<std::uint32_t>(lead->size());
  std::size_t work = 0;
  while (cursor < n && work < budget) {
    const Entity e = lead->dense_[cursor];
    if (member(e.index)) {
      std::size_t swaps = 0;
      for (const StorageBase* s : owned) swaps += s->find(e.index) != len;
      if (work > 0 && work + std::max<std::size_t>(swaps, 1) > budget) break;
      for (StorageBase* s : owned) {
        const std::uint32_t at = s->find(e.index);
        if (at != len) s->swap_slots(at, len);
      }
      ++len;
      work += std::max<std::size_t>(swaps, 1);
    } else {
      ++work;
    }
    ++cursor;
  }
  if (cursor >= n) complete = true;
  raise_links();
  return work;
}

void Group::sort() {
  const std::uint32_t n = static_cast<std::uint32_t>(lead->size());
  std::vector<std::uint32_t> members;  // entity indices, ascending
  members.reserve(n);
  const std::size_t pages = lead->pages_.size();
  if (std::size_t{n} * 8 >= pages * StorageBase::kPageSize) {
    // The lead holds much of its index range: a scan of it in index order.
    for (std::size_t p = 0; p < pages; ++p) {
      const std::uint32_t* page = lead->pages_[p].get();
      if (!page) continue;
      for (std::uint32_t k = 0; k < StorageBase::kPageSize; ++k) {
        const std::uint32_t index = static_cast<std::uint32_t>(p * StorageBase::kPageSize + k);
        if (page[k] != StorageBase::kNone && member(index)) members.push_back(index);
      }
    }
  } else {
    for (std::uint32_t i = 0; i < n; ++i)
      if (member(lead->dense_[i].index)) members.push_back(lead->dense_[i].index);
    std::sort(members.begin(), members.end());
  }
  std::vector<std::uint32_t> order;
  std::vector<std::uint8_t> taken;
  for (StorageBase* s : owned) {
    const std::uint32_t size = static_cast<std::uint32_t>(s->size());
    order.clear();
    order.reserve(size);
    // Slots left to the others (the storage holds more than the members).
    const bool rest = size > members.size();
    if (rest) taken.assign(size, 0);
    bool moved = false;
    for (std::uint32_t index : members) {
      const std::uint32_t at = s->find(index);
      moved |= at != order.size();
      order.push_back(at);
      if (rest) taken[at] = 1;
    }
    if (!moved) continue;  // the members lead it already, in entity order
    if (rest)
      for (std::uint32_t i = 0; i < size; ++i)
        if (!taken[i]) order.push_back(i);
    s->permute(order);
  }
  len = static_cast<std::uint32_t>(members.size());
  cursor = len;
  complete = true;
  needs_sort = false;
  raise_links();
}

void Group::raise_links() const {
  for (const StorageBase* s : owned)
    for (const auto& l : s->links_)
      if (l->a->group_ == this && l->b->group_ == this) l->common = std::max(l->common, len);
}

void World::request_group(const TypeId* types, std::size_t count) const {
  // Asked by every query made while its storages have no group: no
  // allocation until there is something to record.
  bool missing = false;
  std::size_t distinct = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const StorageBase* s = types[i] < infos_.size() ? infos_[types[i]].storage : nullptr;
    if (s && s->group_) return;  // kept in step already, or by another group
    missing |= s == nullptr;
    distinct += std::find(types, types + i, types[i]) == types + i;
  }
  if (distinct < 2) return;
  if (!missing) {
    std::vector<StorageBase*> storages;
    for (std::size_t i = 0; i < count; ++i) {
      StorageBase* s = infos_[types[i]].storage;
      if (std::find(storages.begin(), storages.end(), s) == storages.end()) storages.push_back(s);
    }
    form_group(std::move(storages));
    return;
  }
  // Requests are kept sorted, without repeats.
  for (const auto& r : group_requests_) {
    bool same = r.size() == distinct;
    for (std::size_t i = 0; same && i < count; ++i) same = std::binary_search(r.begin(), r.end(), types[i]);
    if (same) return;
  }
  std::vector<TypeId> wanted(types, types + count);
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  group_requests_.push_back(std::move(wanted));
}

void World::form_requested_groups() {
  for (std::size_t i = 0; i < group_requests_.size();) {
    const std::vector<TypeId>& r = group_requests_[i];
    bool all = true;
    for (TypeId t : r) all &= t < infos_.size() && infos_[t].storage != nullptr;
    if (!all) {
      ++i;
      continue;
    }
    std::vector<TypeId> types = std::move(group_requests_[i]);
    group_requests_.erase(group_requests_.begin() + static_cast<std::ptrdiff_t>(i));
    request_group(types.data(), types.size());
  }
}

void World::form_group(std::vector<StorageBase*> storages) const {
  if (storages.size() < 2) return;
  Group* g = storages[0]->group_;
  if (g && g->owned.size() == storages.size() &&
      std::all_of(storages.begin(), storages.end(), [&](const StorageBase* s) { return s->group_ == g; }))
    return;
  for (const StorageBase* s : storages)
    if (s->group_) return;  // kept in step by another group
  auto made = std::make_unique<Group>();
  made->owned = storages;
  made->lead = storages[0];
  for (StorageBase* s : storages)
    if (s->size() < made->lead->size()) made->lead = s;
  // Slots where every storage holds the lead's entity hold members already.
  std::uint32_t len = static_cast<std::uint32_t>(made->lead->size());
  for (StorageBase* s : storages)
    if (s != made->lead) len = std::min(len, made->lead->aligned_prefix(*s));
  made->len = len;
  made->cursor = len;
  made->complete = len == made->lead->size();
  for (StorageBase* s : storages) {
    s->group_ = made.get();
    s->leader_ = nullptr;
  }
  // Out of step already (the walk is new to a world filled before): sorted
  // into step now, once, rather than a little each frame.
  if (!made->complete) {
    if (made->held()) made->needs_sort = true;
    else made->sort();
  }
  groups_.push_back(std::move(made));
}

std::size_t World::realign_storages(std::size_t budget) {
  // Groups formed out of step under a walk: one pass each, outside the budget
  // (a one-off, as at a group's forming).
  for (auto& g : groups_)
    if (g->needs_sort && !g->held()) g->sort();
  std::size_t done = 0;
  for (auto& g : groups_) {
    if (done >= budget) break;
    done += g->build(budget - done);
  }
  // Leaders first: a follower's order is taken from its leader's.
  auto& followers = realign_order_;
  followers.clear();
  for (auto& s : storage_list_) {
    if (!s->leader_ || s->group_) continue;
    int depth = 0;
    for (const StorageBase* l = s->leader(); l; l = l->leader()) ++depth;
    followers.emplace_back(depth, s.get());
  }
  std::stable_sort(followers.begin(), followers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [depth, s] : followers) {
    if (done >= budget) break;
    done += s->realign_step(budget - done);
  }
  return done;
}

void World::run_schedule(const ScheduleLabel& label) { schedules_->run(label, *this); }

void World::run_system(SystemFn fn) {
  auto& ctx = one_off_contexts_[fn];
  if (!ctx) ctx = std::make_unique<SystemContext>();
  SystemContext* prev = enter_system(*ctx);
  base::PanicScope scope(
      [](const void* f) {
        std::string name = detail::function_name(f);
        return fmt::format("system {} (run alone)", name.empty() ? "?" : name);
      },
      reinterpret_cast<const void*>(fn));
  fn(*this);
  exit_system(prev);
  apply_commands();
}

void World::note_in(std::vector<TypeAccess>& list, TypeId type, std::string_view name, bool write, bool insert) {
  for (TypeAccess& a : list)
    if (a.type == type && !a.message) {
      // Only inserts so far stays an insert; one change of what was there
      // makes it a write.
      if (write && !a.write) a.insert = insert;
      else if (write && !insert) a.insert = false;
      a.write |= write;
      return;
    }
  list.push_back({type, name, write, false, insert});
}

void World::note_message_in(std::vector<TypeAccess>& list, TypeId type, std::string_view name, bool send) {
  for (const TypeAccess& a : list)
    if (a.type == type && a.message && a.write == send) return;
  list.push_back({type, name, send, true});
}

void World::missing_resource(std::string_view name) {
  base::panic(fmt::format("ecs: resource {} does not exist", name));
}

void World::missing_message(std::string_view name) {
  base::panic(fmt::format("ecs: message {} was never added (add_message)", name));
}

}  // namespace eng
