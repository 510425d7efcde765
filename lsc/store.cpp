// The field and store rules: reading a field of any value, and writing
// along a path of fields and keys into objects and arrays.
#include "lsc/machine.hpp"

namespace lsc::vm {

base::Result<ScriptValue> value_field_get(Vm& vm, ScriptHost& host, const ScriptValue& v,
                                                        std::string_view field) {
  switch (v.tag()) {
    case ValueTag::Undefined: return base::fail("field " + std::string(field) + " of undefined");
    case ValueTag::Vector: return base::fail("field " + std::string(field) + " of a vector");
    case ValueTag::Str:
    case ValueTag::IStr:
      if (field == "size") return ScriptValue::of_int(static_cast<std::int32_t>(v.text().char_count()));
      return ScriptValue();
    case ValueTag::Array:
      if (field == "size") return ScriptValue::of_int(static_cast<std::int32_t>(v.array().entries.size()));
      return ScriptValue();
    case ValueTag::Object: {
      ObjId id = v.obj();
      if (id >= vm.objects.size()) return ScriptValue();
      if (vm.objects[id].kind == ObjKind::Entity) {
        std::uint64_t e = vm.objects[id].entity;
        if (auto r = host.get_field(vm, e, field)) return std::move(*r);
      }
      return vm_get_field(vm, id, field);
    }
    default: return ScriptValue();
  }
}

base::Result<ScriptValue> value_field_get_id(Vm& vm, ScriptHost& host, const ScriptValue& v, FieldId field) {
  if (!v.is(ValueTag::Object)) return value_field_get(vm, host, v, vm_field_name(vm, field));
  const ObjId id = v.obj();
  if (id >= vm.objects.size()) return ScriptValue();
  if (vm.objects[id].kind == ObjKind::Entity) {
    if (auto r = host.get_field(vm, vm.objects[id].entity, vm_field_name(vm, field))) return std::move(*r);
  }
  return vm_get_field_id(vm, id, field);
}

namespace {
// True when storing along `keys` into `c` meets no object and no bad key or container.
bool path_cannot_fail(const ScriptValue& c, std::span<const ScriptValue> keys) {
  const ScriptValue* cur = &c;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!cur || cur->is_undefined()) {
      // New arrays all the way down: only the keys matter.
      for (std::size_t j = i; j < keys.size(); ++j)
        if (!array_key_of(keys[j])) return false;
      return true;
    }
    if (!cur->is(ValueTag::Array)) return false;
    auto key = array_key_of(keys[i]);
    if (!key) return false;
    if (i + 1 == keys.size()) return true;
    auto pos = array_find(cur->array(), *key);
    cur = pos ? &cur->array().entries[*pos].second : nullptr;
  }
  return true;
}
}  // namespace

void object_field_set(Vm& vm, ScriptHost& host, ObjId obj, FieldId field, ScriptValue value) {
  if (obj < vm.objects.size() && vm.objects[obj].kind == ObjKind::Entity &&
      host.set_field(vm, vm.objects[obj].entity, vm_field_name(vm, field), value))
    return;
  vm_set_field_id(vm, obj, field, std::move(value));
}

base::Result<void> object_path_set(Vm& vm, ScriptHost& host, ObjId obj,
                                                 std::span<const ScriptValue> keys, ScriptValue value) {
  while (true) {
    if (keys.empty()) return {};
    std::string scratch;
    std::string_view field = keys[0].is_text() ? keys[0].text().view() : (scratch = vm_value_to_text(keys[0]));
    bool entity = obj < vm.objects.size() && vm.objects[obj].kind == ObjKind::Entity;
    if (keys.size() == 1) {
      if (entity && host.set_field(vm, vm.objects[obj].entity, field, value)) return {};
      vm_set_field(vm, obj, field, std::move(value));
      return {};
    }
    ScriptValue c = vm_get_field(vm, obj, field);
    if (c.is(ValueTag::Object)) {
      obj = c.obj();
      keys = keys.subspan(1);
      continue;
    }
    if (entity && c.is_undefined()) {
      if (auto h = host.get_field(vm, vm.objects[obj].entity, field)) c = std::move(*h);
    }
    // When the write cannot fail, let it change the field's array in place
    // instead of copying it (the field map would otherwise hold a second share).
    if (c.is(ValueTag::Array) && vm.objects[obj].kind != ObjKind::Removed && path_cannot_fail(c, keys.subspan(1))) {
      auto& f = vm.objects[obj].fields;
      const FieldId id = vm_field_id(vm, field);
      if (ScriptValue* held = f.find(id); held && held->is(ValueTag::Array) && held->same_array(c)) {
        c = ScriptValue();
        auto r = value_path_set(vm, host, *held, keys.subspan(1), std::move(value));
        // The nested step may have run host code that added fields: look the field up again.
        if (ScriptValue* again = vm.objects[obj].fields.find(id); again && again->is_undefined())
          vm.objects[obj].fields.erase(id);
        return r;
      }
    }
    auto r = value_path_set(vm, host, c, keys.subspan(1), std::move(value));
    if (!r) return r;
    vm_set_field(vm, obj, field, std::move(c));
    return {};
  }
}

base::Result<void> value_path_set(Vm& vm, ScriptHost& host, ScriptValue& target,
                                                std::span<const ScriptValue> keys, ScriptValue value) {
  if (keys.empty()) {
    target = std::move(value);
    return {};
  }
  if (target.is_undefined()) target = ScriptValue::new_array();
  if (target.is(ValueTag::Object)) return object_path_set(vm, host, target.obj(), keys, std::move(value));
  if (!target.is(ValueTag::Array)) return base::fail("index into " + std::string(type_name(target)));
  auto key = array_key_of(keys[0]);
  if (!key) return base::fail("array key of " + std::string(type_name(keys[0])));
  Array& a = target.array_mut();
  if (keys.size() == 1) {
    vm_array_insert(a, *key, std::move(value));
    return {};
  }
  ScriptValue inner;
  if (auto pos = array_find(a, *key)) inner = std::move(a.entries[*pos].second);
  auto r = value_path_set(vm, host, inner, keys.subspan(1), std::move(value));
  // The nested step may have run host code that touched this array: look it up again.
  Array& again = target.array_mut();
  vm_array_insert(again, *key, std::move(inner));
  return r;
}


}  // namespace lsc::vm
