// Sprite batches: one mesh entity per (material, view, slot), refilled
// every frame with that frame's quads, back to front, centred on their mean.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "base/env.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/transform.hpp"
#include "game/fx/runtime.hpp"
#include "game/state/game_state.hpp"

namespace fx {
namespace {

// Picks the smallest of 16, 32, 64 and so on that holds the quads: 0 and 16 give 16, 17 gives 32.
std::size_t capacity_for(std::size_t quads) {
  std::size_t c = 16;
  while (c < quads) c *= 2;
  return c;
}

// Two triangles over quad n's corners, sharing the diagonal from the first to the third: n = 1
// gives 4, 5, 6 and 6, 7, 4. Each quad must therefore be stored as four consecutive vertices.
void push_index_pattern(std::vector<std::uint32_t>& idx, std::uint32_t n) {
  const std::uint32_t b = 4 * n;
  idx.insert(idx.end(), {b, b + 1, b + 2, b + 2, b + 3, b});
}

// Tells how far m reaches along the edge, in half edge lengths: for an edge (2, 0, 0), an m of (1,
// 1, 0) gives 1 and (-1, 1, 0) gives -1. An edge too short to divide by gives 0.
float corner_coordinate(glm::vec3 edge, glm::vec3 m) {
  const float l2 = glm::dot(edge, edge);
  return l2 <= 1e-12f ? 0.0f : 2.0f * glm::dot(edge, m) / l2;
}

// A pull vertex's ball radius: half the shorter of the two edges; the other
// one when one is not a number or has no length (a quad folded along it).
float ball_radius(const std::array<glm::vec3, 4>& c) {
  const float a = glm::length(c[3] - c[0]), b = glm::length(c[0] - c[1]);
  if (std::isnan(a) || a == 0.0f) return 0.5f * b;
  if (std::isnan(b) || b == 0.0f) return 0.5f * a;
  return 0.5f * std::min(a, b);
}

// Doubles as capacity_for does but stops at kFxPullMaxQuads, so the result can be smaller than the
// number asked for; pull_vertices then drops the excess.
std::uint32_t next_capacity(std::uint64_t quads) {
  std::uint64_t c = 16;
  while (c < quads && c < kFxPullMaxQuads) c *= 2;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(c, kFxPullMaxQuads));
}

// The pull switches, each read once on first use.
bool pull_on() {
  static const bool on = [] {
    const auto v = base::env_text("TARNWICK_FXPULL");
    return v && *v == "1";
  }();
  return on;
}
std::uint32_t pull_size() {
  static const std::uint32_t size = [] {
    const auto v = base::env_text("TARNWICK_FXPULLSIZE");
    return fx_pull_capacity(v ? std::optional<std::string_view>(*v) : std::nullopt);
  }();
  return size;
}

}  // namespace

// Turns the size setting into a capacity: "+100" gives 128 and "5" gives 16, the smallest. No
// text, empty text or text with any other character in it also gives 16.
std::uint32_t fx_pull_capacity(std::optional<std::string_view> text) {
  std::uint64_t n = 16;
  if (text) {
    std::string_view t = *text;
    if (t.starts_with('+')) t.remove_prefix(1);
    // Digits only: a decimal count, saturating far above the largest capacity.
    if (!t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      std::uint64_t v = 0;
      // Capping at 2^40 after each digit keeps the next v * 10 well inside 64 bits, however long
      // the text is.
      for (char c : t) v = std::min<std::uint64_t>(v * 10 + static_cast<std::uint64_t>(c - '0'), 1ull << 40);
      n = v;
    }
  }
  return next_capacity(std::max<std::uint64_t>(n, 16));
}

// Writes each vertex as 48 bytes: three vec4s in the order pos, uv_corner, color. Shifting the
// bits out puts the low byte first whatever the host's own byte order is.
std::vector<std::uint8_t> fx_vertices_bytes(std::span<const FxVertex> vertices) {
  std::vector<std::uint8_t> out(vertices.size() * 48);
  std::uint8_t* at = out.data();
  auto put = [&](const glm::vec4& v) {
    for (int k = 0; k < 4; ++k) {
      std::uint32_t bits;
      std::memcpy(&bits, &v[k], 4);
      for (int b = 0; b < 4; ++b) *at++ = static_cast<std::uint8_t>(bits >> (8 * b));
    }
  };
  for (const FxVertex& v : vertices) put(v.pos), put(v.uv_corner), put(v.color);
  return out;
}

// The store's size depends on the capacity alone: extra vertices are cut, missing ones are filled
// with zero bytes, and a capacity of 0 still gets room for one quad.
eng::StorageBuffer fx_vertex_store(std::span<const FxVertex> vertices, std::uint32_t capacity) {
  const std::size_t count = std::size_t{4} * std::max<std::uint32_t>(capacity, 1);
  eng::StorageBuffer b;
  b.data = fx_vertices_bytes(vertices.first(std::min(vertices.size(), count)));
  b.data.resize(count * 48, 0);
  return b;
}

eng::Handle<eng::StorageBuffer> fx_vertex_buffer(eng::Assets<eng::StorageBuffer>& buffers) {
  return buffers.add(eng::StorageBuffer{std::vector<std::uint8_t>(4 * 48, 0)});
}

// Lays the quads out in draw order: position relative to origin with the ball radius in w, then
// texture coordinates with the corner's place along both edges, then colour. The order must come
// sorted far to near, since excess quads are dropped from its front: 20 quads for a capacity of 16
// lose the 4 farthest.
std::vector<FxVertex> pull_vertices(const std::vector<Quad>& quads,
                                    const std::vector<std::pair<float, std::uint32_t>>& order, glm::vec3 origin,
                                    std::uint32_t capacity) {
  std::vector<FxVertex> out;
  out.reserve(std::size_t{4} * capacity);
  // More quads than the store holds: the nearest are kept (they come last).
  const std::size_t skip = order.size() > capacity ? order.size() - capacity : 0;
  for (std::size_t n = skip; n < order.size(); ++n) {
    const Quad& q = quads.at(order[n].second);
    const auto& c = q.corners;
    const glm::vec3 e1 = c[3] - c[0], e2 = c[0] - c[1];
    const glm::vec3 mid = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
    const float r = ball_radius(c);
    for (int k = 0; k < 4; ++k) {
      const glm::vec3 d = c[k] - mid;
      out.push_back({glm::vec4(c[k] - origin, r),
                     glm::vec4(q.uvs[k], corner_coordinate(e1, d), corner_coordinate(e2, d)), q.colors[k]});
    }
  }
  out.resize(std::size_t{4} * capacity);
  return out;
}

// Batches of equal capacity share one mesh, which works because nothing in it depends on the
// quads: position x holds the vertex's number and the other attributes are constants. Editing it
// for one batch would alter the others.
eng::Handle<eng::Mesh> pull_index_mesh(FxState& state, eng::Assets<eng::Mesh>& meshes, std::uint32_t capacity) {
  if (auto it = state.pull_meshes.find(capacity); it != state.pull_meshes.end()) return it->second;
  eng::Mesh m;
  std::vector<std::uint32_t> idx;
  const std::size_t vertices = std::size_t{4} * capacity;
  for (std::size_t v = 0; v < vertices; ++v) m.positions.emplace_back(static_cast<float>(v), 0.0f, 0.0f);
  m.normals.assign(vertices, glm::vec3(0.0f, 0.0f, 1.0f));
  m.uv0.assign(vertices, glm::vec2(0.0f));
  m.uv1.assign(vertices, glm::vec2(0.0f));
  m.tangents.assign(vertices, glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
  m.colors.assign(vertices, glm::vec4(0.0f));
  for (std::uint32_t n = 0; n < capacity; ++n) push_index_pattern(idx, n);
  m.indices = std::move(idx);
  return state.pull_meshes.emplace(capacity, meshes.add(std::move(m))).first->second;
}

// View 0 ignores the slot, so its slots share one batch per material: (7, 0, 3) and (7, 0, 1) both
// become (7, 0, 0).
BatchKey batch_key(std::uint16_t material, std::uint8_t view, std::uint8_t slot) {
  return {material, view, view == 0 ? std::uint8_t{0} : slot};
}

// View 1 has slot 0 on layer 1 but slot 1 on layer 28; view 2 starts at layer 31, and any other
// view uses layer 0.
unsigned fx_render_layer(std::uint8_t view, std::uint8_t slot) {
  if (view == 1) return slot == 0 ? 1u : 27u + slot;
  if (view == 2) return 31u + slot;
  return 0u;
}

// The mesh is filled up to a whole capacity: 5 quads are followed by 11 collapsed ones, making 64
// vertices and 96 indices, so its size changes only when the count crosses a doubling. Tangent w
// carries half the shorter edge, and uv1 the corner's place along the two edges.
eng::Mesh quads_mesh(const std::vector<Quad>& quads, const std::vector<std::pair<float, std::uint32_t>>& order,
                     glm::vec3 origin) {
  eng::Mesh m;
  std::vector<std::uint32_t> idx;
  const std::size_t cap = capacity_for(order.size());
  m.positions.reserve(4 * cap);
  std::uint32_t n = 0;
  for (const auto& [depth, index] : order) {
    const Quad& q = quads.at(index);
    const auto& c = q.corners;
    const glm::vec3 e = c[3] - c[0], f = c[0] - c[1];
    const glm::vec3 mid = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
    const float r = 0.5f * std::min(glm::length(c[0] - c[1]), glm::length(c[3] - c[0]));
    for (int k = 0; k < 4; ++k) {
      m.positions.push_back(c[k] - origin);
      m.uv0.push_back(q.uvs[k]);
      m.colors.push_back(q.colors[k]);
      m.tangents.emplace_back(1.0f, 0.0f, 0.0f, r);
      const glm::vec3 d = c[k] - mid;
      m.uv1.emplace_back(corner_coordinate(e, d), corner_coordinate(f, d));
    }
    push_index_pattern(idx, n++);
  }
  while (n < cap) {
    for (int k = 0; k < 4; ++k) {
      m.positions.emplace_back(0.0f);
      m.uv0.emplace_back(0.0f);
      m.colors.emplace_back(0.0f);
      m.tangents.emplace_back(1.0f, 0.0f, 0.0f, 0.0f);
      m.uv1.emplace_back(0.0f);
    }
    push_index_pattern(idx, n++);
  }
  m.normals.assign(m.positions.size(), glm::vec3(0.0f, 0.0f, 1.0f));
  m.indices = std::move(idx);
  return m;
}

// The four params are copied byte for byte, so their order is the uniform's order. The vertex
// store is bound only when pull is set, even if verts holds a buffer.
eng::CustomMaterial fx_custom_material(const FxMaterial& fm) {
  eng::CustomMaterial m;
  m.vertex_shader = kFxVertexPath;
  m.fragment_shader = kFxShaderPath;
  m.uniform_data.resize(sizeof(float) * 4);
  std::memcpy(m.uniform_data.data(), &fm.params[0], sizeof(float) * 4);
  m.textures = {fm.texture};
  if (fm.pull) {
    m.vertex_shader = kFxPullVertexPath;
    m.storage_buffers = {fm.verts};
  }
  m.alpha_mode = eng::AlphaMode::premultiplied();
  m.cull_mode = eng::CullMode::None;
  return m;
}

// The pull switches count only when a batch is first made; an existing one is returned in the mode
// it has.
Batch& fx_batch_for(FxState& state, eng::World& world, const FxAssets& assets, const BatchKey& key) {
  if (auto it = state.batches.find(key); it != state.batches.end()) return it->second;
  return fx_batch_for_mode(state, world, assets, key, pull_on() ? std::optional<std::uint32_t>(pull_size()) : std::nullopt);
}

Batch& fx_batch_for_mode(FxState& state, eng::World& world, const FxAssets& assets, const BatchKey& key,
                         std::optional<std::uint32_t> pull_capacity) {
  if (auto it = state.batches.find(key); it != state.batches.end()) return it->second;
  Batch b;
  if (assets.meshes) b.mesh = assets.meshes->add(quads_mesh({}, {}, glm::vec3(0.0f)));
  eng::Handle<eng::CustomMaterial> material =
      key.material < state.elem_materials.size() ? state.elem_materials[key.material] : eng::Handle<eng::CustomMaterial>{};
  // Pull mode: the batch's own material reading its own vertex store, drawn
  // over the shared index mesh of its capacity.
  const bool loaded = assets.fx_materials && material.valid() && assets.fx_materials->get(material.id()) != nullptr;
  // Pull mode needs the loaded material, its saved values and the mesh and buffer stores. If one
  // is lacking, the batch quietly stays an ordinary mesh batch.
  if (pull_capacity && loaded && key.material < state.elem_material_values.size() && assets.meshes && assets.buffers) {
    PullPart pull;
    pull.capacity = *pull_capacity;
    pull.verts =
        assets.buffers->add(fx_vertex_store(pull_vertices({}, {}, glm::vec3(0.0f), pull.capacity), pull.capacity));
    // A copy is changed and the shared entry left alone, because each pull batch points its
    // material at its own store.
    FxMaterial fm = state.elem_material_values[key.material];
    fm.verts = pull.verts;
    fm.pull = true;
    pull.material = assets.fx_materials->add(fx_custom_material(fm));
    assets.meshes->remove(b.mesh.id());
    b.mesh = pull_index_mesh(state, *assets.meshes, pull.capacity);
    material = pull.material;
    b.pull = pull;
  }
  b.entity = world.spawn(FxBatch{}, eng::Name{"fx batch"}, eng::Mesh3d{b.mesh}, eng::CustomMaterial3d{material},
                                  eng::Transform{}, eng::GlobalTransform{}, eng::Visibility::Inherited,
                                  eng::NoFrustumCulling{}, eng::NotShadowCaster{},
                                  eng::RenderLayers::layer(fx_render_layer(key.view, key.slot)),
                                  eng::DespawnOnExit{GameState::InGame});
  // The new mesh or store holds no live quads, so an update that brings none has nothing to clear.
  b.emptied = true;
  return state.batches.emplace(key, std::move(b)).first->second;
}

// Creates missing batches first, then walks every known batch, so those without quads this frame
// are cleared too. For the rest it sorts the quads, moves the entity to their centre and refills
// the vertex store or the mesh.
void update_batches(FxState& state, eng::World& world, const FxAssets& assets) {
  static const bool no_upload = [] {
    const auto v = base::env_text("TARNWICK_FXNOUPLOAD");
    return v && *v == "1";
  }();
  for (const auto& [key, quads] : state.frame_batches)
    if (!quads.empty()) fx_batch_for(state, world, assets, key);
  for (auto& [key, batch] : state.batches) {
    const auto it = state.frame_batches.find(key);
    const std::uint32_t held = it == state.frame_batches.end() ? 0u : static_cast<std::uint32_t>(it->second.size());
    if (const auto* marker = world.get<FxBatch>(batch.entity); marker && marker->quads != held)
      world.get_mut<FxBatch>(batch.entity)->quads = held;
    if (it == state.frame_batches.end() || it->second.empty()) {
      // Clearing happens once, on the change from filled to empty; after that an idle batch causes
      // no further writes to its mesh or store.
      if (batch.emptied) continue;
      batch.emptied = true;
      if (batch.pull && assets.buffers) {
        if (auto* store = assets.buffers->get_mut(batch.pull->verts))
          *store = fx_vertex_store(pull_vertices({}, {}, glm::vec3(0.0f), batch.pull->capacity), batch.pull->capacity);
        continue;
      }
      if (assets.meshes)
        if (auto* mesh = assets.meshes->get_mut(batch.mesh)) *mesh = quads_mesh({}, {}, glm::vec3(0.0f));
      continue;
    }
    batch.emptied = false;
    const std::vector<Quad>& quads = it->second;
    std::vector<std::pair<float, std::uint32_t>> order;
    order.reserve(quads.size());
    for (std::uint32_t i = 0; i < quads.size(); ++i) order.emplace_back(quads[i].depth, i);
    // Largest depth comes first. The stable sort keeps quads of equal depth in the order they were
    // given.
    if (order.size() > 1)
      std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Vertices are stored relative to this mean and the transform adds it back, so both must use
    // the same value. The division cannot meet zero, as empty lists have already left the loop.
    glm::vec3 centre(0.0f);
    for (const Quad& q : quads) centre += (q.corners[0] + q.corners[2]) * 0.5f;
    centre /= static_cast<float>(quads.size());
    const eng::Transform tf = eng::Transform::from_translation(centre);
    if (auto* t = world.get_mut<eng::Transform>(batch.entity)) *t = tf;
    if (auto* g = world.get_mut<eng::GlobalTransform>(batch.entity)) *g = eng::GlobalTransform::from(tf);
    if (batch.pull) {
      PullPart& pull = *batch.pull;
      // Capacity only grows: a batch at 16 that receives 40 quads goes to 64 and stays there when
      // it is back to 5.
      const std::uint32_t capacity = std::max(next_capacity(quads.size()), pull.capacity);
      if (assets.buffers)
        if (auto* store = assets.buffers->get_mut(pull.verts))
          *store = fx_vertex_store(pull_vertices(quads, order, centre, capacity), capacity);
      if (capacity != pull.capacity && assets.meshes) {
        pull.capacity = capacity;
        pull.rebind = 3;
        batch.mesh = pull_index_mesh(state, *assets.meshes, capacity);
        if (auto* m = world.get_mut<eng::Mesh3d>(batch.entity)) m->mesh = batch.mesh;
      }
      // After growth the material is fetched mutably in this update and the next two that have
      // quads. The returned pointer is ignored; only the access is wanted.
      if (pull.rebind > 0 && assets.fx_materials) {
        --pull.rebind;
        assets.fx_materials->get_mut(pull.material);
      }
      continue;
    }
    // The switch stops only the mesh refill: pull batches have left the loop by now, and moving
    // and clearing still happen.
    if (no_upload || !assets.meshes) continue;
    if (auto* mesh = assets.meshes->get_mut(batch.mesh)) *mesh = quads_mesh(quads, order, centre);
  }
}

}  // namespace fx
