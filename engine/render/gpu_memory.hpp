#pragma once
// The renderer's own count of the device memory it holds, by what the
// memory is for. Every allocation the renderer makes is added here with its
// kind and size when made and taken out when freed, so the figures are
// exact byte counts, the same on every run of the same scene.
#include <array>
#include <cstdint>
#include <string_view>

namespace eng::render {

enum class GpuMemoryKind : std::uint8_t {
  Texture,       // sampled 2-D images and cube maps uploaded from files or code
  Volume,        // sampled 3-D images (noise, irradiance and fog volumes)
  Target,        // render targets the program made (cameras' images, UI previews)
  Intermediate,  // the renderer's per-size HDR colour and depth a camera draws into first
  Prepass,       // normal and motion images of prepasses, and the copies of their depth
  Multisampled,  // multisampled attachments
  ShadowMap,     // directional and local shadow-map arrays
  Post,          // the camera effects' images (ping-pong, bloom, fog, SMAA, ...)
  History,       // what effects keep from frame to frame (anti-aliasing history, exposure)
  Window,        // the window's colour image
  Mesh,          // vertex and index buffers
  Staging,       // host buffers holding data on its way to the device
  Readback,      // host buffers read back from the device
  Uniform,       // uniform buffers (material blocks, the frame's uniform ring)
  Storage,       // storage buffers (instance records, joints, clustered lights)
  Other,
};
inline constexpr std::size_t kGpuMemoryKinds = static_cast<std::size_t>(GpuMemoryKind::Other) + 1;

// "textures", "volumes", "targets", ... as the report writes them.
std::string_view gpu_memory_kind_name(GpuMemoryKind kind);

struct GpuMemoryUse {
  std::array<std::uint64_t, kGpuMemoryKinds> bytes{};
  std::array<std::uint32_t, kGpuMemoryKinds> allocations{};
  std::uint64_t peak_bytes = 0;  // the highest total held at any time
  std::uint64_t total_bytes() const;
  std::uint64_t bytes_of(GpuMemoryKind kind) const { return bytes[static_cast<std::size_t>(kind)]; }
  std::uint32_t allocations_of(GpuMemoryKind kind) const { return allocations[static_cast<std::size_t>(kind)]; }
  friend bool operator==(const GpuMemoryUse&, const GpuMemoryUse&) = default;
};

class GpuMemoryLedger {
 public:
  void add(GpuMemoryKind kind, std::uint64_t bytes);
  // Takes out what add put in; more than is held of the kind is a fault and panics.
  void remove(GpuMemoryKind kind, std::uint64_t bytes);
  // Moves one allocation of `bytes` from one kind to another.
  void move(GpuMemoryKind from, GpuMemoryKind to, std::uint64_t bytes);
  const GpuMemoryUse& use() const { return use_; }

 private:
  GpuMemoryUse use_;
};

}  // namespace eng::render
