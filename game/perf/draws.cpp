/*
 * Formats renderer figures as log lines and decides when some of them are due. draw_report_lines
 * sums up how a frame's draws were grouped, and gpu_memory_line does the same for memory; both
 * depend only on their arguments. upscaling_lines also remembers, in the caller's UpscalingSeen,
 * the last text of each camera's output, so it reports only changes. The caller has to pass the
 * same object each time.
 */
#include "game/perf/draws.hpp"

#include <fmt/format.h>

namespace perf {
namespace {

using eng::render::DrawPass;
using eng::render::ViewDraws;

// Gives "Some(3)" for a held 3 and "None" for an empty optional.
template <class T>
std::string optional_text(const std::optional<T>& v) {
  return v ? fmt::format("Some({})", *v) : std::string("None");
}

std::string view_line(std::size_t index, const ViewDraws& v) {
  return fmt::format("perf: view {} {}x{} format {} camera order {} shadow {} layers (camera {}, shadow map {}, {})",
                     index, v.size.x, v.size.y, v.format, optional_text(v.camera_order), v.shadow ? "true" : "false",
                     v.camera, optional_text(v.shadow_layer), v.directional ? "directional" : "local");
}

// A camera's output pass: its order, HDR, target, the target's size and how it writes.
std::string output_text(const ViewDraws& v) {
  const std::string target = v.target_image ? fmt::format("Image({})", *v.target_image) : std::string("Window");
  // A target with either side 0 counts as having no size.
  const std::string size =
      v.target_size.x && v.target_size.y ? fmt::format("Some({}x{})", v.target_size.x, v.target_size.y) : "None";
  // The fallback of 0 isn't reached from upscaling_lines, which skips views without a camera
  // order.
  return fmt::format("camera order {}, hdr {}, target {}, size {}, output {}", v.camera_order.value_or(0),
                     v.hdr ? "true" : "false", target, size,
                     v.writes_output ? "Write { blend_state: None, clear_color: Default }" : "Skip");
}

}  // namespace

std::vector<std::string> upscaling_lines(std::span<const ViewDraws> views, float seconds, UpscalingSeen& seen) {
  std::vector<std::string> lines;
  for (const ViewDraws& v : views) {
    if (v.shadow || !v.camera_order) continue;
    // `camera` is used as an index, so the list grows to reach it. New entries are empty strings,
    // which never equal an output text, so a camera's first view is always reported.
    if (seen.outputs.size() <= v.camera) seen.outputs.resize(v.camera + 1);
    std::string now = output_text(v);
    // Compares the finished text, so a difference counts only if it shows in the line.
    if (seen.outputs[v.camera] == now) continue;
    lines.push_back(fmt::format("perf: new upscaling pipeline for view {} at {:.1f} s: {}", v.camera, seconds, now));
    // Moved only after the line above has used it.
    seen.outputs[v.camera] = std::move(now);
  }
  return lines;
}

std::string gpu_memory_line(const eng::render::GpuMemoryUse& use) {
  constexpr double kMiB = 1024.0 * 1024.0;
  std::string line = "perf: gpu memory by kind (MiB):";
  std::uint64_t allocations = 0;
  const char* separator = " ";
  for (std::size_t k = 0; k < eng::render::kGpuMemoryKinds; ++k) {
    // Counted before the skip below, so the allocation total includes kinds that hold no bytes.
    allocations += use.allocations[k];
    if (use.bytes[k] == 0) continue;
    line += fmt::format("{}{} {:.1f}", separator, eng::render::gpu_memory_kind_name(eng::render::GpuMemoryKind(k)),
                        double(use.bytes[k]) / kMiB);
    separator = ", ";
  }
  // The separator changes to a comma after the first kind written, so a space here means none was.
  // With 13107200 bytes of one kind, the line shows 12.5 for it.
  if (*separator == ' ') line += " none";
  line += fmt::format("; total {:.1f} in {} allocations, peak {:.1f}", double(use.total_bytes()) / kMiB, allocations,
                      double(use.peak_bytes) / kMiB);
  return line;
}

// If report 3 drew no views, report 4 can still tell them. The caller has to set `told`
// afterwards, or each later report with views would be due as well.
bool views_due(std::uint32_t report, bool told, std::size_t views) { return report >= 3 && !told && views > 0; }

std::vector<std::string> draw_report_lines(std::span<const ViewDraws> views, bool view_lines) {
  std::vector<std::string> lines;
  if (view_lines)
    for (std::size_t i = 0; i < views.size(); ++i) lines.push_back(view_line(i, views[i]));
  // The busiest opaque pass (the last of equals).
  const ViewDraws* busiest = nullptr;
  for (const ViewDraws& v : views) {
    const auto& opaque = v.passes[static_cast<std::size_t>(DrawPass::Opaque)];
    // A view without an opaque pass is passed over, which also makes the dereference of `busiest`
    // valid. Using >= lets a later view with equal sets win.
    if (opaque && (!busiest || opaque->sets >= busiest->passes[static_cast<std::size_t>(DrawPass::Opaque)]->sets))
      busiest = &v;
  }
  if (busiest)
    lines.push_back(fmt::format("perf: opaque sets split by {} pipelines, {} material bind groups, {} slabs, {} lightmap slabs",
                                busiest->pipelines, busiest->materials, busiest->meshes, busiest->lightmaps));
  // Indexed by pass number, so the order must match DrawPass.
  static constexpr const char* kLabels[eng::render::kDrawPasses] = {"opaque", "alpha", "shadow", "prepass",
                                                                    "prepass alpha"};
  std::vector<std::string> passes;
  for (std::size_t p = 0; p < eng::render::kDrawPasses; ++p) {
    // Views lacking this pass are left out, so the position of a triple isn't the view's index: if
    // only views 0 and 2 have it, the list holds two triples.
    std::vector<std::string> triples;
    for (const ViewDraws& v : views)
      if (const auto& d = v.passes[p]) triples.push_back(fmt::format("{}/{}/{}", d->sets, d->bins, d->unbatchable));
    passes.push_back(fmt::format("{} [{}]", kLabels[p], fmt::join(triples, " ")));
  }
  // A count of 0 is still listed; only views that have no count are left out.
  std::vector<std::uint32_t> transparent;
  for (const ViewDraws& v : views)
    if (v.transparent) transparent.push_back(*v.transparent);
  // Added even with no views, when the lists are empty brackets, so the result always has at least
  // this line.
  lines.push_back(fmt::format("perf: draws (multidraw sets/bins/unbatchable per view), {} views: {}, transparent [{}]",
                              views.size(), fmt::join(passes, ", "), fmt::join(transparent, " ")));
  return lines;
}

}  // namespace perf
