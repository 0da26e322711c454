/*
 * Checks that events created under one name are the same object for as long as somebody owns it.
 */
#include "sync/NamedEvents.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(NamedEvents, SameNameGivesSameEventAndLastReleaseFreesTheName) {
  auto first = NamedEvents::Create("KelvastStop", true, false);
  auto second = NamedEvents::Create("KelvastStop", false, true);  // kind and state ignored
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_TRUE(first->IsManualReset());
  EXPECT_FALSE(second->IsSet());
  second->Set();
  EXPECT_EQ(first->Wait(0), kWaitObject0);

  auto other = NamedEvents::Create("kelvaststop", false, false);  // names keep their case
  EXPECT_NE(other.get(), first.get());

  // Dropping one owner keeps the name and only the second reset ends it, so whatever keeps track
  // of the names must not hold an owning reference itself.
  first.reset();
  EXPECT_TRUE(NamedEvents::Exists("KelvastStop"));
  second.reset();
  EXPECT_FALSE(NamedEvents::Exists("KelvastStop"));
  auto fresh = NamedEvents::Create("KelvastStop", false, true);
  EXPECT_TRUE(fresh->IsSet());  // a new event with the state asked for
}

TEST(NamedEvents, UnnamedEventsAreAlwaysNew) {
  auto a = NamedEvents::Create("", true, false);
  auto b = NamedEvents::Create("", true, false);
  EXPECT_NE(a.get(), b.get());
}
