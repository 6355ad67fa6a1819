#include "battle/core/battle_menu.h"

namespace ts {


}  // namespace ts
