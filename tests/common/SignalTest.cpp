#include <gtest/gtest.h>

#include <memory>

#include "common/Signal.h"

namespace kav {

TEST(Signal, SubscribersAreToldInOrderUntilTheyLetGo) {
  TSignal<int> changed;
  std::vector<std::string> told;
  auto a = changed.Subscribe("a", [&](int v) { told.push_back("a" + std::to_string(v)); });
  auto b = std::make_unique<TSignal<int>::TSubscription>(
      changed.Subscribe("b", [&](int v) { told.push_back("b" + std::to_string(v)); }));
  changed.Emit(1);
  EXPECT_EQ(told, (std::vector<std::string>{"a1", "b1"}));
  EXPECT_EQ(changed.Names(), (std::vector<std::string>{"a", "b"}));
  b.reset();  // a subscriber that is gone is never told again
  changed.Emit(2);
  EXPECT_EQ(told.back(), "a2");
  EXPECT_EQ(told.size(), 3u);
}

TEST(Signal, LettingGoWhileBeingToldAndAfterTheSignalIsGone) {
  std::vector<std::string> told;
  TSignal<int>::TSubscription second;
  {
    TSignal<int> changed;
    // The first subscriber ends the second's subscription while the signal is telling them.
    auto first = changed.Subscribe("first", [&](int) {
      told.push_back("first");
      second.Reset();
    });
    second = changed.Subscribe("second", [&](int) { told.push_back("second"); });
    changed.Emit(0);
    EXPECT_EQ(told, std::vector<std::string>{"first"});
    second = changed.Subscribe("again", [&](int) { told.push_back("again"); });
  }
  EXPECT_FALSE(second.Active());  // outliving the signal is harmless
  second.Reset();
}

}  // namespace kav
