// The relay's ordering and pacing rules, as a table of pushes and drains.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download/progress_relay.h"

namespace download {
namespace {

using namespace std::chrono_literals;

// One step: "p<index>:<received>" pushes progress, "s<index>:<code>" a state, "d<ms>" drains at
// that time and expects the listed output ("p0:5 s0:300").
struct Step {
  std::string action;
  std::string expected;
};

// The steps of a case share one relay and run in order, so each drain sees what earlier pushes and
// drains left behind.
struct RelayCase {
  const char* name;
  std::vector<Step> steps;
};

// Writes events in the table's notation, separated by single spaces. Every kind other than
// Progress is printed as a state, so the cases push only progress and states.
std::string Describe(const std::vector<TransferEvent>& events) {
  std::string out;
  for (const auto& event : events) {
    if (!out.empty()) out += ' ';
    if (event.kind == TransferEvent::Kind::Progress) {
      out += "p" + std::to_string(event.index) + ":" + std::to_string(int(event.received));
    } else {
      out += "s" + std::to_string(event.index) + ":" + std::to_string(event.code);
    }
  }
  return out;
}

// The pacing case brackets the gap between two figures of a row: after the drain at 0 ms, one at
// 50 ms yields nothing and one at 95 ms lets p0:3 out. The next figure is held at 120 ms, only 25
// ms later, and leaves at 200 ms.
TEST(ProgressRelayTest, OrderAndPacingTable) {
  const RelayCase cases[] = {
      {"newest progress of a file replaces the waiting one",
       {{"p0:1", ""}, {"p0:2", ""}, {"p1:7", ""}, {"d0", "p0:2 p1:7"}}},
      {"a state is never overtaken by an older figure",
       {{"p0:1", ""}, {"s0:300", ""}, {"p0:2", ""}, {"d0", "p0:1 s0:300"}, {"d100", "p0:2"}}},
      {"a figure after a state does not replace the one before it",
       {{"p0:1", ""},
        {"s0:300", ""},
        {"p0:2", ""},
        {"p0:3", ""},
        {"d0", "p0:1 s0:300"},
        {"d100", "p0:3"}}},
      {"a row's figures are paced to about ten a second",
       {{"p0:1", ""},
        {"d0", "p0:1"},
        {"p0:2", ""},
        {"d50", ""},
        {"p0:3", ""},
        {"d95", "p0:3"},
        {"p0:4", ""},
        {"d120", ""},
        {"d200", "p0:4"}}},
      {"pacing is per row",
       {{"p0:1", ""}, {"d0", "p0:1"}, {"p0:2", ""}, {"p1:9", ""}, {"d30", "p1:9"}}},
      {"a held figure leaves at once, in order, in front of a state of its file",
       {{"p0:1", ""},
        {"d0", "p0:1"},
        {"p0:2", ""},
        {"d10", ""},
        {"s0:0", ""},
        {"d20", "p0:2 s0:0"}}},
      {"states are never held",
       {{"s0:100", ""}, {"d0", "s0:100"}, {"s0:300", ""}, {"s0:400", ""}, {"d1", "s0:300 s0:400"}}},
  };
  for (const RelayCase& c : cases) {
    ProgressRelay relay;
    // Starting an hour past the clock's epoch keeps every drain far away from a default time
    // point, which could otherwise pass for a recent send.
    const auto start = ProgressRelay::Clock::time_point{} + 1h;
    for (const Step& step : c.steps) {
      // Reads a single digit, so a case can use rows 0 to 9 only. For a drain such as "d100" the
      // result is meaningless and goes unused.
      const int index = step.action.size() > 1 ? step.action[1] - '0' : 0;
      const auto value = step.action.find(':') != std::string::npos
                             ? std::stoi(step.action.substr(step.action.find(':') + 1))
                             : 0;
      if (step.action[0] == 'p') {
        TransferEvent event;
        event.index = index;
        event.received = value;
        relay.PushProgress(event);
      } else if (step.action[0] == 's') {
        relay.PushState(index, value);
      } else {
        const auto at = start + std::chrono::milliseconds(std::stoi(step.action.substr(1)));
        // An empty expectation is a real check here: the drain must hand out nothing. On push
        // steps the expected text is not looked at.
        EXPECT_EQ(Describe(relay.Drain(at)), step.expected) << c.name << ", at " << step.action;
      }
    }
  }
}

TEST(ProgressRelayTest, OnlyTheFirstReportAfterADrainAsksForOne) {
  ProgressRelay relay;
  TransferEvent progress;
  EXPECT_FALSE(relay.PushProgress(progress)) << "progress waits for the periodic drain";
  // The progress already waiting does not use up the request: the first state still returns true,
  // and the retry and box after it return false because a drain has been asked for.
  EXPECT_TRUE(relay.PushState(0, 100));
  EXPECT_FALSE(relay.PushRetry(0, 1, 5));
  EXPECT_FALSE(relay.PushBox(0, EngineBox::SizeUnknown));
  // The drained events are ignored; what counts is that draining lets the next report ask again.
  relay.Drain();
  EXPECT_TRUE(relay.PushRetry(0, 2, 5));
}

}  // namespace
}  // namespace download
