// Storages a walk requires are kept in step by the structural changes
// themselves (groups): the walk after a change pairs values by slot without
// any reordering between frames. A fast walk that skips or repeats an entity,
// or hands out another entity's value, is the fault these tests look for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/world.hpp"

namespace {

// Each value is its entity's index, so a value handed to the wrong entity shows.
struct A {
  std::uint32_t v = 0;
};
struct B {
  std::uint32_t v = 0;
};
struct C {
  std::uint32_t v = 0;
};
struct D {
  std::uint32_t v = 0;
};
struct E {
  std::uint32_t v = 0;
};
struct Tag {};

struct Seen {
  std::vector<eng::Entity> list;
};

template <class T>
const eng::StorageBase* storage(const eng::World& w) {
  return w.storage_base(eng::type_id<T>());
}

// Every entity holding all of Ts, in index order.
template <class... Ts>
std::vector<eng::Entity> holders(const eng::World& w) {
  std::vector<eng::Entity> out;
  for (eng::Entity e : w.entities())
    if ((w.has<Ts>(e) && ...)) out.push_back(e);
  return out;
}

// Walks Ts in both loop forms: each holder exactly once, in the order of the
// smallest storage, each with its own values; writes land on the right entity.
template <class T0, class... Ts>
void expect_walk(eng::World& w) {
  std::vector<eng::Entity> loop, each;
  for (auto item : w.query<eng::Mut<T0>, const Ts...>()) {
    std::apply(
        [&](eng::Entity e, T0& a, const Ts&... rest) {
          EXPECT_EQ(a.v, e.index);
          EXPECT_TRUE(((rest.v == e.index) && ...));
          a.v += 1'000'000;
          loop.push_back(e);
        },
        item);
  }
  w.query<eng::Mut<T0>, const Ts...>().for_each([&](eng::Entity e, T0& a, const Ts&... rest) {
    EXPECT_EQ(a.v, e.index + 1'000'000);
    EXPECT_TRUE(((rest.v == e.index) && ...));
    a.v -= 1'000'000;
    each.push_back(e);
  });
  EXPECT_EQ(loop, each);
  const eng::StorageBase* smallest = storage<T0>(w);
  for (const eng::StorageBase* s : {storage<Ts>(w)...})
    if (s->size() < smallest->size()) smallest = s;
  std::vector<eng::Entity> order;
  for (eng::Entity e : smallest->entity_list())
    if (w.has<T0>(e) && (w.has<Ts>(e) && ...)) order.push_back(e);
  EXPECT_EQ(loop, order);
  std::vector<eng::Entity> sorted = loop;
  std::sort(sorted.begin(), sorted.end(), [](eng::Entity x, eng::Entity y) { return x.index < y.index; });
  EXPECT_EQ(sorted, (holders<T0, Ts...>(w)));
  for (eng::Entity e : holders<T0>(w)) EXPECT_EQ(w.get<T0>(e)->v, e.index);
}

// Every holder of all of Ts sits in the leading slots of each storage, in step.
template <class T0, class... Ts>
void expect_in_step(const eng::World& w) {
  const std::size_t n = holders<T0, Ts...>(w).size();
  for (const eng::StorageBase* s : {storage<Ts>(w)...}) EXPECT_GE(storage<T0>(w)->aligned_prefix(*s), n);
}

std::vector<eng::Entity> shuffled(std::vector<eng::Entity> es, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::shuffle(es.begin(), es.end(), rng);
  return es;
}
template <class T>
void give(eng::World& w, const std::vector<eng::Entity>& es) {
  for (eng::Entity e : es) w.insert(e, T{e.index});
}

struct Change {
  std::string name;
  // The world as the systems found it when they first walked.
  std::function<std::vector<eng::Entity>(eng::World&)> before;
  // What happens to it afterwards (a map load, a wave of spawns, churn).
  std::function<void(eng::World&, std::vector<eng::Entity>&)> change;
};

std::vector<eng::Entity> empties(eng::World& w, int n) {
  std::vector<eng::Entity> es;
  for (int i = 0; i < n; ++i) es.push_back(w.spawn_empty());
  return es;
}
std::vector<eng::Entity> all_five(eng::World& w, int n) {
  std::vector<eng::Entity> es = empties(w, n);
  for (eng::Entity e : es) w.insert(e, A{e.index}, B{e.index}, C{e.index}, D{e.index}, E{e.index});
  return es;
}

TEST(GroupedQuery, WalksAreInStepFromTheFirstFrameAfterAChange) {
  const std::vector<Change> changes = {
      {"five components, each in its own order", [](auto&) { return std::vector<eng::Entity>{}; },
       [](auto& w, auto& es) {
         es = empties(w, 300);
         give<A>(w, shuffled(es, 1));
         give<B>(w, shuffled(es, 2));
         give<C>(w, shuffled(es, 3));
         give<D>(w, shuffled(es, 4));
         give<E>(w, shuffled(es, 5));
       }},
      {"some components missing, given in reverse", [](auto&) { return std::vector<eng::Entity>{}; },
       [](auto& w, auto& es) {
         es = empties(w, 300);
         std::vector<eng::Entity> rev(es.rbegin(), es.rend());
         give<E>(w, rev);
         give<D>(w, shuffled(es, 6));
         give<C>(w, es);
         for (std::size_t i = 0; i < es.size(); ++i)
           if (i % 3) w.insert(es[i], A{es[i].index});
         for (std::size_t i = 0; i < es.size(); ++i)
           if (i % 5) w.insert(rev[i], B{rev[i].index});
       }},
      {"a tenth removed and given back", [](auto& w) { return all_five(w, 300); },
       [](auto& w, auto& es) {
         for (std::size_t i = 0; i < es.size(); i += 10) w.template remove<B>(es[i]);
         for (std::size_t i = 0; i < es.size(); i += 10) w.template remove<D>(es[i]);
         for (std::size_t i = 0; i < es.size(); i += 10) w.insert(es[i], D{es[i].index});
         for (std::size_t i = es.size(); i > 0; i -= 10) w.insert(es[i - 10], B{es[i - 10].index});
       }},
      {"a third despawned, a wave spawned in parts", [](auto& w) { return all_five(w, 300); },
       [](auto& w, auto& es) {
         for (std::size_t i = 0; i < es.size(); i += 3) w.despawn(es[i]);
         std::vector<eng::Entity> wave = empties(w, 150);
         give<E>(w, shuffled(wave, 7));
         give<A>(w, shuffled(wave, 8));
         give<D>(w, shuffled(wave, 9));
         give<C>(w, wave);
         give<B>(w, shuffled(wave, 10));
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    eng::World w;
    std::vector<eng::Entity> es = c.before(w);
    // The systems walk before the change (on a world that may lack the
    // components yet), as they do every frame.
    w.query<const A, const B, const C, const D, const E>().for_each(
        [](eng::Entity, const A&, const B&, const C&, const D&, const E&) {});
    c.change(w, es);
    ASSERT_NE(storage<A>(w)->group(), nullptr);
    ASSERT_NO_FATAL_FAILURE((expect_in_step<A, B, C, D, E>(w)));
    EXPECT_EQ(w.realign_storages(1'000'000), 0u) << "nothing left for the upkeep";
    expect_walk<A, B, C, D, E>(w);
    expect_walk<E, A, D, B, C>(w);
  }
}

TEST(GroupedQuery, AStorageBelongsToOneGroupAndGroupsFormOnceEveryStorageExists) {
  eng::World w;
  EXPECT_EQ((w.query<const A, const B>().count()), 0u);  // neither storage exists yet
  eng::Entity x = w.spawn(A{0});
  EXPECT_EQ(storage<A>(w)->group(), nullptr);
  w.insert(x, B{x.index});
  ASSERT_NE(storage<A>(w)->group(), nullptr);
  // Looking one entity up is no walk: it asks for no group.
  EXPECT_FALSE((w.query<const A, const C>().get(x).has_value()));
  w.insert(x, C{x.index});
  EXPECT_TRUE((w.query<const B, const C>().get(x).has_value()));
  EXPECT_EQ(storage<C>(w)->group(), nullptr);
  w.remove<C>(x);
  EXPECT_EQ(storage<A>(w)->group(), storage<B>(w)->group());
  // A is kept in step with B already: a walk over A and C finds them apart.
  std::vector<eng::Entity> es = empties(w, 40);
  give<C>(w, shuffled(es, 3));
  give<C>(w, empties(w, 5));
  give<A>(w, es);
  w.despawn(x);
  w.query<const A, const C>().for_each([](eng::Entity, const A&, const C&) {});
  EXPECT_EQ(storage<C>(w)->group(), nullptr);
  EXPECT_EQ(storage<A>(w)->group()->owned.size(), 2u);
  expect_walk<A, C>(w);
  // The upkeep brings C in step with A: C follows.
  while (w.realign_storages(7) != 0) {
  }
  expect_walk<C, A>(w);
  EXPECT_EQ(storage<A>(w)->aligned_prefix(*storage<C>(w)), 40u);
}

// Every entity's value of every component is still its own.
void expect_values_kept(const eng::World& w) {
  for (eng::Entity e : w.entities()) {
    if (const A* x = w.get<A>(e)) {
      EXPECT_EQ(x->v, e.index);
    }
    if (const B* x = w.get<B>(e)) {
      EXPECT_EQ(x->v, e.index);
    }
    if (const C* x = w.get<C>(e)) {
      EXPECT_EQ(x->v, e.index);
    }
    if (const D* x = w.get<D>(e)) {
      EXPECT_EQ(x->v, e.index);
    }
    if (const E* x = w.get<E>(e)) {
      EXPECT_EQ(x->v, e.index);
    }
  }
}

// A walk the systems never ran before meets a world filled out of step: its
// group is sorted into step when it forms (or, when a walk holds one of the
// storages then, at the next upkeep, in one call whatever the budget).
TEST(GroupedQuery, AGroupFormedOnAWorldOutOfStepIsInStepAtOnce) {
  struct Case {
    const char* name;
    std::function<void(eng::World&)> fill;
    bool under_a_walk;  // formed while a walk over C alone runs
  };
  auto five_shuffled = [](eng::World& w) {
    std::vector<eng::Entity> es = empties(w, 500);
    give<A>(w, shuffled(es, 1));
    give<B>(w, shuffled(es, 2));
    give<C>(w, shuffled(es, 3));
    give<D>(w, shuffled(es, 4));
    give<E>(w, shuffled(es, 5));
  };
  auto partial = [](eng::World& w) {
    std::vector<eng::Entity> es = empties(w, 500);
    std::vector<eng::Entity> rev(es.rbegin(), es.rend());
    give<E>(w, rev);
    give<D>(w, shuffled(es, 6));
    for (eng::Entity e : shuffled(es, 7))
      if (e.index % 3) w.insert(e, A{e.index});
    give<C>(w, shuffled(es, 8));
    for (eng::Entity e : shuffled(es, 9))
      if (e.index % 5) w.insert(e, B{e.index});
    for (std::size_t i = 0; i < es.size(); i += 7) w.despawn(es[i]);
    give<C>(w, empties(w, 40));  // holders of C alone
  };
  const Case cases[] = {
      {"five components, each given in its own order", five_shuffled, false},
      {"some missing, some despawned, extra holders of one", partial, false},
      {"five shuffled, formed under a walk", five_shuffled, true},
      {"partial, formed under a walk", partial, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::World w;
    c.fill(w);
    ASSERT_EQ(storage<A>(w)->group(), nullptr);
    auto walk5 = [&] {
      std::multiset<std::uint32_t> seen;
      w.query<const A, const B, const C, const D, const E>().for_each(
          [&](eng::Entity e, const A& a, const B& b, const C& cc, const D& d, const E& x) {
            EXPECT_TRUE(a.v == e.index && b.v == e.index && cc.v == e.index && d.v == e.index && x.v == e.index);
            seen.insert(e.index);
          });
      std::multiset<std::uint32_t> want;
      for (eng::Entity e : holders<A, B, C, D, E>(w)) want.insert(e.index);
      EXPECT_EQ(seen, want) << "an entity skipped or repeated";
    };
    if (c.under_a_walk) {
      for (auto [e, cv] : w.query<const C>()) {
        if (e != storage<C>(w)->entities()[0]) continue;
        walk5();  // forms the group; C is held: nothing moves yet
        EXPECT_EQ(&cv, w.get<C>(e)) << "a value moved under the walk";
      }
      const eng::Group* g = storage<A>(w)->group();
      ASSERT_NE(g, nullptr);
      EXPECT_TRUE(g->needs_sort);
      EXPECT_EQ(w.realign_storages(1), 0u) << "the sort is one pass, not budgeted work";
    } else {
      walk5();
    }
    const eng::Group* g = storage<A>(w)->group();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->complete);
    EXPECT_FALSE(g->needs_sort);
    EXPECT_EQ(g->len, (holders<A, B, C, D, E>(w).size()));
    ASSERT_NO_FATAL_FAILURE((expect_in_step<A, B, C, D, E>(w)));
    EXPECT_EQ(w.realign_storages(1'000'000), 0u) << "nothing left for the upkeep";
    expect_values_kept(w);
    walk5();
    expect_walk<A, B, C, D, E>(w);
    expect_walk<E, A, D, B, C>(w);
  }
}

struct Armed {
  bool on = false;
};
void note_changed_b5(eng::World& w) {
  if (!w.resource<Armed>().on) return;
  auto& out = w.resource_mut<Seen>().list;
  out.clear();
  for (auto [e, a, b, c, d, x] : w.query<const A, const B, const C, const D, const E>(eng::Changed<B>{}))
    out.push_back(e);
  std::sort(out.begin(), out.end());
}
void note_added_a5(eng::World& w) {
  if (!w.resource<Armed>().on) return;
  auto& out = w.resource_mut<Seen>().list;
  out.clear();
  for (auto [e, a, b, c, d, x] : w.query<const A, const B, const C, const D, const E>(eng::Added<A>{}))
    out.push_back(e);
  std::sort(out.begin(), out.end());
}

// The sort at a group's forming carries each value's change marks with it.
TEST(GroupedQuery, TheSortAtFormingKeepsChangeMarksWithTheirEntities) {
  eng::World w;
  w.init_resource<Seen>();
  w.init_resource<Armed>();
  std::vector<eng::Entity> es = empties(w, 200);
  give<A>(w, shuffled(es, 1));
  give<B>(w, shuffled(es, 2));
  give<C>(w, shuffled(es, 3));
  give<D>(w, shuffled(es, 4));
  give<E>(w, shuffled(es, 5));
  w.run_system(note_changed_b5);  // not armed: only their last runs are set
  w.run_system(note_added_a5);
  for (int i : {4, 21, 150}) w.get_mut<B>(es[i])->v = es[i].index;
  for (int i : {9, 77}) {
    w.remove<A>(es[i]);
    w.insert(es[i], A{es[i].index});
  }
  ASSERT_EQ(storage<A>(w)->group(), nullptr);
  w.resource_mut<Armed>().on = true;
  w.run_system(note_changed_b5);  // forms the group and sorts it, then walks
  ASSERT_NE(storage<A>(w)->group(), nullptr);
  EXPECT_TRUE(storage<A>(w)->group()->complete);
  std::vector<eng::Entity> want = {es[4], es[21], es[150]};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(w.resource<Seen>().list, want);
  w.run_system(note_added_a5);
  want = {es[9], es[77]};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(w.resource<Seen>().list, want);
  expect_values_kept(w);
}

// A walk holds some of a group's storages while the loop body adds and
// removes the others: nothing under the walk moves, the walk sees each
// entity once, and the upkeep after it brings the group back in step.
TEST(GroupedQuery, ChangesMadeDuringAWalk) {
  struct Case {
    const char* name;
    std::function<void(eng::World&, eng::Entity, int)> body;  // the entity, its turn
  };
  const Case cases[] = {
      {"B given to and taken from entities while A is walked",
       [](eng::World& w, eng::Entity e, int i) {
         if (w.has<B>(e) && i % 3 == 0) w.remove<B>(e);
         else if (!w.has<B>(e)) w.insert(e, B{e.index});
       }},
      {"C taken from every other entity while A is walked",
       [](eng::World& w, eng::Entity e, int i) {
         if (i % 2) w.remove<C>(e);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::World w;
    w.init_resource<Seen>();
    w.query<const A, const B, const C>().for_each([](eng::Entity, const A&, const B&, const C&) {});
    std::vector<eng::Entity> es = empties(w, 60);
    give<A>(w, es);
    give<C>(w, shuffled(es, 4));
    for (std::size_t i = 0; i < es.size(); i += 2) w.insert(es[i], B{es[i].index});
    ASSERT_NO_FATAL_FAILURE((expect_in_step<A, B, C>(w)));
    std::multiset<std::uint64_t> seen;
    int i = 0;
    for (auto [e, a] : w.query<eng::Mut<A>>()) {
      EXPECT_EQ(a.v, e.index);
      seen.insert(e.to_bits());
      c.body(w, e, i++);
      EXPECT_EQ(&a, w.get<A>(e)) << "a value moved under the walk";
    }
    std::multiset<std::uint64_t> want;
    for (eng::Entity e : es) want.insert(e.to_bits());
    EXPECT_EQ(seen, want);
    EXPECT_FALSE(storage<A>(w)->group()->complete) << "values moved under the walk";
    expect_walk<A, B, C>(w);
    std::size_t calls = 0;
    while (std::size_t n = w.realign_storages(5)) {
      EXPECT_LE(n, 5u);
      ASSERT_LT(++calls, 1000u);
    }
    EXPECT_TRUE(storage<A>(w)->group()->complete);
    ASSERT_NO_FATAL_FAILURE((expect_in_step<A, B, C>(w)));
    expect_walk<A, B, C>(w);
    expect_walk<C, B, A>(w);
  }
}

// A group made over a world out of step is built a little each frame while
// entities keep gaining and losing components, some of it inside walks; once
// the upkeep is done every holder of both is in step.
TEST(GroupedQuery, BuiltWhileTheWorldChanges) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    eng::World w;
    std::vector<eng::Entity> es = empties(w, 200);
    std::mt19937 rng(seed);
    give<A>(w, shuffled(es, seed));
    give<B>(w, shuffled(es, seed + 10));
    w.query<const A, const B>().for_each([](eng::Entity, const A&, const B&) {});
    const eng::Group* g = storage<A>(w)->group();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->complete) << "sorted into step when it formed";
    auto pick = [&] { return es[rng() % es.size()]; };
    auto change = [&](eng::World& wr) {
      eng::Entity e = pick();
      if (!wr.is_alive(e)) return;
      switch (rng() % 4) {
        case 0:
          if (wr.has<A>(e)) wr.remove<A>(e);
          else wr.insert(e, A{e.index});
          break;
        case 1:
          if (wr.has<B>(e)) wr.remove<B>(e);
          else wr.insert(e, B{e.index});
          break;
        case 2: wr.remove<A, B>(e); break;
        default: wr.insert(e, A{e.index}, B{e.index});
      }
    };
    for (int frame = 0; frame < 300; ++frame) {
      for (int k = 0; k < 3; ++k) change(w);
      if (frame % 5 == 0) {
        // B changes while A is walked, A changes while B is walked.
        for (auto [e, a] : w.query<const A>()) {
          if (rng() % 8 == 0) {
            if (w.has<B>(e)) w.remove<B>(e);
            else w.insert(e, B{e.index});
          }
        }
        for (auto [e, b] : w.query<const B>()) {
          if (rng() % 8 == 0) {
            if (w.has<A>(e)) w.remove<A>(e);
            else w.insert(e, A{e.index});
          }
        }
      }
      w.realign_storages(rng() % 9);
    }
    std::size_t calls = 0;
    while (w.realign_storages(4) != 0) ASSERT_LT(++calls, 100000u);
    EXPECT_TRUE(g->complete);
    EXPECT_EQ(g->len, (holders<A, B>(w).size()));
    ASSERT_NO_FATAL_FAILURE((expect_in_step<A, B>(w)));
    expect_walk<A, B>(w);
    expect_walk<B, A>(w);
  }
}

// The build's scan has passed lead slots holding no member; an erase from
// the lead then moves its last entity, a member not scanned yet, into one of
// them. The scan must go back for it.
TEST(GroupedQuery, BuildRescansASlotAnEraseFilledBehindIt) {
  eng::World w;
  std::vector<eng::Entity> es = empties(w, 10);
  std::vector<eng::Entity> only_b = empties(w, 5);
  give<B>(w, only_b);
  give<A>(w, std::vector<eng::Entity>(es.begin(), es.begin() + 4));
  // Formed with no members, A the smaller storage.
  w.query<const A, const B>().for_each([](eng::Entity, const A&, const B&) {});
  const eng::Group* g = storage<A>(w)->group();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->lead, storage<A>(w));
  give<A>(w, std::vector<eng::Entity>(es.begin() + 4, es.end()));
  // B given while a walk holds A: nothing moves, the members wait for the build.
  for (auto [e, a] : w.query<const A>())
    if (e == es[0]) give<B>(w, shuffled(std::vector<eng::Entity>(es.begin() + 2, es.end()), 3));
  ASSERT_FALSE(g->complete);
  EXPECT_EQ(w.realign_storages(2), 2u);  // es[0] and es[1]: no B
  EXPECT_EQ(g->cursor, 2u);
  w.remove<A>(es[0]);  // es[9] moves into slot 0
  while (w.realign_storages(3) != 0) {
  }
  EXPECT_EQ(g->len, 8u);
  ASSERT_NO_FATAL_FAILURE((expect_in_step<A, B>(w)));
  expect_walk<A, B>(w);
}

void note_changed_b(eng::World& w) {
  auto& out = w.resource_mut<Seen>().list;
  out.clear();
  for (auto [e, a, b] : w.query<const A, const B>(eng::Changed<B>{})) out.push_back(e);
  std::sort(out.begin(), out.end());
}
void note_added_a(eng::World& w) {
  auto& out = w.resource_mut<Seen>().list;
  out.clear();
  for (auto [e, a, b] : w.query<const A, const B>(eng::Added<A>{})) out.push_back(e);
  std::sort(out.begin(), out.end());
}

// Entities moved in and out of the leading slots keep their change marks.
TEST(GroupedQuery, ChangeMarksStayWithTheirEntities) {
  eng::World w;
  w.init_resource<Seen>();
  std::vector<eng::Entity> es = empties(w, 30);
  give<A>(w, es);
  give<B>(w, shuffled(es, 2));
  w.run_system(note_changed_b);
  w.run_system(note_added_a);  // both consume the additions
  w.get_mut<B>(es[4])->v = es[4].index;
  w.get_mut<B>(es[21])->v = es[21].index;
  // Moves others through the slots es[4] and es[21] hold.
  for (int i : {0, 5, 22, 29}) w.remove<A>(es[i]);
  for (int i : {29, 0, 22}) w.insert(es[i], A{es[i].index});
  w.run_system(note_changed_b);
  EXPECT_EQ(w.resource<Seen>().list, (std::vector<eng::Entity>{es[4], es[21]}));
  w.run_system(note_added_a);
  EXPECT_EQ(w.resource<Seen>().list, (std::vector<eng::Entity>{es[0], es[22], es[29]}));
  // A whole loop writing B marks every value once; one written after is the only new mark.
  w.run_system([](eng::World& wr) { wr.query<const A, eng::Mut<B>>().for_each([](eng::Entity, const A&, B&) {}); });
  w.run_system(note_changed_b);
  EXPECT_EQ(w.resource<Seen>().list.size(), 29u);
  w.remove<A>(es[7]);
  w.insert(es[7], A{es[7].index});
  w.get_mut<B>(es[12])->v = es[12].index;
  w.run_system(note_changed_b);
  EXPECT_EQ(w.resource<Seen>().list, (std::vector<eng::Entity>{es[12]}));
  expect_walk<A, B>(w);
}

// Optional terms and With / Without filters over grouped storages.
TEST(GroupedQuery, FiltersAndOptionalTerms) {
  eng::World w;
  w.query<const A, const B>().for_each([](eng::Entity, const A&, const B&) {});
  std::vector<eng::Entity> es = empties(w, 40);
  give<A>(w, shuffled(es, 5));
  for (std::size_t i = 0; i < es.size(); ++i) {
    if (i % 2 == 0) w.insert(es[i], B{es[i].index});
    if (i % 3 == 0) w.insert(es[i], Tag{});
  }
  ASSERT_NE(storage<B>(w)->group(), nullptr);
  std::map<std::uint32_t, bool> optional;
  for (auto [e, a, b] : w.query<const A, const B*>()) {
    EXPECT_EQ(a.v, e.index);
    if (b) {
      EXPECT_EQ(b->v, e.index);
    }
    EXPECT_TRUE(optional.emplace(e.index, b != nullptr).second) << "twice: " << e.index;
  }
  std::set<std::uint32_t> without, with, with_both;
  w.query<const A, const B>(eng::Without<Tag>{}).for_each([&](eng::Entity e, const A& a, const B& b) {
    EXPECT_EQ(a.v + b.v, 2 * e.index);
    EXPECT_TRUE(without.insert(e.index).second);
  });
  for (auto [e, a] : w.query<const A>(eng::With<B>{})) EXPECT_TRUE(with.insert(a.v).second);
  for (auto [e, a, b] : w.query<const A, const B>(eng::With<Tag>{})) EXPECT_TRUE(with_both.insert(b.v).second);
  std::map<std::uint32_t, bool> want_optional;
  std::set<std::uint32_t> want_without, want_with, want_with_both;
  for (std::size_t i = 0; i < es.size(); ++i) {
    const std::uint32_t x = es[i].index;
    want_optional[x] = i % 2 == 0;
    if (i % 2 == 0) want_with.insert(x);
    if (i % 2 == 0 && i % 3 != 0) want_without.insert(x);
    if (i % 2 == 0 && i % 3 == 0) want_with_both.insert(x);
  }
  EXPECT_EQ(optional, want_optional);
  EXPECT_EQ(without, want_without);
  EXPECT_EQ(with, want_with);
  EXPECT_EQ(with_both, want_with_both);
}

}  // namespace
