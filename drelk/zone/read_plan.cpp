// The read plan: everything a schema-driven walk asks of the schema,
// answered once when the schema loads (the scope lookup of each member's
// rules through its enclosing structs done beforehand, for every chain of
// nested members).
#include "drelk/zone/read_plan.hpp"

#include <algorithm>

#include "base/env.hpp"
#include "drelk/zone/embedded_schema.hpp"

namespace drelk {

// The members an asset's name is taken from, in this order, else the
// "name" of the first "window" struct.
const std::array<GenericName, 5>& asset_name_members() {
  // name_places uses positions in this array as indices into HeadPlan::name_steps, so a change of
  // order or length here must be matched there.
  static const std::array<GenericName, 5> names = {GenericName("name"), GenericName("aliasName"),
                                                   GenericName("szInternalName"), GenericName("fontName"),
                                                   GenericName("filename")};
  return names;
}
const GenericName& window_member() {
  static const GenericName window("window");
  return window;
}

}  // namespace drelk

namespace drelk::zone::schema {
namespace {

// A null pointer member: its name and the empty value of its kind (the
// member comes value-made, holding empty structs).
void null_member(const StepPlan& step, GenericMember& m) {
  m.name = step.name;
  // The numbers are those fill() gives to null_kind: 2 and 3 for one string or a list, 4 and 5 for
  // one asset or a list. Kind 0 keeps the value as it came.
  switch (step.null_kind) {
    case 2: make_in_fresh<gv::String>(m.value); break;
    case 3: make_in_fresh<gv::Strings>(m.value); break;
    case 4: make_in_fresh<gv::Asset>(m.value); break;
    case 5: make_in_fresh<gv::Assets>(m.value); break;
    default: break;
  }
}

// Multiplies the dimensions of both lists: {2, 3} and {4} give 24. Empty lists or a zero dimension
// give 1, so a plain member counts as one element.
std::uint64_t product_at_least_1(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b = {}) {
  std::uint64_t p = 1;
  for (std::uint32_t d : a) p = std::min<std::uint64_t>(p * d, 1ull << 40);
  for (std::uint32_t d : b) p = std::min<std::uint64_t>(p * d, 1ull << 40);
  return p == 0 ? 1 : p;
}


// Fills a ReadPlan from a schema in one pass of build(). The plan's parts point at each other and
// into the schema, so the plan's nodes, rules and exprs containers must not move their elements
// when they grow.
class PlanBuilder {
 public:
  PlanBuilder(const Schema& s, ReadPlan& p) : s_(s), p_(p) {}

  void build() {
    // Ids are positions in type_names. They come first because expressions, roots and heads are
    // all built from them.
    for (const auto& [name, def] : s_.types) {
      p_.type_ids.emplace(name, static_cast<std::uint32_t>(p_.type_names.size()));
      p_.type_names.push_back(name);
    }
    // Must finish before any rule is planned, since compiling an expression is handed
    // types_with_member.
    for (const auto& [name, def] : s_.types) collect_member_names(name, def);
    for (const auto& [name, rules] : s_.rules)
      for (const auto& [key, mr] : rules.members) rules_plan(&mr);
    p_.roots.assign(p_.type_names.size(), nullptr);
    // Roots first, filled after, so that pointees can name any root.
    std::vector<NodePlan*> pending(p_.type_names.size(), nullptr);
    // A type that holds no pointers gets no node, and its null root is how name_places and
    // pointee_plan recognise it.
    for (std::uint32_t id = 0; id < p_.type_names.size(); ++id) {
      const TypeDef* def = s_.type(p_.type_names[id]);
      if (!def || !schema_holds_pointers(s_, p_.type_names[id])) continue;
      NodePlan& n = p_.nodes.emplace_back();
      pending[id] = &n;
      p_.roots[id] = &n;
    }
    for (std::uint32_t id = 0; id < p_.type_names.size(); ++id) {
      if (!pending[id]) continue;
      // A root's chain is just itself with an empty prefix, so rules of types that merely point to
      // it are not consulted.
      std::vector<Link> chain{{id, std::string()}};
      fill(*pending[id], chain);
    }
    for (std::uint32_t t = 0; t < kAssetTypeCount; ++t) {
      const std::string_view name = schema_type_of_asset(t);
      // UINT32_MAX marks an asset type with no schema type. id_of gives the same value for a name
      // the schema lacks.
      p_.asset_type_ids[t] = name.empty() ? UINT32_MAX : id_of(name);
    }
    p_.heads.resize(p_.type_names.size());
    for (std::uint32_t id = 0; id < p_.type_names.size(); ++id) {
      const std::string_view name = p_.type_names[id];
      HeadPlan& h = p_.heads[id];
      h.def = s_.type(name);
      if (!h.def) continue;
      const Rules* rules = s_.rules_of(name);
      // True when the type's own block rule names block number 0.
      h.temp = rules && rules->type.block && block_number_of_name(*rules->type.block) == 0;
      h.align = std::max<std::uint32_t>(h.def->align, 1);
      // An explicit allocalign replaces the type's alignment, even by a smaller one. Both are
      // raised to at least 1, so a zero never reaches the plan.
      if (rules && rules->type.allocalign) h.align = std::max<std::uint32_t>(*rules->type.allocalign, 1);
      h.sized = schema_has_arraysize(s_, name);
      h.size = schema_type_layout(s_.types, name).size;
      name_places(p_.roots[id], h);
    }
  }

 private:
  // One enclosing struct in a chain, outermost first. The prefix is the member path from that
  // struct down to the innermost one. For a struct A whose member b is a B, the chain is {A, "b"},
  // {B, ""}, and member c is sought as "c" in B, then as b joined with c in A.
  struct Link {
    std::uint32_t type_id;
    std::string prefix;
  };

  // Finds in advance which steps can supply an asset's name. This works only if each instance has
  // the same members, so a union or a step with a condition returns early and leaves names_fixed
  // as it was.
  static void name_places(const NodePlan* root, HeadPlan& h) {
    if (!root) {
      h.names_fixed = true;  // a struct without pointers has no members
      return;
    }
    if (root->is_union) return;
    for (const StepPlan& step : root->steps)
      if (step.rules && step.rules->has_condition) return;
    h.names_fixed = true;
    h.member_count = static_cast<std::uint32_t>(root->steps.size());
    // Goes backwards so that the earliest step wins when a name repeats: with "name" at steps 2
    // and 5, 5 is stored first and then overwritten by 2.
    for (std::size_t i = root->steps.size(); i-- > 0;) {
      const GenericName& n = root->steps[i].name;
      for (std::size_t k = 0; k < h.name_steps.size(); ++k)
        if (n == asset_name_members()[k]) h.name_steps[k] = static_cast<std::int32_t>(i);
      if (n == window_member()) h.window_step = static_cast<std::int32_t>(i);
    }
  }

  // Records, for each member name, the types that have it, either directly or through unnamed and
  // anonymous members. The types are handled one after another, so an id already in a list is at
  // its end and checking back() is enough.
  void collect_member_names(std::string_view root, const TypeDef& def, int depth = 0) {
    if (depth > 32) return;
    const std::uint32_t id = p_.type_ids.find(root)->second;
    for (const Member& m : def.members) {
      if (m.name) {
        auto& list = p_.types_with_member[*m.name];
        if (list.empty() || list.back() != id) list.push_back(id);
      }
      // Members of an unnamed or anonymous struct are reached as if they belonged to the outer
      // type, so they are listed under the outer id.
      if (!m.name || m.anon) {
        ResolvedType r = schema_resolve_type(s_.types, m.type);
        if (const TypeDef* inner = s_.type(r.name)) collect_inner(id, *inner, depth + 1);
      }
    }
  }
  void collect_inner(std::uint32_t id, const TypeDef& def, int depth) {
    // Bounds the descent, so nesting that leads back to itself still ends.
    if (depth > 32) return;
    for (const Member& m : def.members) {
      if (m.name) {
        auto& list = p_.types_with_member[*m.name];
        if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
      }
      if (!m.name || m.anon) {
        ResolvedType r = schema_resolve_type(s_.types, m.type);
        if (const TypeDef* inner = s_.type(r.name)) collect_inner(id, *inner, depth + 1);
      }
    }
  }

  // Equal texts share one compiled expression, whichever members they come from.
  const CompiledRuleExpr* expr(const std::string& text) {
    if (auto it = p_.expr_of.find(text); it != p_.expr_of.end()) return it->second;
    const CompiledRuleExpr* e = &p_.exprs.emplace_back(s_, text, p_.type_ids, &p_.types_with_member);
    p_.expr_of.emplace(text, e);
    return e;
  }

  // Keyed by the address of the schema's rules, so each MemberRules is planned once and steps that
  // meet it through different chains share the plan.
  const RulesPlan* rules_plan(const MemberRules* mr) {
    if (!mr) return nullptr;
    if (auto it = p_.rules_of.find(mr); it != p_.rules_of.end()) return it->second;
    RulesPlan& rp = p_.rules.emplace_back();
    rp.string = mr->string;
    rp.reusable = mr->reusable;
    if (mr->count) rp.count = expr(*mr->count);
    if (mr->condition) {
      // A "never" condition sets has_condition but leaves condition null, so test never before
      // using the expression, as shared_choice does.
      rp.has_condition = true;
      rp.never = is_never(*mr->condition);
      if (!rp.never) rp.condition = expr(*mr->condition);
    }
    if (mr->block) rp.block = block_number_of_name(*mr->block);
    if (mr->allocalign) rp.allocalign = base::parse_u32(*mr->allocalign);
    p_.rules_of.emplace(mr, &rp);
    return &rp;
  }

  std::uint32_t id_of(std::string_view name) const {
    auto it = p_.type_ids.find(name);
    return it == p_.type_ids.end() ? UINT32_MAX : it->second;
  }

  // The scope lookup: innermost link first, the key made of its prefix and the name.
  void scoped_rules(const std::vector<Link>& chain, std::string_view member, StepPlan& step) {
    for (std::size_t i = chain.size(); i-- > 0;) {
      const Rules* rules = s_.rules_of(p_.type_names[chain[i].type_id]);
      // A type without member rules is passed over and the search goes on outwards.
      if (!rules || rules->members.empty()) continue;
      auto it = rules->members.find(join(chain[i].prefix, member));
      if (it == rules->members.end()) continue;
      step.rules = rules_plan(&it->second);
      // Counts the structs between the innermost one and the one whose rule matched: in a chain of
      // three, a match in the outermost gives 2.
      step.rules_up = static_cast<std::uint32_t>(chain.size() - 1 - i);
      step.served = rules;
      return;
    }
    // With no matching rule, the innermost type's rules (possibly null) are still remembered,
    // because fill() may find keys for single array elements there.
    step.served = s_.rules_of(p_.type_names[chain.back().type_id]);
  }

  // Runs after scoped_rules, whose rules and rules_up it needs. The expressions take the types
  // innermost first, the reverse of the chain.
  static void known_reads(const std::vector<Link>& chain, StepPlan& step) {
    if (!step.rules) return;
    std::vector<std::uint32_t> types;  // innermost first
    for (std::size_t i = chain.size(); i-- > 0;) types.push_back(chain[i].type_id);
    if (const CompiledRuleExpr* c = step.rules->condition) step.condition_known = c->known_reads(types, step.rules_up);
    if (const CompiledRuleExpr* c = step.rules->count) step.count_known = c->known_reads(types, step.rules_up);
  }

  void pointee_plan(const ResolvedType& rt, const Member& m, PointeePlan& pp) {
    pp.type_id = id_of(rt.name);
    pp.name = pp.type_id == UINT32_MAX ? std::string_view() : p_.type_names[pp.type_id];
    pp.is_char = rt.name == "char";
    pp.asset_type = schema_asset_type(s_, rt.name);
    const Layout layout = schema_type_layout(s_.types, rt.name);
    // Array dimensions are part of one element: a 4-byte type with dims {2} and pointee_arr {3}
    // has an element size of 24.
    pp.element_size = layout.size * product_at_least_1(rt.dims, m.pointee_arr);
    pp.align = rt.force_align.value_or(layout.align);
    pp.compound = schema_is_compound(s_.types, rt.name);
    pp.sized = schema_has_arraysize(s_, rt.name);
    // An array pointee is not walked element by element, even when its type holds pointers.
    pp.walk_elements = schema_holds_pointers(s_, rt.name) && rt.dims.empty() && m.pointee_arr.empty();
    // The root may still be unfilled at this point. That does no harm, as just its address is
    // taken.
    if (pp.type_id != UINT32_MAX) pp.root = p_.roots[pp.type_id];
  }

  // Plans one struct or union for one chain of enclosing members, calling itself for structs held
  // by value. The same type is planned anew under each chain, because outer types may have
  // different rules for it.
  void fill(NodePlan& node, std::vector<Link>& chain) {
    const std::uint32_t id = chain.back().type_id;
    const std::string_view name = p_.type_names[id];
    const TypeDef& def = *s_.type(name);
    node.type_id = id;
    node.type_name = name;
    node.is_union = def.kind_tag == Kind::Union;
    node.holds_pointers = true;
    // Structs follow walk_order, and at() throws if the type is not in it. Unions take the
    // schema's reading order instead.
    const std::vector<std::uint32_t>* order =
        node.is_union ? schema_reading_order_indices(s_, name) : &s_.walk_order.at(std::string(name));
    const std::vector<MemberInfo>& infos = *schema_member_info(s_, name);
    for (std::uint32_t mi : *order) {
      const Member& m = def.members[mi];
      const MemberInfo& info = infos[mi];
      StepPlan& step = node.steps.emplace_back();
      step.member = &m;
      step.name = name_of(m);
      step.offset = m.offset;
      step.depth = info.depth;
      step.walk = info.walk;
      scoped_rules(chain, step.name, step);
      known_reads(chain, step);
      // A member that is not walked still keeps its step, with name, offset and rules.
      if (!step.walk) continue;
      const ResolvedType& rt = info.resolved;
      // Depth 0 is a value lying inside the struct itself, not a pointer.
      if (step.depth == 0) {
        step.elements = product_at_least_1(m.arr, rt.dims);
        step.element_size = schema_type_layout(s_.types, rt.name).size;
        step.nested_type = id_of(rt.name);
        step.nested_name = step.nested_type == UINT32_MAX ? std::string_view() : p_.type_names[step.nested_type];
        // Nesting depth and the total number of nested plans are both bounded. Past either limit
        // nested stays unset, though the nested type and name are already recorded.
        if (step.nested_type != UINT32_MAX && chain.size() < 48 && p_.node_budget > 0) {
          --p_.node_budget;
          std::vector<Link> inner = chain;
          // A named member lengthens the path of each outer link. An anonymous one does not, so
          // the outer rules name its members directly.
          if (!m.anon)
            for (Link& l : inner) l.prefix = join(l.prefix, step.name);
          inner.push_back({step.nested_type, std::string()});
          NodePlan& child = p_.nodes.emplace_back();
          fill(child, inner);
          step.nested = &child;
          // Needs the child already filled, since null_members is non-empty only for a struct made
          // wholly of unconditional single pointers.
          step.nested_of_pointers = step.elements == 1 && !child.null_members.empty() &&
                                    !(step.rules && step.rules->has_condition);
          if (step.nested_of_pointers)
            for (const StepPlan& inner : child.steps)
              if (inner.offset + 4 <= step.element_size) step.nested_words.push_back(inner.offset);
        }
        continue;
      }
      step.slots = product_at_least_1(m.arr);
      step.is_array = !m.arr.empty();
      if (step.is_array && step.served) {
        // Element keys ("name[i]") of the type whose rules answered; the
        // struct's own rules serve them for named arrays of up to 4096 slots.
        const bool own = step.served == s_.rules_of(name);
        // The size limits keep a huge declared array from allocating one entry per slot.
        const bool table = own ? (m.name && step.slots <= 4096) : step.slots <= (1u << 16);
        if (table) {
          std::vector<const RulesPlan*> per(static_cast<std::size_t>(step.slots), nullptr);
          bool any = false;
          for (std::size_t i = 0; i < per.size(); ++i)
            if (auto it = step.served->members.find(std::string(step.name) + "[" + std::to_string(i) + "]");
                it != step.served->members.end())
              per[i] = rules_plan(&it->second), any = true;
          // The table is kept only when at least one slot has its own rule; otherwise
          // element_rules stays as it was.
          if (any) step.element_rules = std::move(per);
        }
        // Beyond a table, an outer type's element keys are looked up by name.
        if (own || table) step.served = nullptr;
      } else {
        step.served = nullptr;
      }
      pointee_plan(rt, m, step.pointee);
      if (!step.is_array) {
        const bool string = step.rules && step.rules->string;
        // Characters become text only under a string rule. One level of pointer gives the single
        // kind and deeper levels the list kind, with the numbers null_member switches on.
        if (step.pointee.is_char && string)
          step.single_kind = step.depth == 1 ? 2 : 3;
        else if (step.pointee.asset_type)
          step.single_kind = step.depth == 1 ? 4 : 5;
        else
          step.single_kind = 0;
        // A conditional step keeps null_kind at its initial value. The >= 0 test below relies on
        // that value being negative to tell such steps, arrays and nested structs apart.
        if (!(step.rules && step.rules->has_condition)) step.null_kind = step.single_kind;
        const PointeePlan& pp = step.pointee;
        // Marks a pointer to ordinary structs that needs no special handling: no condition, no
        // array size, and no block, alignment or reuse rule.
        step.plain_structs = step.null_kind == 0 && step.depth == 1 && pp.compound && pp.walk_elements && pp.root &&
                             !pp.sized && pp.element_size > 0 &&
                             !(step.rules && (step.rules->block || step.rules->allocalign || step.rules->reusable));
      }
    }
    // Has to wait until all steps are added, because choice_by points into node.steps and another
    // emplace_back could move them.
    if (node.is_union) node.choice_by = shared_choice(node);
    const bool all_plain_pointers = !node.is_union && !node.steps.empty() &&
        std::all_of(node.steps.begin(), node.steps.end(), [](const StepPlan& st) { return st.null_kind >= 0; });
    if (all_plain_pointers) {
      node.null_members.resize(node.steps.size());
      // null_members runs parallel to steps: entry i is the ready-made empty member for step i.
      for (std::size_t i = 0; i < node.steps.size(); ++i) null_member(node.steps[i], node.null_members[i]);
      node.texts_only = std::all_of(node.steps.begin(), node.steps.end(),
                                    [](const StepPlan& st) { return st.null_kind == 2; });
    }
  }

  // The union's conditions (the "never" ones aside) when they are choices
  // over one identifier read from one struct: the first of their steps.
  static const StepPlan* shared_choice(const NodePlan& node) {
    const StepPlan* first = nullptr;
    for (const StepPlan& step : node.steps) {
      if (!step.rules || !step.rules->has_condition || step.rules->never) continue;
      const CompiledRuleExpr* c = step.rules->condition;
      if (!c->is_choice()) return nullptr;
      if (!first) {
        // Equal rules_up matters as well as an equal identifier, since the same name read at
        // another level would come from a different struct.
        first = &step;
      } else if (step.rules_up != first->rules_up || !c->same_choice_identifier(*first->rules->condition)) {
        return nullptr;
      }
    }
    // Null when no step has a condition to evaluate, just as when the conditions do not agree.
    return first;
  }

  const Schema& s_;
  ReadPlan& p_;
};

}  // namespace

// The plan keeps pointers to the schema's definitions and rules, so the schema must outlive it and
// stay unchanged. The builder itself is needed just for this call.
std::shared_ptr<const ReadPlan> build_read_plan(const Schema& schema) {
  auto plan = std::make_shared<ReadPlan>();
  PlanBuilder(schema, *plan).build();
  return plan;
}

}  // namespace drelk::zone::schema
