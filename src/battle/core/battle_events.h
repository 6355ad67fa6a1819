#pragma once
// The battle's events: how a lower layer tells the layers above it that something
// happened without naming them. The announcer emits; each listener subscribed itself
// with an order, and listeners run lowest order first (one order: in the order they
// subscribed). The lists belong to the engine (one BattleEvents system per engine),
// so nothing outlives the engine and a battle without a session still has them.
//
// A kill (TankKilled), emitted by an enemy in its death, reaches in this order:
//   roster      the battle session drops it from its live enemies (the enemy counter)
//   waves       the wave spawner counts it (enemies left, kills) and may earn a chest
//   chest       the rewards place the battle chest the spawner decided on
//   experience  the hero's experience grows by the kill's reward
//   drops       the rewards roll a drop bonus where it died
// which is the order the effects have always had: the random draws of a battle stay
// where they were, so a seed gives the same battle.
#include <functional>
#include <vector>

#include "platform/engine.h"
#include "platform/engine_system.h"

namespace ts {

class BaseTank;

struct TankKilled {
  /// Who died; its object still exists while the event runs.
  BaseTank* tank = nullptr;
  /// Who killed it, nullptr when unknown. A shot, a blast or a burn does not carry its
  /// shooter yet, so the enemies' deaths leave it unset for now.
  BaseTank* killer = nullptr;
  /// Where it died.
  Vector3 position;
  /// The experience its death gives the hero.
  int experience = 0;
  /// Set by the wave spawner when this kill earns the battle chest; the rewards place it.
  bool chestDue = false;
};

enum class KillOrder : int { roster = 0, waves = 100, chest = 200, experience = 300, drops = 400 };

/// The hero's death (HeroDown), emitted by the hero in its death before the battle
/// session leaves its decoy; the hero's object still exists while the event runs.
struct HeroDown {
  BaseTank* hero = nullptr;
  Vector3 position;  // where it fell
};

enum class HeroDownOrder : int { allies = 0 };

/// Listeners of one kind of event, each under an order; a token ends a subscription.
template <class Event, class Order>
class EventListeners {
 public:
  using Listener = std::function<void(Event&)>;

  /// Returns the token for Unsubscribe (never 0).
  int Subscribe(Order order, Listener fn) {
    Entry e{static_cast<int>(order), ++lastToken_, std::move(fn)};
    auto at = entries_.begin();
    while (at != entries_.end() && at->order <= e.order) ++at;
    entries_.insert(at, std::move(e));
    return lastToken_;
  }
  /// Ends a subscription; an unknown token or 0 is ignored.
  void Unsubscribe(int token) {
    std::erase_if(entries_, [token](const Entry& e) { return e.token == token; });
  }
  /// Every listener in order. A listener subscribed while the event runs waits for the
  /// next one; one unsubscribed while it runs is not called any more.
  void Emit(Event& event) {
    std::vector<int> tokens;
    tokens.reserve(entries_.size());
    for (const Entry& e : entries_) tokens.push_back(e.token);
    for (int t : tokens)
      for (const Entry& e : entries_)
        if (e.token == t) {
          Listener fn = e.fn;  // the list may change under the call
          fn(event);
          break;
        }
  }
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    int order;
    int token;
    Listener fn;
  };
  std::vector<Entry> entries_;
  int lastToken_ = 0;
};

/// The battle's event lists of one engine.
class BattleEvents : public EngineSystem {
 public:
  EventListeners<TankKilled, KillOrder> kills;
  EventListeners<HeroDown, HeroDownOrder> heroDeaths;

  /// The engine's lists, made on first use.
  static BattleEvents& Of(Engine& engine);
  /// The engine's lists when they exist (for unsubscribing), else nullptr.
  static BattleEvents* Find(Engine& engine) { return engine.GetSystem<BattleEvents>(); }

  // After every other system; it has no per-frame work.
  int order() const override { return -1000; }
};

/// A component's subscription: copies start empty, so a copied template never ends the
/// original's subscription.
struct EventSubscription {
  int token = 0;
  EventSubscription() = default;
  EventSubscription(const EventSubscription&) {}
  EventSubscription& operator=(const EventSubscription&) { return *this; }
};

}  // namespace ts
