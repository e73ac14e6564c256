// The event log, the debug log and the seeded random generator.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/EventLog.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"

using namespace tiles;

// The debug log shares the open event log: a Log::Line call is stored as an event of its own,
// which is why three events come out of two EventLog::Write calls.
TEST(EventLog, WritesOneJsonObjectALineWithTimeAndNameFirst) {
  const std::string path = ::testing::TempDir() + "events.jsonl";
  ASSERT_TRUE(EventLog::Open(path));
  EventLog::SetTime(1.5);
  EventLog::Write("judge", {{"lane", 2}, {"result", "perfect"}});
  Log::SetEcho(false);
  Log::Line("a line\nwith a break %d", 7);
  Log::SetEcho(true);
  EventLog::Write("lost");
  // Closing comes before reading, so no line can still sit in a write buffer when the file is
  // parsed.
  EventLog::Close();

  std::ifstream in(path);
  std::string line;
  std::vector<nlohmann::json> events;
  std::vector<std::string> raw;
  while (std::getline(in, line)) {
    raw.push_back(line);
    events.push_back(nlohmann::json::parse(line));
  }
  ASSERT_EQ(events.size(), 3u);
  // The raw text is compared because nlohmann::json sorts an object's keys, so the parsed event
  // can't show which came first. rfind with position 0 matches only at the start of the line.
  EXPECT_EQ(raw[0].rfind("{\"t\":1.5,\"ev\":\"judge\"", 0), 0u) << raw[0];
  EXPECT_EQ(events[0]["lane"], 2);
  EXPECT_EQ(events[1]["ev"], "log");
  // The break has become a space.
  EXPECT_EQ(events[1]["line"], "a line with a break 7");
  EXPECT_EQ(events[2]["ev"], "lost");
  EXPECT_TRUE(Log::Contains("with a break 7"));
  std::remove(path.c_str());
}

// A disk that takes no more bytes: the first failed write says so in one line (which is not
// itself written to the log), the rest are quiet, and the run goes on.
TEST(EventLog, AWriteThatFailsIsSaidOnce) {
  Log::SetEcho(false);
  Log::Clear();
  // On Linux /dev/full opens normally and refuses the bytes when they are written, so Open
  // succeeds and the failure shows up later.
  ASSERT_TRUE(EventLog::Open("/dev/full"));
  for (int i = 0; i < 5; ++i) EventLog::Write("judge", {{"lane", i}});
  // This line would go to the event log too, so it is one more chance for the message to be
  // repeated.
  Log::Line("a line of the run");
  EventLog::Close();
  Log::SetEcho(true);
  int said = 0;
  for (const std::string& line : Log::Recent()) said += line.find("event log /dev/full: a write failed") != std::string::npos;
  EXPECT_EQ(said, 1);
  EXPECT_TRUE(Log::Contains("(No space left on device)"));
}

TEST(EventLog, ClosedLogWritesNothingAndABadPathFails) {
  EventLog::Close();
  EXPECT_FALSE(EventLog::IsOpen());
  EventLog::Write("ignored");  // no-op
  Log::SetEcho(false);
  // Opening a file for writing does not create its missing directory.
  EXPECT_FALSE(EventLog::Open("/nonexistent-dir/events.jsonl"));
  Log::SetEcho(true);
  EXPECT_TRUE(Log::Contains("cannot open the event log"));
}

TEST(Random, SeededRunsRepeatAndRangesHold) {
  auto draw = [] {
    std::vector<float> values;
    for (int i = 0; i < 50; ++i) values.push_back(static_cast<float>(Random::Int(0, 6)) + Random::Float(10, 30));
    return values;
  };
  Random::Seed(42);
  const auto first = draw();
  Random::Seed(42);
  // Exact float equality is meant here: the same seed must give the same 50 sums, bit for bit.
  EXPECT_EQ(draw(), first);

  bool sawTwo = false;
  for (int i = 0; i < 2000; ++i) {
    const int face = Random::Int(0, 6);
    ASSERT_GE(face, 0);
    // Int leaves out its upper bound, so a range of 0 to 6 gives 0 to 5, while the check on Float
    // below accepts the upper bound.
    ASSERT_LT(face, 6);
    sawTwo |= face == 2;
    const float f = Random::Float(1.0f, 3.0f);
    ASSERT_GE(f, 1.0f);
    ASSERT_LE(f, 3.0f);
    float x, y;
    Random::InsideUnitCircle(x, y);
    ASSERT_LE(x * x + y * y, 1.0f);
  }
  EXPECT_TRUE(sawTwo);
  EXPECT_EQ(Random::Int(5, 5), 5);  // an empty range gives its lower end
  EXPECT_EQ(Random::Float(2, 2), 2);
}
