/*
 * Shows one wave of the power-based generator as text, running the functions of power_budget in a
 * fixed order: budget, limits, candidates, draw, then the sum of what was drawn. GenerateWaves
 * turns the two dropdowns into a level and a wave and passes the authored settings and its own
 * random stream to DebugWavesText. DebugDropDown fills a dropdown with the numbers to choose from.
 */
#include "battle/waves/debug_waves_panel.h"

#include <algorithm>
#include <sstream>

#include "battle/waves/power_budget.h"
#include "battle/waves/spawner_content.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/graphic.h"

namespace ts {

namespace {
// Stream formatting keeps six significant digits and no trailing zeros: 2.5 gives "2.5", where
// std::to_string would give "2.500000".
std::string Num(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}
}  // namespace

std::vector<DebugWaveInfo> GroupWave(const std::vector<EnemyInfo>& wave) {
  std::vector<DebugWaveInfo> out;
  for (const EnemyInfo& e : wave) {
    auto it = std::find_if(out.begin(), out.end(), [&](const DebugWaveInfo& d) { return d.name == e.name; });
    // A group takes its power from its first member. Draws A, B, A give A with count 2, then B
    // with count 1.
    if (it == out.end()) out.push_back({e.name, 1, e.powerTank});
    else ++it->count;
  }
  return out;
}

std::string DebugWavesText(std::vector<EnemyInfo> catalogue, const std::vector<float>& powerLevels,
                           float constUpPowerWave, int level, int wave, Rng& rng) {
  float powerWave = WavePower(powerLevels, constUpPowerWave, level, wave);
  // Sets the field alone: health, damage and powerTank stay as the catalogue was scaled, so the
  // printed powers do not follow the chosen level.
  SetLevelTanks(catalogue, static_cast<float>(level));
  CalculateTankLimits(catalogue, powerWave, level, wave);
  std::ostringstream s;
  s << "Level = " << level << "    Wave = " << wave << "\n";
  s << "Level power = " << Num(LevelPower(powerLevels, level)) << "\n";
  s << "Wave power = " << Num(powerWave) << "\n";
  s << "TANKS LIMITS:\n";
  // Printed before the draw, since DrawWave lowers these limits, shortens the candidate list and
  // spends powerWave.
  for (const EnemyInfo& e : catalogue)
    s << "name = " << e.name << "    weight limit = " << Num(e.weightLimit) << "    tank limit = " << e.tankLimit
      << "      power tank = " << Num(e.powerTank) << "\n";
  s << "AVAILABLE TANKS:\n";
  std::vector<int> candidates = AvailableEnemies(catalogue, level, wave);
  for (int c : candidates) s << catalogue[size_t(c)].name << "\n";
  std::vector<EnemyInfo> drawn;
  for (int i : DrawWave(catalogue, candidates, powerWave, rng)) drawn.push_back(catalogue[size_t(i)]);
  const std::vector<DebugWaveInfo> groups = GroupWave(drawn);
  s << "WAVE TANKS:\n";
  for (const DebugWaveInfo& g : groups) s << g.name << " = " << g.count << "\n";
  s << "Power sum: ";
  float total = 0;
  for (size_t k = 0; k < groups.size(); ++k) {
    if (k) s << " + ";
    s << Num(groups[k].power) << " * " << groups[k].count;
    total += groups[k].power * static_cast<float>(groups[k].count);
  }
  s << " = " << Num(total);
  return s.str();
}

void DebugDropDown::Awake() {
  if (!dropdown) dropdown = gameObject().GetComponent<Dropdown>();
  if (!dropdown) return;
  std::vector<std::string> options;
  for (int i = 1; i <= 50; ++i) options.push_back(std::to_string(i));
  dropdown->options.clear();
  dropdown->AddOptions(options);
}

void DebugWavesPanel::GenerateWaves() {
  if (!text) return;
  if (!power) {
    text->text = "no power-based waves in the content";
    return;
  }
  // The options start at "1" but the index at 0, so index 4 is level 5. A missing dropdown counts
  // as 1.
  const int level = levelDropdown ? levelDropdown->value() + 1 : 1;
  const int wave = waveDropdown ? waveDropdown->value() + 1 : 1;
  text->text = DebugWavesText(power->ScaledCatalogue(), power->powerLevels, power->constUpPowerWave, level, wave, rng_);
}

}  // namespace ts
