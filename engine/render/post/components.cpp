/*
 * Copies one entity's effect components from the world into a PostEffects, one optional for each
 * component type. The type to look up is deduced from the optional passed in, so a call needs only
 * the destination field. lit_copy_target is no component and keeps the value it had.
 */
#include "engine/render/post/components.hpp"

namespace eng {

namespace {
template <class C>
void copy_if_present(const World& world, Entity e, std::optional<C>& out) {
  // A missing component clears its slot, so an effect removed from the entity does not linger when
  // `out` is reused.
  if (const C* c = world.get<C>(e))
    out = *c;
  else
    out.reset();
}
}  // namespace

void extract_post_effects(const World& world, Entity e, render::PostEffects& out) {
  copy_if_present(world, e, out.tonemapping);
  copy_if_present(world, e, out.color_grading);
  copy_if_present(world, e, out.deband_dither);
  copy_if_present(world, e, out.bloom);
  copy_if_present(world, e, out.auto_exposure);
  copy_if_present(world, e, out.fxaa);
  copy_if_present(world, e, out.smaa);
  copy_if_present(world, e, out.taa);
  copy_if_present(world, e, out.cas);
  copy_if_present(world, e, out.depth_of_field);
  copy_if_present(world, e, out.motion_blur);
  copy_if_present(world, e, out.chromatic_aberration);
  copy_if_present(world, e, out.vignette);
  copy_if_present(world, e, out.lens_distortion);
  copy_if_present(world, e, out.film_grain);
  copy_if_present(world, e, out.ssao);
  copy_if_present(world, e, out.contact_shadows);
  copy_if_present(world, e, out.render_scale);
  copy_if_present(world, e, out.volumetric_fog);
  copy_if_present(world, e, out.god_rays);
  copy_if_present(world, e, out.screen_grade);
}

}  // namespace eng
