/*
 * Each GoogleTest case here builds an eng::App, adds tiny systems to it, runs a known number of
 * frames with update() and compares what the systems left behind with values worked out by hand.
 * The systems report through resources such as Trace, Seen and Received, which keep growing from
 * frame to frame, so an expected value often holds the whole run up to that point. Timing tests
 * replace the real clock with TimeUpdateStrategy::manual_step, so their frame lengths are exact.
 * Faults that end in a panic are checked with EXPECT_DEATH, which runs the statement in a child
 * process and matches its error output against a pattern. Several tests also compare source lines
 * or the order of statements, so moving code can change a result.
 */
#include "engine/core/app.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/configure_system.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/tie_break.hpp"
#include "engine/core/transform.hpp"

namespace {

using namespace std::chrono_literals;

// The log shared by most tests here: systems append to it and nothing clears it, so after two
// frames it holds the entries of both.
struct Trace {
  std::vector<std::string> lines;
};

// Each character makes a function of its own, so mark<'a'> and mark<'b'> can be told apart by
// before(), after() and configure_system. Reports spell the argument as a number, such as
// mark<(char)97> for 'a'. Trace must be in the world before one of these runs.
template <char C>
void mark(eng::World& w) {
  w.resource_mut<Trace>().lines.push_back(std::string(1, C));
}

// Runs all entries together without a separator, which stays readable as long as the systems log
// single letters.
std::string joined(const eng::App& app) {
  std::string s;
  for (const auto& l : app.world().resource<Trace>().lines) s += l;
  return s;
}

// Enum values used as set labels. Reports print a label by its number, so the order of the
// enumerators matters: Draw is third and shows as Phase=2.
enum class Phase { Input, Move, Draw };
enum class Inner { One };

TEST(Schedule, OrderFromChainsSetsBeforeAfter) {
  eng::App app;
  app.init_resource<Trace>();
  // Added out of order on purpose; ties keep the order of addition.
  app.add_systems(eng::Update, {mark<'d'>}).in_set(Phase::Draw);
  // chain() orders m before n, and in_set puts both into Move, so each of them waits for all of
  // Input and holds back all of Draw.
  app.add_systems(eng::Update, {mark<'m'>, mark<'n'>}).chain().in_set(Phase::Move);
  app.add_systems(eng::Update, {mark<'i'>}).in_set(Phase::Input);
  app.configure_sets(eng::Update, {Phase::Input, Phase::Move, Phase::Draw}).chain();
  // a belongs to no set. It is tied to one system on one side and to a whole set on the other,
  // which places it after n and before d.
  app.add_systems(eng::Update, mark<'a'>).after(mark<'n'>).before(Phase::Draw);
  app.add_systems(eng::Update, mark<'z'>);
  app.add_systems(eng::Update, mark<'x'>).in_set(Inner::One);
  // Nesting Inner in Input makes x count as part of Input, so m has to wait for x as well as for
  // i. Without this line m would be ready as soon as i had run, ahead of z and x.
  app.configure_sets(eng::Update, {Inner::One}).in_set(Phase::Input);
  app.update();
  // z has no constraints and was added before x: Kahn picks by insertion
  // among ready systems.
  EXPECT_EQ(joined(app), "izxmnad");
}

// One system of a statement that adds several can join a set alone: an
// order against the set reaches that system, not the statement's others,
// and naming a system the statement does not add is fatal.
enum class Published { Middle };
TEST(Schedule, OneSystemOfAStatementJoinsASetAlone) {
  eng::App app;
  app.init_resource<Trace>();
  app.add_systems(eng::Update, {mark<'a'>, mark<'b'>, mark<'c'>}).chain().in_set(mark<'b'>, Published::Middle);
  // Between b and c: were the whole chain in the set, this would be a cycle.
  app.add_systems(eng::Update, mark<'x'>).after(Published::Middle).before(mark<'c'>);
  // The chain gives a, b, c, and x has to fit between b and c, so a single order is possible.
  app.update();
  EXPECT_EQ(joined(app), "abxc");
  eng::App other;
  // The statement adds a and b and then names c. The panic happens in the child process, so the
  // test itself goes on.
  EXPECT_DEATH(other.add_systems(eng::Update, {mark<'a'>, mark<'b'>}).in_set(mark<'c'>, Published::Middle),
               "the set names a system its statement does not add");
}

// A step that opens or closes its parent set runs before (after) every
// other system of the parent, those added before it and those added after,
// and its own systems keep their order among themselves; outside the parent
// it orders nothing.
enum class Step { Open, Close };
TEST(Schedule, AStepOpensOrClosesItsParentSet) {
  eng::App app;
  app.init_resource<Trace>();
  app.configure_sets(eng::Update, {Phase::Input, Phase::Move, Phase::Draw}).chain();
  app.add_systems(eng::Update, mark<'d'>).in_set(Phase::Draw);
  // The closing step is added before m and n on purpose: by order of addition alone, c and k would
  // run ahead of them.
  app.add_systems(eng::Update, {mark<'c'>, mark<'k'>}).in_set(Step::Close);
  app.add_systems(eng::Update, mark<'m'>).in_set(Phase::Move);
  // The opening step is added after m, the opposite case. Its chain must also hold inside the
  // step, p before q.
  app.add_systems(eng::Update, {mark<'p'>, mark<'q'>}).chain().in_set(Step::Open);
  app.add_systems(eng::Update, mark<'i'>).in_set(Phase::Input);
  app.configure_sets(eng::Update, {Step::Open}).first_in(Phase::Move);
  app.configure_sets(eng::Update, {Step::Close}).last_in(Phase::Move);
  // n joins Move after both steps were placed, so the steps have to take in later members too. The
  // result reads: i, the opening p and q, m and n, the closing c and k, then d.
  app.add_systems(eng::Update, mark<'n'>).in_set(Phase::Move);
  app.update();
  EXPECT_EQ(joined(app), "ipqmnckd");
}

// In a schedule marked to break ties by place, ties among ready systems fall
// to the place each was added from, never to the order of addition: every
// order of adding one set of systems runs them in one order, and an order a
// system declares still wins over the tie. Unmarked, the first added runs
// first.
void add_from_one_place(eng::App& app, eng::SystemFn fn) { app.add_systems(eng::Update, fn); }
// Runs each case once unmarked and then, marked, in all orders of its adds. The expected strings
// depend on which lines the lambdas below stand on relative to each other, so reordering them
// within a case changes the expected order.
TEST(Schedule, TiesFollowThePlaceAddedFromNotTheOrderOfAddition) {
  using Add = std::function<void(eng::App&)>;
  struct Case {
    const char* what;
    std::vector<Add> adds;  // each add a statement of its own
    const char* order;
  };
  const Case cases[] = {
      {"free systems run by line",
       {[](eng::App& a) { a.add_systems(eng::Update, mark<'c'>); },
        [](eng::App& a) { a.add_systems(eng::Update, mark<'a'>); },
        [](eng::App& a) { a.add_systems(eng::Update, mark<'b'>); }},
       "cab"},
      {"a statement's own systems by name, its chain kept",
       {[](eng::App& a) {
          // Both share one line, and by name x would come first; the declared chain keeps y ahead
          // of it.
          a.add_systems(eng::Update, {mark<'y'>, mark<'x'>}).chain();
        },
        [](eng::App& a) {
          // No chain here, and both systems have the same place, so the name decides and p runs
          // before q although q is listed first.
          a.add_systems(eng::Update, {mark<'q'>, mark<'p'>});
        }},
       "yxpq"},
      {"before and after win over the tie",
       {[](eng::App& a) { a.add_systems(eng::Update, mark<'a'>).after(mark<'b'>); },
        [](eng::App& a) { a.add_systems(eng::Update, mark<'b'>); },
        [](eng::App& a) { a.add_systems(eng::Update, mark<'c'>).before(mark<'b'>); }},
       "cba"},
      {"sets win over the tie",
       {[](eng::App& a) { a.add_systems(eng::Update, mark<'d'>).in_set(Phase::Draw); },
        [](eng::App& a) { a.add_systems(eng::Update, mark<'i'>).in_set(Phase::Input); },
        [](eng::App& a) {
          // Configuring the sets is an add like the others, so it also moves through all
          // positions: before, between and after the systems it orders. f has no constraint and
          // comes last because its line is the lowest.
          a.configure_sets(eng::Update, {Phase::Input, Phase::Draw}).chain();
        },
        [](eng::App& a) { a.add_systems(eng::Update, mark<'f'>); }},
       "idf"},
      {"systems added from one place by their names",
       {[](eng::App& a) { add_from_one_place(a, mark<'n'>); }, [](eng::App& a) { add_from_one_place(a, mark<'m'>); },
        [](eng::App& a) { add_from_one_place(a, mark<'o'>); }},
       "mno"},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> at(c.adds.size());
    // Starts as 0, 1, 2 and so on. next_permutation stops after the highest arrangement, so only a
    // sorted start visits them all: 6 orders for three adds, 24 for four.
    for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
    std::string unmarked;
    // Unmarked: added in reverse, the ties follow the order of addition.
    {
      eng::App app;
      app.init_resource<Trace>();
      // Counts down with an unsigned index: the test compares k before lowering it, so the body
      // sees size - 1 down to 0 and the loop ends without wrapping.
      for (std::size_t k = at.size(); k-- > 0;) c.adds[k](app);
      app.update();
      unmarked = joined(app);
    }
    do {
      // A new app for each arrangement, since systems added to an earlier one would stay in its
      // schedule and its Trace.
      eng::App app;
      app.init_resource<Trace>();
      // Marked before the first add, with the schedule still empty.
      eng::break_ties_by_place(app, eng::Update);
      // Records the arrangement, for example "201", so a failure tells which order of addition
      // produced the wrong run.
      std::string added;
      for (std::size_t i : at) {
        c.adds[i](app);
        added += std::to_string(i);
      }
      app.update();
      EXPECT_EQ(joined(app), c.order) << c.what << ", added in the order " << added;
    } while (std::next_permutation(at.begin(), at.end()));
    // The before-and-after case is left out because its constraints fix the order completely: c,
    // b, a results from any order of addition, marked or not. In the others the reverse addition
    // shows: the first case then runs "bac" instead of "cab".
    if (c.adds.size() > 1 && std::string(c.what) != "before and after win over the tie") {
      EXPECT_NE(unmarked, c.order) << c.what << ": unmarked, the reverse addition decides";
    }
  }
}

// Empty bodies, since the tests that use these four look at names and places in reports and not at
// an effect. They are plain functions, so a report can print a short name.
void fire_alarm(eng::World&) {}
void sound_alarm(eng::World&) {}
void check_alarm(eng::World&) {}
void ring_alarm(eng::World&) {}
// Panics while it runs, so that a test can check what the scheduler adds to the message.
void boom(eng::World&) { base::panic("boom"); }

// Configuring a system that was never added is a fault in the caller.
TEST(Schedule, ConfiguringAMissingSystemIsFatal) {
  eng::App app;
  app.add_systems(eng::Update, mark<'a'>);
  // Update holds a system made from the same template, but mark<'b'> is another function, so the
  // lookup has to fail and the panic has to name the schedule.
  EXPECT_DEATH(eng::configure_system(app, eng::Update, mark<'b'>), "configure_system: no such system in Update");
}

TEST(Schedule, CycleIsFatal) {
  eng::App app;
  app.init_resource<Trace>();
  app.add_systems(eng::Update, {mark<'a'>, mark<'b'>}).chain();
  // Closes the ring a, b, c and back to a. Adding it raises nothing yet; the panic is expected
  // from the update below, when the order is needed.
  app.add_systems(eng::Update, mark<'c'>).after(mark<'b'>).before(mark<'a'>);
  EXPECT_DEATH(app.update(), "ordering cycle in Update");
}

// Declared access: conflicting systems without an order between them stop
// the build of a schedule that treats ambiguity as an error; reads alone,
// an order through a set, or the default settings let it run.
struct Tally {
  // Tally and Dial are never put into the world. They serve as types to declare access to, which
  // is enough because the check goes by declarations.
  int value = 0;
};
struct Dial {
  int value = 0;
};
// Each case adds its systems and picks strict or default handling, then the update must either die
// with the named conflict or run.
TEST(Schedule, UnorderedConflictingAccess) {
  struct Case {
    const char* what;
    bool strict;
    std::function<void(eng::App&)> add;
    const char* fatal;  // the conflict named, or null when the schedule runs
  };
  const Case cases[] = {
      {"two writers, strict", true,
       [](eng::App& a) {
         a.add_systems(eng::Update, mark<'a'>).writes<Tally>();
         // The systems share Tally alone. The read of Dial has no partner, and the pattern below
         // expects the reported list to end with Tally.
         a.add_systems(eng::Update, mark<'b'>).writes<Tally>().reads<Dial>();
       },
       "both write"},
      {"a writer and a reader, strict", true,
       [](eng::App& a) {
         a.add_systems(eng::Update, mark<'a'>).reads<Tally>();
         a.add_systems(eng::Update, mark<'b'>).writes<Tally>();
       },
       "one writes"},
      {"two writers, default", false,
       [](eng::App& a) {
         a.add_systems(eng::Update, mark<'a'>).writes<Tally>();
         a.add_systems(eng::Update, mark<'b'>).writes<Tally>();
       },
       nullptr},
      {"two readers, strict", true,
       [](eng::App& a) {
         // Each mark really writes Trace, but just one of the two systems declares it. Only
         // declared access is compared, so two readers of Tally pass even in strict mode.
         a.add_systems(eng::Update, mark<'a'>).reads<Tally, Dial>();
         a.add_systems(eng::Update, mark<'b'>).reads<Tally>().writes<Trace>();
       },
       nullptr},
      {"writers ordered through sets and a middle system, strict", true,
       [](eng::App& a) {
         // The order from a to b is indirect: a is in Input, Input comes before Move, m is in Move
         // and b comes after m. The check has to follow the whole path, as no rule names a and b
         // together.
         a.configure_sets(eng::Update, {Phase::Input, Phase::Move}).chain();
         a.add_systems(eng::Update, mark<'a'>).writes<Tally>().in_set(Phase::Input);
         a.add_systems(eng::Update, mark<'m'>).in_set(Phase::Move);
         a.add_systems(eng::Update, mark<'b'>).writes<Tally>().after(mark<'m'>);
       },
       nullptr},
      {"a write declared later on a system added before, strict", true,
       [](eng::App& a) {
         a.add_systems(eng::Update, mark<'a'>).reads<Tally>();
         a.add_systems(eng::Update, mark<'b'>);
         // The write is declared through a later lookup, not in the statement that added b. It
         // must count just the same, so a's read of Tally now conflicts.
         eng::configure_system(a, eng::Update, mark<'b'>).writes<Tally>();
       },
       "one writes"},
      {"an order added later to a system added before, strict", true,
       [](eng::App& a) {
         a.add_systems(eng::Update, mark<'a'>).writes<Tally>();
         a.add_systems(eng::Update, mark<'b'>).writes<Tally>();
         // Both write Tally, and the order that settles it arrives after both were added. The
         // check therefore cannot be made while systems are being added.
         eng::configure_system(a, eng::Update, mark<'b'>).after(mark<'a'>);
       },
       nullptr},
  };
  for (const Case& c : cases) {
    eng::App app;
    app.init_resource<Trace>();
    c.add(app);
    // Set after the systems were added and before the first update, which is where the ambiguity
    // is judged.
    app.schedule(eng::Update).set_ambiguity_is_error(c.strict);
    // The pattern wants both systems by name and place, then the kind of conflict and the type.
    // Characters 97 and 98 are 'a' and 'b'; the parentheses are escaped because the text is a
    // regular expression.
    if (c.fatal)
      EXPECT_DEATH(app.update(), std::string("systems with conflicting access and no order in Update:\n"
                                             "  mark<\\(char\\)97> \\(.*\\) and mark<\\(char\\)98> \\(.*\\) \\(") +
                                     c.fatal + " .*Tally\\)")
          << c.what;
    else {
      app.update();
      // Looks for a alone, as proof that the schedule ran. The order of a and b is not what these
      // cases are about.
      EXPECT_NE(joined(app).find('a'), std::string::npos) << c.what;
    }
  }
}

// A message queue's sender and reader conflict as a writer and a reader do;
// two senders do not, and a sender's send is no write of the queue itself.
TEST(Schedule, MessageSendersConflictWithReadersOnly) {
  // A local type, so its printed name carries the enclosing function; the pattern further down
  // allows for that with a wildcard before Note.
  struct Note {};
  struct Case {
    const char* what;
    std::function<void(eng::App&)> add;
    bool fatal;
  };
  const Case cases[] = {
      {"a sender and a reader",
       [](eng::App& a) {
         a.add_systems(eng::Update, mark<'a'>).sends<Note>();
         a.add_systems(eng::Update, mark<'b'>).reads<eng::Messages<Note>>();
       },
       true},
      {"two senders",
       [](eng::App& a) {
         // Two senders with no order between them must pass in strict mode, which sets sends apart
         // from a declared write of Messages<Note>.
         a.add_systems(eng::Update, mark<'a'>).sends<Note>();
         a.add_systems(eng::Update, mark<'b'>).sends<Note>();
       },
       false},
      {"a sender and a writer of the queue",
       [](eng::App& a) {
         a.add_systems(eng::Update, mark<'a'>).sends<Note>();
         // A declared write of the queue conflicts with a send. The pattern accepts either
         // wording, "one sends into" or "both write", for this case.
         a.add_systems(eng::Update, mark<'b'>).writes<eng::Messages<Note>>();
       },
       true},
      {"a sender and a reader in order",
       [](eng::App& a) {
         a.add_systems(eng::Update, mark<'a'>).sends<Note>();
         a.add_systems(eng::Update, mark<'b'>).reads<eng::Messages<Note>>().after(mark<'a'>);
       },
       false},
  };
  for (const Case& c : cases) {
    eng::App app;
    app.init_resource<Trace>();
    app.add_message<Note>();
    c.add(app);
    app.schedule(eng::Update).set_ambiguity_is_error(true);
    if (c.fatal)
      EXPECT_DEATH(app.update(), "systems with conflicting access and no order in Update:\n"
                                 "  mark<\\(char\\)97> \\(.*\\) and mark<\\(char\\)98> \\(.*\\) \\((one sends into|both write) "
                                 "eng::Messages<.*Note>\\)")
          << c.what;
    else {
      app.update();
      // For the two senders this is the order of addition, and for the ordered pair it is what
      // after() demands.
      EXPECT_EQ(joined(app), "ab") << c.what;
    }
  }
}

TEST(Schedule, CycleNamesItsSystemsAndPlaces) {
  // The report must give the lines of the statements below: the constant holds the line right
  // after it, and ring_alarm is expected two lines further on. The constant and the three
  // statements therefore have to stay directly below one another; one line put between them makes
  // the expected places wrong.
  eng::App app;
  // check_alarm only waits on the cycle: it is not part of it.
  const unsigned line = __LINE__ + 1;
  app.add_systems(eng::Update, {fire_alarm, sound_alarm}).chain();
  app.add_systems(eng::Update, check_alarm).after(sound_alarm);
  app.add_systems(eng::Update, ring_alarm).after(sound_alarm).before(fire_alarm).in_set(Phase::Draw);
  // The expected report walks the ring once and returns to its start: fire_alarm, sound_alarm,
  // ring_alarm, fire_alarm. ring_alarm also shows its set, printed as Phase=2 for Draw.
  const std::string place = "engine/core/app_test.cpp:";
  EXPECT_DEATH(app.update(), "ordering cycle in Update:\n"
                             "  fire_alarm \\(" + place + std::to_string(line) + "\\) runs before\n"
                             "  sound_alarm \\(" + place + std::to_string(line) + "\\) runs before\n"
                             "  ring_alarm \\(" + place + std::to_string(line + 2) + "\\) \\[.*Phase=2\\] runs before\n"
                             "  fire_alarm \\(" + place + std::to_string(line) + "\\)\n");
}

TEST(Schedule, PanicInASystemNamesIt) {
  eng::App app;
  // Has to stand directly above the statement that adds boom, because the expected message
  // contains that statement's line.
  const unsigned line = __LINE__ + 1;
  app.add_systems(eng::Update, {fire_alarm, boom});
  EXPECT_DEATH(app.update(), "boom \\(while running system boom \\(engine/core/app_test.cpp:" + std::to_string(line) +
                                 "\\)\\)");
  // Run straight from a world, the system belongs to no schedule and has no place, so the message
  // says "run alone" instead.
  eng::World w;
  EXPECT_DEATH(w.run_system(boom), "boom \\(while running system boom \\(run alone\\)\\)");
}

TEST(Schedule, SpansNameEachSystemRunThisFrame) {
  eng::App app;
  app.init_resource<Trace>();
  // Recording depends on this resource being in the world: App::update clears its list at the
  // start of a frame when it finds one, and skips that step otherwise.
  app.init_resource<eng::SystemSpans>();
  // The statement that adds to First is expected at this value plus two, so the three statements
  // below must directly follow it without a line between them.
  const unsigned line = __LINE__ + 1;
  app.add_systems(eng::Update, {mark<'u'>, [n = 1](eng::World&) { (void)n; }}).chain();
  app.add_systems(eng::Last, mark<'l'>).run_if([](const eng::World&) { return false; });
  app.add_systems(eng::First, fire_alarm);
  // The second frame shows that the list is cleared: were spans kept, it would hold six entries
  // instead of three.
  for (int frame = 0; frame < 2; ++frame) {
    app.update();
    const auto& spans = app.world().resource<eng::SystemSpans>().frame;
    std::vector<std::string> seen;
    for (const auto& s : spans) {
      // Combines schedule and system, so that one comparison covers both. The entries come in the
      // order of running, which puts First ahead of Update although its system was added last.
      seen.push_back(s.schedule.describe() + " " + std::string(s.system));
      // A very short system may measure as zero, so zero has to be accepted.
      EXPECT_GE(s.milliseconds, 0.0);
    }
    // Skipped systems take no span; the state systems of other schedules are absent here.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "First fire_alarm (engine/core/app_test.cpp:" + std::to_string(line + 2) + ")");
    EXPECT_EQ(seen[1], "Update mark<(char)117> (engine/core/app_test.cpp:" + std::to_string(line) + ")");
    // A lambda's type name as the compiler spells it.
#ifdef __clang__
    EXPECT_NE(seen[2].find("::$_"), std::string::npos) << seen[2];
#else
    EXPECT_NE(seen[2].find("lambda"), std::string::npos) << seen[2];
#endif
    EXPECT_NE(seen[2].find("app_test.cpp:" + std::to_string(line)), std::string::npos) << seen[2];
  }
}

// A switch that tests put into the world and flip between frames to open or close a run condition.
struct Flag {
  bool on = false;
};

// Four systems with different conditions on one resource, followed through four frames: Flag
// absent, just inserted, untouched, and written.
TEST(Schedule, RunConditionsOnSystemsAndSets) {
  eng::App app;
  app.init_resource<Trace>();
  app.add_systems(eng::Update, mark<'e'>).run_if(eng::resource_exists<Flag>());
  // This condition is also asked in the first frame, before Flag exists, so it uses try_resource
  // and treats a null result as false.
  app.add_systems(eng::Update, mark<'p'>).run_if([](const eng::World& w) {
    const Flag* f = w.try_resource<Flag>();
    return f && f->on;
  });
  app.add_systems(eng::Update, mark<'c'>).run_if(eng::resource_changed<Flag>());
  app.add_systems(eng::Update, mark<'s'>).in_set(Phase::Move);
  // The condition sits on the set, not on the system: s belongs to Move and stops running as soon
  // as Flag is inserted.
  app.configure_sets(eng::Update, {Phase::Move}).run_if(eng::not_(eng::resource_exists<Flag>()));
  app.update();
  EXPECT_EQ(joined(app), "s");
  app.insert_resource(Flag{false});
  app.update();  // exists, changed (added), set condition false
  EXPECT_EQ(joined(app), "sec");
  app.update();  // not changed again
  EXPECT_EQ(joined(app), "sece");
  // Writing through resource_mut counts as a change, so this frame adds e, p and c: "sece" becomes
  // "seceepc".
  app.world().resource_mut<Flag>().on = true;
  app.update();
  EXPECT_EQ(joined(app), "seceepc");
}

enum class GameState { Menu, Loading, InGame };

// These five log words instead of letters, so the state test compares the list of lines and not
// the joined string.
void enter_menu(eng::World& w) { w.resource_mut<Trace>().lines.push_back("+menu"); }
void exit_menu(eng::World& w) { w.resource_mut<Trace>().lines.push_back("-menu"); }
void menu_to_loading(eng::World& w) { w.resource_mut<Trace>().lines.push_back("menu>loading"); }
void enter_loading(eng::World& w) { w.resource_mut<Trace>().lines.push_back("+loading"); }
void in_loading(eng::World& w) { w.resource_mut<Trace>().lines.push_back("loading"); }

// Follows a state from its first entry through one real transition and then a request for the
// state it is already in.
TEST(States, TransitionOrderAndScopedEntities) {
  eng::App app;
  app.init_resource<Trace>();
  app.init_state(GameState::Menu);
  app.add_systems(eng::OnEnter(GameState::Menu), enter_menu);
  app.add_systems(eng::OnExit(GameState::Menu), exit_menu);
  app.add_systems(eng::OnTransition(GameState::Menu, GameState::Loading), menu_to_loading);
  app.add_systems(eng::OnEnter(GameState::Loading), enter_loading);
  app.add_systems(eng::Update, in_loading).run_if(eng::in_state(GameState::Loading));
  // One entity is bound to the state that will be left and one to the state that will be entered,
  // so the test can tell a scoped despawn from one that removes all such entities.
  eng::Entity scoped = app.world().spawn(eng::DespawnOnExit(GameState::Menu));
  eng::Entity kept = app.world().spawn(eng::DespawnOnExit(GameState::Loading));

  app.update();
  // The first frame enters the initial state with no exit or transition before it.
  EXPECT_EQ(app.world().resource<Trace>().lines, (std::vector<std::string>{"+menu"}));
  // This records a request and changes nothing yet. The scoped entity is still alive on the next
  // line, since the switch is made by the StateTransition schedule during update().
  app.world().resource_mut<eng::NextState<GameState>>().set(GameState::Loading);
  EXPECT_TRUE(app.world().is_alive(scoped));
  app.update();
  // Exit, transition and enter run in this order, and "loading" comes from Update in the same
  // frame, because StateTransition runs before Update.
  EXPECT_EQ(app.world().resource<Trace>().lines,
            (std::vector<std::string>{"+menu", "-menu", "menu>loading", "+loading", "loading"}));
  EXPECT_EQ(app.world().resource<const eng::State<GameState>>().get(), GameState::Loading);
  EXPECT_FALSE(app.world().is_alive(scoped));
  EXPECT_TRUE(app.world().is_alive(kept));
  // Setting the current state again is no transition.
  app.world().resource_mut<eng::NextState<GameState>>().set(GameState::Loading);
  app.update();
  // The five lines so far plus one more "loading" from Update. A transition from Loading to
  // Loading would have added further lines.
  EXPECT_EQ(app.world().resource<Trace>().lines.size(), 6u);
}

enum class MatchStart { Content, Spawn };
struct Loaded {
  int value = 0;
};
// Queues the insertion through commands instead of writing to the world at once, so the next
// system finds the value only if the queue is applied in between.
void load_content(eng::World& w) { w.commands().insert_resource(Loaded{7}); }
// Reads Loaded without checking that it exists, so it has to run after load_content and after its
// commands were applied.
void spawn_from_content(eng::World& w) {
  w.resource_mut<Trace>().lines.push_back("spawn " + std::to_string(w.resource<Loaded>().value));
}

TEST(States, CommandsOfOneSystemVisibleToTheNextInTheSameEnterPass) {
  eng::App app;
  app.init_resource<Trace>();
  app.init_state(GameState::InGame);
  // The reader is added first below, so this chain is what puts load_content ahead of it.
  app.configure_sets(eng::OnEnter(GameState::InGame), {MatchStart::Content, MatchStart::Spawn}).chain();
  app.add_systems(eng::OnEnter(GameState::InGame), spawn_from_content).in_set(MatchStart::Spawn);
  app.add_systems(eng::OnEnter(GameState::InGame), load_content).in_set(MatchStart::Content);
  app.update();
  EXPECT_EQ(app.world().resource<Trace>().lines, (std::vector<std::string>{"spawn 7"}));
}

struct Ping {
  int n;
};
struct Received {
  std::vector<int> a, b;
};
// Numbers its pings 0, 1, 2 and so on from a counter local to the system, one per run. In tests
// where it runs once a frame, the ping numbered n comes from frame n + 1.
void send_ping(eng::World& w) { w.send(Ping{w.local<int>()++}); }
void reader_a(eng::World& w) {
  for (const Ping& p : w.read<Ping>()) w.resource_mut<Received>().a.push_back(p.n);
}
void reader_b(eng::World& w) {
  for (const Ping& p : w.read<Ping>()) w.resource_mut<Received>().b.push_back(p.n);
  // A second read in the same run sees nothing new.
  EXPECT_TRUE(w.read<Ping>().empty());
}

TEST(Messages, EachReaderSeesEachMessageOnceAcrossFrames) {
  eng::App app;
  app.add_message<Ping>();
  app.init_resource<Received>();
  // reader_a runs before the sender, reader_b after: a sees each message one
  // frame later, both see every message exactly once.
  app.add_systems(eng::Update, {reader_a, send_ping, reader_b}).chain();
  // In the fourth frame reader_a still runs before ping 3 is sent, so it ends with three pings and
  // reader_b with four.
  for (int i = 0; i < 4; ++i) app.update();
  EXPECT_EQ(app.world().resource<Received>().a, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(app.world().resource<Received>().b, (std::vector<int>{0, 1, 2, 3}));
}

// Reads into the same list as reader_a, but the tests put it behind a run condition, so its first
// read can come long after the messages were sent.
void late_reader(eng::World& w) {
  for (const Ping& p : w.read<Ping>()) w.resource_mut<Received>().a.push_back(p.n);
}

// Holds the reader back and checks that messages expire by frames, whether or not anybody has read
// them.
TEST(Messages, GoneAfterTwoFrames) {
  eng::App app;
  app.add_message<Ping>();
  app.init_resource<Received>();
  app.insert_resource(Flag{false});
  app.add_systems(eng::Update, late_reader).run_if([](const eng::World& w) { return w.resource<Flag>().on; });
  app.world().send(Ping{1});
  app.update();  // frame 1: the message is current
  app.update();  // frame 2: older
  app.world().send(Ping{2});
  app.update();  // frame 3: Ping 1 dropped at the swap, Ping 2 older
  app.world().resource_mut<Flag>().on = true;
  app.update();  // frame 4: Ping 2 dropped too
  EXPECT_TRUE(app.world().resource<Received>().a.empty());
  // Sent between updates, Ping 3 meets one buffer swap before the reader runs and is still there.
  // Ping 2 had met two by the time the flag opened.
  app.world().send(Ping{3});
  app.update();
  EXPECT_EQ(app.world().resource<Received>().a, (std::vector<int>{3}));
}

TEST(Messages, RemovedAndAddedAgainSwapsOncePerFrame) {
  eng::App app;
  app.add_message<Ping>();
  app.init_resource<Received>();
  // The condition keeps the reader from running in the frame in which the queue has been removed.
  app.add_systems(eng::Update, late_reader).run_if(eng::resource_exists<eng::Messages<Ping>>());
  app.update();
  // An assertion that ends the test on failure, because the rest says nothing if the queue was
  // never removed.
  ASSERT_TRUE(app.world().remove_resource<eng::Messages<Ping>>());
  app.update();  // the swap finds no buffer and does nothing
  app.add_message<Ping>();
  app.world().send(Ping{7});
  app.update();  // one swap at the frame's start keeps it readable; two would drop it
  EXPECT_EQ(app.world().resource<Received>().a, std::vector<int>{7});
}

struct Score {
  int v = 0;
  // Comparison by value; the change test relies on Score{11} over 11 being told apart from
  // Score{12} over 11.
  friend bool operator==(const Score&, const Score&) = default;
};
struct Seen {
  std::vector<int> changed_a, changed_b, added;
};
// The counter goes up in each run and the write happens while it is still 0, so scores change
// once, in the first run. Asking for Mut<Score> is what gives write access and marks the change.
void bump_first(eng::World& w) {
  if (w.local<int>()++ == 0)
    for (auto [e, s] : w.query<eng::Mut<Score>>()) s.v += 1;
}
// Queries Score as const, so that watching does not count as a change itself. The two watchers are
// separate functions because what counts as changed depends on each system's own last run.
void watch_changed_a(eng::World& w) {
  for (auto [e, s] : w.query<const Score>(eng::Changed<Score>{})) w.resource_mut<Seen>().changed_a.push_back(s.v);
}
void watch_changed_b(eng::World& w) {
  for (auto [e, s] : w.query<const Score>(eng::Changed<Score>{})) w.resource_mut<Seen>().changed_b.push_back(s.v);
}
void watch_added(eng::World& w) {
  for (auto [e, s] : w.query<const Score>(eng::Added<Score>{})) w.resource_mut<Seen>().added.push_back(s.v);
}

TEST(ChangeDetection, ChangedSeenOncePerSystem) {
  eng::App app;
  app.init_resource<Seen>();
  // The chain puts one watcher before the write and one after it. That position decides whether a
  // change is seen in the same frame or in the next.
  app.add_systems(eng::Update, {watch_changed_a, bump_first, watch_changed_b, watch_added}).chain();
  eng::Entity e = app.world().spawn(Score{10});
  app.update();  // a: added counts as changed (10); bump -> 11; b sees 11; added 11
  app.update();  // a sees the bump once (11); b nothing
  app.update();  // nothing
  EXPECT_EQ(app.world().resource<Seen>().changed_a, (std::vector<int>{10, 11}));
  EXPECT_EQ(app.world().resource<Seen>().changed_b, (std::vector<int>{11}));
  EXPECT_EQ(app.world().resource<Seen>().added, (std::vector<int>{11}));

  // An equal write through set_if_changed is not a change.
  EXPECT_FALSE(app.world().set_if_changed(e, Score{11}));
  // The write of an equal value returned false, and after this frame neither watcher may have a
  // new entry.
  app.update();
  EXPECT_EQ(app.world().resource<Seen>().changed_a.size(), 2u);
  EXPECT_TRUE(app.world().set_if_changed(e, Score{12}));
  // No system writes in this frame and the change was made before it, so both watchers see 12 now.
  app.update();
  EXPECT_EQ(app.world().resource<Seen>().changed_a, (std::vector<int>{10, 11, 12}));
  EXPECT_EQ(app.world().resource<Seen>().changed_b, (std::vector<int>{11, 12}));
}

struct Marker {};
// Spawns once: the local flag starts out false and is set on the first run. The spawn goes through
// commands, so the entity appears when they are applied.
void spawner(eng::World& w) {
  if (w.local<bool>()) return;
  w.local<bool>() = true;
  w.commands().spawn(Marker{}, Score{1});
}
// Logs how many entities it finds, including zero, so a run that came too early would leave a 0 in
// the list.
void counter(eng::World& w) { w.resource_mut<Seen>().added.push_back(int(w.query<const Score>(eng::With<Marker>{}).count())); }

void watch_gated(eng::World& w) {
  for (auto [e, s] : w.query<const Score>(eng::Changed<Score>{})) w.resource_mut<Seen>().changed_a.push_back(s.v);
  for (auto [e, s] : w.query<const Score>(eng::Added<Score>{})) w.resource_mut<Seen>().added.push_back(s.v);
}

TEST(ChangeDetection, SystemSkippedByAConditionKeepsWhatItHasNotSeen) {
  // The gate sits on a set nested in a set: skipped frames must not move the
  // system's last run, so the changes made meanwhile are seen once later.
  eng::App app;
  app.init_resource<Seen>();
  app.insert_resource(Flag{false});
  // The system is in Inner, Inner is in Draw, and the condition is on Draw, so the gate has to
  // reach the system through two levels.
  app.configure_sets(eng::Update, {Inner::One}).in_set(Phase::Draw);
  app.configure_sets(eng::Update, {Phase::Draw}).run_if([](const eng::World& w) { return w.resource<Flag>().on; });
  app.add_systems(eng::Update, watch_gated).in_set(Inner::One);
  eng::Entity e = app.world().spawn(Score{1});
  app.update();
  // Written after the first skipped frame, so by the time the gate opens there is both an addition
  // and a later change to report.
  app.world().get_mut<Score>(e)->v = 2;
  app.update();
  EXPECT_TRUE(app.world().resource<Seen>().changed_a.empty());
  app.world().resource_mut<Flag>().on = true;
  // The first run of the system. It reports the entity once as changed and once as added, both
  // with the current value 2; the update after it adds nothing.
  app.update();
  app.update();
  EXPECT_EQ(app.world().resource<Seen>().changed_a, (std::vector<int>{2}));
  EXPECT_EQ(app.world().resource<Seen>().added, (std::vector<int>{2}));
}

TEST(Commands, VisibleToTheNextSystem) {
  eng::App app;
  app.init_resource<Seen>();
  app.add_systems(eng::Update, {spawner, counter}).chain();
  app.update();
  // The count is 1 in the very first frame, so the spawn was applied between the two systems and
  // not at the end of the schedule.
  EXPECT_EQ(app.world().resource<Seen>().added, (std::vector<int>{1}));
}

TEST(Transforms, PropagateThroughThreeLevels) {
  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  eng::World& w = app.world();
  // The root's scale of 2 doubles all offsets below it: mid lands at (1, 0, 0) + 2 * (0, 1, 0) =
  // (1, 2, 0), and leaf at that plus 2 * (0, 0, 1) = (1, 2, 2).
  eng::Entity root = w.spawn(eng::Transform::from_xyz(1, 0, 0).with_scale({2, 2, 2}));
  eng::Entity mid = w.spawn(eng::Transform::from_xyz(0, 1, 0), eng::ChildOf{root});
  eng::Entity leaf = w.spawn(eng::Transform::from_xyz(0, 0, 1), eng::ChildOf{mid});
  ASSERT_TRUE(w.has<eng::GlobalTransform>(leaf));  // required companion
  app.update();
  auto at = [&](eng::Entity e) { return w.get<const eng::GlobalTransform>(e)->translation(); };
  EXPECT_EQ(at(root), glm::vec3(1, 0, 0));
  EXPECT_EQ(at(mid), glm::vec3(1, 2, 0));
  EXPECT_EQ(at(leaf), glm::vec3(1, 2, 2));

  // Rotating the root by 90 degrees about y carries the subtree along.
  w.get_mut<eng::Transform>(root)->rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  app.update();
  // The quarter turn maps z to x, so the leaf's offset (0, 1, 1) from the root becomes (1, 1, 0).
  // Doubled and added to (1, 0, 0) this gives (3, 2, 0), within rounding of the sine and cosine.
  glm::vec3 p = at(leaf);
  EXPECT_NEAR(p.x, 3.0f, 1e-5f);
  EXPECT_NEAR(p.y, 2.0f, 1e-5f);
  EXPECT_NEAR(p.z, 0.0f, 1e-5f);
  EXPECT_NEAR(w.get<const eng::GlobalTransform>(leaf)->scale().x, 2.0f, 1e-5f);

  // Detaching makes the local transform the global one.
  w.remove<eng::ChildOf>(leaf);
  app.update();
  EXPECT_EQ(at(leaf), glm::vec3(0, 0, 1));

  // Re-attaching under an unchanged parent, and moving only the middle level.
  w.get_mut<eng::Transform>(root)->rotation = glm::quat(1, 0, 0, 0);
  // The rotation was set back to identity (w comes first in this constructor). Its own frame lets
  // the root and mid settle, so that the re-attachment below is the single change in the next one.
  app.update();
  w.insert(leaf, eng::ChildOf{mid});
  app.update();
  EXPECT_EQ(at(leaf), glm::vec3(1, 2, 2));
  w.get_mut<eng::Transform>(mid)->translation = {0, 2, 0};
  // Moving mid from 1 to 2 along y moves it from 2 to 4 in the world because of the root's scale,
  // and the leaf, itself not edited, has to follow.
  app.update();
  EXPECT_EQ(at(mid), glm::vec3(1, 4, 0));
  EXPECT_EQ(at(leaf), glm::vec3(1, 4, 2));
  // A new child of a settled tree gets its place on the next frame.
  eng::Entity late = w.spawn(eng::Transform::from_xyz(1, 0, 0), eng::ChildOf{leaf});
  app.update();
  // The root's scale reaches a fourth level: 1 + 2 * 1 = 3 along x, with the leaf's y and z
  // unchanged.
  EXPECT_EQ(at(late), glm::vec3(3, 4, 2));
}

TEST(Transforms, GlobalFollowsEveryKindOfEdit) {
  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  eng::World& w = app.world();
  using eng::Transform;
  const glm::quat turn = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
  const eng::Entity r1 = w.spawn(Transform::from_xyz(1, 0, 0)), r2 = w.spawn(Transform::from_scale({2, 2, 2}));
  const eng::Entity a = w.spawn(Transform::from_xyz(0, 1, 0).with_rotation(turn), eng::ChildOf{r1});
  const eng::Entity a1 = w.spawn(Transform::from_xyz(0, 0, 1), eng::ChildOf{a});
  const eng::Entity a11 = w.spawn(Transform::from_xyz(1, 1, 0), eng::ChildOf{a1});
  const eng::Entity b = w.spawn(Transform::from_xyz(0, 0, 3), eng::ChildOf{r1});
  const eng::Entity b1 = w.spawn(Transform::from_xyz(2, 0, 0).with_rotation(turn), eng::ChildOf{b});
  // A link without a place of its own: what hangs below it is a root.
  const eng::Entity gap = w.spawn(eng::ChildOf{r2});
  // Its parent has a ChildOf but no Transform, so the chain breaks there: g1 keeps its local
  // transform as the global one and takes no scale from r2.
  const eng::Entity g1 = w.spawn(Transform::from_xyz(0, 5, 0), eng::ChildOf{gap});
  const eng::Entity c = w.spawn(Transform::from_xyz(0, 0, -1), eng::ChildOf{r2});
  const eng::Entity c1 = w.spawn(Transform::from_xyz(0, 2, 0), eng::ChildOf{c});
  // gap is left out, as it has no Transform to compare.
  std::vector<eng::Entity> all = {r1, r2, a, a1, a11, b, b1, g1, c, c1};
  // The world matrix the hierarchy gives, worked out from the roots down.
  std::function<glm::mat4(eng::Entity)> expected = [&](eng::Entity e) {
    // Reads the current components at each call and stores nothing, so the answer follows the
    // edits made by the steps.
    const glm::mat4 local = w.get<const Transform>(e)->to_matrix();
    const eng::ChildOf* link = w.get<const eng::ChildOf>(e);
    // The same rule for a root in all cases: no link, or a parent that lacks either its local or
    // its global transform. The local matrix then stands alone.
    if (!link || !w.has<Transform>(link->parent) || !w.has<eng::GlobalTransform>(link->parent)) return local;
    return expected(link->parent) * local;
  };
  // Goes through get_mut, so the edit is marked as a change.
  auto move = [&](eng::Entity e, glm::vec3 by) { w.get_mut<Transform>(e)->translation += by; };
  struct Step {
    const char* what;
    std::function<void()> edit;
  };
  // The steps build on one another: later rows use links and positions that earlier ones made, so
  // they cannot be reordered or dropped one by one.
  const std::vector<Step> steps = {
      {"first frame", [] {}},
      {"unchanged", [] {}},
      {"a leaf under settled parents", [&] { move(a11, {0, 0, 1}); }},
      {"a middle level under a settled root", [&] { move(a, {1, 0, 0}); }},
      {"a grandchild and its grandparent", [&] { move(a1, {0, 1, 0}), move(r1, {0, 0, 2}); }},
      {"a leaf and its parent", [&] { move(b1, {1, 0, 0}), move(b, {0, 1, 0}); }},
      {"a root alone", [&] { w.get_mut<Transform>(r2)->rotation = turn; }},
      {"below a link without a place", [&] { move(g1, {1, 0, 0}); }},
      {"a subtree moved under another root", [&] { w.insert(a1, eng::ChildOf{c1}); }},
      {"a subtree detached", [&] { w.remove<eng::ChildOf>(b); }},
      {"the detached root moved", [&] { move(b, {0, -1, 0}); }},
      {"a parent loses its place, its moved child is a root",
       [&] {
         // c stays alive and stays the parent of c1, but without a Transform it no longer passes
         // one on. c1 is moved in the same step, so it is both edited and newly a root.
         w.remove<Transform>(c);
         move(c1, {0, 1, 0});
       }},
      {"and gets it back", [&] { w.insert(c, Transform::from_xyz(3, 0, 0)); }},
      {"a child spawned under a settled leaf",
       [&] { all.push_back(w.spawn(Transform::from_xyz(0, 0, 4), eng::ChildOf{a11})); }},
      {"a subtree despawned",
       [&] {
         w.despawn(a);
         // Drops the handles of dead entities before the comparison loop reads them. a1 was moved
         // under c1 earlier, so it and what hangs below it are no part of this subtree.
         std::erase_if(all, [&](eng::Entity e) { return !w.is_alive(e); });
       }},
      {"two leaves of one settled parent", [&] { move(c1, {1, 1, 1}), move(all.back(), {1, 0, 0}); }},
  };
  for (const Step& step : steps) {
    step.edit();
    app.update();
    for (eng::Entity e : all) {
      // c is still in the list while it has no Transform, between the step that removes it and the
      // one that gives it back.
      if (!w.has<Transform>(e)) continue;
      // Compared exactly and without a tolerance. Floating-point products can round differently
      // when grouped differently, so expected() multiplies the parent's global matrix by the local
      // one, level by level.
      EXPECT_EQ(w.get<const eng::GlobalTransform>(e)->matrix, expected(e)) << step.what << ": entity " << e.index;
    }
  }
}

TEST(Transforms, VisibilityInherits) {
  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  eng::World& w = app.world();
  eng::Entity root = w.spawn(eng::Visibility::Hidden);
  eng::Entity mid = w.spawn(eng::Visibility::Inherited, eng::ChildOf{root});
  // Visible overrides a hidden ancestor, whereas Inherited takes the parent's result: under the
  // hidden root, forced shows and its sibling leaf does not.
  eng::Entity forced = w.spawn(eng::Visibility::Visible, eng::ChildOf{mid});
  eng::Entity leaf = w.spawn(eng::Visibility::Inherited, eng::ChildOf{mid});
  app.update();
  auto vis = [&](eng::Entity e) { return w.get<const eng::InheritedVisibility>(e)->visible; };
  EXPECT_FALSE(vis(root));
  EXPECT_FALSE(vis(mid));
  EXPECT_TRUE(vis(forced));
  EXPECT_FALSE(vis(leaf));
  *w.get_mut<eng::Visibility>(root) = eng::Visibility::Inherited;
  app.update();
  // With the root on Inherited and no parent above it, the default is visible, and that passes
  // through mid to the leaf.
  EXPECT_TRUE(vis(leaf));
}

// Only subtrees that may have changed are worked out again; after every
// edit of the table, each entity's inherited visibility must be what the
// whole hierarchy, walked afresh, says.
TEST(Transforms, VisibilityFollowsEveryKindOfEdit) {
  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  eng::World& w = app.world();
  using eng::Visibility;
  const eng::Entity r1 = w.spawn(Visibility::Inherited), r2 = w.spawn(Visibility::Hidden);
  const eng::Entity a = w.spawn(Visibility::Inherited, eng::ChildOf{r1});
  const eng::Entity a1 = w.spawn(Visibility::Inherited, eng::ChildOf{a});
  const eng::Entity a2 = w.spawn(Visibility::Visible, eng::ChildOf{a});
  const eng::Entity b = w.spawn(Visibility::Hidden, eng::ChildOf{r1});
  const eng::Entity b1 = w.spawn(Visibility::Inherited, eng::ChildOf{b});
  const eng::Entity c = w.spawn(Visibility::Inherited, eng::ChildOf{r2});
  const eng::Entity c1 = w.spawn(Visibility::Inherited, eng::ChildOf{c});
  std::vector<eng::Entity> all = {r1, r2, a, a1, a2, b, b1, c, c1};
  // The inherited visibility the hierarchy gives, worked out from the roots down.
  std::function<bool(eng::Entity)> expected = [&](eng::Entity e) {
    const Visibility v = *w.get<const Visibility>(e);
    const eng::ChildOf* link = w.get<const eng::ChildOf>(e);
    // The default for an entity without a usable parent: Inherited then means visible.
    bool parent = true;
    if (link && w.has<Visibility>(link->parent) && w.has<eng::InheritedVisibility>(link->parent))
      parent = expected(link->parent);
    // An entity's own Hidden or Visible decides alone; the parent's result counts only for
    // Inherited.
    return v == Visibility::Hidden ? false : v == Visibility::Visible ? true : parent;
  };
  struct Step {
    const char* what;
    std::function<void()> edit;
  };
  // The steps share one world and build on one another. For example, b1 becomes visible when b
  // loses its Visibility, because b1 then counts as a root, and it is hidden again once b gets
  // Hidden back.
  const std::vector<Step> steps = {
      {"first frame", [] {}},
      {"unchanged", [] {}},
      {"a root hidden", [&] { *w.get_mut<Visibility>(r1) = Visibility::Hidden; }},
      {"a child forced visible under it", [&] { *w.get_mut<Visibility>(a) = Visibility::Visible; }},
      {"the root shown again", [&] { *w.get_mut<Visibility>(r1) = Visibility::Inherited; }},
      {"a leaf moved under the hidden root", [&] { w.insert(a1, eng::ChildOf{r2}); }},
      {"a subtree moved under a hidden child", [&] { w.insert(c, eng::ChildOf{b}); }},
      {"a subtree detached", [&] { w.remove<eng::ChildOf>(c); }},
      {"a parent loses its visibility", [&] { w.remove<Visibility>(b); }},
      {"and gets it back", [&] { w.insert(b, Visibility::Hidden); }},
      {"a child spawned under a hidden parent",
       [&] { all.push_back(w.spawn(Visibility::Inherited, eng::ChildOf{b1})); }},
      {"a subtree despawned",
       [&] {
         w.despawn(a);
         // The a2 handle is still under a and goes with it, while a1 was moved to r2 by an earlier
         // step.
         std::erase_if(all, [&](eng::Entity e) { return !w.is_alive(e); });
       }},
      {"a hidden root made inherited", [&] { *w.get_mut<Visibility>(r2) = Visibility::Inherited; }},
  };
  for (const Step& step : steps) {
    step.edit();
    app.update();
    for (eng::Entity e : all) {
      if (!w.has<Visibility>(e)) continue;
      EXPECT_EQ(w.get<const eng::InheritedVisibility>(e)->visible, expected(e)) << step.what << ": entity " << e.index;
    }
  }
}

struct StepCount {
  int fixed = 0;
  std::vector<float> fixed_deltas;
};
// Reads Time from inside the fixed loop, where App::run_fixed_loop has switched it to the fixed
// view, so the stored delta is the timestep and not the frame's length.
void count_fixed(eng::World& w) {
  auto& c = w.resource_mut<StepCount>();
  ++c.fixed;
  c.fixed_deltas.push_back(w.resource<eng::Time>().delta_secs());
}

TEST(Time, FixedStepsFollowAccumulatedTime) {
  eng::App app;
  app.init_resource<StepCount>();
  app.world().resource_mut<eng::FixedTime>().set_timestep(10ms);
  app.add_systems(eng::FixedUpdate, count_fixed);
  struct Case {
    eng::Duration frame;
    // The total since the start, not the steps of this one frame, because StepCount is never
    // reset.
    int total_after;
  };
  // 10 ms steps under uneven frames: 4, 7 (11 -> 1), 25 (26 -> 3), 3 (9), 1 (10 -> 4)...
  const Case cases[] = {{4ms, 0}, {7ms, 1}, {25ms, 3}, {3ms, 3}, {1ms, 4}, {0ms, 4}, {40ms, 8}};
  for (const auto& c : cases) {
    // Replaces the strategy before each frame, so each row sets the length of its own update.
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(c.frame));
    app.update();
    EXPECT_EQ(app.world().resource<StepCount>().fixed, c.total_after) << "after a frame of " << c.frame.count();
  }
  for (float d : app.world().resource<StepCount>().fixed_deltas) EXPECT_FLOAT_EQ(d, 0.01f);
  // Eight steps of 10 ms. The frames also add up to 80 ms, so nothing is left over at the end.
  EXPECT_EQ(app.world().resource<const eng::FixedTime>().elapsed(), 80ms);
  // Outside the fixed loop Time is the virtual clock again.
  EXPECT_FLOAT_EQ(app.world().resource<const eng::Time>().delta_secs(), 0.04f);
  EXPECT_EQ(app.world().resource<const eng::Time>().elapsed(), 80ms);
}

TEST(Time, PauseSlowMotionAndMaxDelta) {
  eng::App app;
  app.init_resource<StepCount>();
  app.world().resource_mut<eng::FixedTime>().set_timestep(10ms);
  app.add_systems(eng::FixedUpdate, count_fixed);
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(20ms));
  // A reference kept through the whole test, so the checks below read the clock as each update
  // leaves it.
  auto& time = [&]() -> eng::Time& { return app.world().resource_mut<eng::Time>(); }();
  app.update();
  EXPECT_EQ(time.elapsed(), 20ms);
  // A pause set by hand. App::apply_time_pauses acts only when the holds change, so it leaves this
  // one alone over the two updates below.
  time.pause();
  app.update();
  app.update();
  EXPECT_EQ(time.elapsed(), 20ms);
  EXPECT_EQ(time.delta(), 0ms);
  EXPECT_EQ(app.world().resource<StepCount>().fixed, 2);
  // The real clock ignores the pause: three updates of 20 ms give 60 ms.
  EXPECT_EQ(app.world().resource<const eng::RealTime>().elapsed(), 60ms);
  time.unpause();
  time.set_relative_speed(0.5);
  // At half speed the 20 ms frame counts as 10 ms of virtual time, which is one more fixed step.
  app.update();
  EXPECT_EQ(time.delta(), 10ms);
  EXPECT_EQ(time.elapsed(), 30ms);
  EXPECT_EQ(app.world().resource<StepCount>().fixed, 3);
  time.set_relative_speed(1.0);
  // A one-second stall counts as the maximum delta (250 ms).
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(1000ms));
  app.update();
  EXPECT_EQ(time.delta(), 250ms);
  // The 250 ms make 25 steps on top of the 3 before. Without the limit there would be 100.
  EXPECT_EQ(app.world().resource<StepCount>().fixed, 28);
}

// What a frame's systems do with the clock's holds (TimePauses).
struct HoldScript {
  std::vector<std::string> hold, release;
};
// Takes all holds before it releases any, so a name in both lists is held and let go within the
// same run.
void apply_hold_script(eng::World& w) {
  const HoldScript script = w.resource<const HoldScript>();
  auto& pauses = w.resource_mut<eng::TimePauses>();
  for (const std::string& h : script.hold) pauses.hold(h);
  for (const std::string& h : script.release) pauses.release(h);
}

// Holds taken by systems stop the clock from the end of the frame they are
// taken in (the next update advances nothing) until the last holder lets go;
// a hold taken and let go in one frame leaves the clock running, and one
// holder letting go (even twice) never frees another's hold.
TEST(Time, HoldsStopTheClockUntilTheLastHolderLetsGo) {
  struct Frame {
    const char* what;
    HoldScript script;
    bool paused_after;
  };
  // The rows run in order on one app, each starting with the holds left by the rows above. Holds
  // go by name and are not counted: a holds twice in one row, and a single release in the next
  // frees the clock.
  const Frame frames[] = {
      {"a holds", {{"a"}, {}}, true},
      {"nothing changes", {}, true},
      {"b holds as a lets go", {{"b"}, {"a"}}, true},
      {"a lets go again", {{}, {"a"}}, true},
      {"b lets go", {{}, {"b"}}, false},
      {"nothing changes", {}, false},
      {"a holds and lets go in one frame", {{"a"}, {"a"}}, false},
      {"a holds twice, lets go once", {{"a", "a"}, {}}, true},
      {"a lets go", {{}, {"a"}}, false},
  };
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(20ms));
  app.init_resource<HoldScript>();
  app.add_systems(eng::Update, apply_hold_script);
  // One frame with an empty script before the rows start, so the first row meets a clock that is
  // already running.
  app.update();
  bool paused_before = false;
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.what);
    app.world().resource_mut<HoldScript>() = f.script;
    const eng::Duration before = app.world().resource<const eng::Time>().elapsed();
    app.update();
    const eng::Time& time = app.world().resource<const eng::Time>();
    EXPECT_EQ(time.is_paused(), f.paused_after);
    // The pause set by a frame takes effect at its end. The frame in which a takes its hold still
    // advances 20 ms, and the one after it advances nothing.
    EXPECT_EQ(time.elapsed() - before, paused_before ? 0ms : 20ms) << "the update runs on what the frame before left";
    paused_before = f.paused_after;
  }
  // A hold taken between updates stops the update that follows it, and
  // letting go of every hold starts the next.
  app.world().resource_mut<HoldScript>() = {};
  // Taken outside a frame, the hold is picked up by the first apply_time_pauses call in update(),
  // which comes before the clock advances. That is why elapsed() does not move at all here.
  app.world().resource_mut<eng::TimePauses>().hold("between");
  const eng::Duration before = app.world().resource<const eng::Time>().elapsed();
  app.update();
  EXPECT_EQ(app.world().resource<const eng::Time>().elapsed(), before);
  app.world().resource_mut<eng::TimePauses>().release_all();
  app.update();
  // The release is noticed at the start of the update as well, so that same frame already counts
  // its full 20 ms.
  EXPECT_EQ(app.world().resource<const eng::Time>().elapsed(), before + 20ms);
}

TEST(Time, UnusableSpeedsStopTheVirtualClock) {
  const double speeds[] = {-1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
  for (double speed : speeds) {
    eng::Time time;
    time.set_relative_speed(speed);
    time.advance_virtual(20ms);
    EXPECT_EQ(time.relative_speed(), 0.0) << speed;
    EXPECT_EQ(time.delta(), 0ms) << speed;
    EXPECT_EQ(time.elapsed(), 0ms) << speed;
  }
}

// Counts its finish calls through a pointer, because add_plugin moves the plugin into the app and
// the test keeps no access to a counter inside it. The pointer is not owned, may be null, and must
// outlive the app's finish step.
struct CountingPlugin : eng::Plugin {
  int* finishes;
  explicit CountingPlugin(int* f = nullptr) : finishes(f) {}
  void build(eng::App& app) override { app.init_resource<Trace>(); }
  void finish(eng::App& app) override {
    if (finishes) ++*finishes;
    app.world().resource_mut<Trace>().lines.push_back("finish");
  }
};
void startup_mark(eng::World& w) { w.resource_mut<Trace>().lines.push_back("startup"); }

TEST(App, PluginsFinishBeforeStartupAndOnlyOnce) {
  int finishes = 0;
  eng::App app;
  app.add_plugin(CountingPlugin{&finishes});
  app.add_systems(eng::Startup, startup_mark);
  app.update();
  // update() calls finish() each time. The second call finds no unfinished plugin and the started
  // flag already set, so neither line is logged again.
  app.update();
  EXPECT_EQ(finishes, 1);
  EXPECT_EQ(app.world().resource<Trace>().lines, (std::vector<std::string>{"finish", "startup"}));
  EXPECT_TRUE(app.has_plugin<CountingPlugin>());
}

TEST(App, PluginAddedTwiceStopsStartUp) {
  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  // The type is compared before build runs, and the message names the plugin. The parent process
  // is not affected, so the app here keeps its one plugin.
  EXPECT_DEATH(app.add_plugin<eng::TransformPlugin>(), "plugin eng::TransformPlugin was added twice");
  eng::App other;
  // The first copy comes from a group and the second from add_plugin: both ways end in the same
  // check.
  EXPECT_DEATH(other.add_plugins(eng::PluginGroup().add<eng::TransformPlugin>()).add_plugin<eng::TransformPlugin>(),
               "added twice");
}

// A plugin that needs others names them in its build; the app checks them
// once it is built, whatever order the plugins came in.
struct ShotsPlugin : eng::Plugin {
  void build(eng::App&) override {}
};
struct HealthPlugin : eng::Plugin {
  void build(eng::App&) override {}
};
struct ScorePlugin : eng::Plugin {
  // Names its needs at build time, when the other two may not have been added yet; App::finish
  // compares them with the complete list later.
  void build(eng::App& app) override { eng::needs<ScorePlugin, ShotsPlugin, HealthPlugin>(app); }
};
TEST(App, APluginsNeedsAreCheckedOnceTheAppIsBuilt) {
  struct Case {
    const char* what;
    std::vector<std::function<void(eng::App&)>> adds;
    // With several needs unmet, the first one named in needs<> is reported, so the row with
    // neither plugin expects ShotsPlugin.
    const char* missing;  // the message's plugin, or none
  };
  const auto shots = [](eng::App& a) { a.add_plugin<ShotsPlugin>(); };
  const auto health = [](eng::App& a) { a.add_plugin<HealthPlugin>(); };
  const auto score = [](eng::App& a) { a.add_plugin<ScorePlugin>(); };
  const std::vector<Case> cases = {
      {"both needed plugins before it", {shots, health, score}, nullptr},
      {"both needed plugins after it", {score, health, shots}, nullptr},
      {"one needed plugin before, one after", {health, score, shots}, nullptr},
      {"one needed plugin never added", {shots, score}, "HealthPlugin"},
      {"no needed plugin added", {score}, "ShotsPlugin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::App app;
    for (const auto& add : c.adds) add(app);
    if (!c.missing) {
      // Calling finish() alone is enough: the check comes just before Startup and needs no frame.
      app.finish();
      EXPECT_TRUE(app.has_plugin<ScorePlugin>());
      continue;
    }
    EXPECT_DEATH(app.finish(), std::string("app: plugin .*ScorePlugin needs plugin .*") + c.missing + ", which was not added");
  }
}

TEST(App, PluginGroupDisable) {
  eng::App app;
  // The group still holds the disabled entry, but add_plugins skips it, so its build never runs.
  app.add_plugins(eng::PluginGroup().add<eng::TransformPlugin>().add(CountingPlugin{}).disable<CountingPlugin>());
  EXPECT_TRUE(app.has_plugin<eng::TransformPlugin>());
  EXPECT_FALSE(app.has_plugin<CountingPlugin>());
}

// Systems record the layer that added them: the plugin's whose build or
// finish step added them (restored once a plugin added from inside another
// is built), the engine's for what its helpers add on a plugin's behalf, and
// none for the app's own. The place they were added from plays no part:
// this file lies under engine/ and adds systems of no layer.
constexpr std::string_view kLookLayer = "look";
enum class Mode { A };
void look_system(eng::World&) {}
void look_finish_system(eng::World&) {}
void game_system(eng::World&) {}
void game_after_look(eng::World&) {}
// Adds one system in build and one in finish, since App opens a layer scope around each of the two
// calls separately.
struct LookPlugin : eng::LayerPlugin<kLookLayer> {
  void build(eng::App& app) override { app.add_systems(eng::Update, look_system); }
  void finish(eng::App& app) override { app.add_systems(eng::Update, look_finish_system); }
};
// Has no layer of its own, and adds a system before and after it brings in other plugins. The
// later one shows whether the empty layer was restored.
struct GamePlugin : eng::Plugin {
  void build(eng::App& app) override {
    app.add_systems(eng::Update, game_system);
    // init_state opens an engine scope for the transition system it adds, so that system is not
    // recorded as the game's.
    app.init_state(Mode::A);
    app.add_plugin<LookPlugin>();
    app.add_plugin<eng::TransformPlugin>();
    app.add_systems(eng::Update, game_after_look);
  }
};

TEST(App, SystemsRecordTheLayerThatAddedThem) {
  eng::App app;
  app.add_plugin<GamePlugin>();
  app.add_systems(eng::Update, mark<'a'>);
  // Adds look_finish_system, which therefore comes last in Update, even after the mark added by
  // the app itself.
  app.finish();
  EXPECT_TRUE(app.adding_layer().empty());
  std::vector<std::string> seen;
  for (const eng::ScheduleLabel& label : {eng::Update, eng::StateTransition, eng::PostUpdate}) {
    eng::Schedule& s = app.schedule(label);
    for (std::size_t i = 0; i < s.system_count(); ++i) {
      // The state machinery is named as the compiler spells its template.
      std::string name = label == eng::StateTransition ? "state" : s.node(i).describe();
      // Cuts off the place, which starts at " (". When there is none, find returns the largest
      // value, so min keeps the whole name.
      name.resize(std::min(name.size(), name.find(" (")));
      seen.push_back(label.describe() + " " + name + ": " + std::string(s.node(i).layer));
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "Update game_system: ",
                      "Update look_system: look",
                      "Update game_after_look: ",
                      "Update mark<(char)97>: ",
                      "Update look_finish_system: look",
                      "StateTransition state: engine",
                      "PostUpdate eng::propagate_transforms: engine",
                      "PostUpdate eng::propagate_visibility: engine",
                  }));
}

// Sends the exit in its third run. The code 4 differs from both the success code and error()'s
// default of 1, so the test can see that it was passed through.
void exit_on_third(eng::World& w) {
  if (++w.local<int>() == 3) w.send(eng::AppExit::error(4));
}

TEST(App, RunLoopsUntilExit) {
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(1ms));
  app.add_systems(eng::Update, exit_on_third);
  EXPECT_EQ(app.run(), 4);
  // run() looks for an exit right after each update, so the frame that sent the message is the
  // last one.
  EXPECT_EQ(app.frame_count(), 3u);
}

void local_counter(eng::World& w) { w.resource_mut<Trace>().lines.push_back(std::to_string(++w.local<int>())); }

// One function added to two schedules gets a counter for each entry. A shared counter would log 1,
// 2, 3, 4.
TEST(App, LocalsBelongToEachSystemEntry) {
  eng::App app;
  app.init_resource<Trace>();
  app.add_systems(eng::Update, local_counter);
  app.add_systems(eng::Last, local_counter);
  app.update();
  app.update();
  EXPECT_EQ(app.world().resource<Trace>().lines, (std::vector<std::string>{"1", "1", "2", "2"}));
}

}  // namespace

namespace {
TEST(App, RequestExitFromAnotherThreadEndsRun) {
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(1ms));
  std::thread t([&] { app.request_exit(0); });
  // Joined before run() starts, so the request is in place from the beginning and the frame count
  // does not depend on thread timing.
  t.join();
  EXPECT_EQ(app.run(), 0);
  // The loop updates first and checks afterwards, so one frame still runs.
  EXPECT_EQ(app.frame_count(), 1u);
}
}  // namespace

namespace {
struct FixedPings {
  std::vector<int> got;
};
void fixed_ping_reader(eng::World& w) {
  for (const Ping& p : w.read<Ping>()) w.resource_mut<FixedPings>().got.push_back(p.n);
}

// With 1 ms frames and 10 ms steps, nine frames in a row have no fixed step. App::update holds the
// message swap back until a step has run, otherwise most pings would expire unread.
TEST(Messages, FixedReadersMissNothingBetweenSteps) {
  eng::App app;
  app.add_message<Ping>();
  app.init_resource<FixedPings>();
  app.world().resource_mut<eng::FixedTime>().set_timestep(10ms);
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(1ms));
  app.add_systems(eng::Update, send_ping);
  app.add_systems(eng::FixedUpdate, fixed_ping_reader);
  for (int i = 0; i < 35; ++i) app.update();
  // Steps ran at frames 10, 20 and 30; frames after the last step are unread yet.
  std::vector<int> expected;
  // The fixed loop runs before Update, so the step in frame 30 sees what frames 1 to 29 sent:
  // pings 0 to 28. Pings 29 to 34 are still waiting when the test ends.
  for (int i = 0; i < 29; ++i) expected.push_back(i);
  EXPECT_EQ(app.world().resource<FixedPings>().got, expected);
}

TEST(Messages, AgeTwoFramesWhileTheClockIsStopped) {
  // With fixed systems present, frames without a step keep messages for the
  // fixed readers; a stopped clock runs no steps, so that must not keep them
  // for the whole pause (a gated reader would replay all of it afterwards).
  struct Case {
    const char* name;
    void (*stop)(eng::Time&);
  };
  const Case cases[] = {{"paused", [](eng::Time& t) { t.pause(); }},
                        {"speed 0", [](eng::Time& t) { t.set_relative_speed(0.0); }}};
  for (const auto& c : cases) {
    eng::App app;
    app.add_message<Ping>();
    app.init_resource<Received>();
    app.insert_resource(Flag{false});
    app.world().resource_mut<eng::FixedTime>().set_timestep(10ms);
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(10ms));
    // Needed for the case: without a system in a fixed schedule the swap would take place in each
    // frame anyway, and the stopped clock would make no difference.
    app.add_systems(eng::FixedUpdate, fixed_ping_reader);
    app.init_resource<FixedPings>();
    app.add_systems(eng::Update, send_ping);
    app.add_systems(eng::Update, late_reader).run_if([](const eng::World& w) { return w.resource<Flag>().on; });
    // One running frame first, with a fixed step and ping 0, so the clock stops in an app that is
    // already under way.
    app.update();
    c.stop(app.world().resource_mut<eng::Time>());
    for (int i = 0; i < 20; ++i) app.update();
    // Twenty-one pings were sent by now; if the swap waited for a fixed step, nearly all of them
    // would still be here.
    EXPECT_LE(app.world().resource<const eng::Messages<Ping>>().size(), 2u) << c.name;
    app.world().resource_mut<Flag>().on = true;
    app.update();
    // The last paused frame's message and this frame's only.
    EXPECT_EQ(app.world().resource<Received>().a, (std::vector<int>{20, 21})) << c.name;
  }
}
}  // namespace

namespace {
void count_when_messaged(eng::World& w) {
  auto& t = w.resource_mut<Trace>();
  for (const Ping& p : w.read<Ping>()) t.lines.push_back(std::to_string(p.n));
  // Logged in each run, message or not, so an extra run of the system would show up even if it
  // read nothing.
  t.lines.push_back("ran");
}

TEST(Schedule, OnMessageCondition) {
  eng::App app;
  app.init_resource<Trace>();
  app.add_message<Ping>();
  app.add_systems(eng::Update, count_when_messaged).run_if(eng::on_message<Ping>());
  app.update();
  app.world().send(Ping{7});
  app.update();
  app.update();  // still alive, but already read by this system
  // The first update has no message and the third nothing new for this system, so there is a
  // single "ran", next to the 7.
  EXPECT_EQ(app.world().resource<Trace>().lines, (std::vector<std::string>{"7", "ran"}));
}

// Exits with code 0, so the loop has to go by whether an exit was asked for and not by its code.
void exit_on_second(eng::World& w) {
  if (++w.local<int>() == 2) w.send(eng::AppExit::success());
}

TEST(App, PacedRunnerStopsOnExit) {
  eng::App app;
  // Installs a runner that run() uses in place of its own loop. It checks for an exit before it
  // sleeps, so there is no wait after the last frame.
  app.add_plugin(eng::ScheduleRunnerPlugin(1ms));
  app.add_systems(eng::Update, exit_on_second);
  EXPECT_EQ(app.run(), 0);
  EXPECT_EQ(app.frame_count(), 2u);
}
}  // namespace
