#pragma once
// A change notice with named subscribers. Each subscriber holds the returned
// subscription; dropping it ends the subscription, so nobody is told after it
// is gone, and a subscription may safely outlive the signal. Subscribers are
// told synchronously, in the order they subscribed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kav {

template <typename... Args>
class TSignal {
  struct TEntry {
    uint64_t id;
    std::string name;
    std::function<void(Args...)> handler;
  };
  using TEntries = std::vector<TEntry>;

 public:
  class TSubscription {
   public:
    TSubscription() = default;
    TSubscription(std::weak_ptr<TEntries> entries, uint64_t id) : entries_(std::move(entries)), id_(id) {}
    ~TSubscription() { Reset(); }
    TSubscription(TSubscription&& other) noexcept
        : entries_(std::move(other.entries_)), id_(std::exchange(other.id_, 0)) {}
    TSubscription& operator=(TSubscription&& other) noexcept {
      if (this != &other) {
        Reset();
        entries_ = std::move(other.entries_);
        id_ = std::exchange(other.id_, 0);
      }
      return *this;
    }
    TSubscription(const TSubscription&) = delete;
    TSubscription& operator=(const TSubscription&) = delete;

    void Reset() {
      if (auto entries = entries_.lock())
        std::erase_if(*entries, [this](const TEntry& e) { return e.id == id_; });
      entries_.reset();
      id_ = 0;
    }
    bool Active() const { return id_ != 0 && !entries_.expired(); }

   private:
    std::weak_ptr<TEntries> entries_;
    uint64_t id_ = 0;
  };

  TSignal() = default;
  TSignal(const TSignal&) = delete;
  TSignal& operator=(const TSignal&) = delete;

  [[nodiscard]] TSubscription Subscribe(std::string name, std::function<void(Args...)> handler) {
    const uint64_t id = ++lastId_;
    entries_->push_back({id, std::move(name), std::move(handler)});
    return TSubscription(entries_, id);
  }

  void Emit(Args... args) const {
    // A handler may subscribe or unsubscribe others: tell the ones present now that are still there.
    std::vector<uint64_t> ids;
    for (const TEntry& e : *entries_) ids.push_back(e.id);
    for (uint64_t id : ids)
      for (const TEntry& e : *entries_)
        if (e.id == id) {
          auto handler = e.handler;
          handler(args...);
          break;
        }
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TEntry& e : *entries_) names.push_back(e.name);
    return names;
  }

 private:
  std::shared_ptr<TEntries> entries_ = std::make_shared<TEntries>();
  uint64_t lastId_ = 0;
};

}  // namespace kav
