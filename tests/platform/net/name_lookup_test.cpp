/*
 * Checks NameLookup, which starts resolving when built and reports through Poll without blocking.
 * Poll gives pending, found with an address, or failed with a Winsock-style code, and a found
 * answer stays. A ScopedFakeNameLookup replaces the resolver with a table and a count of pending
 * polls.
 */
#include "platform/net/name_lookup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace velmora::platform {
namespace {

// Polls until the lookup has an answer, at most twenty seconds.
LookupAnswer Wait(NameLookup& lookup) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  LookupAnswer answer = lookup.Poll();
  // Polls every millisecond; past the deadline the last answer, possibly still pending, is
  // returned for the caller's assert to judge.
  while (answer.status == LookupAnswer::kPending && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    answer = lookup.Poll();
  }
  return answer;
}

TEST(NameLookup, FindsTheLocalHostWithoutBlocking) {
  NameLookup lookup("localhost");
  const LookupAnswer answer = Wait(lookup);
  ASSERT_EQ(answer.status, LookupAnswer::kFound);
  EXPECT_EQ(FormatDottedAddress(answer.address), "127.0.0.1");
  EXPECT_EQ(lookup.Poll().status, LookupAnswer::kFound);  // the answer stays
}

TEST(NameLookup, ANameThatDoesNotExistFailsWithTheWinsockCode) {
  NameLookup lookup("no-such-host.invalid");
  const LookupAnswer answer = Wait(lookup);
  ASSERT_EQ(answer.status, LookupAnswer::kFailed);
  // Not found; a machine whose name server does not answer says "try again".
  EXPECT_TRUE(answer.error == SocketErrorCode::kHostNotFound || answer.error == SocketErrorCode::kTryAgain)
      << answer.error;
}

TEST(NameLookup, AnEmptyNameIsNotFoundAtOnce) {
  NameLookup lookup("");
  const LookupAnswer answer = lookup.Poll();
  // An empty name fails on the first Poll, with no pending stage.
  EXPECT_EQ(answer.status, LookupAnswer::kFailed);
  EXPECT_EQ(answer.error, SocketErrorCode::kHostNotFound);
}

TEST(NameLookup, LookupsDroppedBeforeTheirAnswerAreCleanedUp) {
  // Twenty-four lookups are dropped before their answers; a fresh lookup afterwards must still be
  // answered.
  for (int round = 0; round < 3; ++round) {
    std::vector<std::unique_ptr<NameLookup>> lookups;
    for (int i = 0; i < 8; ++i) lookups.push_back(std::make_unique<NameLookup>("localhost"));
  }
  NameLookup last("localhost");
  EXPECT_EQ(Wait(last).status, LookupAnswer::kFound);
}

TEST(NameLookup, AFakeSourceAnswersFromItsTableAfterThePendingPolls) {
  ScopedFakeNameLookup fake;
  fake.AddHost("game.example", ParseDottedAddress("10.1.2.3"));
  fake.AddFailure("flaky.example", SocketErrorCode::kTryAgain);
  fake.SetPendingPolls(2);

  NameLookup found("game.example");
  // With two pending polls set, the third Poll brings the table's answer.
  EXPECT_EQ(found.Poll().status, LookupAnswer::kPending);
  EXPECT_EQ(found.Poll().status, LookupAnswer::kPending);
  const LookupAnswer answer = found.Poll();
  EXPECT_EQ(answer.status, LookupAnswer::kFound);
  EXPECT_EQ(FormatDottedAddress(answer.address), "10.1.2.3");

  NameLookup flaky("flaky.example");
  EXPECT_EQ(Wait(flaky).error, SocketErrorCode::kTryAgain);
  NameLookup unknown("unknown.example");
  EXPECT_EQ(Wait(unknown).error, SocketErrorCode::kHostNotFound);
  // Three polls asked the fake about game.example only once.
  EXPECT_EQ(fake.asked().at("game.example"), 1u);
}

}  // namespace
}  // namespace velmora::platform
