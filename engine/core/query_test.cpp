// Loops over storages that hold the same entities in the same order pair
// values by slot instead of looking entities up. These tests check that the
// pairing stays right while structural changes reorder one storage or both,
// and that filters, optional terms and change marks are unaffected.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/world.hpp"

namespace {

struct A {
  int v = 0;
};
struct B {
  int v = 0;
};
struct Tag {};

struct Seen {
  std::vector<eng::Entity> list;
};
using eng::TypeId;

// Entity bits -> the value both its A and its B carry.
using Model = std::map<std::uint64_t, int>;

// Puts C in a group of its own with Tag, so that walks over A and B find
// them apart and take the lookup path (and the other may follow C).
template <class C>
void keep_apart(eng::World& w) {
  w.spawn(Tag{});
  w.query<const C, const Tag>().for_each([](eng::Entity, const C&, const Tag&) {});
  while (w.realign_storages(1000) != 0) {
  }
}

// Both storages hold the same entities (in any order).
bool same_entities(const eng::World& w) {
  const eng::StorageBase* a = w.storage_base(eng::type_id<A>());
  const eng::StorageBase* b = w.storage_base(eng::type_id<B>());
  if (!a || !b || a->size() != b->size()) return false;
  for (eng::Entity e : a->entity_list())
    if (!b->contains(e)) return false;
  return true;
}

bool in_step(const eng::World& w) {
  const eng::StorageBase* a = w.storage_base(eng::type_id<A>());
  const eng::StorageBase* b = w.storage_base(eng::type_id<B>());
  return a && b && a->size() == b->size() && a->aligned_prefix(*b) == a->size();
}

// Every loop form sees exactly the entities holding both, each with its own
// values, and writes land on the right entity.
void expect_pairs(eng::World& w, const Model& model) {
  Model loop, each, from_const;
  for (auto [e, a, b] : w.query<const A, const B>()) {
    EXPECT_EQ(a.v, b.v) << fmt::format("{}", e);
    loop[e.to_bits()] = a.v;
  }
  w.query<const B, const A>().for_each([&](eng::Entity e, const B& b, const A& a) {
    EXPECT_EQ(a.v, b.v) << fmt::format("{}", e);
    each[e.to_bits()] = a.v;
  });
  const eng::World& cw = w;
  for (auto [e, a, b] : cw.query<const A, const B>()) from_const[e.to_bits()] = b.v;
  EXPECT_EQ(loop, model);
  EXPECT_EQ(each, model);
  EXPECT_EQ(from_const, model);

  for (auto [e, a, b] : w.query<eng::Mut<A>, eng::Mut<B>>()) {
    a.v += 1000;
    b.v += 1000;
  }
  w.query<eng::Mut<A>, eng::Mut<B>>().for_each([](eng::Entity, A& a, B& b) {
    a.v -= 1000;
    b.v -= 1000;
  });
  for (const auto& [bits, v] : model) {
    eng::Entity e = eng::Entity::from_bits(bits);
    ASSERT_NE(w.get<const A>(e), nullptr);
    ASSERT_NE(w.get<const B>(e), nullptr);
    EXPECT_EQ(w.get<const A>(e)->v, v);
    EXPECT_EQ(w.get<const B>(e)->v, v);
  }
}

struct Reorder {
  std::string name;
  std::function<void(eng::World&, std::vector<eng::Entity>&, Model&)> apply;
  bool stays_in_step;
};

TEST(AlignedQuery, PairingSurvivesStructuralChanges) {
  auto forget = [](Model& m, eng::Entity e) { m.erase(e.to_bits()); };
  const std::vector<Reorder> cases = {
      {"despawn in the middle", [&](auto& w, auto& es, auto& m) { w.despawn(es[2]);
         forget(m, es[2]);
       }, true},
      {"despawn the last", [&](auto& w, auto& es, auto& m) { w.despawn(es[7]);
         forget(m, es[7]);
       }, true},
      {"despawn several",
       [&](auto& w, auto& es, auto& m) {
         for (int i : {0, 3, 5}) {
           w.despawn(es[i]);
           forget(m, es[i]);
         }
       },
       true},
      {"remove both of one entity", [&](auto& w, auto& es, auto& m) { w.template remove<A, B>(es[4]);
         forget(m, es[4]);
       },
       true},
      {"remove B and put it back",
       [](auto& w, auto& es, auto&) {
         w.template remove<B>(es[0]);
         w.insert(es[0], B{0});
       },
       false},
      {"remove A and put it back",
       [](auto& w, auto& es, auto&) {
         w.template remove<A>(es[1]);
         w.insert(es[1], A{1});
       },
       false},
      {"remove the last B and put it back",
       [](auto& w, auto& es, auto&) {
         w.template remove<B>(es[7]);
         w.insert(es[7], B{7});
       },
       true},
      {"A removed from one entity, B from another",
       [&](auto& w, auto& es, auto& m) {
         w.template remove<A>(es[2]);
         w.template remove<B>(es[3]);
         forget(m, es[2]);
         forget(m, es[3]);
       },
       false},
      {"remove A only", [&](auto& w, auto& es, auto& m) { w.template remove<A>(es[3]);
         forget(m, es[3]);
       }, false},
      {"remove B only", [&](auto& w, auto& es, auto& m) { w.template remove<B>(es[0]);
         forget(m, es[0]);
       }, false},
      {"A then B added later",
       [](auto& w, auto&, auto& m) {
         eng::Entity e = w.spawn(A{100});
         w.insert(e, B{100});
         m[e.to_bits()] = 100;
       },
       true},
      {"B added in another order",
       [](auto& w, auto&, auto& m) {
         eng::Entity e1 = w.spawn(A{100});
         eng::Entity e2 = w.spawn(A{101});
         w.insert(e2, B{101});
         w.insert(e1, B{100});
         m[e1.to_bits()] = 100;
         m[e2.to_bits()] = 101;
       },
       false},
      {"despawn then spawn on the reused index",
       [&](auto& w, auto& es, auto& m) {
         w.despawn(es[1]);
         forget(m, es[1]);
         eng::Entity e = w.spawn(A{200}, B{200});
         EXPECT_EQ(e.index, es[1].index);
         m[e.to_bits()] = 200;
       },
       true},
      {"despawn one, then remove B from another",
       [&](auto& w, auto& es, auto& m) {
         w.despawn(es[2]);
         forget(m, es[2]);
         w.template remove<B>(es[5]);
         forget(m, es[5]);
       },
       false},
      {"B removed from the last two and put back in order",
       [](auto& w, auto& es, auto&) {
         w.template remove<B>(es[6]);
         w.template remove<B>(es[7]);
         w.insert(es[6], B{6});
         w.insert(es[7], B{7});
       },
       true},
      {"everything despawned and spawned again",
       [&](auto& w, auto& es, auto& m) {
         for (eng::Entity e : es) {
           w.despawn(e);
           forget(m, e);
         }
         for (int i = 0; i < 3; ++i) {
           eng::Entity e = w.spawn(A{300 + i}, B{300 + i});
           m[e.to_bits()] = 300 + i;
         }
       },
       true},
  };
  // Apart: the storages are reordered only by the changes themselves.
  // Grouped: kept in step whenever they hold the same entities.
  for (bool grouped : {false, true})
    for (const Reorder& c : cases) {
      SCOPED_TRACE(c.name + (grouped ? " (grouped)" : " (apart)"));
      eng::World w;
      if (!grouped) keep_apart<A>(w);
      std::vector<eng::Entity> es;
      Model model;
      for (int i = 0; i < 8; ++i) {
        es.push_back(w.spawn(A{i}, B{i}));
        model[es.back().to_bits()] = i;
      }
      ASSERT_TRUE(in_step(w));
      expect_pairs(w, model);
      c.apply(w, es, model);
      expect_pairs(w, model);
      if (grouped) {
        EXPECT_EQ(in_step(w), same_entities(w));
      } else {
        EXPECT_EQ(in_step(w), c.stays_in_step);
      }
    }
}

TEST(AlignedQuery, QueryMadeBeforeAReorderPairsRightly) {
  eng::World w;
  std::vector<eng::Entity> es;
  for (int i = 0; i < 4; ++i) es.push_back(w.spawn(A{i}, B{i}));
  auto q = w.query<const A, const B>();
  EXPECT_EQ(q.count(), 4u);
  // Same sizes, different order: B is now 3 1 2 0.
  w.remove<B>(es[0]);
  w.insert(es[0], B{0});
  int seen = 0;
  for (auto [e, a, b] : q) {
    EXPECT_EQ(a.v, b.v);
    ++seen;
  }
  EXPECT_EQ(seen, 4);
}

// Random structural changes with loops in between, checked against a model;
// with the storages reordered between changes (random budgets) or not, and
// with A and B in a group or kept apart.
class RandomChanges : public ::testing::TestWithParam<std::tuple<bool, bool>> {};
INSTANTIATE_TEST_SUITE_P(AlignedQuery, RandomChanges, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Realigned" : "AsChanged") +
                                  (std::get<1>(info.param) ? "Grouped" : "Apart");
                         });

TEST_P(RandomChanges, MatchAModel) {
  const auto [realign, grouped] = GetParam();
  std::size_t swaps = 0;
  eng::World w;
  if (!grouped) keep_apart<A>(w);
  struct Held {
    int id;
    bool a, b;
  };
  std::map<std::uint64_t, Held> held;
  std::vector<eng::Entity> live;
  std::uint64_t state = 99;
  auto next = [&](std::uint64_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % n;
  };
  int ids = 0;
  for (int step = 0; step < 3000; ++step) {
    std::uint64_t op = next(10);
    if (op <= 2 || live.empty()) {
      int id = ids++;
      eng::Entity e = op == 1 ? w.spawn(A{id}) : op == 2 ? w.spawn(B{id}) : w.spawn(A{id}, B{id});
      live.push_back(e);
      held[e.to_bits()] = Held{id, op != 2, op != 1};
    } else {
      std::size_t k = next(live.size());
      eng::Entity e = live[k];
      Held& h = held[e.to_bits()];
      switch (op) {
        case 3:
          w.insert(e, B{h.id});
          h.b = true;
          break;
        case 4:
          w.insert(e, A{h.id});
          h.a = true;
          break;
        case 5:
          w.remove<B>(e);
          h.b = false;
          break;
        case 6:
          w.remove<A>(e);
          h.a = false;
          break;
        case 7:
          w.remove<A, B>(e);
          h.a = h.b = false;
          break;
        default:
          w.despawn(e);
          held.erase(e.to_bits());
          live[k] = live.back();
          live.pop_back();
          break;
      }
    }
    if (realign) swaps += w.realign_storages(next(6));
    if (grouped && w.storage_base(eng::type_id<A>()) && w.storage_base(eng::type_id<A>())->group()) {
      // Nothing held while the changes were made: every entity holding both
      // sits in the group's leading slots, in step.
      const eng::StorageBase* a = w.storage_base(eng::type_id<A>());
      const eng::StorageBase* b = w.storage_base(eng::type_id<B>());
      std::size_t both = 0;
      for (const auto& [bits, h] : held) both += h.a && h.b;
      ASSERT_TRUE(a->group()->complete);
      ASSERT_EQ(a->group()->len, both);
      ASSERT_GE(a->aligned_prefix(*b), both);
    }
    if (step % 7 == 0) {
      Model model;
      for (const auto& [bits, h] : held)
        if (h.a && h.b) model[bits] = h.id;
      ASSERT_NO_FATAL_FAILURE(expect_pairs(w, model));
      if (HasFailure()) return;
    }
  }
  if (!grouped) {
    EXPECT_EQ(swaps > 0, realign);
  }
}

// Storages that fell out of step are brought back by the upkeep between
// frames, values, entities and change marks staying with their entities.
struct Layout {
  const char* name;
  // Builds the world; returns the entities.
  std::function<std::vector<eng::Entity>(eng::World&)> build;
  // The walk that finds the storages out of step.
  std::function<void(eng::World&)> walk;
  // Driver and follower storages, and how long their common prefix becomes.
  TypeId driver, follower;
  std::size_t in_step;
};

void walk_ab(eng::World& w) { w.query<const A, const B>().for_each([](eng::Entity, const A&, const B&) {}); }
std::vector<eng::Entity> read_changed(eng::World& w) {
  std::vector<eng::Entity> out;
  for (auto [e, b] : w.query<const B>(eng::Changed<B>{})) out.push_back(e);
  std::sort(out.begin(), out.end());
  return out;
}
void note_changed(eng::World& w) { w.resource_mut<Seen>().list = read_changed(w); }

TEST(Realign, BringsStoragesBackInStep) {
  using eng::type_id;
  const Layout layouts[] = {
      {"B removed and put back",
       [](eng::World& w) {
         std::vector<eng::Entity> es;
         for (int i = 0; i < 50; ++i) es.push_back(w.spawn(A{i}, B{i}));
         for (int i : {3, 17, 40}) {
           w.remove<B>(es[i]);
           w.insert(es[i], B{i});
         }
         return es;
       },
       walk_ab, type_id<A>(), type_id<B>(), 50},
      {"B given in the reverse order",
       [](eng::World& w) {
         std::vector<eng::Entity> es;
         for (int i = 0; i < 50; ++i) es.push_back(w.spawn(A{i}));
         for (int i = 49; i >= 0; --i) w.insert(es[i], B{i});
         return es;
       },
       walk_ab, type_id<A>(), type_id<B>(), 50},
      {"driver holds every third entity",
       [](eng::World& w) {
         std::vector<eng::Entity> es;
         for (int i = 0; i < 50; ++i) es.push_back(w.spawn(A{i}));
         for (int i = 48; i >= 0; i -= 3) w.insert(es[i], B{i});
         return es;
       },
       [](eng::World& w) { w.query<const B, const A>().for_each([](eng::Entity, const B&, const A&) {}); },
       type_id<B>(), type_id<A>(), 17},
  };
  // Grouped, or with the driver in another group (the follower reordered).
  for (bool grouped : {true, false})
    for (const Layout& l : layouts) {
      SCOPED_TRACE(std::string(l.name) + (grouped ? " (grouped)" : " (follower)"));
      eng::World w;
      w.init_resource<Seen>();
      std::vector<eng::Entity> es = l.build(w);
      if (!grouped) {
        if (l.driver == type_id<A>()) keep_apart<A>(w);
        else keep_apart<B>(w);
      }
      w.run_system(note_changed);  // consumes the additions
      // Two entities written before the reorder stay the changed ones after it.
      w.get_mut<B>(es[6])->v = 6;
      w.get_mut<B>(es[45])->v = 45;
      const eng::StorageBase* driver = w.storage_base(l.driver);
      const eng::StorageBase* follower = w.storage_base(l.follower);
      ASSERT_LT(driver->aligned_prefix(*follower), l.in_step);
      EXPECT_EQ(w.realign_storages(1000), 0u) << "nothing moves before a walk asks";
      l.walk(w);
      std::size_t swaps = 0, calls = 0;
      // Two swaps a call at most, until nothing is left to do.
      while (std::size_t n = w.realign_storages(2)) {
        EXPECT_LE(n, 2u);
        swaps += n;
        ASSERT_LT(++calls, 100u);
      }
      // A group sorts itself into step as it forms; a follower is reordered by the upkeep.
      if (grouped) {
        EXPECT_EQ(swaps, 0u);
      } else {
        EXPECT_GT(swaps, 0u);
      }
      EXPECT_EQ(driver->aligned_prefix(*follower), l.in_step);
      EXPECT_EQ(follower->group() != nullptr, grouped);
      for (eng::Entity e : es) {
        if (const B* b = w.get<B>(e)) {
          EXPECT_EQ(b->v, int(e.index));
        }
        EXPECT_EQ(w.get<A>(e)->v, int(e.index));
      }
      w.run_system(note_changed);
      EXPECT_EQ(w.resource<Seen>().list, (std::vector<eng::Entity>{es[6], es[45]}));
      Model model;
      for (eng::Entity e : es)
        if (w.has<B>(e)) model[e.to_bits()] = int(e.index);
      expect_pairs(w, model);
    }
}

TEST(Realign, LeavesAStorageAWalkHoldsAlone) {
  eng::World w;
  std::vector<eng::Entity> es;
  for (int i = 0; i < 8; ++i) es.push_back(w.spawn(A{i}));
  for (int i = 7; i >= 0; --i) w.insert(es[i], B{i});
  for (auto [e, b] : w.query<const B>()) {
    // The first walk over A and B forms their group while B is held: it is
    // sorted only once the walk over B is over.
    if (e == es[7]) walk_ab(w);
    EXPECT_EQ(w.realign_storages(100), 0u);
    EXPECT_EQ(b.v, int(e.index));
  }
  EXPECT_FALSE(in_step(w));
  w.realign_storages(100);
  EXPECT_TRUE(in_step(w));
}

TEST(Realign, AStorageFollowsOneLeaderAndNeverItsFollower) {
  eng::World w;
  std::vector<eng::Entity> es;
  for (int i = 0; i < 8; ++i) es.push_back(w.spawn(A{i}));
  for (int i = 7; i >= 0; --i) w.insert(es[i], B{i});
  walk_ab(w);  // B follows A
  w.query<const B, const A>().for_each([](eng::Entity, const B&, const A&) {});  // A may not follow B
  const eng::StorageBase* a = w.storage_base(eng::type_id<A>());
  const eng::StorageBase* b = w.storage_base(eng::type_id<B>());
  EXPECT_EQ(b->leader(), a);
  EXPECT_EQ(a->leader(), nullptr);
  while (w.realign_storages(3) != 0) {
  }
  EXPECT_TRUE(in_step(w));
  // A's order is what it was: only B moved.
  std::vector<eng::Entity> order(a->entities(), a->entities() + a->size());
  EXPECT_EQ(order, es);
}

// Filters, optional terms and change marks over storages in step.
void read_changed_b(eng::World& w) {
  auto& out = w.resource_mut<Seen>().list;
  out.clear();
  for (auto [e, a, b] : w.query<const A, const B>(eng::Changed<B>{})) out.push_back(e);
  std::sort(out.begin(), out.end());
}
void read_added_a(eng::World& w) {
  auto& out = w.resource_mut<Seen>().list;
  out.clear();
  for (auto [e, a] : w.query<const A>(eng::With<B>{}, eng::Added<A>{})) out.push_back(e);
  std::sort(out.begin(), out.end());
}

class AlignedMarks : public ::testing::Test {
 protected:
  void SetUp() override {
    w.init_resource<Seen>();
    for (int i = 0; i < 6; ++i) es.push_back(w.spawn(A{i}, B{i}));
    ASSERT_TRUE(in_step(w));
    w.run_system(read_changed_b);  // consume the additions
  }
  std::vector<eng::Entity> changed() {
    w.run_system(read_changed_b);
    return w.resource<Seen>().list;
  }
  std::vector<eng::Entity> pick(std::initializer_list<int> is) {
    std::vector<eng::Entity> out;
    for (int i : is) out.push_back(es[i]);
    return out;
  }
  eng::World w;
  std::vector<eng::Entity> es;
};

TEST_F(AlignedMarks, WholeLoopsMarkAll) {
  w.run_system([](eng::World& wr) {
    for (auto [e, a, b] : wr.query<const A, eng::Mut<B>>()) b.v += a.v;
  });
  EXPECT_EQ(changed(), es);
  EXPECT_TRUE(changed().empty());
  w.run_system([](eng::World& wr) { wr.query<const A, eng::Mut<B>>().for_each([](eng::Entity, const A&, B& b) { b.v++; }); });
  EXPECT_EQ(changed(), es);
  // Added after the whole-storage mark: not changed.
  eng::Entity late = w.spawn(A{9}, B{9});
  EXPECT_EQ(changed(), (std::vector<eng::Entity>{late}));
}

TEST_F(AlignedMarks, PartialAndFilteredLoopsMarkOnlyWhatTheyHandOut) {
  w.run_system([](eng::World& wr) {
    int left = 2;
    for (auto [e, a, b] : wr.query<const A, eng::Mut<B>>()) {
      b.v++;
      if (--left == 0) break;
    }
  });
  EXPECT_EQ(changed(), pick({0, 1}));

  w.insert(es[2], Tag{});
  w.insert(es[4], Tag{});
  w.run_system([](eng::World& wr) {
    for (auto [e, a, b] : wr.query<const A, eng::Mut<B>>(eng::Without<Tag>{})) b.v++;
  });
  EXPECT_EQ(changed(), pick({0, 1, 3, 5}));
  w.run_system([](eng::World& wr) {
    wr.query<const A, eng::Mut<B>>(eng::Without<Tag>{}).for_each([](eng::Entity, const A&, B& b) { b.v++; });
  });
  EXPECT_EQ(changed(), pick({0, 1, 3, 5}));
  w.run_system([](eng::World& wr) {
    wr.query<const A, eng::Mut<B>>(eng::With<Tag>{}).for_each([](eng::Entity, const A&, B& b) { b.v++; });
  });
  EXPECT_EQ(changed(), pick({2, 4}));
}

// Whatever way a range-for steps, exactly the items it hands out are marked
// changed: over storages in step and over a part found through lookups.
TEST(RangeForMarks, OnlyTheItemsHandedOut) {
  using Walk = std::function<std::vector<eng::Entity>(eng::World&)>;
  struct WalkCase {
    const char* name;
    Walk walk;  // answers the entities whose B it handed out
  };
  // One written term (marked as handed out) or two (marks deferred).
  auto manual = [](int every, int stop_after, auto query) {
    return [every, stop_after, query](eng::World& wr) {
      std::vector<eng::Entity> out;
      auto q = query(wr);
      int k = 0;
      for (auto it = q.begin(); it != q.end() && int(out.size()) < stop_after; ++it)
        if (k++ % every == 0) {
          auto [e, a, b] = *it;
          b.v++;
          out.push_back(e);
        }
      return out;
    };
  };
  auto one = [](eng::World& wr) { return wr.query<const A, eng::Mut<B>>(); };
  auto two = [](eng::World& wr) { return wr.query<eng::Mut<A>, eng::Mut<B>>(); };
  const WalkCase walks[] = {
      {"whole", manual(1, 100, one)},
      {"every second", manual(2, 100, one)},
      {"every third, stopping", manual(3, 1, one)},
      {"whole, two written", manual(1, 100, two)},
      {"every second, two written", manual(2, 100, two)},
      {"every third, stopping, two written", manual(3, 1, two)},
      {"none", [](eng::World& wr) {
         EXPECT_EQ((wr.query<const A, eng::Mut<B>>().count()), 6u);
         return std::vector<eng::Entity>{};
       }},
      {"twice the first", [](eng::World& wr) {
         auto q = wr.query<const A, eng::Mut<B>>();
         auto it = q.begin();
         auto again = it;
         std::get<2>(*it).v++;
         std::get<2>(*again).v++;
         ++again;
         return std::vector<eng::Entity>{std::get<0>(*it)};
       }},
  };
  for (bool out_of_step : {false, true}) {
    for (const WalkCase& c : walks) {
      eng::World w;
      w.init_resource<Seen>();
      if (out_of_step) keep_apart<A>(w);
      std::vector<eng::Entity> es;
      for (int i = 0; i < 6; ++i) es.push_back(w.spawn(A{i}, B{i}));
      if (out_of_step) {
        w.remove<B>(es[1]);
        w.insert(es[1], B{1});
        ASSERT_FALSE(in_step(w));
      }
      w.run_system(read_changed_b);  // consume the additions
      // The walk runs as a system (its own change tick); systems are plain functions.
      static const Walk* walk;
      static std::vector<eng::Entity> handed;
      walk = &c.walk;
      w.run_system([](eng::World& wr) { handed = (*walk)(wr); });
      std::sort(handed.begin(), handed.end());
      w.run_system(read_changed_b);
      EXPECT_EQ(w.resource<Seen>().list, handed) << c.name << (out_of_step ? ", out of step" : "");
    }
  }
}

TEST_F(AlignedMarks, ChangedAndAddedFilters) {
  w.get_mut<B>(es[3])->v = 30;
  w.get_mut<B>(es[1])->v = 10;
  EXPECT_EQ(changed(), pick({1, 3}));
  EXPECT_TRUE(changed().empty());
  // A write to A is not a change of B.
  w.get_mut<A>(es[2])->v = 20;
  EXPECT_TRUE(changed().empty());

  w.run_system(read_added_a);  // consume
  w.remove<A>(es[0]);
  w.insert(es[0], A{0});
  eng::Entity e = w.spawn(A{7}, B{7});
  w.run_system(read_added_a);
  EXPECT_EQ(w.resource<Seen>().list, (std::vector<eng::Entity>{es[0], e}));
}

TEST_F(AlignedMarks, OptionalTerms) {
  // B stays in step over the first six slots; the last two have no B.
  eng::Entity x = w.spawn(A{6});
  eng::Entity y = w.spawn(A{7});
  std::map<std::uint64_t, std::optional<int>> seen;
  for (auto [e, a, b] : w.query<const A, const B*>()) seen[e.to_bits()] = b ? std::optional(b->v) : std::nullopt;
  std::map<std::uint64_t, std::optional<int>> want;
  for (int i = 0; i < 6; ++i) want[es[i].to_bits()] = i;
  want[x.to_bits()] = std::nullopt;
  want[y.to_bits()] = std::nullopt;
  EXPECT_EQ(seen, want);

  // An optional write term marks every value it hands out.
  w.run_system([](eng::World& wr) {
    wr.query<const A, eng::Mut<B>*>().for_each([](eng::Entity, const A&, B* b) {
      if (b) b->v++;
    });
  });
  EXPECT_EQ(changed(), pick({0, 1, 2, 3, 4, 5}));

  // An optional term whose type no entity ever had is always null.
  struct Never {};
  int nulls = 0;
  for (auto [e, a, n] : w.query<const A, const Never*>()) nulls += n == nullptr;
  EXPECT_EQ(nulls, 8);
}

// The range-for walks runs (the aligned part up to an item a filter
// refuses, then one item found through lookups at a time): across a run's
// end, a filter's gap and the lookup part it hands out what for_each hands
// out, in the same order, and marks changed exactly the items it handed
// out, whether it walks them all, stops early or steps past some.
struct Got {
  eng::Entity e;
  int a = 0;
  int b = 0;  // -1: no B
  bool operator==(const Got&) const = default;
};
int value_of(const B& b) { return b.v; }
int value_of(const B* b) { return b ? b->v : -1; }
void bump(B& b) { b.v += 100; }
void bump(B* b) {
  if (b) b->v += 100;
}

// Runs fn as a system of its own (its own change tick).
void as_system(eng::World& w, const std::function<void(eng::World&)>& fn) {
  static const std::function<void(eng::World&)>* f;
  f = &fn;
  w.run_system([](eng::World& wr) { (*f)(wr); });
}

template <class... Ts, class... Fs>
void expect_runs_match(eng::World& w, const std::string& what, Fs... fs) {
  std::vector<Got> want;
  w.query<Ts...>(fs...).for_each(
      [&](eng::Entity e, const auto& a, const auto& b) { want.push_back({e, a.v, value_of(b)}); });
  ASSERT_FALSE(want.empty()) << what;
  // every: hand out every nth item; stop: after this many handed out.
  struct Step {
    int every;
    std::size_t stop;
  };
  for (Step st : {Step{1, 1000}, Step{1, 1}, Step{1, 4}, Step{2, 1000}, Step{3, 2}}) {
    const std::string name = what + ", every " + std::to_string(st.every) + ", stop " + std::to_string(st.stop);
    w.run_system(read_changed_b);  // consume earlier marks
    std::vector<Got> handed;
    as_system(w, [&](eng::World& wr) {
      auto q = wr.query<Ts...>(fs...);
      int k = 0;
      for (auto it = q.begin(); it != q.end() && handed.size() < st.stop; ++it) {
        if (k++ % st.every != 0) continue;  // stepped past, never read
        auto [e, a, b] = *it;
        handed.push_back({e, a.v, value_of(b)});
        bump(b);
      }
    });
    // The items of for_each's order at the places the walk read.
    std::vector<Got> expected;
    for (std::size_t i = 0; i < want.size() && expected.size() < st.stop; i += st.every) expected.push_back(want[i]);
    EXPECT_EQ(handed, expected) << name;
    std::vector<eng::Entity> marked;
    for (const Got& g : handed)
      if (g.b >= 0) marked.push_back(g.e);
    std::sort(marked.begin(), marked.end());
    w.run_system(read_changed_b);
    EXPECT_EQ(w.resource<Seen>().list, marked) << name;
    for (const Got& g : handed)
      if (g.b >= 0) EXPECT_EQ(w.get<B>(g.e)->v, g.b + 100) << name;
    // Put the values back for the next form.
    for (Got& g : want)
      if (g.b >= 0) w.get_mut<B>(g.e)->v = g.b;
    for (const Got& g : want) EXPECT_EQ(w.get<A>(g.e)->v, g.a) << name;
  }
}

TEST(RangeForRuns, HandOutAndMarkWhatForEachDoes) {
  struct LayoutCase {
    const char* name;
    bool out_of_step;  // a prefix in step, then the lookup part
    bool b_on_some;    // B on every entity but each fifth
  };
  const LayoutCase layouts[] = {
      {"in step", false, false},
      {"in step, B on some", false, true},
      {"a prefix in step, then lookups", true, false},
      {"a prefix in step, then lookups, B on some", true, true},
  };
  for (const LayoutCase& l : layouts) {
    eng::World w;
    w.init_resource<Seen>();
    if (l.out_of_step) keep_apart<A>(w);
    std::vector<eng::Entity> es;
    for (int i = 0; i < 12; ++i) es.push_back(l.b_on_some && i % 5 == 4 ? w.spawn(A{i}) : w.spawn(A{i}, B{i}));
    for (int i = 0; i < 12; i += 3) w.insert(es[i], Tag{});
    if (l.out_of_step) {
      w.remove<B>(es[3]);
      w.insert(es[3], B{3});
    }
    const std::string n = l.name;
    expect_runs_match<const A, eng::Mut<B>>(w, n);
    expect_runs_match<eng::Mut<A>, eng::Mut<B>>(w, n + ", two written");
    expect_runs_match<const A, eng::Mut<B>>(w, n + ", without Tag", eng::Without<Tag>{});
    expect_runs_match<eng::Mut<A>, eng::Mut<B>>(w, n + ", two written, with Tag", eng::With<Tag>{});
    expect_runs_match<const A, eng::Mut<B>*>(w, n + ", optional", eng::Without<Tag>{});
    expect_runs_match<const A, eng::Mut<B>*>(w, n + ", optional, unfiltered");
    if (l.out_of_step) EXPECT_FALSE(in_step(w)) << n;
  }
}

}  // namespace
