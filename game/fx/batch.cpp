// Sprite batches: one mesh entity per (material, view, slot), refilled
// every frame with that frame's quads, back to front, centred on their mean.
#include <algorithm>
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

std::size_t capacity_for(std::size_t quads) {
  std::size_t c = 16;
  while (c < quads) c *= 2;
  return c;
}

void push_index_pattern(std::vector<std::uint32_t>& idx, std::uint32_t n) {
  const std::uint32_t b = 4 * n;
  idx.insert(idx.end(), {b, b + 1, b + 2, b + 2, b + 3, b});
}

float corner_coordinate(glm::vec3 edge, glm::vec3 m) {
  const float l2 = glm::dot(edge, edge);
  return l2 <= 1e-12f ? 0.0f : 2.0f * glm::dot(edge, m) / l2;
}

}  // namespace

BatchKey batch_key(std::uint16_t material, std::uint8_t view, std::uint8_t slot) {
  return {material, view, view == 0 ? std::uint8_t{0} : slot};
}

unsigned fx_render_layer(std::uint8_t view, std::uint8_t slot) {
  if (view == 1) return slot == 0 ? 1u : 27u + slot;
  if (view == 2) return 31u + slot;
  return 0u;
}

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

eng::CustomMaterial fx_custom_material(const FxMaterial& fm) {
  eng::CustomMaterial m;
  m.vertex_shader = kFxVertexPath;
  m.fragment_shader = kFxShaderPath;
  m.uniform_data.resize(sizeof(float) * 4);
  std::memcpy(m.uniform_data.data(), &fm.params[0], sizeof(float) * 4);
  m.textures = {fm.texture};
  m.alpha_mode = eng::AlphaMode::premultiplied();
  m.cull_mode = eng::CullMode::None;
  return m;
}

Batch& fx_batch_for(FxState& state, eng::World& world, const FxAssets& assets, const BatchKey& key) {
  if (auto it = state.batches.find(key); it != state.batches.end()) return it->second;
  Batch b;
  if (assets.meshes) b.mesh = assets.meshes->add(quads_mesh({}, {}, glm::vec3(0.0f)));
  eng::Handle<eng::CustomMaterial> material =
      key.material < state.elem_materials.size() ? state.elem_materials[key.material] : eng::Handle<eng::CustomMaterial>{};
  b.entity = world.spawn(FxBatch{}, eng::Name{"fx batch"}, eng::Mesh3d{b.mesh}, eng::CustomMaterial3d{material},
                                  eng::Transform{}, eng::GlobalTransform{}, eng::Visibility::Inherited,
                                  eng::NoFrustumCulling{}, eng::NotShadowCaster{},
                                  eng::RenderLayers::layer(fx_render_layer(key.view, key.slot)),
                                  eng::DespawnOnExit{GameState::InGame});
  b.emptied = true;
  return state.batches.emplace(key, std::move(b)).first->second;
}

void update_batches(FxState& state, eng::World& world, const FxAssets& assets) {
  static const bool no_upload = [] {
    const auto v = base::env_text("TARNWICK_FXNOUPLOAD");
    return v && *v == "1";
  }();
  for (const auto& [key, quads] : state.frame_batches)
    if (!quads.empty()) fx_batch_for(state, world, assets, key);
  for (auto& [key, batch] : state.batches) {
    const auto it = state.frame_batches.find(key);
    if (it == state.frame_batches.end() || it->second.empty()) {
      if (batch.emptied) continue;
      batch.emptied = true;
      if (assets.meshes)
        if (auto* mesh = assets.meshes->get_mut(batch.mesh)) *mesh = quads_mesh({}, {}, glm::vec3(0.0f));
      continue;
    }
    batch.emptied = false;
    const std::vector<Quad>& quads = it->second;
    std::vector<std::pair<float, std::uint32_t>> order;
    order.reserve(quads.size());
    for (std::uint32_t i = 0; i < quads.size(); ++i) order.emplace_back(quads[i].depth, i);
    if (order.size() > 1)
      std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    glm::vec3 centre(0.0f);
    for (const Quad& q : quads) centre += (q.corners[0] + q.corners[2]) * 0.5f;
    centre /= static_cast<float>(quads.size());
    const eng::Transform tf = eng::Transform::from_translation(centre);
    if (auto* t = world.get_mut<eng::Transform>(batch.entity)) *t = tf;
    if (auto* g = world.get_mut<eng::GlobalTransform>(batch.entity)) *g = eng::GlobalTransform::from(tf);
    if (no_upload || !assets.meshes) continue;
    if (auto* mesh = assets.meshes->get_mut(batch.mesh)) *mesh = quads_mesh(quads, order, centre);
  }
}

}  // namespace fx
