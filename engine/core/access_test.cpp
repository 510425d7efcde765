// Access recording: with it on, each system's touches of resources and
// components are noted and compared with what it declared; with it off,
// nothing is noted.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/app.hpp"

namespace recorded {

struct Gauge {
  int value = 0;
};
struct Lamp {
  bool on = false;
};
struct Part {
  int value = 0;
};
// Kept out of every checked list below, so touches of it are noted for a system but never reported
// as undeclared.
struct Unchecked {
  int value = 0;
};
enum class Inner { Pass };

void bump_gauge(eng::World& w) { ++w.resource_mut<Gauge>().value; }
void peek_gauge(eng::World& w) { (void)w.resource<Gauge>().value; }
// The pointer is dropped unread: asking for it is already the read that gets recorded.
void try_peek_gauge(eng::World& w) { (void)w.try_resource<Gauge>(); }
void try_bump_gauge(eng::World& w) {
  if (Gauge* g = w.try_resource_mut<Gauge>()) ++g->value;
}
void gauge_present(eng::World& w) { (void)w.has_resource<Gauge>(); }
void gauge_changed(eng::World& w) { (void)w.resource_changed<Gauge>(); }
void peek_unchecked(eng::World& w) { ++w.resource_mut<Unchecked>().value; }
void walk_parts_mut(eng::World& w) {
  for (auto [e, p] : w.query<eng::Mut<Part>>()) ++p.value;
}
void walk_parts(eng::World& w) {
  int sum = 0;
  w.query<const Part>().for_each([&](eng::Entity, const Part& p) { sum += p.value; });
  (void)sum;
}
// Part appears only in the filter, so a recorded read of Part can come from nowhere but the change
// test.
void walk_changed_parts(eng::World& w) { (void)w.query<const Lamp>(eng::Changed<Part>{}).count(); }
void walk_with_parts(eng::World& w) { (void)w.query<const Lamp>(eng::With<Part>{}).count(); }
// Reaches components one entity at a time, so get_mut is recorded apart from the query path that
// walk_parts_mut covers.
void poke_part(eng::World& w) {
  for (eng::Entity e : w.entities())
    if (Part* p = w.get_mut<Part>(e)) ++p->value;
}
// The body only queues the insert; the write happens when the commands are applied, after the
// function has returned, and must still be charged to this system.
void reset_gauge_later(eng::World& w) { w.commands().insert_resource(Gauge{}); }
void nothing(eng::World&) {}
// run_system gives bump_gauge no schedule node of its own here, so the write lands on the system
// that makes the call.
void bump_through_helper(eng::World& w) { w.run_system(bump_gauge); }
// The nested schedule runs before the Lamp read on purpose: the read is charged to this system
// only if recording returns to it once the inner systems are done.
void run_inner_then_read_lamp(eng::World& w) {
  w.run_schedule(eng::CustomSchedule(Inner::Pass));
  (void)w.resource<Lamp>().on;
}

// One expected report. A write with declared_read true means the type was declared, but only as a
// read; false means the declaration did not name it at all.
struct Expected {
  const char* system;  // a part of the system's name
  const char* type;
  bool write;
  bool declared_read;
};

// Each case builds a fresh app, runs it with recording on and compares the reports with the
// expected ones; an empty list means the declaration covers every checked touch.
TEST(AccessRecording, UndeclaredAccessIsReportedByKind) {
  struct Case {
    const char* what;
    std::function<void(eng::App&)> add;
    std::vector<Expected> found;
  };
  const Case cases[] = {
      {"a declared read used mutably", [](eng::App& a) { a.add_systems(eng::Update, bump_gauge).reads<Gauge>(); },
       {{"bump_gauge", "recorded::Gauge", true, true}}},
      {"an undeclared read", [](eng::App& a) { a.add_systems(eng::Update, peek_gauge); },
       {{"peek_gauge", "recorded::Gauge", false, false}}},
      {"an undeclared read through try_resource",
       [](eng::App& a) { a.add_systems(eng::Update, try_peek_gauge).reads<Lamp>(); },
       {{"try_peek_gauge", "recorded::Gauge", false, false}}},
      {"an undeclared write through try_resource_mut", [](eng::App& a) { a.add_systems(eng::Update, try_bump_gauge); },
       {{"try_bump_gauge", "recorded::Gauge", true, false}}},
      {"a change test reads", [](eng::App& a) { a.add_systems(eng::Update, gauge_changed); },
       {{"gauge_changed", "recorded::Gauge", false, false}}},
      {"declared writes, written", [](eng::App& a) { a.add_systems(eng::Update, bump_gauge).writes<Gauge>(); }, {}},
      {"declared writes, only read", [](eng::App& a) { a.add_systems(eng::Update, peek_gauge).writes<Gauge>(); },
       {}},
      {"a declared read, read", [](eng::App& a) { a.add_systems(eng::Update, peek_gauge).reads<Gauge>(); }, {}},
      {"a type outside the checked list", [](eng::App& a) { a.add_systems(eng::Update, peek_unchecked); }, {}},
      {"a presence test reads no value", [](eng::App& a) { a.add_systems(eng::Update, gauge_present); }, {}},
      {"a query writing a declared read", [](eng::App& a) { a.add_systems(eng::Update, walk_parts_mut).reads<Part>(); },
       {{"walk_parts_mut", "recorded::Part", true, true}}},
      {"an undeclared query read", [](eng::App& a) { a.add_systems(eng::Update, walk_parts); },
       {{"walk_parts", "recorded::Part", false, false}}},
      {"a Changed filter reads", [](eng::App& a) { a.add_systems(eng::Update, walk_changed_parts).reads<Lamp>(); },
       {{"walk_changed_parts", "recorded::Part", false, false}}},
      {"a With filter reads no value",
       [](eng::App& a) { a.add_systems(eng::Update, walk_with_parts).reads<Lamp>(); }, {}},
      {"get_mut on a declared read", [](eng::App& a) { a.add_systems(eng::Update, poke_part).reads<Part>(); },
       {{"poke_part", "recorded::Part", true, true}}},
      {"a run condition's read counts for its system",
       [](eng::App& a) {
         // The condition holds for the initial value 0, and the system body touches nothing, so
         // the one report can come only from the condition.
         a.add_systems(eng::Update, nothing).run_if([](const eng::World& w) { return w.resource<Gauge>().value >= 0; });
       },
       {{"nothing", "recorded::Gauge", false, false}}},
      {"a command applied after the system counts for it",
       [](eng::App& a) { a.add_systems(eng::Update, reset_gauge_later); },
       {{"reset_gauge_later", "recorded::Gauge", true, false}}},
      {"a system run alone counts for the system running it",
       [](eng::App& a) { a.add_systems(eng::Update, bump_through_helper).reads<Gauge>(); },
       {{"bump_through_helper", "recorded::Gauge", true, true}}},
      {"a nested schedule's systems answer for themselves",
       [](eng::App& a) {
         // Of the two inner systems only peek_gauge lacks a declaration. The outer system is
         // reported for Lamp alone, which shows that the inner touches of Gauge are not charged to
         // it as well.
         a.add_systems(eng::CustomSchedule(Inner::Pass), peek_gauge);
         a.add_systems(eng::CustomSchedule(Inner::Pass), bump_gauge).writes<Gauge>();
         a.add_systems(eng::Update, run_inner_then_read_lamp);
       },
       {{"peek_gauge", "recorded::Gauge", false, false},
        {"run_inner_then_read_lamp", "recorded::Lamp", false, false}}},
      {"each system of a list answers for itself",
       [](eng::App& a) { a.add_systems(eng::Update, {peek_gauge, walk_parts}).reads<Gauge>(); },
       {{"walk_parts", "recorded::Part", false, false}}},
  };
  // Only these types are compared with the declarations; Unchecked is left out for the case of a
  // type outside the list.
  const eng::TypeId checked[] = {eng::type_id<Gauge>(), eng::type_id<Lamp>(), eng::type_id<Part>()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::App app;
    app.init_resource<Gauge>();
    app.init_resource<Lamp>();
    app.init_resource<Unchecked>();
    // One entity with both components, so the Lamp queries filtered on Part have something to
    // match and get_mut finds a Part.
    app.world().spawn(Part{1}, Lamp{});
    c.add(app);
    app.world().set_access_recording(true);
    // Two frames repeat every touch, so a report made once per frame instead of once per system
    // and type would fail the size check.
    for (int frame = 0; frame < 2; ++frame) app.update();
    const std::vector<eng::UndeclaredAccess> found = app.world().schedules().undeclared_access(checked);
    std::string all;
    for (const auto& f : found) all += "\n  " + f.describe();
    // Once each, over both frames, in any order of schedules.
    ASSERT_EQ(found.size(), c.found.size()) << all;
    // Looks for each expected report in any position. Together with the equal sizes this is an
    // exact match, because the expected reports within a case all differ.
    for (const Expected& want : c.found) {
      const auto match = [&](const eng::UndeclaredAccess& f) {
        // The system is matched by a part of its name, while the type must match in full,
        // namespace included.
        return f.system.find(want.system) != std::string::npos && f.type == want.type && f.write == want.write &&
               f.declared_read == want.declared_read;
      };
      EXPECT_TRUE(std::any_of(found.begin(), found.end(), match)) << want.system << " " << want.type << all;
    }
  }
}

TEST(AccessRecording, AReportNamesTheScheduleSystemPlaceAndType) {
  eng::App app;
  app.init_resource<Gauge>();
  // Two systems in two schedules give one report of each wording: a write declared as a read, and
  // a read not declared at all.
  app.add_systems(eng::PostUpdate, bump_gauge).reads<Gauge>();
  app.add_systems(eng::Update, peek_gauge);
  app.world().set_access_recording(true);
  app.update();
  const eng::TypeId checked[] = {eng::type_id<Gauge>()};
  const std::vector<eng::UndeclaredAccess> found = app.world().schedules().undeclared_access(checked);
  ASSERT_EQ(found.size(), 2u);
  std::vector<std::string> lines = {found[0].describe(), found[1].describe()};
  // Sorting makes the checks independent of the order in which schedules are reported:
  // "PostUpdate" sorts before "Update".
  std::sort(lines.begin(), lines.end());
  EXPECT_TRUE(lines[0].starts_with("PostUpdate: ")) << lines[0];
  // The path is checked up to the colon and the ending from the closing bracket on, which leaves
  // the line number free to change as the file is edited.
  EXPECT_NE(lines[0].find("bump_gauge (engine/core/access_test.cpp:"), std::string::npos) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(") writes recorded::Gauge, declared as a read")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("Update: ")) << lines[1];
  EXPECT_NE(lines[1].find("peek_gauge (engine/core/access_test.cpp:"), std::string::npos) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(") reads recorded::Gauge, not declared")) << lines[1];
}

// Presence tests and message traffic go to each system's presence list,
// never to what it touched: the declared-access check leaves presence tests
// out while a check of which types have a reader sees them, and compares the
// message traffic with the system's declared reads and sends.
struct Ping {
  int n = 0;
};
void gauge_tested(eng::World& w) { (void)w.has_resource<Gauge>(); }
// Asks about each entity in turn; the repeated tests of one type still have to end up as a single
// presence entry.
void part_tested(eng::World& w) {
  for (eng::Entity e : w.entities()) (void)w.has<Part>(e);
}
void parts_counted(eng::World& w) { (void)w.count<Part>(); }
void lamps_with_parts(eng::World& w) { (void)w.query<const Lamp>(eng::With<Part>{}).count(); }
void lamps_without_parts(eng::World& w) { (void)w.query<const Lamp>(eng::Without<Part>{}).count(); }
// Mixes both kinds in one filter: With<Part> tests presence, while Added<Unchecked> counts as a
// read of a value. No entity carries Unchecked, so the entry depends on the filter's type and not
// on a match.
void lamps_with_parts_or_changed_gauge(eng::World& w) {
  (void)w.query<const Lamp>(eng::Or<eng::With<Part>, eng::Added<Unchecked>>{}).count();
}
void ping_sent(eng::World& w) { w.send(Ping{1}); }
// The message enters the queue when the commands are applied, and the send must still be noted for
// this system.
void ping_sent_later(eng::World& w) { w.commands().send(Ping{2}); }
void pings_read(eng::World& w) {
  for (const Ping& p : w.read<Ping>()) (void)p;
}
// Takes no message out, yet counts as a read of the queue and so needs the same declaration.
void pings_counted(eng::World& w) { (void)w.unread<Ping>(); }
// Touches one queue both ways, which gives two presence entries for the same type, one read and
// one written.
void pings_echoed(eng::World& w) {
  for (const Ping& p : w.read<Ping>()) (void)p;
  w.send(Ping{3});
}

TEST(AccessRecording, PresenceTestsAndMessagesGoToTheirOwnList) {
  // An expected entry of either list; write stands for a send when the type is a message queue.
  struct Noted {
    const char* type;
    bool write;
  };
  // The two lists are compared in full, while undeclared holds just the end of the expected
  // message report and stays null when there should be none.
  struct Case {
    const char* what;
    std::function<void(eng::App&)> add;
    std::vector<Noted> presence;
    std::vector<Noted> used;
    // The undeclared message traffic reported, if any.
    const char* undeclared = nullptr;
  };
  // Traffic is noted under the type of the queue, not of the message, so declaring a read names
  // eng::Messages<Ping> while .sends<Ping>() names the message.
  const char* const kPing = "eng::Messages<recorded::Ping>";
  const Case cases[] = {
      {"has_resource", [](eng::App& a) { a.add_systems(eng::Update, gauge_tested); }, {{"recorded::Gauge", false}}, {}},
      {"has", [](eng::App& a) { a.add_systems(eng::Update, part_tested); }, {{"recorded::Part", false}}, {}},
      {"count", [](eng::App& a) { a.add_systems(eng::Update, parts_counted); }, {{"recorded::Part", false}}, {}},
      {"a With filter", [](eng::App& a) { a.add_systems(eng::Update, lamps_with_parts); }, {{"recorded::Part", false}},
       {{"recorded::Lamp", false}}},
      {"a Without filter", [](eng::App& a) { a.add_systems(eng::Update, lamps_without_parts); },
       {{"recorded::Part", false}}, {{"recorded::Lamp", false}}},
      {"a With filter inside an Or",
       [](eng::App& a) { a.add_systems(eng::Update, lamps_with_parts_or_changed_gauge); }, {{"recorded::Part", false}},
       {{"recorded::Lamp", false}, {"recorded::Unchecked", false}}},
      {"a run condition's presence test counts for its system",
       [](eng::App& a) { a.add_systems(eng::Update, nothing).run_if(eng::resource_exists<Gauge>()); },
       {{"recorded::Gauge", false}}, {}},
      {"a send", [](eng::App& a) { a.add_systems(eng::Update, ping_sent); }, {{kPing, true}}, {},
       "sends into eng::Messages<recorded::Ping>, not declared"},
      {"a send through commands", [](eng::App& a) { a.add_systems(eng::Update, ping_sent_later); }, {{kPing, true}},
       {}, "sends into eng::Messages<recorded::Ping>, not declared"},
      {"a read", [](eng::App& a) { a.add_systems(eng::Update, pings_read); }, {{kPing, false}}, {},
       "reads eng::Messages<recorded::Ping>, not declared"},
      {"a count of the unread", [](eng::App& a) { a.add_systems(eng::Update, pings_counted); }, {{kPing, false}}, {},
       "reads eng::Messages<recorded::Ping>, not declared"},
      {"a declared send", [](eng::App& a) { a.add_systems(eng::Update, ping_sent).sends<Ping>(); }, {{kPing, true}},
       {}},
      {"a declared read", [](eng::App& a) { a.add_systems(eng::Update, pings_read).reads<eng::Messages<Ping>>(); },
       {{kPing, false}}, {}},
      {"a read declared as a send", [](eng::App& a) { a.add_systems(eng::Update, pings_read).sends<Ping>(); },
       {{kPing, false}}, {}, "reads eng::Messages<recorded::Ping>, not declared"},
      {"a send declared as a read",
       [](eng::App& a) { a.add_systems(eng::Update, ping_sent).reads<eng::Messages<Ping>>(); }, {{kPing, true}}, {},
       "sends into eng::Messages<recorded::Ping>, not declared"},
      {"a read and a send of one queue are noted apart, and each is declared",
       [](eng::App& a) { a.add_systems(eng::Update, pings_echoed).sends<Ping>(); }, {{kPing, false}, {kPing, true}},
       {}, "reads eng::Messages<recorded::Ping>, not declared"},
      {"a value read notes no presence", [](eng::App& a) { a.add_systems(eng::Update, peek_gauge); }, {},
       {{"recorded::Gauge", false}}},
  };
  // The queue has to be listed here like any other type, or undeclared sends and reads would go
  // unreported.
  const eng::TypeId checked[] = {eng::type_id<Gauge>(), eng::type_id<Lamp>(), eng::type_id<Part>(),
                                 eng::type_id<eng::Messages<Ping>>()};
  // Turns a list into sorted strings such as "recorded::Gauge read", so order does not matter but
  // duplicates do: an entry noted again in the second frame would make the lists differ.
  const auto names = [](const std::vector<eng::TypeAccess>& list) {
    std::vector<std::string> out;
    for (const eng::TypeAccess& a : list) out.push_back(std::string(a.name) + (a.write ? " written" : " read"));
    std::sort(out.begin(), out.end());
    return out;
  };
  // Must build its strings exactly as names does, since the two results are compared as they
  // stand.
  const auto wanted = [](const std::vector<Noted>& list) {
    std::vector<std::string> out;
    for (const Noted& n : list) out.push_back(std::string(n.type) + (n.write ? " written" : " read"));
    std::sort(out.begin(), out.end());
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::App app;
    app.init_resource<Gauge>();
    app.init_resource<Lamp>();
    app.init_resource<Unchecked>();
    app.add_message<Ping>();
    // This entity passes the With<Part> filter and the next one, with a Lamp alone, passes
    // Without<Part>, so both filters have a match.
    app.world().spawn(Part{1}, Lamp{});
    app.world().spawn(Lamp{});
    c.add(app);
    app.world().set_access_recording(true);
    for (int frame = 0; frame < 2; ++frame) app.update();
    eng::Schedule& update = app.schedule(eng::Update);
    // Each case adds exactly one system, which is what makes node(0) the system under test.
    ASSERT_EQ(update.system_count(), 1u);
    EXPECT_EQ(names(update.node(0).presence), wanted(c.presence));
    EXPECT_EQ(names(update.node(0).used), wanted(c.used));
    // Undeclared: presence tests report nothing, message traffic itself.
    std::string all;
    // Message reports are gathered for the check below. Any other report is allowed only in cases
    // that expect value reads, as those systems leave them undeclared; a case with presence alone
    // must give none.
    for (const auto& f : app.world().schedules().undeclared_access(checked))
      if (f.message) all += f.describe();
      else EXPECT_FALSE(c.used.empty()) << f.describe();
    if (c.undeclared) {
      // Compares the ending only, since describe() puts the schedule, the system and its place in
      // front.
      EXPECT_TRUE(all.ends_with(c.undeclared)) << all;
    } else {
      EXPECT_TRUE(all.empty()) << all;
    }
  }
}

// Off (the default) nothing is noted, and turning it off again stops the
// notes; the frame runs the same either way.
TEST(AccessRecording, OffRecordsNothing) {
  // The first pass never turns recording on; the second records one frame, wipes the notes and
  // turns it off, so anything found later was noted while it was off.
  for (bool on_then_off : {false, true}) {
    SCOPED_TRACE(on_then_off ? "on for a frame, then off" : "never on");
    eng::App app;
    app.init_resource<Gauge>();
    app.world().spawn(Part{1});
    app.add_systems(eng::Update, {bump_gauge, walk_parts, reset_gauge_later});
    app.add_systems(eng::Update, peek_unchecked);
    // Added after the system that uses it, which is fine because the resource is needed only once
    // update() runs.
    app.init_resource<Unchecked>();
    if (on_then_off) {
      app.world().set_access_recording(true);
      app.update();
      // Both lists keep what the recorded frame noted, and turning recording off is not relied on
      // to empty them. Without this wipe the checks for empty lists would find that frame's
      // entries.
      for (std::size_t i = 0; i < app.schedule(eng::Update).system_count(); ++i) {
        app.schedule(eng::Update).node(i).used.clear();
        app.schedule(eng::Update).node(i).presence.clear();
      }
      app.world().set_access_recording(false);
    }
    app.update();
    app.update();
    // peek_unchecked adds one per frame, so the value counts the frames run: two in the first pass
    // and three in the second, which shows that the systems run with recording on or off.
    EXPECT_EQ(app.world().resource<Unchecked>().value, on_then_off ? 3 : 2);
    for (std::size_t i = 0; i < app.schedule(eng::Update).system_count(); ++i)
      EXPECT_TRUE(app.schedule(eng::Update).node(i).used.empty() && app.schedule(eng::Update).node(i).presence.empty())
          << i;
    // Accessed from outside any system while recording: noted nowhere.
    app.world().set_access_recording(true);
    (void)app.world().resource_mut<Gauge>();
    // Called from the test itself there is no running system to charge, unlike in
    // bump_through_helper, so this read of Gauge must leave no report.
    app.world().run_system(peek_gauge);
    const eng::TypeId checked[] = {eng::type_id<Gauge>(), eng::type_id<Part>()};
    EXPECT_TRUE(app.world().schedules().undeclared_access(checked).empty());
  }
}

}  // namespace recorded
