// The machine record, objects, entity objects, loading, linking and the
// diagnostics texts.
#include "lsc/vm.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "lsc/compile.hpp"
#include "lsc/parser.hpp"

namespace lsc {

// Constant-initialised: tables made before dynamic initialisation probe it too.
constinit const FieldTable::Slot FieldTable::kNoSlots[1] = {};

// Appends an entry by linear probing. The id must not be in the table yet: the probe looks for an
// empty slot and does not compare ids. The returned reference lasts until the next add that grows
// the table or an erase that moves entries.
ScriptValue& FieldTable::add(FieldId id) {
  // Keeps at least half of the slots empty, so every probe meets an empty one and ends. With 8
  // slots the fourth entry still fits (4 * 2 = 8) and the fifth doubles the table. An empty table
  // grows here too, before the mask is taken from its size.
  if ((count_ + 1) * 2 > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = home(id, mask);
  while (slots_[i].id != kEmpty) i = (i + 1) & mask;
  slots_[i].id = id;
  ++count_;
  return slots_[i].value;
}

// Removes without leaving a marker: later entries of the same run are moved back, so that find can
// go on stopping at the first empty slot. An unknown id changes nothing.
void FieldTable::erase(FieldId id) {
  if (slots_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = home(id, mask);
  while (slots_[i].id != id) {
    if (slots_[i].id == kEmpty) return;
    i = (i + 1) & mask;
  }
  slots_[i].id = kEmpty;
  // Clears the value as well as the id, so that an empty slot does not keep a text or an array
  // alive.
  slots_[i].value = ScriptValue();
  --count_;
  // Moves back the entries after the hole that would no longer be found.
  for (std::size_t j = (i + 1) & mask; slots_[j].id != kEmpty; j = (j + 1) & mask) {
    const std::size_t k = home(slots_[j].id, mask);
    // An entry stays when its home lies after the hole and no later than its own slot, counted
    // around the end of the table. With 8 slots, the hole at 6 and an entry at 0, home 7 stays,
    // but home 6 must move, as its probe would stop at the hole.
    const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
    if (stays) continue;
    slots_[i].id = slots_[j].id;
    slots_[i].value = std::move(slots_[j].value);
    slots_[j].id = kEmpty;
    // The slot just emptied is the new hole, and the scan goes on from there until the run ends.
    i = j;
  }
}

// Sizes go 8, 16, 32 and so on, always a power of two, which the masks depend on. Positions depend
// on the mask, so the entries are placed anew instead of copied slot by slot.
void FieldTable::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_ = std::vector<Slot>(old.empty() ? 8 : old.size() * 2);
  point();
  // Tallies just the added slots, since the earlier ones were counted when they were made: going
  // from 8 to 16 adds 8 slots' worth.
  value_memory::add(static_cast<std::int64_t>((slots_.size() - old.size()) * sizeof(Slot)));
  const std::size_t mask = slots_.size() - 1;
  for (Slot& s : old) {
    if (s.id == kEmpty) continue;
    std::size_t i = home(s.id, mask);
    while (slots_[i].id != kEmpty) i = (i + 1) & mask;
    slots_[i].id = s.id;
    slots_[i].value = std::move(s.value);
  }
}

}  // namespace lsc

namespace lsc::vm {

// Gives "size" its id before any script is compiled; vm_field_id then answers the same id wherever
// a script names that field.
Vm::Vm() { size_field = vm_field_id(*this, "size"); }

Vm vm_new() {
  Vm vm;
  vm.level_obj = vm_new_object(vm, ObjKind::Level);
  vm.game_obj = vm_new_object(vm, ObjKind::Game);
  vm.anim_obj = vm_new_object(vm, ObjKind::Anim);
  return vm;
}

void vm_use_game_bounds(Vm& vm) { vm.run_time_budget = kGameRunTimeBudget; }

// An object's id is its index in vm.objects. Shutting an entity down marks its object but does not
// take it out of the list, so the ids of other objects stay valid.
ObjId vm_new_object(Vm& vm, ObjKind kind, std::uint64_t entity) {
  vm.objects.emplace_back();
  vm.objects.back().kind = kind;
  vm.objects.back().entity = entity;
  return static_cast<ObjId>(vm.objects.size() - 1);
}

std::optional<ObjId> vm_entity_object(const Vm& vm, std::uint64_t entity) {
  auto it = vm.entity_objects.find(entity);
  if (it == vm.entity_objects.end()) return std::nullopt;
  return it->second;
}

// Keeps one object per entity, so repeated calls give the same id and scripts see the same fields.
// After vm_entity_shutdown the entity is unknown again and gets a fresh object.
ScriptValue vm_entity_object_or_new(Vm& vm, std::uint64_t entity) {
  if (auto id = vm_entity_object(vm, entity)) return ScriptValue::of_object(*id);
  ObjId id = vm_new_object(vm, ObjKind::Entity, entity);
  vm.entity_objects.emplace(entity, id);
  return ScriptValue::of_object(id);
}

// None for a value that is no object, an id out of range or an object of another kind. A removed
// object still stores its entity number but no longer counts as an entity here.
std::optional<std::uint64_t> value_entity_id(const Vm& vm, const ScriptValue& v) {
  if (!v.is(ValueTag::Object) || v.obj() >= vm.objects.size()) return std::nullopt;
  const ScriptObject& o = vm.objects[v.obj()];
  if (o.kind != ObjKind::Entity) return std::nullopt;
  return o.entity;
}

// Ends an entity's object in a fixed order: forget the mapping, notify, stop the threads still
// waiting on it, then mark it. The object is still of kind Entity while the notifications go out.
void vm_entity_shutdown(Vm& vm, std::uint64_t entity) {
  auto it = vm.entity_objects.find(entity);
  if (it == vm.entity_objects.end()) return;
  ObjId id = it->second;
  vm.entity_objects.erase(it);
  vm_notify(vm, id, "entityshutdown", {});
  // Copies the event names out before the first of them is sent, so the thread lists are not being
  // walked while vm_notify works on the machine. The set gives one notification per name, however
  // many threads end on it.
  std::set<std::string> events;
  for (const auto& t : vm.threads)
    for (const EndOn& e : t->endons)
      if (e.obj == id) events.insert(e.event);
  for (const std::string& e : events) vm_notify(vm, id, e, {});
  for (auto& t : vm.threads) {
    // A thread still waiting for some other event of this object could not be woken by it any
    // more, so it is ended and its wait texts are let go.
    if (t->state == ThreadState::Notify && t->wait_obj == id) {
      t->state = ThreadState::Done;
      t->wait_event = Text();
      t->wait_match.reset();
    }
  }
  // From here on vm_set_field_id drops writes to the object, while its old fields can still be
  // read through the id.
  vm.objects[id].kind = ObjKind::Removed;
}

// Interns a field name. The id is the name's index in field_names, so the list and the map must
// grow together.
FieldId vm_field_id(Vm& vm, std::string_view field) {
  if (auto it = vm.field_ids.find(field); it != vm.field_ids.end()) return it->second;
  const FieldId id = static_cast<FieldId>(vm.field_names.size());
  vm.field_names.emplace_back(field);
  vm.field_ids.emplace(std::string(field), id);
  return id;
}

// Looks up without interning, so reading a field name that no one has used adds nothing to the
// machine.
std::optional<FieldId> vm_known_field_id(const Vm& vm, std::string_view field) {
  auto it = vm.field_ids.find(field);
  if (it == vm.field_ids.end()) return std::nullopt;
  return it->second;
}

ScriptValue vm_get_field_id(const Vm& vm, ObjId obj, FieldId field) {
  if (obj >= vm.objects.size()) return {};
  const ScriptValue* v = vm.objects[obj].fields.find(field);
  return v ? *v : ScriptValue();
}

// Storing Undefined erases the field, so an unset field and one set to Undefined look the same to
// vm_get_field_id. An id out of range or a removed object is ignored without an error.
void vm_set_field_id(Vm& vm, ObjId obj, FieldId field, ScriptValue value) {
  if (obj >= vm.objects.size()) return;
  ScriptObject& o = vm.objects[obj];
  if (o.kind == ObjKind::Removed) return;
  if (value.is_undefined())
    o.fields.erase(field);
  else
    o.fields.slot(field) = std::move(value);
}

ScriptValue vm_get_field(const Vm& vm, ObjId obj, std::string_view field) {
  auto id = vm_known_field_id(vm, field);
  return id ? vm_get_field_id(vm, obj, *id) : ScriptValue();
}

void vm_set_field(Vm& vm, ObjId obj, std::string_view field, ScriptValue value) {
  if (value.is_undefined()) {
    // A name without an id cannot be set on any object, so there is nothing to erase and no reason
    // to intern it.
    if (auto id = vm_known_field_id(vm, field)) vm_set_field_id(vm, obj, *id, std::move(value));
    return;
  }
  vm_set_field_id(vm, obj, vm_field_id(vm, field), std::move(value));
}

// Numbers the values from 0 by the entries stored so far, not by their place in the input. An
// Undefined value stores nothing, so the ones after it close up: 5, Undefined, 7 becomes 0: 5 and
// 1: 7.
ScriptValue vm_array_from_values(std::vector<ScriptValue> values) {
  ScriptValue out = ScriptValue::new_array();
  Array& a = out.array_mut();
  for (ScriptValue& v : values)
    vm_array_insert(a, ArrayKey::of_int(static_cast<std::int32_t>(a.entries.size())), std::move(v));
  return out;
}

ScriptValue vm_float_array(std::span<const float> values) {
  std::vector<ScriptValue> v;
  v.reserve(values.size());
  for (float f : values) v.push_back(ScriptValue::of_float(f));
  return vm_array_from_values(std::move(v));
}

ScriptValue vm_float_array_matching(std::span<const NamedFloat> records, std::string_view name) {
  std::vector<ScriptValue> v;
  for (const NamedFloat& r : records)
    if (r.name == name) v.push_back(ScriptValue::of_float(r.value));
  return vm_array_from_values(std::move(v));
}

ScriptValue vm_object_array(std::vector<ObjId> ids) {
  std::vector<ScriptValue> v;
  v.reserve(ids.size());
  for (ObjId id : ids) v.push_back(ScriptValue::of_object(id));
  return vm_array_from_values(std::move(v));
}

// May add objects to the machine, for entities that have none yet. An entity listed twice gives
// two elements with the same object.
ScriptValue vm_entity_array(Vm& vm, std::vector<std::uint64_t> entities) {
  std::vector<ScriptValue> v;
  v.reserve(entities.size());
  for (std::uint64_t e : entities) v.push_back(vm_entity_object_or_new(vm, e));
  return vm_array_from_values(std::move(v));
}

// ---- loading and linking ----

std::string normalize_path(std::string_view path) {
  while (path.size() >= 4 && path.substr(path.size() - 4) == ".lsc") path.remove_suffix(4);
  std::string out(path);
  for (char& c : out) {
    if (c == '/') c = '\\';
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// Parses, compiles and checks before it changes the machine, so each error return leaves it as it
// was. Loading a path again replaces the file's record, but the earlier functions keep their ids,
// and calls already bound to them still reach them.
base::Result<void> lsc_compile_script(Vm& vm, std::string_view path, std::string_view source) {
  auto parsed = parse_file(source);
  if (!parsed) return base::fail(std::move(parsed).error());
  std::string norm = normalize_path(path);
  // Compile everything first so that a failing function leaves the machine unchanged.
  std::vector<CompiledFunction> compiled;
  compiled.reserve(parsed->functions.size());
  for (const FuncDef& def : parsed->functions) {
    auto fn = compile_function(def, norm);
    if (!fn) return base::fail(std::move(fn).error());
    compiled.push_back(std::move(*fn));
  }
  // The interpreter counts on these of every function's code.
  for (const CompiledFunction& fn : compiled) {
    if (fn.code.empty() || fn.code.back().op != Op::Return)
      return base::fail("compiled code without a closing return");
    const std::size_t locals = std::max(fn.param_count, fn.local_count);
    for (const Instr& in : fn.code) {
      const bool jump = in.op == Op::Jump || in.op == Op::JumpIfFalse || in.op == Op::AndJump || in.op == Op::OrJump;
      // The target may be the closing Return but not the position after it, as execution would
      // then leave the code.
      if (jump && in.n.u >= fn.code.size()) return base::fail("compiled code with a jump past its end");
      // Only Jump goes back: the interpreter checks its budget there.
      const std::size_t at = static_cast<std::size_t>(&in - fn.code.data());
      // A jump to itself counts as backward: at position 10, target 10 is refused and 11 is
      // accepted.
      if (jump && in.op != Op::Jump && in.n.u <= at) return base::fail("compiled code with a conditional jump back");
      const bool local = in.op == Op::LoadLocal || in.op == Op::LocalBinary ||
                         (in.op == Op::Assign && in.a == static_cast<std::uint8_t>(AssignRoot::Local));
      if (local && in.slot >= locals) return base::fail("compiled code with a local past its frame");
    }
  }
  ScriptFile file;
  file.path = Text(norm);
  file.includes = std::move(parsed->includes);
  file.animtree = std::move(parsed->animtree);
  for (CompiledFunction& fn : compiled) {
    fn.frame_locals = std::max(fn.param_count, fn.local_count);
    // What the code's instructions count against the budget, run once each.
    std::size_t length = 0;
    for (const Instr& in : fn.code) length += op_weight(in.op);
    // A function whose weights add up to 100 gets the budget less 102. The test comes first so
    // that the subtraction cannot go below zero; code too long for the budget gets 0.
    fn.run_limit = length + 2 < kInstructionBudget ? static_cast<std::uint32_t>(kInstructionBudget - length - 2) : 0;
    // Replaces field names by ids once at load, so running the code needs no name lookup. It comes
    // after the last error return because it can add names to the machine.
    for (Instr& in : fn.code) {
      if (in.op == Op::GetField) in.n.u = vm_field_id(vm, in.text.view());
      else if (in.op == Op::Assign && in.path.size()) in.n.u = vm_field_id(vm, in.path.view());
    }
  }
  for (std::size_t i = 0; i < compiled.size(); ++i) {
    FuncId id = static_cast<FuncId>(vm.functions.size());
    // Functions are held by pointer, so growing the list does not move them in memory.
    // function_files must grow in step, as vm_link reads it by function id.
    vm.functions.push_back(std::make_unique<CompiledFunction>(std::move(compiled[i])));
    vm.function_files.push_back(file.path);
    // compiled was filled in the order of the parsed functions, so index i names the same function
    // in both. If a name occurs twice, the later one is kept.
    file.functions[parsed->functions[i].name] = id;
  }
  vm.files.insert_or_assign(norm, std::move(file));
  return {};
}

namespace {
// A callee bound to script function `func`; a call without `thread` gets the
// threaded loop's own entry for script calls.
void bind_function(Instr& in, FuncId func) {
  in.callee = CalleeKind::Func;
  in.n.u = func;
  if (in.op == Op::Call && !(in.flags & kThreadFlag))
    in.xop = (in.flags & kMethodFlag) ? Entry::CallMethod : Entry::CallFunc;
}
// A callee that is no script function: a call of one of the language's own
// builtins keeps its number.
void bind_builtin(Instr& in) {
  // The number is stored plus one so that 0 can mean "no such builtin": builtin 0 is stored as 1.
  // A PushFunc keeps 0.
  in.callee = CalleeKind::Builtin;
  in.n.u = 0;
  if (in.op != Op::Call) return;
  if (auto number = common_builtin_number(in.text.view())) in.n.u = *number + 1u;
}
}  // namespace

// Binds the calls and function references that are still unresolved, and answers the
// path-qualified names it could not find. Bound instructions are passed over on a later run,
// including those bound as builtins for want of a function, so the files a script refers to should
// be loaded before linking.
std::vector<std::string> vm_link(Vm& vm) {
  std::vector<std::string> missing;
  for (std::size_t id = 0; id < vm.functions.size(); ++id) {
    const ScriptFile* own = nullptr;
    if (auto it = vm.files.find(vm.function_files[id].view()); it != vm.files.end()) own = &it->second;
    for (Instr& in : vm.functions[id]->code) {
      if ((in.op != Op::Call && in.op != Op::PushFunc) || in.callee != CalleeKind::Unresolved) continue;
      std::string_view name = in.text.view();
      if (in.flags & kHasPathFlag) {
        std::optional<FuncId> found;
        // A name with a path is sought in that file alone, not in the caller's own file or its
        // includes.
        if (auto f = vm.files.find(normalize_path(in.path.view())); f != vm.files.end()) {
          if (auto fn = f->second.functions.find(name); fn != f->second.functions.end()) found = fn->second;
        }
        if (found) {
          bind_function(in, *found);
        } else {
          missing.push_back(std::string(in.path.view()) + "::" + std::string(name));
          bind_builtin(in);
        }
        continue;
      }
      std::optional<FuncId> found;
      if (own) {
        if (auto fn = own->functions.find(name); fn != own->functions.end()) found = fn->second;
        // The function's own file wins over its includes, and an earlier include over a later one.
        // Includes of an included file are not followed, and one that is not loaded is skipped.
        for (std::size_t i = 0; !found && i < own->includes.size(); ++i) {
          auto f = vm.files.find(own->includes[i]);
          if (f == vm.files.end()) continue;
          if (auto fn = f->second.functions.find(name); fn != f->second.functions.end()) found = fn->second;
        }
      }
      if (found) {
        bind_function(in, *found);
      } else {
        // A plain name found nowhere is not reported as missing, since it may be a builtin.
        bind_builtin(in);
      }
    }
  }
  std::sort(missing.begin(), missing.end());
  // unique drops neighbouring duplicates, so it needs the sort before it; a name called from many
  // places is then listed once.
  missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
  return missing;
}

std::optional<FuncId> vm_find_function(const Vm& vm, std::string_view path, std::string_view name) {
  auto f = vm.files.find(normalize_path(path));
  if (f == vm.files.end()) return std::nullopt;
  auto fn = f->second.functions.find(name);
  if (fn == f->second.functions.end()) return std::nullopt;
  return fn->second;
}

// ---- diagnostics ----

std::uint32_t frame_line(const Frame& f) {
  // Takes pc as already past the instruction being run, so pc 5 reads the line of instruction 4. A
  // frame at pc 0 reads the first entry, and a position without a line gives 0.
  std::size_t pos = f.pc == 0 ? 0 : f.pc - 1;
  return pos < f.fn->lines.size() ? f.fn->lines[pos] : 0;
}

std::string object_description(const Vm& vm, ObjId id) {
  if (id >= vm.objects.size()) return "freed";
  const ScriptObject& o = vm.objects[id];
  switch (o.kind) {
    case ObjKind::Entity:
      // Reads like "ent 12 (door)"; an entity without a targetname shows "undefined" in the
      // brackets.
      return "ent " + std::to_string(o.entity) + " (" + vm_value_to_text(vm_get_field(vm, id, "targetname")) + ")";
    case ObjKind::Removed: return "removed ent " + std::to_string(o.entity);
    case ObjKind::Struct: return "Struct";
    case ObjKind::Level: return "Level";
    case ObjKind::Game: return "Game";
    case ObjKind::Anim: return "Anim";
  }
  return "freed";
}

namespace {
// A 64-bit float in plain decimal that always shows a fraction ("12.5", "3.0").
std::string double_text(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  // Large enough for any finite double: the longest shortest-form fixed texts, those of very small
  // numbers, stay under 350 characters. That is why the conversion's error code is not looked at.
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  std::string s(buf, r.ptr);
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}
}  // namespace

// Gives a line such as "main:12 > open:3 <- Sleep(12.5)", with the frames in stored order, or none
// for a thread that is done.
std::optional<std::string> thread_summary(const Vm& vm, const Thread& t) {
  if (t.state == ThreadState::Done) return std::nullopt;
  std::string s;
  for (std::size_t i = 0; i < t.frames.size(); ++i) {
    if (i) s += " > ";
    s += t.frames[i].fn->name.view();
    s += ':';
    s += std::to_string(frame_line(t.frames[i]));
  }
  s += " <- ";
  switch (t.state) {
    case ThreadState::Ready: s += "Ready"; break;
    case ThreadState::FrameEnd: s += "FrameEnd"; break;
    case ThreadState::Sleep: s += "Sleep(" + double_text(t.wake_time) + ")"; break;
    case ThreadState::Notify:
      s += "waittill ";
      s += t.wait_event.view();
      s += " on ";
      s += object_description(vm, t.wait_obj);
      s += ' ';
      s += t.wait_match ? "Some(" + debug_quote(vm_value_to_text(*t.wait_match)) + ")" : std::string("None");
      break;
    case ThreadState::Done: break;
  }
  return s;
}

std::vector<std::string> vm_thread_summaries(const Vm& vm) {
  std::vector<std::string> out;
  for (const auto& t : vm.threads)
    if (auto s = thread_summary(vm, *t)) out.push_back(std::move(*s));
  return out;
}

std::size_t vm_live_thread_count(const Vm& vm) {
  std::size_t n = 0;
  // Finished threads can still be in the list, so its size would count too many; the comparison
  // adds 1 or 0.
  for (const auto& t : vm.threads) n += t->state != ThreadState::Done;
  return n;
}

bool vm_thread_waits_for(const Vm& vm, ObjId obj, std::string_view event) {
  for (const auto& t : vm.threads)
    if (t->state == ThreadState::Notify && t->wait_obj == obj && t->wait_event.view() == event) return true;
  return false;
}

std::string vm_current_backtrace(const Vm& vm) {
  // The running index is checked against the list before use; with no thread running the text is
  // empty.
  if (!vm.running || *vm.running >= vm.threads.size()) return {};
  const Thread& t = *vm.threads[*vm.running];
  std::string s;
  for (std::size_t i = 0; i < t.frames.size(); ++i) {
    if (i) s += " > ";
    s += t.frames[i].fn->name.view();
    s += ':';
    s += std::to_string(frame_line(t.frames[i]));
  }
  return s;
}

}  // namespace lsc::vm
