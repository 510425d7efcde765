/*
 * Loads assets off the main thread and hands the results back to the world. begin_load notes the
 * path and state on the caller's thread, then a job on the io pool reads the bytes, runs the
 * loader and sends a Completion through a channel. process() drains that channel, runs each stored
 * ApplyFn against the World and records Loaded or Failed. The path, state and loader maps have no
 * lock: pool jobs touch only the root, the channel and the in-flight count. Embedded bytes live in
 * a separate process-wide registry with its own mutex.
 */
#include "engine/core/asset.hpp"

#include <map>
#include <tuple>

#include "base/ascii.hpp"
#include "base/fs.hpp"
#include "engine/core/log.hpp"

namespace eng {

namespace {

constexpr std::string_view kEmbedded = "embedded://";

struct EmbeddedRegistry {
  std::mutex m;
  std::unordered_map<std::string, std::vector<std::uint8_t>> files;
};
// Built on first call, so registering from a static initializer in another source file works
// whatever the initialization order.
EmbeddedRegistry& embedded() {
  static EmbeddedRegistry* r = new EmbeddedRegistry();  // used until exit
  return *r;
}

}  // namespace

void register_embedded(std::string path, std::vector<std::uint8_t> bytes) {
  auto& r = embedded();
  std::lock_guard lock(r.m);
  // Registering a path again replaces its bytes. The key keeps the whole string, prefix included,
  // because read() looks it up unstripped.
  r.files[std::move(path)] = std::move(bytes);
}

void register_embedded(std::string path, std::string_view text) {
  register_embedded(std::move(path), std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::optional<std::vector<std::uint8_t>> find_embedded(std::string_view path) {
  auto& r = embedded();
  std::lock_guard lock(r.m);
  auto it = r.files.find(std::string(path));
  if (it == r.files.end()) return std::nullopt;
  // The copy is made while the lock is held, so a later registration can't change what the caller
  // got.
  return it->second;
}

struct AssetServer::Impl {
  struct Loader {
    std::string ext;
    // Really an AssetLoader<T> with its type erased; load<T>() casts it back unchecked, so it must
    // be filed under the TypeId of that same T.
    std::shared_ptr<void> loader;
  };
  struct StateEntry {
    LoadState state = LoadState::NotLoaded;
    std::optional<base::Error> error;
  };
  struct Completion {
    TypeId type;
    AssetId id;
    std::string path;
    ApplyFn apply;
  };
  using Key = std::tuple<TypeId, std::uint32_t, std::uint32_t>;
  // The generation is part of the key, so when slot 3 is reused, {3, 1} doesn't inherit the state
  // of {3, 0}.
  static Key key(TypeId t, AssetId id) { return {t, id.index, id.generation}; }

  TaskPool* io = nullptr;
  std::filesystem::path root;
  std::unordered_map<TypeId, std::vector<Loader>> loaders;
  std::map<std::pair<TypeId, std::string>, AssetId> paths;
  std::map<Key, StateEntry> states;
  Channel<Completion> done;

  mutable std::mutex wait_m;
  mutable std::condition_variable wait_cv;
  // Guarded by wait_m; counts jobs handed to the pool that have not yet sent their Completion.
  int in_flight = 0;

  // Path rules: "embedded://..." from the registry; anything else relative to
  // the root, never outside it.
  static base::Result<std::vector<std::uint8_t>> read(const std::filesystem::path& root, std::string_view path) {
    if (path.starts_with(kEmbedded)) {
      if (auto bytes = find_embedded(path)) return std::move(*bytes);
      return base::fail("no embedded asset " + std::string(path));
    }
    // Normalizing first leaves any escaping ".." in front: "a/../b.obj" becomes "b.obj" and
    // passes, while "a/../../b.obj" becomes "../b.obj" and is refused below.
    std::filesystem::path rel = std::filesystem::path(std::string(path)).lexically_normal();
    if (path.empty() || rel.is_absolute() || rel.has_root_name() || rel.has_root_directory() ||
        (!rel.empty() && *rel.begin() == ".."))
      return base::fail("asset path outside the asset folder: " + std::string(path));
    return base::read_file(root / rel);
  }
};

AssetServer::AssetServer(World& world, TaskPool& io, std::filesystem::path root)
    : world_(&world), impl_(std::make_shared<Impl>()) {
  impl_->io = &io;
  impl_->root = std::move(root);
}

AssetServer::~AssetServer() {
  // impl_ is null once the server has been moved from, as happens to the temporary in
  // AssetPlugin::build.
  if (impl_) wait_idle();
}
AssetServer::AssetServer(AssetServer&&) noexcept = default;
AssetServer& AssetServer::operator=(AssetServer&&) noexcept = default;

void AssetServer::add_loader(TypeId type, std::string ext, std::shared_ptr<void> loader) {
  // Extensions are stored in lower case without leading dots, so ".PNG" and "png" share one entry
  // and the later loader replaces the earlier.
  base::make_ascii_lower(ext);
  while (!ext.empty() && ext.front() == '.') ext.erase(ext.begin());
  auto& list = impl_->loaders[type];
  for (auto& l : list)
    if (l.ext == ext) {
      l.loader = std::move(loader);
      return;
    }
  list.push_back({std::move(ext), std::move(loader)});
}

// The longest matching extension wins: with "gz" and "tar.gz" registered, "data/a.tar.gz" gets the
// "tar.gz" loader.
std::shared_ptr<void> AssetServer::find_loader(TypeId type, std::string_view path) const {
  auto it = impl_->loaders.find(type);
  if (it == impl_->loaders.end()) return nullptr;
  std::string_view name = path;
  if (auto slash = name.find_last_of('/'); slash != std::string_view::npos) name = name.substr(slash + 1);
  const Impl::Loader* best = nullptr;
  for (const auto& l : it->second) {
    // Needs at least one character before the dot, so a file named just ".png" has no loader. It
    // also keeps the index on the next line in range.
    if (name.size() <= l.ext.size() + 1) continue;
    if (name[name.size() - l.ext.size() - 1] != '.') continue;
    if (!base::iends_with(name, l.ext)) continue;
    if (!best || l.ext.size() > best->ext.size()) best = &l;
  }
  return best ? best->loader : nullptr;
}

std::optional<AssetId> AssetServer::find_path(TypeId type, std::string_view path) const {
  auto it = impl_->paths.find({type, std::string(path)});
  if (it == impl_->paths.end()) return std::nullopt;
  return it->second;
}

LoadState AssetServer::state_of(TypeId type, AssetId id) const {
  auto it = impl_->states.find(Impl::key(type, id));
  return it == impl_->states.end() ? LoadState::NotLoaded : it->second.state;
}

std::optional<base::Error> AssetServer::error_of(TypeId type, AssetId id) const {
  auto it = impl_->states.find(Impl::key(type, id));
  if (it == impl_->states.end()) return std::nullopt;
  return it->second.error;
}

// The path is not added to paths, so a later load() of it starts afresh, for instance once a
// loader has been registered.
void AssetServer::fail_now(TypeId type, AssetId id, std::string path, base::Error error) {
  base::Error e = std::move(error).context("loading " + path);
  log::warn("assets: {}", e.to_string());
  impl_->states[Impl::key(type, id)] = {LoadState::Failed, std::move(e)};
}

void AssetServer::begin_load(TypeId type, AssetId id, std::string path, JobFn job) {
  impl_->paths[{type, path}] = id;
  impl_->states[Impl::key(type, id)] = {LoadState::Loading, std::nullopt};
  {
    std::lock_guard lock(impl_->wait_m);
    // Counted before the job is queued; otherwise wait_idle() could see zero while a load is still
    // pending.
    ++impl_->in_flight;
  }
  // The job holds its own reference, so the mutex and condition variable outlive the server if its
  // destructor wakes between the decrement and notify_all().
  std::shared_ptr<Impl> impl = impl_;
  impl_->io->run_detached([impl, type, id, path = std::move(path), job = std::move(job)]() mutable {
    std::filesystem::path root = impl->root;
    LoadContext ctx(path, [root](std::string_view p) { return Impl::read(root, p); });
    ApplyFn apply;
    // A throwing loader becomes an ApplyFn that returns an error, so the load ends as Failed and
    // the count below still drops.
    try {
      apply = job(Impl::read(root, path), ctx);
    } catch (const std::exception& e) {
      std::string what = e.what();
      apply = [what](World&) -> std::optional<base::Error> { return base::Error("loader failed: " + what); };
    } catch (...) {
      apply = [](World&) -> std::optional<base::Error> { return base::Error("loader failed"); };
    }
    // Sent before the count drops, so once wait_idle() returns the next process() finds this
    // result.
    impl->done.send(Impl::Completion{type, id, path, std::move(apply)});
    {
      std::lock_guard lock(impl->wait_m);
      --impl->in_flight;
    }
    impl->wait_cv.notify_all();
  });
}

base::Result<std::vector<std::uint8_t>> AssetServer::read(std::string_view path) const {
  return Impl::read(impl_->root, path);
}

const std::filesystem::path& AssetServer::root() const { return impl_->root; }

void AssetServer::wait_idle() const {
  std::unique_lock lock(impl_->wait_m);
  impl_->wait_cv.wait(lock, [&] { return impl_->in_flight == 0; });
}

void AssetServer::process(World& world) {
  for (auto& c : impl_->done.drain()) {
    // Fails too when the asset's handles were dropped and its slot freed meanwhile: insert()
    // refuses the old generation, and the state becomes Failed.
    std::optional<base::Error> err = c.apply(world);
    auto& st = impl_->states[Impl::key(c.type, c.id)];
    if (err) {
      base::Error e = std::move(*err).context("loading " + c.path);
      log::warn("assets: {}", e.to_string());
      st = {LoadState::Failed, std::move(e)};
    } else {
      st = {LoadState::Loaded, std::nullopt};
    }
  }
}

namespace {
void process_asset_loads(World& world) {
  if (AssetServer* server = world.try_resource_mut<AssetServer>()) server->process(world);
}
}  // namespace

void AssetPlugin::build(App& app) {
  if (!app.world().has_resource<TaskPools>()) app.add_plugin<TaskPoolPlugin>();
  World& w = app.world();
  app.insert_resource(AssetServer(w, w.resource_mut<TaskPools>().io(), root));
  // init_asset orders its PreUpdate event system after this set, so an asset inserted here is
  // announced in the same PreUpdate.
  app.add_systems(PreUpdate, process_asset_loads).in_set(AssetSystems::Process);
}

}  // namespace eng
