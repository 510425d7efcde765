/*
 * Exercises the entity world end to end: spawning and despawning, queries and filters, resources,
 * deferred commands, parent/child links, observers and change marks. A typical test builds its own
 * world, performs a few operations and compares what the world reports with values worked out by
 * hand; one instead replays random operations against a plain model. The change-mark tests go
 * through run_system, because a mark is judged against the previous run of the system that reads
 * it, so a reading system must run once to absorb the setup before a write is measured. Misuse
 * such as changing a storage under a running query is expected to abort and is checked with death
 * tests.
 */
#include "engine/core/world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/hierarchy.hpp"

namespace {

struct Pos {
  float x = 0;
};
struct Vel {
  float x = 0;
};
struct Tag {};
struct Health {
  int hp = 100;
  // Equality is needed by set_if_changed, which OnlyWritesMark calls with the stored value to show
  // that an equal write leaves no mark.
  friend bool operator==(const Health&, const Health&) = default;
};

TEST(World, SpawnGetRemoveDespawn) {
  eng::World w;
  eng::Entity a = w.spawn(Pos{1}, Vel{2});
  eng::Entity b = w.spawn(Pos{3});
  EXPECT_EQ(w.entity_count(), 2u);
  // ASSERT rather than EXPECT, since the next line dereferences the pointer and a failure has to
  // end the test before that.
  ASSERT_NE(w.get<const Pos>(a), nullptr);
  EXPECT_EQ(w.get<const Pos>(a)->x, 1);
  EXPECT_TRUE(w.has<Vel>(a));
  EXPECT_FALSE(w.has<Vel>(b));
  // Type names are the compiler's own spelling.
#ifdef __clang__
  EXPECT_EQ(w.component_names(a),
            (std::vector<std::string_view>{"(anonymous namespace)::Pos", "(anonymous namespace)::Vel"}));
#else
  EXPECT_EQ(w.component_names(a), (std::vector<std::string_view>{"{anonymous}::Pos", "{anonymous}::Vel"}));
#endif
  EXPECT_TRUE(w.remove<Vel>(a));
  // A second removal finds nothing and reports false rather than failing; despawn below follows
  // the same rule for a dead entity.
  EXPECT_FALSE(w.remove<Vel>(a));
  EXPECT_FALSE(w.has<Vel>(a));
  EXPECT_TRUE(w.despawn(a));
  EXPECT_FALSE(w.despawn(a));
  EXPECT_FALSE(w.is_alive(a));
  EXPECT_EQ(w.get<const Pos>(a), nullptr);
  // The index is reused with a new generation; the stale id stays dead.
  eng::Entity c = w.spawn(Pos{9});
  // The slot freed by a is the only free one, so c must land on it. Only the generation tells the
  // two handles apart, which is why lookups through a still give null while c reads 9.
  EXPECT_EQ(c.index, a.index);
  EXPECT_NE(c.generation, a.generation);
  EXPECT_FALSE(w.is_alive(a));
  EXPECT_EQ(w.get<const Pos>(a), nullptr);
  EXPECT_EQ(w.get<const Pos>(c)->x, 9);
  EXPECT_EQ(w.get<const Pos>(b)->x, 3);
}

TEST(World, SwapRemoveKeepsOtherValues) {
  eng::World w;
  std::vector<eng::Entity> es;
  for (int i = 0; i < 10; ++i) es.push_back(w.spawn(Pos{float(i)}));
  // Takes out entities 0, 3, 6 and 9, so the first, the last and two in between go. The other six
  // must each still find their own value, whatever the storage did to close the gaps.
  for (int i = 0; i < 10; i += 3) w.despawn(es[i]);
  for (int i = 0; i < 10; ++i) {
    if (i % 3 == 0) {
      EXPECT_EQ(w.get<const Pos>(es[i]), nullptr);
    } else {
      ASSERT_NE(w.get<const Pos>(es[i]), nullptr);
      EXPECT_EQ(w.get<const Pos>(es[i])->x, float(i));
    }
  }
  EXPECT_EQ(w.count<Pos>(), 6u);
}

TEST(World, QueryTermsAndFilters) {
  eng::World w;
  eng::Entity a = w.spawn(Pos{1}, Vel{1});
  eng::Entity b = w.spawn(Pos{2});
  eng::Entity c = w.spawn(Pos{3}, Vel{3}, Tag{});
  w.spawn(Vel{4});

  std::vector<eng::Entity> seen;
  // Only a and c hold both components: b lacks Vel and the fourth entity lacks Pos. Writing
  // through p reaches the stored value, so a becomes 1+1=2 and c becomes 3+3=6, while b stays at
  // 2.
  for (auto [e, p, v] : w.query<eng::Mut<Pos>, const Vel>()) {
    p.x += v.x;
    seen.push_back(e);
  }
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(w.get<const Pos>(a)->x, 2);
  EXPECT_EQ(w.get<const Pos>(c)->x, 6);
  EXPECT_EQ(w.get<const Pos>(b)->x, 2);

  // The four filter counts pick out b, then c, then c again, then a. Types listed inside one With
  // must all be present, and separate filter arguments must all hold.
  EXPECT_EQ((w.query<const Pos>(eng::Without<Vel>{}).count()), 1u);
  EXPECT_EQ((w.query<const Pos>(eng::With<Tag>{}).count()), 1u);
  EXPECT_EQ((w.query<const Pos>(eng::With<Tag, Vel>{}).count()), 1u);
  EXPECT_EQ((w.query<const Pos>(eng::Without<Tag>{}, eng::With<Vel>{}).count()), 1u);

  int with_vel = 0, without_vel = 0;
  // A pointer term is optional: it doesn't narrow the match and arrives null where the component
  // is absent. Pos is still required, so a and c count as with, b as without, and the entity
  // holding only Vel is not visited.
  for (auto [e, p, v] : w.query<const Pos, const Vel*>()) (v ? with_vel : without_vel)++;
  EXPECT_EQ(with_vel, 2);
  EXPECT_EQ(without_vel, 1);

  // A component type never inserted makes required terms match nothing.
  struct Never {};
  // The extra parentheses keep the comma between the template arguments from being read by the
  // macro as an argument separator.
  EXPECT_EQ((w.query<const Pos, const Never>().count()), 0u);
  EXPECT_EQ((w.query<const Pos>(eng::Without<Never>{}).count()), 3u);
  EXPECT_EQ((w.query<const Pos, const Never*>().count()), 3u);

  // single() yields a value only when exactly one entity matches. The Tag filter leaves just c,
  // whereas plain Pos matches three and gives nothing.
  auto only = w.query<const Pos>(eng::With<Tag>{}).single();
  ASSERT_TRUE(only.has_value());
  EXPECT_EQ(std::get<0>(*only), c);
  EXPECT_FALSE(w.query<const Pos>().single().has_value());
  // get() asks the query about one given entity and comes back empty if that entity fails the
  // terms, as b does once Vel is required.
  EXPECT_TRUE(w.query<const Pos>().get(b).has_value());
  EXPECT_FALSE((w.query<const Pos, const Vel>().get(b).has_value()));

  // Entity-only query through a filter.
  int tagged = 0;
  for (auto [e] : w.query<>(eng::With<Tag>{})) {
    EXPECT_EQ(e, c);
    ++tagged;
  }
  EXPECT_EQ(tagged, 1);

  // A const world can still be queried as long as the terms are read-only.
  const eng::World& cw = w;
  EXPECT_EQ((cw.query<const Pos, const Vel>().count()), 2u);
}

TEST(World, ResourcesAndSetIfChanged) {
  eng::World w;
  EXPECT_FALSE(w.has_resource<Health>());
  EXPECT_EQ(w.try_resource<Health>(), nullptr);
  w.init_resource<Health>().hp = 5;
  // Initialising a resource that already exists leaves it alone, so the 5 written above survives.
  // insert_resource, by contrast, replaces the value.
  w.init_resource<Health>();
  EXPECT_EQ(w.resource<const Health>().hp, 5);
  w.insert_resource(Health{7});
  EXPECT_EQ(w.resource<Health>().hp, 7);
  EXPECT_TRUE(w.remove_resource<Health>());
  EXPECT_FALSE(w.has_resource<Health>());
  // The wildcard in the pattern absorbs the namespace prefix, which compilers spell differently.
  EXPECT_DEATH(w.resource<Health>(), "resource .*Health does not exist");
}

struct ReqB {
  int v = 1;
};
struct ReqC {
  int v = 2;
};
// A requirement can be declared in the type, as here, or registered on the world at run time, as
// the test does for ReqB and ReqC. Both kinds have to chain together.
struct ReqA {
  using required_components = eng::Requires<ReqB>;
};

TEST(World, RequiredComponentsFillOnlyMissing) {
  using A = ReqA;
  using B = ReqB;
  using C = ReqC;
  eng::World w;
  w.register_required<B, C>();
  eng::Entity e = w.spawn(A{});
  ASSERT_TRUE(w.has<B>(e));
  ASSERT_TRUE(w.has<C>(e));  // transitively, through B
  EXPECT_EQ(w.get<const B>(e)->v, 1);
  // A value given explicitly in the same spawn wins over the default companion, so 42 is kept
  // instead of 1.
  eng::Entity f = w.spawn(A{}, B{42});
  EXPECT_EQ(w.get<const B>(f)->v, 42);
  // Inserting A again does not reset an existing companion.
  w.get_mut<B>(f)->v = 43;
  w.insert(f, A{});
  EXPECT_EQ(w.get<const B>(f)->v, 43);
}

// Declared ahead because CycleA names CycleB as a requirement before CycleB is defined.
struct CycleB;
struct CycleA {
  int v = 1;
  using required_components = eng::Requires<CycleB>;
};
struct CycleB {
  int v = 2;
  using required_components = eng::Requires<CycleA, ReqC>;
};

TEST(World, RequiredComponentsInACycle) {
  eng::World w;
  // CycleA pulls in a default CycleB, which requires CycleA in turn. That one is already present
  // with 5, so the chain stops there without overwriting it, and ReqC still arrives through
  // CycleB.
  eng::Entity e = w.spawn(CycleA{5});
  EXPECT_EQ(w.get<const CycleA>(e)->v, 5);
  EXPECT_EQ(w.get<const CycleB>(e)->v, 2);
  EXPECT_TRUE(w.has<ReqC>(e));
  // With both halves of the cycle given explicitly, neither may be replaced by a default: 7 and 8
  // both have to survive.
  eng::Entity f = w.spawn(CycleB{7}, CycleA{8});
  EXPECT_EQ(w.get<const CycleA>(f)->v, 8);
  EXPECT_EQ(w.get<const CycleB>(f)->v, 7);
}

TEST(World, CommandsAreDeferred) {
  eng::World w;
  eng::Entity a = w.spawn(Pos{1});
  auto cmd = w.commands();
  // The handle is valid at once, and is_alive already says yes, but the components arrive only
  // with apply_commands. That lets later commands refer to b before it has any data.
  eng::Entity b = cmd.spawn(Pos{2}, Vel{2});
  cmd.insert(a, Vel{5});
  cmd.entity(a).remove<Pos>();
  cmd.insert_resource(Health{3});
  EXPECT_TRUE(w.is_alive(b));
  EXPECT_FALSE(w.has<Pos>(b));
  EXPECT_FALSE(w.has<Vel>(a));
  EXPECT_FALSE(w.has_resource<Health>());
  w.apply_commands();
  EXPECT_TRUE(w.has<Pos>(b));
  EXPECT_TRUE(w.has<Vel>(a));
  EXPECT_FALSE(w.has<Pos>(a));
  EXPECT_EQ(w.resource<const Health>().hp, 3);
  // Commands for a despawned entity are dropped.
  cmd.insert(b, Tag{});
  // The insert is queued while b is alive and b dies before the queue is applied, so the check for
  // a live target has to happen at apply time. The same command object is used again after the
  // first apply.
  w.despawn(b);
  w.apply_commands();
  EXPECT_EQ(w.count<Tag>(), 0u);
}

TEST(Hierarchy, ChildrenKeptInStepAndRecursiveDespawn) {
  eng::World w;
  eng::Entity root = w.spawn(eng::Name{"root"});
  eng::Entity a = w.spawn(eng::ChildOf{root});
  eng::Entity b = w.spawn(eng::ChildOf{root});
  eng::Entity a1 = w.spawn(eng::ChildOf{a});
  eng::Entity other = w.spawn();
  ASSERT_NE(w.get<const eng::Children>(root), nullptr);
  EXPECT_EQ(w.get<const eng::Children>(root)->list, (std::vector<eng::Entity>{a, b}));
  // Descendants come depth first, a parent before its children and siblings in spawn order: a,
  // then its child a1, then b. The starting entity is left out, whereas ancestors_of begins with
  // the entity itself and climbs to the root.
  EXPECT_EQ(eng::descendants_of(w, root), (std::vector<eng::Entity>{a, a1, b}));
  EXPECT_EQ(eng::ancestors_of(w, a1), (std::vector<eng::Entity>{a1, a, root}));

  // Re-parenting moves the entry.
  eng::set_parent(w, b, other);
  EXPECT_EQ(w.get<const eng::Children>(root)->list, (std::vector<eng::Entity>{a}));
  EXPECT_EQ(w.get<const eng::Children>(other)->list, (std::vector<eng::Entity>{b}));

  // Despawning a child removes it from its parent.
  w.despawn(b);
  // When the last child leaves, the Children component goes as well, so code that reads it must
  // expect null rather than an empty list.
  EXPECT_EQ(w.get<const eng::Children>(other), nullptr);

  eng::Entity a2 = w.spawn(eng::ChildOf{a});
  eng::despawn_descendants(w, a);
  EXPECT_TRUE(w.is_alive(a));
  EXPECT_FALSE(w.is_alive(a1));
  EXPECT_FALSE(w.is_alive(a2));
  EXPECT_EQ(w.get<const eng::Children>(a), nullptr);
  // Gives a a child again, so that despawning root below has to reach two levels down.
  a1 = w.spawn(eng::ChildOf{a});

  w.despawn(root);
  EXPECT_FALSE(w.is_alive(root));
  EXPECT_FALSE(w.is_alive(a));
  EXPECT_FALSE(w.is_alive(a1));
  EXPECT_TRUE(w.is_alive(other));
  EXPECT_EQ(w.entity_count(), 1u);
  EXPECT_EQ(w.count<eng::ChildOf>(), 0u);
}

TEST(Hierarchy, CycleIsFatal) {
  eng::World w;
  eng::Entity a = w.spawn();
  eng::Entity b = w.spawn(eng::ChildOf{a});
  // b is already a child of a, so putting a under b would close a loop. A death test runs its
  // statement in a child process, so this world is unchanged when the next line tries
  // self-parenting.
  EXPECT_DEATH(w.insert(a, eng::ChildOf{b}), "cycle");
  EXPECT_DEATH(w.insert(a, eng::ChildOf{a}), "own parent");
}

TEST(Observers, LifecycleAndTriggeredEvents) {
  struct Boom {
    int power;
  };
  eng::World w;
  std::vector<std::string> log;
  w.add_observer([&](eng::World&, const eng::OnAdd<Health>& ev) { log.push_back(fmt::format("add {}", ev.entity.index)); });
  w.add_observer([&](eng::World& wr, const eng::OnRemove<Health>& ev) {
    // The value is still readable while it is being removed.
    log.push_back(fmt::format("remove {} hp {}", ev.entity.index, wr.get<const Health>(ev.entity)->hp));
  });
  w.add_observer([&](eng::World&, const Boom& b) { log.push_back(fmt::format("boom {}", b.power)); });
  eng::Entity e = w.spawn(Health{10});
  // Replacing fires neither the add nor the remove observer, which is why the expected log goes
  // straight from the add to the boom. The later removal reports hp 20, the replaced value.
  w.insert(e, Health{20});  // replacing is not an add
  w.trigger(Boom{3});
  w.despawn(e);
  EXPECT_EQ(log, (std::vector<std::string>{fmt::format("add {}", e.index), "boom 3",
                                           fmt::format("remove {} hp 20", e.index)}));
}

}  // namespace

namespace {

// Change marks made by loops: exact for partial loops, loops with gaps and
// storages in different orders.
struct Limit {
  // Large enough that a loop over the six test entities never reaches it, so by default write_some
  // runs to the end.
  int n = 1 << 30;
  bool operator==(const Limit&) const = default;
};
struct Other {
  int v = 0;
};
struct Changes {
  std::vector<eng::Entity> seen;
};

// Adds 1 to the Health of untagged entities and stops after Limit.n of them. The counter is
// lowered before it is compared, so n has to be at least 1 for the early stop to work.
void write_some(eng::World& w) {
  int left = w.resource<const Limit>().n;
  // Every item handed out counts as written, so stop right after the last.
  for (auto [e, h] : w.query<eng::Mut<Health>>(eng::Without<Tag>{})) {
    h.hp += 1;
    if (--left == 0) break;
  }
}
// Other is a plain read term, so only Health is written. The entities visited are those holding
// both.
void write_pairs(eng::World& w) {
  for (auto [e, o, h] : w.query<Other, eng::Mut<Health>>()) h.hp += o.v;
}
void write_each(eng::World& w) {
  w.query<eng::Mut<Health>>().for_each([](eng::Entity, Health& h) { h.hp += 1; });
}
// Collects the entities whose Health changed since this system last ran. The sort makes the result
// independent of storage order, so tests can compare it with lists written in spawn order.
void read_changes(eng::World& w) {
  auto& out = w.resource_mut<Changes>().seen;
  out.clear();
  for (auto [e, h] : w.query<const Health>(eng::Changed<Health>{})) out.push_back(e);
  std::sort(out.begin(), out.end());
}

// Fixture with six entities, each holding Health and nothing else. The tests write through one
// system and then ask changed() which entities were marked.
class ChangeMarks : public ::testing::Test {
 protected:
  void SetUp() override {
    w.init_resource<Limit>();
    w.init_resource<Changes>();
    for (int i = 0; i < 6; ++i) es.push_back(w.spawn(Health{i}));
    // Additions count as changes, so without this run the first changed() of every test would
    // report all six entities.
    w.run_system(read_changes);  // consume the additions
  }
  // Each call also moves the reader's baseline forward, so a second call with no write in between
  // comes back empty. The list is returned as a copy because the next run clears the resource.
  std::vector<eng::Entity> changed() {
    w.run_system(read_changes);
    return w.resource<Changes>().seen;
  }
  eng::World w;
  std::vector<eng::Entity> es;
};

TEST_F(ChangeMarks, WholeLoopMarksAll) {
  w.run_system(write_some);
  EXPECT_EQ(changed(), es);
  EXPECT_TRUE(changed().empty());
  w.run_system(write_each);
  EXPECT_EQ(changed(), es);
  // An entity added after a whole-storage mark is not made to look changed.
  eng::Entity late = w.spawn(Health{9});
  EXPECT_EQ(changed(), (std::vector<eng::Entity>{late}));
}

TEST_F(ChangeMarks, LoopLeftEarlyMarksOnlyWhatItHandedOut) {
  // The loop writes es[0] and es[1], the counter reaches 0 and it breaks before a third item is
  // handed out. Marking the whole storage up front would wrongly report all six.
  w.resource_mut<Limit>().n = 2;
  w.run_system(write_some);
  EXPECT_EQ(changed(), (std::vector<eng::Entity>{es[0], es[1]}));
}

TEST_F(ChangeMarks, FilteredGapsAreNotMarked) {
  w.insert(es[2], Tag{});
  w.insert(es[4], Tag{});
  // Entities 2 and 4 are filtered out by their tag. Marks have to follow the items actually
  // visited, not the span from the first to the last.
  w.run_system(write_some);
  EXPECT_EQ(changed(), (std::vector<eng::Entity>{es[0], es[1], es[3], es[5]}));
}

TEST_F(ChangeMarks, StoragesInDifferentOrders) {
  // Other holds a different subset in reverse order, so Health slots do not
  // follow the loop index.
  w.insert(es[5], Other{1});
  w.insert(es[3], Other{1});
  w.insert(es[0], Other{1});
  w.run_system(write_pairs);
  // The loop makes three steps, but they touch Health of entities 5, 3 and 0. Marks placed by loop
  // position would name 0, 1 and 2 instead.
  EXPECT_EQ(changed(), (std::vector<eng::Entity>{es[0], es[3], es[5]}));
}

// Reading marks nothing; only the writing forms (get_mut, Mut<C> terms) do.
TEST_F(ChangeMarks, OnlyWritesMark) {
  struct Case {
    const char* what;
    void (*run)(eng::World&);
    bool marks_all;
  };
  const Case cases[] = {
      {"read term", [](eng::World& w) { for (auto [e, h] : w.query<Health>()) (void)h.hp; }, false},
      {"const term", [](eng::World& w) { for (auto [e, h] : w.query<const Health>()) (void)h.hp; }, false},
      {"read for_each", [](eng::World& w) { w.query<Health>().for_each([](eng::Entity, const Health&) {}); }, false},
      {"optional read term",
       [](eng::World& w) { for (auto [e, h] : w.query<Health*>(eng::With<Health>{})) (void)h; }, false},
      {"get", [](eng::World& w) { for (eng::Entity e : w.entities()) (void)w.get<Health>(e); }, false},
      {"set_if_changed, same value",
       [](eng::World& w) {
         for (eng::Entity e : w.entities()) w.set_if_changed(e, *w.get<Health>(e));
       },
       false},
      {"Mut term", [](eng::World& w) { for (auto [e, h] : w.query<eng::Mut<Health>>()) (void)h; }, true},
      {"optional Mut term",
       [](eng::World& w) { for (auto [e, h] : w.query<eng::Mut<Health>*>(eng::With<Health>{})) (void)h; }, true},
      {"get_mut", [](eng::World& w) { for (eng::Entity e : w.entities()) (void)w.get_mut<Health>(e); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one world, so marks left by the previous case are drained before the next
    // one runs.
    changed();
    w.run_system(c.run);
    EXPECT_EQ(changed(), c.marks_all ? es : std::vector<eng::Entity>{});
  }
}

struct Seen {
  bool changed = false;
};
// Writes only to Seen, so that recording the answer does not itself mark the Limit being watched.
void note_limit_change(eng::World& w) { w.resource_mut<Seen>().changed = w.resource_changed<Limit>(); }

// The resource counterpart of the component test above. Each case gets a fresh world, so Limit
// starts at its default: Limit{} then equals the stored value and must not mark, while Limit{3}
// differs and must.
TEST(ResourceMarks, OnlyWritesMark) {
  struct Case {
    const char* what;
    void (*run)(eng::World&);
    bool marks;
  };
  const Case cases[] = {
      {"resource", [](eng::World& w) { (void)w.resource<Limit>().n; }, false},
      {"try_resource", [](eng::World& w) { (void)w.try_resource<Limit>()->n; }, false},
      {"set_resource_if_changed, same value", [](eng::World& w) { w.set_resource_if_changed(Limit{}); }, false},
      {"resource_mut", [](eng::World& w) { (void)w.resource_mut<Limit>(); }, true},
      {"try_resource_mut", [](eng::World& w) { (void)w.try_resource_mut<Limit>(); }, true},
      {"set_resource_if_changed, new value", [](eng::World& w) { w.set_resource_if_changed(Limit{3}); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::World w;
    w.init_resource<Limit>();
    w.init_resource<Seen>();
    w.run_system(note_limit_change);  // consumes the insertion
    w.run_system(c.run);
    w.run_system(note_limit_change);
    EXPECT_EQ(w.resource<Seen>().changed, c.marks);
  }
}

}  // namespace

namespace {

TEST(Query, StructuralChangeWhileWalkingIsFatal) {
  eng::World w;
  for (int i = 0; i < 4; ++i) w.spawn(Pos{float(i)}, Vel{1});
  // The spawn would grow the very Pos storage being walked. It aborts in the child process, so the
  // parent's four entities are intact for the checks that follow.
  EXPECT_DEATH(
      {
        for (auto [e, p] : w.query<Pos>()) w.spawn(Pos{p.x});
      },
      "Pos added or removed while a query walks it");
  EXPECT_DEATH(
      {
        for (auto [e, p, v] : w.query<const Pos, const Vel>()) w.despawn(e);
      },
      "while a query walks it");
  // Other storages, value writes and deferred commands are fine.
  for (auto [e, p] : w.query<Pos>()) {
    w.insert(e, Tag{});
    // The entity already has Pos, so this overwrites in place and the storage keeps its size. That
    // is what makes it allowed where the spawn above is not.
    w.insert(e, Pos{p.x + 1});
    w.commands().despawn(e);
  }
  EXPECT_EQ(w.count<Tag>(), 4u);
  w.apply_commands();
  EXPECT_EQ(w.entity_count(), 0u);
  // After the loop the storage is free again.
  w.spawn(Pos{1});
  EXPECT_EQ(w.count<Pos>(), 1u);
}

// Names the same component as writable twice in one query, which must be refused just like two
// nested walks.
void write_pos_twice(eng::World& w) {
  for (auto [a, p, q] : w.query<eng::Mut<Pos>, eng::Mut<Pos>>()) q.x = p.x;
}
// An optional writable term counts as a write too, even though the callback ignores the pointer.
// The test calls this inside a walk that is already writing Pos.
void visit_optional_pos(eng::World& w) {
  w.query<Vel, eng::Mut<Pos>*>().for_each([](eng::Entity, const Vel&, Pos*) {});
}

TEST(Query, TwoWalksWritingOneStorageAreRefused) {
  eng::World w;
  for (int i = 0; i < 3; ++i) w.spawn(Pos{float(i)}, Vel{1});
  EXPECT_DEATH(
      {
        for (auto [a, p] : w.query<eng::Mut<Pos>>())
          for (auto [b, q, v] : w.query<eng::Mut<Pos>, Vel>()) q.x += p.x;
      },
      "two walks write .*Pos at once");
  EXPECT_DEATH(
      {
        for ([[maybe_unused]] auto [a, p] : w.query<eng::Mut<Pos>>()) visit_optional_pos(w);
      },
      "two walks write .*Pos at once");
  EXPECT_DEATH(
      {
        write_pos_twice(w);
      },
      "two walks write .*Pos at once");
  // Reading beside a write, writing another storage, one walk after another
  // and copies of one walk's iterator are fine.
  float sum = 0;
  for (auto [a, p] : w.query<eng::Mut<Pos>>()) {
    // Each inner pass sees the increments made so far. Pos starts as 0, 1, 2, so the passes add 3,
    // 4 and 5 to sum. Vel starts at 1 and gains 1 per outer step, ending at 4.
    for (auto [b, q] : w.query<Pos>()) sum += q.x;
    for (auto [b, v] : w.query<eng::Mut<Vel>>()) v.x += 1;
    p.x += 1;
  }
  auto walk = w.query<eng::Mut<Pos>>();
  // Three entities match, so single() is empty. The same query object is then walked twice in a
  // row, which is fine because the first walk has ended by then.
  EXPECT_TRUE(walk.single() == std::nullopt);
  for (auto [a, p] : walk) p.x += 1;
  for (auto [a, p] : walk) p.x += 1;
  EXPECT_EQ(sum, 3.0f + 4.0f + 5.0f);
  EXPECT_EQ(w.get<Vel>(w.entities()[0])->x, 4.0f);
}

// Reports entities that have Pos and, since the last run, either had Vel changed or gained Tag.
// One alternative is enough, and an entity lacking one of the two types can still match through
// the other.
void or_reader(eng::World& w) {
  auto& out = w.resource_mut<Changes>().seen;
  out.clear();
  for (auto [e] : w.query<>(eng::With<Pos>{}, eng::Or<eng::Changed<Vel>, eng::Added<Tag>>{})) out.push_back(e);
}

TEST(Query, OrFilter) {
  eng::World w;
  w.init_resource<Changes>();
  eng::Entity a = w.spawn(Pos{}, Vel{});
  eng::Entity b = w.spawn(Pos{});
  // Only a matches, as its freshly added Vel counts as changed while b has neither Vel nor Tag.
  // The next run sees just b's new Tag, and the third finds nothing new.
  w.run_system(or_reader);
  EXPECT_EQ(w.resource<Changes>().seen, (std::vector<eng::Entity>{a}));
  w.insert(b, Tag{});
  w.run_system(or_reader);
  EXPECT_EQ(w.resource<Changes>().seen, (std::vector<eng::Entity>{b}));
  w.run_system(or_reader);
  EXPECT_TRUE(w.resource<Changes>().seen.empty());
}

}  // namespace

namespace {

// Random structural changes checked against a plain model of the world.
TEST(World, RandomOperationsMatchAModel) {
  eng::World w;
  struct Model {
    std::optional<int> pos, vel;
    bool tag = false;
  };
  std::map<std::uint64_t, Model> model;
  std::vector<eng::Entity> live, dead;
  // The fixed seed gives the same sequence on every run, so a failure can be repeated.
  std::uint64_t state = 12345;
  auto next = [&](std::uint64_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // Unsigned arithmetic wraps by definition, so the multiplication above may overflow freely.
    // The result is taken from the upper bits because the lowest bits of such a generator repeat
    // after short cycles. n must not be zero.
    return (state >> 33) % n;
  };
  for (int step = 0; step < 20000; ++step) {
    std::uint64_t op = next(8);
    // Spawns when the draw says so or when nothing is left alive. The second condition also
    // guarantees that live is not empty when an index into it is drawn below.
    if (op == 0 || live.empty()) {
      eng::Entity e = w.spawn(Pos{float(step)});
      live.push_back(e);
      model[e.to_bits()] = Model{step, std::nullopt, false};
      continue;
    }
    std::size_t k = next(live.size());
    eng::Entity e = live[k];
    Model& m = model[e.to_bits()];
    switch (op) {
      case 1:
        w.insert(e, Vel{float(step)});
        m.vel = step;
        break;
      case 2:
        w.remove<Vel>(e);
        m.vel.reset();
        break;
      case 3:
        w.remove<Pos>(e);
        m.pos.reset();
        break;
      case 4:
        w.insert(e, Pos{float(step)}, Tag{});
        m.pos = step;
        m.tag = true;
        break;
      case 5:
        w.remove<Tag>(e);
        m.tag = false;
        break;
      // Draws 6 and 7 both land here, so despawns are about twice as likely as spawns and slots
      // are reused often.
      default:
        w.despawn(e);
        model.erase(e.to_bits());
        dead.push_back(e);
        // Fills the gap with the last handle, which is cheap and harmless as the order of live
        // carries no meaning. If k is already the last, it is assigned to itself and then dropped.
        live[k] = live.back();
        live.pop_back();
        break;
    }
  }
  EXPECT_EQ(w.entity_count(), live.size());
  std::size_t pos = 0, vel = 0, tag = 0;
  for (eng::Entity e : live) {
    const Model& m = model[e.to_bits()];
    ASSERT_TRUE(w.is_alive(e));
    const Pos* p = w.get<const Pos>(e);
    const Vel* v = w.get<const Vel>(e);
    ASSERT_EQ(p != nullptr, m.pos.has_value());
    ASSERT_EQ(v != nullptr, m.vel.has_value());
    ASSERT_EQ(w.has<Tag>(e), m.tag);
    if (p) {
      // Exact comparison is fine: step stays below 20000, and a float holds integers of that size
      // without rounding.
      EXPECT_EQ(p->x, float(*m.pos));
    }
    if (v) {
      EXPECT_EQ(v->x, float(*m.vel));
    }
    pos += m.pos.has_value();
    vel += m.vel.has_value();
    tag += m.tag;
  }
  // Many of these handles point at slots that have since been given to newer entities, so this
  // checks that no old handle comes back to life.
  for (eng::Entity e : dead) ASSERT_FALSE(w.is_alive(e));
  EXPECT_EQ(w.count<Pos>(), pos);
  // Counts the entities with both components directly from the model, whose entries are erased on
  // despawn and so cover only the living.
  EXPECT_EQ((w.query<const Pos, const Vel>().count()), [&] {
    std::size_t n = 0;
    for (auto& [bits, m] : model) n += m.pos && m.vel;
    return n;
  }());
  EXPECT_EQ(w.count<Vel>(), vel);
  EXPECT_EQ(w.count<Tag>(), tag);
}

}  // namespace

namespace {
struct Tombstone {
  int hp;
};
TEST(Observers, RemoveObserverMayTouchNewComponentTypes) {
  eng::World w;
  w.add_observer([](eng::World& wr, const eng::OnRemove<Health>& ev) {
    // A type first seen here, on another entity, while the despawn walks storages.
    wr.spawn(Tombstone{wr.get<const Health>(ev.entity)->hp});
  });
  eng::Entity e = w.spawn(Health{3}, Pos{});
  w.despawn(e);
  ASSERT_EQ(w.count<Tombstone>(), 1u);
  // The despawned entity is gone and the one spawned by the observer remains, so the count is one
  // again.
  EXPECT_EQ(w.entity_count(), 1u);
}
}  // namespace
