/*
 * Turns the state of a running level into lines of text and decides when such a report is due.
 * summary_due picks the frames by the level clock, and script_summary_lines reads the script
 * machine, the level records and the staged models to build the lines in a fixed order, headline
 * first. Environment variables switch on the vehicle, actor and thread sections. Building a report
 * also empties the level's trace notes, so it changes the runner it describes.
 */
#include "game/campaign/script_summary.hpp"

#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/env.hpp"
#include "game/campaign/script.hpp"
#include "lsc/vm.hpp"

namespace campaign::script {
namespace {

namespace lvl = lsc::level;

// Whole inches, halves rounded away from zero: (12.5, -0.4, -12.5) gives "(13, 0, -13)".
std::string inches(const lvl::Vec3& v) {
  return fmt::format("({}, {}, {})", std::lround(v[0]), std::lround(v[1]), std::lround(v[2]));
}
template <class T>
std::string opt_text(const std::optional<T>& v) {
  return v ? fmt::format("Some({})", *v) : std::string("None");
}
std::string anim_text(const std::optional<lvl::AnimSlot>& slot, double t) {
  if (!slot) return "None";
  return fmt::format("Some((\"{}\", {:.2f}))", slot->name, lvl::anim_play_fraction(*slot, t));
}

}  // namespace

// True on the frame that crosses a multiple of five seconds: t = 10.01 with dt = 0.02 compares
// floor(9.99 / 5) = 1 with floor(10.01 / 5) = 2, and the next frame compares 2 with 2. A long
// frame that crosses several multiples still gives one report.
bool summary_due(double t, double dt) { return std::floor((t - dt) / 5.0) != std::floor(t / 5.0); }

std::vector<std::string> script_summary_lines(script::LevelRunner& r, double t) {
  std::vector<std::string> out;
  const lvl::LevelState& level = r.level;
  std::vector<std::string> missing;
  // Lists the first 12 names in the container's order; the headline does not show that more were
  // left out.
  for (const auto& [name, count] : r.vm.unknown_builtins) {
    if (missing.size() == 12) break;
    missing.push_back(fmt::format("\"{}\"", name));
  }
  std::string link = "None";
  if (const auto& l = level.player_link)
    link = fmt::format("Some(ent {}, tag {}, ride {})", l->ent, opt_text(l->tag), l->ride);
  out.push_back(fmt::format("script: t={:.0f}s {} threads, {} errors, {} staged, link {}, missing [{}]", t,
                            lsc::vm::vm_live_thread_count(r.vm), r.vm.errors.size(), r.model_ents.size(), link,
                            fmt::join(missing, ", ")));
  // These views point into the machine's error list, which must stay unchanged until they are
  // printed below.
  std::vector<std::string_view> errors;
  for (const std::string& e : r.vm.errors) {
    // Folds only neighbouring repeats, so A A B A is listed as A, B, A. The headline still counts
    // all four.
    if (!errors.empty() && errors.back() == e) continue;
    if (errors.size() == 6) break;
    errors.push_back(e);
  }
  for (std::string_view e : errors) out.push_back(fmt::format("script error: {}", e));
  for (const std::string& line : r.level.trace_lines) out.push_back(fmt::format("script note: {}", line));
  // Each note is reported once, while the errors stay in the machine and can show up again in the
  // next report.
  r.level.trace_lines.clear();
  const bool veh = base::env_present("TARNWICK_VEH_TRACE"), ai = base::env_present("TARNWICK_AI_TRACE");
  for (const lvl::LevelEntity& e : level.entities) {
    if (veh && e.kind == lvl::EntityKind::Vehicle) {
      std::string path = "None";
      if (const auto it = level.vehicles.find(e.id); it != level.vehicles.end())
        path = fmt::format("Some(({}, {}))", it->second.on_path, it->second.speed);
      out.push_back(fmt::format("script vehicle {} {} at {} {}", e.id, e.model, inches(e.origin), path));
    }
    if (ai && e.kind == lvl::EntityKind::Actor) {
      std::string animscript = "None";
      // The text stays "None" unless the entity has an object, its "a" field holds an object and
      // that one's "script" is defined.
      if (const auto obj = lsc::vm::vm_entity_object(r.vm, e.id)) {
        const lsc::ScriptValue a = lsc::vm::vm_get_field(r.vm, *obj, "a");
        if (a.is(lsc::ValueTag::Object)) {
          const lsc::ScriptValue s = lsc::vm::vm_get_field(r.vm, a.obj(), "script");
          if (!s.is(lsc::ValueTag::Undefined)) animscript = fmt::format("Some(\"{}\")", lsc::vm_value_to_text(s));
        }
      }
      out.push_back(fmt::format("script ai {} {} {} at {} goal {} anim {} overlay {} animscript {}", e.id, e.classname,
                                e.model, inches(e.origin), e.goal_pos ? "Some" + inches(*e.goal_pos) : "None",
                                anim_text(e.anim, t), e.anim2 ? fmt::format("Some(\"{}\")", e.anim2->name) : "None",
                                animscript));
    }
  }
  if (const auto filter = base::env_text("TARNWICK_THREADS")) {
    std::size_t n = 0;
    for (const std::string& s : lsc::vm::vm_thread_summaries(r.vm)) {
      if (s.find(*filter) == std::string::npos) continue;
      // Only threads that pass the filter are counted, so at most 20 lines come out.
      if (n++ == 20) break;
      out.push_back(fmt::format("script thread: {}", s));
    }
  }
  for (const lvl::LevelEntity& e : level.entities) {
    // Needs no environment variable; the match is case-sensitive and anywhere in the model name.
    if (e.model.find("luxurysedan") == std::string::npos) continue;
    std::vector<std::string> tags;
    for (const auto& [name, pose] : e.tags) tags.push_back(fmt::format("\"{}\"", name));
    std::vector<std::string> wanted;
    for (const std::string& w : e.wanted_tags) wanted.push_back(fmt::format("\"{}\"", w));
    out.push_back(fmt::format("script: car {} {} at {} anim {} tags [{}] wanted [{}]", e.id, static_cast<int>(e.kind),
                              inches(e.origin), anim_text(e.anim, t), fmt::join(tags, ", "), fmt::join(wanted, ", ")));
  }
  // A link whose entity record is gone gets no line here, though the headline still shows it. The
  // tag reads "None" both when the link names no tag and when the entity holds no pose for it.
  if (const auto& l = level.player_link)
    if (const lvl::LevelEntity* e = lvl::level_entity_record(level, l->ent)) {
      std::string tag = "None";
      if (l->tag)
        if (const auto it = e->tags.find(*l->tag); it != e->tags.end())
          tag = fmt::format("Some({} {})", inches(it->second.offset), inches(it->second.angles));
      out.push_back(fmt::format("script: carried by {} {} at {} {} anim {}; tag {}", e->classname, e->model,
                                inches(e->origin), inches(e->angles), anim_text(e->anim, t), tag));
    }
  return out;
}

}  // namespace campaign::script
