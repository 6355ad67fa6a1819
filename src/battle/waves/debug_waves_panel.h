#pragma once
// The development panel that shows what the power-based generator would bring for any
// level and wave: the budgets, every type's limit, the candidates, the drawn wave and its
// power sum. It draws on a copy of the catalogue and budget, never on the live ones of a
// running battle.
#include <string>
#include <vector>

#include "battle/enemies/enemy_info.h"
#include "platform/engine.h"
#include "platform/random.h"

namespace ts {

class Dropdown;
class Text;
struct PowerWavesDef;

/// One type of a drawn wave: its name, how many and the power of one.
struct DebugWaveInfo {
  std::string name;
  int count = 0;
  float power = 0;
};

/// The panel's text for (level, wave), drawn from `catalogue` (scaled, as the generator
/// holds it; taken by value: the draw spends the copy).
std::string DebugWavesText(std::vector<EnemyInfo> catalogue, const std::vector<float>& powerLevels,
                           float constUpPowerWave, int level, int wave, Rng& rng);
/// The drawn wave grouped by type name in first-appearance order.
std::vector<DebugWaveInfo> GroupWave(const std::vector<EnemyInfo>& wave);

/// Fills its dropdown with the options "1" to "50".
class DebugDropDown : public Behaviour<DebugDropDown> {
 public:
  Ref<Dropdown> dropdown;
  void Awake() override;
};

class DebugWavesPanel : public Behaviour<DebugWavesPanel> {
 public:
  Ref<Dropdown> levelDropdown, waveDropdown;
  Ref<Text> text;
  /// The generator's authored settings and catalogue; must outlive the panel.
  const PowerWavesDef* power = nullptr;

  void GenerateWaves();

 private:
  // Its own draws: opening the panel leaves the game's random stream as it was.
  Rng rng_{1};
};

}  // namespace ts
