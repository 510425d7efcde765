#include "game/perf/draws.hpp"

#include <fmt/format.h>

namespace perf {
namespace {

using eng::render::DrawPass;
using eng::render::ViewDraws;

template <class T>
std::string optional_text(const std::optional<T>& v) {
  return v ? fmt::format("Some({})", *v) : std::string("None");
}

std::string view_line(std::size_t index, const ViewDraws& v) {
  return fmt::format("perf: view {} {}x{} format {} camera order {} shadow {} layers (camera {}, shadow map {}, {})",
                     index, v.size.x, v.size.y, v.format, optional_text(v.camera_order), v.shadow ? "true" : "false",
                     v.camera, optional_text(v.shadow_layer), v.directional ? "directional" : "local");
}

}  // namespace

std::vector<std::string> draw_report_lines(std::span<const ViewDraws> views, bool view_lines) {
  std::vector<std::string> lines;
  if (view_lines)
    for (std::size_t i = 0; i < views.size(); ++i) lines.push_back(view_line(i, views[i]));
  // The busiest opaque pass (the last of equals).
  const ViewDraws* busiest = nullptr;
  for (const ViewDraws& v : views) {
    const auto& opaque = v.passes[static_cast<std::size_t>(DrawPass::Opaque)];
    if (opaque && (!busiest || opaque->sets >= busiest->passes[static_cast<std::size_t>(DrawPass::Opaque)]->sets))
      busiest = &v;
  }
  if (busiest)
    lines.push_back(fmt::format("perf: opaque sets split by {} pipelines, {} material bind groups, {} slabs, {} lightmap slabs",
                                busiest->pipelines, busiest->materials, busiest->meshes, busiest->lightmaps));
  static constexpr const char* kLabels[eng::render::kDrawPasses] = {"opaque", "alpha", "shadow", "prepass",
                                                                    "prepass alpha"};
  std::vector<std::string> passes;
  for (std::size_t p = 0; p < eng::render::kDrawPasses; ++p) {
    std::vector<std::string> triples;
    for (const ViewDraws& v : views)
      if (const auto& d = v.passes[p]) triples.push_back(fmt::format("{}/{}/{}", d->sets, d->bins, d->unbatchable));
    passes.push_back(fmt::format("{} [{}]", kLabels[p], fmt::join(triples, " ")));
  }
  std::vector<std::uint32_t> transparent;
  for (const ViewDraws& v : views)
    if (v.transparent) transparent.push_back(*v.transparent);
  lines.push_back(fmt::format("perf: draws (multidraw sets/bins/unbatchable per view), {} views: {}, transparent [{}]",
                              views.size(), fmt::join(passes, ", "), fmt::join(transparent, " ")));
  return lines;
}

}  // namespace perf
