#include "battle/core/battle_menu.h"

namespace ts {

BattleMenu* BattleMenu::instance = nullptr;

}  // namespace ts
