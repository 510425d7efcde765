#pragma once
// Assets: values shared by handle. Assets<T> (a resource) stores them and
// reports Added / Modified / Removed as AssetEvent<T> messages. A strong
// Handle<T> keeps its asset alive; when the last strong handle is gone the
// asset is removed. A weak handle only names it. The AssetServer loads files
// (under its root folder) and "embedded://" paths (bytes compiled into the
// program) with loaders that run on the io task pool; finished loads are
// inserted by a PreUpdate system.
//
//   eng::init_asset<Mesh>(app);
//   server.register_loader<Mesh>({"obj"}, load_obj);
//   Handle<Mesh> h = world.resource<eng::AssetServer>().load<Mesh>("models/crate.obj");
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "engine/core/app.hpp"
#include "engine/core/channel.hpp"
#include "engine/core/task.hpp"
#include "engine/core/world.hpp"

namespace eng {

struct AssetId {
  std::uint32_t index = UINT32_MAX;
  std::uint32_t generation = 0;
  bool valid() const { return index != UINT32_MAX; }
  friend bool operator==(AssetId, AssetId) = default;
};

}  // namespace eng

template <>
struct std::hash<eng::AssetId> {
  std::size_t operator()(eng::AssetId id) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t(id.generation) << 32) | id.index);
  }
};
namespace eng {

namespace detail {
struct DropQueue {
  std::mutex m;
  std::vector<AssetId> ids;
  void push(AssetId id) {
    std::lock_guard lock(m);
    ids.push_back(id);
  }
  std::vector<AssetId> take() {
    std::lock_guard lock(m);
    return std::exchange(ids, {});
  }
};
// Shared by all strong handles of one asset; its end queues the asset's removal.
struct HandleOwner {
  AssetId id;
  std::shared_ptr<DropQueue> drops;
  ~HandleOwner() { drops->push(id); }
};
}  // namespace detail

template <class T>
class Assets;

template <class T>
class Handle {
 public:
  Handle() = default;
  static Handle weak_from(AssetId id) { return Handle(id, nullptr); }

  AssetId id() const { return id_; }
  bool valid() const { return id_.valid(); }
  bool is_strong() const { return owner_ != nullptr; }
  Handle weak() const { return weak_from(id_); }
  friend bool operator==(const Handle& a, const Handle& b) { return a.id_ == b.id_; }

 private:
  friend class Assets<T>;
  Handle(AssetId id, std::shared_ptr<detail::HandleOwner> owner) : id_(id), owner_(std::move(owner)) {}
  AssetId id_;
  std::shared_ptr<detail::HandleOwner> owner_;
};

}  // namespace eng

template <class T>
struct std::hash<eng::Handle<T>> {
  std::size_t operator()(const eng::Handle<T>& h) const noexcept { return std::hash<eng::AssetId>{}(h.id()); }
};

namespace eng {

template <class T>
struct AssetEvent {
  enum class Kind { Added, Modified, Removed };
  Kind kind;
  AssetId id;
  friend bool operator==(const AssetEvent&, const AssetEvent&) = default;
};

template <class T>
class Assets {
 public:
  // Writers add assets, or change assets they made themselves: two of
  // them need no order (eng::kWritesCommute).
  using writes_commute = void;
  Assets() : drops_(std::make_shared<detail::DropQueue>()) {}

  // Stores a value under a new id; the handle is strong.
  Handle<T> add(T value) {
    Handle<T> h = reserve_handle();
    insert(h.id(), std::move(value));
    return h;
  }
  // A new id with no value yet (a load in flight).
  Handle<T> reserve_handle() {
    std::uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<std::uint32_t>(entries_.size());
      entries_.emplace_back();
    }
    Entry& e = entries_[index];
    e.allocated = true;
    AssetId id{index, e.generation};
    auto owner = std::make_shared<detail::HandleOwner>(detail::HandleOwner{id, drops_});
    e.owner = owner;
    return Handle<T>(id, std::move(owner));
  }
  // Sets the value of an id (Added, or Modified when it had one). False for
  // an id that is not (or no longer) allocated.
  bool insert(AssetId id, T value) {
    Entry* e = entry(id);
    if (!e) return false;
    bool had = e->value.has_value();
    e->value.emplace(std::move(value));
    events_.push_back({had ? AssetEvent<T>::Kind::Modified : AssetEvent<T>::Kind::Added, id});
    return true;
  }
  const T* get(AssetId id) const {
    const Entry* e = const_cast<Assets*>(this)->entry(id);
    return e && e->value ? &*e->value : nullptr;
  }
  const T* get(const Handle<T>& h) const { return get(h.id()); }
  // Mutable access; reports the asset Modified.
  T* get_mut(AssetId id) {
    Entry* e = entry(id);
    if (!e || !e->value) return nullptr;
    events_.push_back({AssetEvent<T>::Kind::Modified, id});
    return &*e->value;
  }
  T* get_mut(const Handle<T>& h) { return get_mut(h.id()); }
  bool contains(AssetId id) const { return get(id) != nullptr; }
  // Takes the value out (Removed); the id stays valid while strong handles live.
  std::optional<T> remove(AssetId id) {
    Entry* e = entry(id);
    if (!e || !e->value) return std::nullopt;
    std::optional<T> out = std::move(e->value);
    e->value.reset();
    events_.push_back({AssetEvent<T>::Kind::Removed, id});
    return out;
  }
  // A strong handle for an id whose asset is alive.
  std::optional<Handle<T>> get_strong_handle(AssetId id) {
    Entry* e = entry(id);
    if (!e) return std::nullopt;
    if (auto o = e->owner.lock()) return Handle<T>(id, std::move(o));
    return std::nullopt;
  }
  std::size_t size() const {
    std::size_t n = 0;
    for (const auto& e : entries_) n += e.value.has_value();
    return n;
  }
  template <class F>
  void for_each(F&& fn) const {
    for (std::uint32_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].value) fn(AssetId{i, entries_[i].generation}, *entries_[i].value);
  }

  // Frees the assets whose strong handles are all gone (Removed).
  void track_drops() {
    for (AssetId id : drops_->take()) {
      Entry* e = entry(id);
      if (!e || !e->owner.expired()) continue;  // a new strong handle was made since
      if (e->value) events_.push_back({AssetEvent<T>::Kind::Removed, id});
      e->value.reset();
      e->allocated = false;
      ++e->generation;
      free_.push_back(id.index);
    }
  }
  std::vector<AssetEvent<T>> take_events() { return std::exchange(events_, {}); }

 private:
  struct Entry {
    std::uint32_t generation = 0;
    bool allocated = false;
    std::optional<T> value;
    std::weak_ptr<detail::HandleOwner> owner;
  };
  Entry* entry(AssetId id) {
    if (id.index >= entries_.size()) return nullptr;
    Entry& e = entries_[id.index];
    return (e.allocated && e.generation == id.generation) ? &e : nullptr;
  }

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> free_;
  std::shared_ptr<detail::DropQueue> drops_;
  std::vector<AssetEvent<T>> events_;
};

// ---- embedded assets ----------------------------------------------------------

// Registers bytes under an "embedded://..." path (process-wide).
void register_embedded(std::string path, std::vector<std::uint8_t> bytes);
void register_embedded(std::string path, std::string_view text);
std::optional<std::vector<std::uint8_t>> find_embedded(std::string_view path);

// ---- loading ------------------------------------------------------------------

enum class LoadState { NotLoaded, Loading, Loaded, Failed };

class LoadContext {
 public:
  LoadContext(std::string path, std::function<base::Result<std::vector<std::uint8_t>>(std::string_view)> reader)
      : path_(std::move(path)), reader_(std::move(reader)) {}
  const std::string& path() const { return path_; }
  // Reads another asset's bytes (a dependency), resolved like any load path.
  base::Result<std::vector<std::uint8_t>> read(std::string_view path) const { return reader_(path); }

 private:
  std::string path_;
  std::function<base::Result<std::vector<std::uint8_t>>(std::string_view)> reader_;
};

template <class T>
using AssetLoader = std::function<base::Result<T>(std::span<const std::uint8_t> bytes, const LoadContext& ctx)>;

class AssetServer {
 public:
  // `io` runs the loads; `root` is the folder relative paths are read from.
  AssetServer(World& world, TaskPool& io, std::filesystem::path root);
  ~AssetServer();
  AssetServer(AssetServer&&) noexcept;
  AssetServer& operator=(AssetServer&&) noexcept;

  // Loaders of T for file extensions ("png", "tar.gz"; no dot, any case).
  template <class T>
  void register_loader(std::vector<std::string> extensions, AssetLoader<T> loader) {
    for (auto& ext : extensions) add_loader(type_id<T>(), ext, std::make_shared<AssetLoader<T>>(loader));
  }

  // Starts loading (or returns the handle of the same path already loaded or
  // loading). The asset arrives in Assets<T> a few frames later.
  template <class T>
  Handle<T> load(std::string_view path);

  template <class T>
  LoadState load_state(const Handle<T>& h) const {
    return state_of(type_id<T>(), h.id());
  }
  template <class T>
  std::optional<base::Error> load_error(const Handle<T>& h) const {
    return error_of(type_id<T>(), h.id());
  }
  // The bytes of a path now, on this thread.
  base::Result<std::vector<std::uint8_t>> read(std::string_view path) const;
  const std::filesystem::path& root() const;
  // Blocks until every load started so far has finished on its thread (the
  // results are inserted by the next process()).
  void wait_idle() const;
  // Inserts finished loads into their Assets<T> (the PreUpdate system).
  void process(World& world);

 private:
  struct Impl;
  // Runs on the main thread with the finished load; an error when it failed.
  using ApplyFn = std::move_only_function<std::optional<base::Error>(World&)>;
  // Runs on the io pool: turns the bytes into an ApplyFn.
  using JobFn = std::move_only_function<ApplyFn(base::Result<std::vector<std::uint8_t>>, const LoadContext&)>;

  void add_loader(TypeId type, std::string ext, std::shared_ptr<void> loader);
  std::shared_ptr<void> find_loader(TypeId type, std::string_view path) const;
  LoadState state_of(TypeId type, AssetId id) const;
  std::optional<base::Error> error_of(TypeId type, AssetId id) const;
  std::optional<AssetId> find_path(TypeId type, std::string_view path) const;
  void begin_load(TypeId type, AssetId id, std::string path, JobFn job);
  void fail_now(TypeId type, AssetId id, std::string path, base::Error error);

  World* world_;
  std::shared_ptr<Impl> impl_;
};

// Registers Assets<T>, its AssetEvent<T> messages and its upkeep systems.
template <class T>
void init_asset(App& app);

enum class AssetSystems { Process, Events };

// Inserts the AssetServer (and the task pools when missing) and the system
// that takes in finished loads.
struct AssetPlugin : EnginePlugin {
  AssetPlugin() = default;
  explicit AssetPlugin(std::filesystem::path r) : root(std::move(r)) {}
  std::filesystem::path root = "assets";
  void build(App& app) override;
};

// ---- templates ------------------------------------------------------------------

template <class T>
void asset_events_system(World& world) {
  Assets<T>* assets = world.try_resource_mut<Assets<T>>();
  if (!assets) return;
  assets->track_drops();
  for (const auto& ev : assets->take_events()) world.send(ev);
}

template <class T>
void init_asset(App& app) {
  if (app.world().has_resource<Assets<T>>()) return;
  app.init_resource<Assets<T>>();
  app.add_message<AssetEvent<T>>();
  const App::LayerScope engine(app, kEngineLayer);
  app.add_systems(PreUpdate, &asset_events_system<T>)
      .in_set(AssetSystems::Events)
      .after(AssetSystems::Process)
      .template writes<Assets<T>>()
      .template sends<AssetEvent<T>>();
  app.add_systems(Last, &asset_events_system<T>)
      .in_set(AssetSystems::Events)
      .template writes<Assets<T>>()
      .template sends<AssetEvent<T>>();
}

template <class T>
Handle<T> AssetServer::load(std::string_view path) {
  Assets<T>& assets = world_->resource_mut<Assets<T>>();
  if (auto id = find_path(type_id<T>(), path))
    if (auto h = assets.get_strong_handle(*id)) return *h;
  Handle<T> handle = assets.reserve_handle();
  std::string p(path);
  auto loader = std::static_pointer_cast<AssetLoader<T>>(find_loader(type_id<T>(), p));
  if (!loader) {
    fail_now(type_id<T>(), handle.id(), p, base::Error("no loader for " + p));
    return handle;
  }
  AssetId id = handle.id();
  begin_load(type_id<T>(), id, p, [loader, id](base::Result<std::vector<std::uint8_t>> bytes, const LoadContext& ctx) -> ApplyFn {
    base::Result<T> value = bytes ? (*loader)(*bytes, ctx) : base::Result<T>(std::unexpected(bytes.error()));
    return [id, v = std::move(value)](World& w) mutable -> std::optional<base::Error> {
      if (!v) return v.error();
      Assets<T>* a = w.try_resource_mut<Assets<T>>();
      if (!a || !a->insert(id, std::move(*v))) return base::Error("asset dropped before its load finished");
      return std::nullopt;
    };
  });
  return handle;
}

}  // namespace eng
