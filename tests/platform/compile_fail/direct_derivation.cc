// Compiled by CTest only (not part of the test binary): a component class that derives
// from a game base class directly must not compile, and the error must say the fix.
// With -DDECLARED_THROUGH_BEHAVIOUR the same program is declared correctly and compiles.
#include "platform/game_object.h"

namespace game {
class BaseTank : public ts::Behaviour<BaseTank> {
 public:
  int health = 100;
};
#ifdef DECLARED_THROUGH_BEHAVIOUR
class HeroTank : public ts::Behaviour<HeroTank, BaseTank> {
#else
class HeroTank : public BaseTank {
#endif
 public:
  float energy = 100;
  void Update() override {}
};
}  // namespace game

void Add(ts::GameObject& go) { go.AddComponent<game::HeroTank>(); }
