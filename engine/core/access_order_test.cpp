// The order a step's declared access gives: inside a set marked
// order_by_access() the writer of a thing runs before its readers and a
// queue's sender before the queue's readers, whatever order the systems were
// added in; a reader of the previous frame says so and runs before the
// writers; two writers are ordered by the state one of them names; a cycle
// stops the build naming the systems and the states.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/app.hpp"

namespace {

struct Trace {
  std::string order;
};
struct Level {
  int value = 0;
};
struct Flow {
  int value = 0;
};
struct Part {
  int value = 0;
};
struct Note {
  int value = 0;
};
enum class Step { Early, Middle, Late };

template <char C>
void mark(eng::World& w) {
  w.resource_mut<Trace>().order += C;
}

// A step of three, each ordered by access.
void add_steps(eng::App& app) {
  app.init_resource<Trace>();
  app.init_resource<Level>();
  app.init_resource<Flow>();
  app.add_message<Note>();
  // Each step before every later one (an order between two sets does not
  // reach through a set that holds no system).
  app.configure_sets(eng::Update, {Step::Early, Step::Middle, Step::Late}).chain().order_by_access();
  app.configure_sets(eng::Update, {Step::Early}).before(Step::Late);
}

TEST(AccessOrder, TheDataOrdersAStepWhateverOrderItsSystemsWereAddedIn) {
  struct Case {
    const char* what;
    std::function<void(eng::App&)> add;
    const char* order;
  };
  const Case cases[] = {
      {"a resource's writer before its reader",
       [](eng::App& a) {
         a.add_systems(eng::Update, mark<'r'>).in_set(Step::Middle).reads<Level>();
         a.add_systems(eng::Update, mark<'w'>).in_set(Step::Middle).writes<Level>();
       },
       "wr"},
      {"a component's writer before its reader",
       [](eng::App& a) {
         a.add_systems(eng::Update, mark<'r'>).in_set(Step::Middle).reads<Part>();
         a.add_systems(eng::Update, mark<'w'>).in_set(Step::Middle).writes<Part>();
       },
       "wr"},
      {"a sender before the queue's reader",
       [](eng::App& a) {
         a.add_systems(eng::Update, mark<'r'>).in_set(Step::Middle).reads<eng::Messages<Note>>();
         a.add_systems(eng::Update, mark<'s'>).in_set(Step::Middle).sends<Note>();
       },
       "sr"},
      {"a chain of hand-offs: each writer before the reader that writes the next",
       [](eng::App& a) {
         a.add_systems(eng::Update, mark<'c'>).in_set(Step::Middle).reads<Flow>();
         a.add_systems(eng::Update, mark<'b'>).in_set(Step::Middle).reads<Level>().writes<Flow>();
         a.add_systems(eng::Update, mark<'a'>).in_set(Step::Middle).writes<Level>();
       },
       "abc"},
      {"a reader of the previous frame before the writer",
       [](eng::App& a) {
         a.add_systems(eng::Update, mark<'w'>).in_set(Step::Middle).writes<Level>();
         a.add_systems(eng::Update, mark<'p'>).in_set(Step::Middle).reads_previous<Level>();
       },
       "pw"},
      {"a reader of the previous frame's messages before the sender",
       [](eng::App& a) {
         a.add_systems(eng::Update, mark<'s'>).in_set(Step::Middle).sends<Note>();
         a.add_systems(eng::Update, mark<'p'>).in_set(Step::Middle).reads_previous<eng::Messages<Note>>();
       },
       "ps"},
      {"two writers: the one that names the state follows the other",
       [](eng::App& a) {
         a.add_systems(eng::Update, mark<'b'>).in_set(Step::Middle).after_writes<Level>();
         a.add_systems(eng::Update, mark<'a'>).in_set(Step::Middle).writes<Level>();
         a.add_systems(eng::Update, mark<'r'>).in_set(Step::Middle).reads<Level>();
       },
       "abr"},
      {"the steps before the data: a writer in a later step runs after a reader in an earlier one",
       [](eng::App& a) {
         a.add_systems(eng::Update, mark<'w'>).in_set(Step::Late).writes<Level>();
         a.add_systems(eng::Update, mark<'r'>).in_set(Step::Early).reads<Level>();
       },
       "rw"},
  };
  for (const Case& c : cases) {
    eng::App app;
    add_steps(app);
    c.add(app);
    app.schedule(eng::Update).set_ambiguity_is_error(true);
    app.update();
    EXPECT_EQ(app.world().resource<Trace>().order, c.order) << c.what;
  }
}

// A reader of the previous frame sees what the writer left a frame before;
// a plain reader sees the frame's own value.
void write_frame(eng::World& w) { ++w.resource_mut<Level>().value; }
void read_frame(eng::World& w) { w.resource_mut<Trace>().order += std::to_string(w.resource<Level>().value); }
void read_previous_frame(eng::World& w) {
  w.resource_mut<Trace>().order += "p" + std::to_string(w.resource<Level>().value);
}

TEST(AccessOrder, AReaderOfThePreviousFrameSeesWhatTheFrameBeforeLeft) {
  eng::App app;
  add_steps(app);
  app.add_systems(eng::Update, read_frame).in_set(Step::Middle).reads<Level>().after_writes<Trace>();
  app.add_systems(eng::Update, read_previous_frame).in_set(Step::Middle).reads_previous<Level>().writes<Trace>();
  app.add_systems(eng::Update, write_frame).in_set(Step::Middle).writes<Level>();
  app.schedule(eng::Update).set_ambiguity_is_error(true);
  app.update();
  app.update();
  EXPECT_EQ(app.world().resource<Trace>().order, "p01p12");
}

// Outside an ordered set the data orders nothing: the systems keep the
// order of addition, and a strict schedule refuses the unordered pair.
TEST(AccessOrder, OnlyAnOrderedSetIsOrderedByItsData) {
  eng::App app;
  add_steps(app);
  app.add_systems(eng::Update, mark<'r'>).reads<Level>();
  app.add_systems(eng::Update, mark<'w'>).writes<Level>();
  app.update();
  EXPECT_EQ(app.world().resource<Trace>().order, "rw");

  eng::App strict;
  add_steps(strict);
  strict.add_systems(eng::Update, mark<'r'>).reads<Level>();
  strict.add_systems(eng::Update, mark<'w'>).writes<Level>();
  strict.schedule(eng::Update).set_ambiguity_is_error(true);
  EXPECT_DEATH(strict.update(), "conflicting access and no order in Update");
}

// A schedule marked ordered by access orders the systems in no ordered set
// as one: a state's entry, which has no steps.
TEST(AccessOrder, AWholeScheduleCanBeOrderedByItsData) {
  enum class Mode { A };
  eng::App app;
  app.init_resource<Trace>();
  app.init_resource<Level>();
  app.add_systems(eng::Startup, mark<'r'>).reads<Level>();
  app.add_systems(eng::Startup, mark<'w'>).writes<Level>();
  app.schedule(eng::Startup).set_ordered_by_access(true);
  app.schedule(eng::Startup).set_ambiguity_is_error(true);
  app.update();
  EXPECT_EQ(app.world().resource<Trace>().order, "wr");
}

// Two writers of one thing that no state orders stop a strict build, named.
TEST(AccessOrder, TwoWritersWithoutTheStateNamedStopTheStrictBuild) {
  eng::App app;
  add_steps(app);
  app.add_systems(eng::Update, mark<'a'>).in_set(Step::Middle).writes<Level>();
  app.add_systems(eng::Update, mark<'b'>).in_set(Step::Middle).writes<Level>();
  app.schedule(eng::Update).set_ambiguity_is_error(true);
  EXPECT_DEATH(app.update(), "conflicting access and no order in Update:\n"
                             "  mark<\\(char\\)97> \\(.*\\) and mark<\\(char\\)98> \\(.*\\) \\(both write .*Level\\)");
}

// A cycle of hand-offs names each system and the state it hands on.
TEST(AccessOrder, ACycleOfDataNamesItsSystemsAndStates) {
  eng::App app;
  add_steps(app);
  const unsigned line = __LINE__ + 1;
  app.add_systems(eng::Update, mark<'a'>).in_set(Step::Middle).writes<Level>().reads<Flow>();
  app.add_systems(eng::Update, mark<'b'>).in_set(Step::Middle).writes<Flow>().reads<Level>();
  const std::string place = "engine/core/access_order_test.cpp:";
  EXPECT_DEATH(app.update(), "ordering cycle in Update:\n"
                             "  mark<\\(char\\)97> \\(" + place + std::to_string(line) +
                                 "\\) \\[.*Step=1\\] writes .*Level, which is read by\n"
                                 "  mark<\\(char\\)98> \\(" + place + std::to_string(line + 1) +
                                 "\\) \\[.*Step=1\\] writes .*Flow, which is read by\n"
                                 "  mark<\\(char\\)97> \\(" + place + std::to_string(line) + "\\)\n");
}

// A reader that declares the previous frame's value settles such a cycle.
TEST(AccessOrder, AReaderOfThePreviousFrameSettlesACycle) {
  eng::App app;
  add_steps(app);
  app.add_systems(eng::Update, mark<'a'>).in_set(Step::Middle).writes<Level>().reads_previous<Flow>();
  app.add_systems(eng::Update, mark<'b'>).in_set(Step::Middle).writes<Flow>().reads<Level>();
  app.schedule(eng::Update).set_ambiguity_is_error(true);
  app.update();
  EXPECT_EQ(app.world().resource<Trace>().order, "ab");
}

}  // namespace

namespace {

// A request queue whose writers only add: its owner says they commute.
struct Requests {
  using writes_commute = void;
  std::vector<int> items;
};

// What only adds needs no order among its writers: inserts of a component
// (what a system spawns) beside each other and beside the writes of what
// was there, each before the pure readers of its step; and the writers of
// a type whose writes commute, beside its readers too, all after what
// replaces it.
TEST(AccessOrder, WhatOnlyAddsNeedsNoOrderAmongItsWritersAndRunsBeforeItsReaders) {
  struct Case {
    const char* what;
    std::function<void(eng::App&)> add;
    const char* order;
  };
  const Case cases[] = {
      {"two inserters and a reader",
       [](eng::App& a) {
         a.add_systems(eng::Update, mark<'r'>).in_set(Step::Middle).reads<Part>();
         a.add_systems(eng::Update, mark<'a'>).in_set(Step::Middle).inserts<Part>();
         a.add_systems(eng::Update, mark<'b'>).in_set(Step::Middle).inserts<Part>();
       },
       "abr"},
      {"an inserter beside a writer of what was there",
       [](eng::App& a) {
         a.add_systems(eng::Update, mark<'w'>).in_set(Step::Middle).writes<Part>();
         a.add_systems(eng::Update, mark<'i'>).in_set(Step::Middle).inserts<Part>();
       },
       "wi"},
      {"two writers of a commuting type and a reader, none ordered by it",
       [](eng::App& a) {
         a.init_resource<Requests>();
         a.add_systems(eng::Update, mark<'r'>).in_set(Step::Middle).reads<Requests>();
         a.add_systems(eng::Update, mark<'a'>).in_set(Step::Middle).writes<Requests>();
         a.add_systems(eng::Update, mark<'b'>).in_set(Step::Middle).writes<Requests>();
       },
       "rab"},
      {"what replaces a commuting type before its other writers and its readers",
       [](eng::App& a) {
         a.init_resource<Requests>();
         a.add_systems(eng::Update, mark<'r'>).in_set(Step::Middle).reads<Requests>();
         a.add_systems(eng::Update, mark<'a'>).in_set(Step::Middle).writes<Requests>();
         a.add_systems(eng::Update, mark<'n'>).in_set(Step::Middle).replaces<Requests>();
       },
       "nra"},
  };
  for (const Case& c : cases) {
    eng::App app;
    add_steps(app);
    c.add(app);
    app.schedule(eng::Update).set_ambiguity_is_error(true);
    app.update();
    EXPECT_EQ(app.world().resource<Trace>().order, c.order) << c.what;
  }
}

void spawn_part(eng::World& w) { w.spawn(Part{1}); }
void bump_parts(eng::World& w) {
  for (auto [e, p] : w.query<eng::Mut<Part>>()) ++p.value;
}
void queue_request(eng::World& w) { w.resource_insert<Requests>().items.push_back(1); }
void clear_requests(eng::World& w) { w.resource_mut<Requests>().items.clear(); }

// Recording tells an insert from a change of what was there: spawning and
// resource_insert are covered by .inserts<T>(), a change is not.
TEST(AccessOrder, RecordingTellsAnInsertFromAChange) {
  eng::App app;
  app.init_resource<Requests>();
  app.add_systems(eng::Update, spawn_part).inserts<Part>();
  app.add_systems(eng::Update, bump_parts).inserts<Part>().after(spawn_part);
  app.add_systems(eng::Update, queue_request).inserts<Requests>();
  app.add_systems(eng::Update, clear_requests).inserts<Requests>().after(queue_request);
  app.world().set_access_recording(true);
  app.update();
  app.update();
  const eng::TypeId types[] = {eng::type_id<Part>(), eng::type_id<Requests>()};
  std::vector<std::string> lines;
  for (const eng::UndeclaredAccess& u : app.world().schedules().undeclared_access(types)) lines.push_back(u.describe());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("bump_parts"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("declared as an insert"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("clear_requests"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("declared as an insert"), std::string::npos) << lines[1];
}

}  // namespace
