/*
 * Keeps a running tally for each kind of memory: bytes held, live allocations, and one peak over
 * the total of all kinds. Adding may raise the peak, removing leaves it alone, and a move is a
 * removal followed by an addition. Single allocations are not remembered, so a caller must take
 * memory out with the same kind and size it was put in with.
 */
#include "engine/render/gpu_memory.hpp"

#include <algorithm>
#include <numeric>

#include "base/panic.hpp"

namespace eng::render {

std::string_view gpu_memory_kind_name(GpuMemoryKind kind) {
  switch (kind) {
    case GpuMemoryKind::Texture: return "textures";
    case GpuMemoryKind::Volume: return "volumes";
    case GpuMemoryKind::Target: return "targets";
    case GpuMemoryKind::Intermediate: return "intermediates";
    case GpuMemoryKind::Prepass: return "prepass";
    case GpuMemoryKind::Multisampled: return "multisampled";
    case GpuMemoryKind::ShadowMap: return "shadow maps";
    case GpuMemoryKind::Post: return "post";
    case GpuMemoryKind::History: return "history";
    case GpuMemoryKind::Window: return "window";
    case GpuMemoryKind::Mesh: return "meshes";
    case GpuMemoryKind::Staging: return "staging";
    case GpuMemoryKind::Readback: return "readback";
    case GpuMemoryKind::Uniform: return "uniforms";
    case GpuMemoryKind::Storage: return "storage";
    case GpuMemoryKind::Other: return "other";
  }
  // Reached only by a value outside the enumerators.
  return "other";
}

std::uint64_t GpuMemoryUse::total_bytes() const {
  // The 64-bit start value sets the type of the sum; a plain 0 would add up in int.
  return std::accumulate(bytes.begin(), bytes.end(), std::uint64_t{0});
}

void GpuMemoryLedger::add(GpuMemoryKind kind, std::uint64_t bytes) {
  const auto k = static_cast<std::size_t>(kind);
  use_.bytes[k] += bytes;
  ++use_.allocations[k];
  use_.peak_bytes = std::max(use_.peak_bytes, use_.total_bytes());
}

void GpuMemoryLedger::remove(GpuMemoryKind kind, std::uint64_t bytes) {
  const auto k = static_cast<std::size_t>(kind);
  // Checked before subtracting, because the counters are unsigned and would wrap.
  if (use_.allocations[k] == 0 || use_.bytes[k] < bytes) base::panic("render: freed more device memory than was held");
  use_.bytes[k] -= bytes;
  --use_.allocations[k];
}

void GpuMemoryLedger::move(GpuMemoryKind from, GpuMemoryKind to, std::uint64_t bytes) {
  if (from == to) return;
  // Removing first keeps the bytes from counting twice, which could raise the peak.
  remove(from, bytes);
  add(to, bytes);
}

}  // namespace eng::render
