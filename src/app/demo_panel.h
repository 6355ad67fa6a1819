#pragma once
// The demonstration's widget panel: a title, live counters, a reload ring and a button
// ("FireButton") whose label counts the salvos it has fired; plus health bars on a
// world-space canvas over each tank.
#include <string>

#include "platform/engine.h"

namespace ts {

class Text;
class Image;

class DemoPanel : public Behaviour<DemoPanel> {
 public:
  Ref<Text> stats;
  Ref<Text> buttonLabel;
  Ref<Image> reload;
  int salvos = 0;

  void Start() override;
  void Update() override;
  /// The button's click: every tank fires at once and the label changes.
  void Salvo();
  void RefreshStats();
  static constexpr MethodEntry<DemoPanel> kMethods[] = {{"Salvo", &DemoPanel::Salvo},
                                                        {"RefreshStats", &DemoPanel::RefreshStats}};
};

/// Builds the panel's canvas in the active scene.
void BuildDemoPanel(Engine& engine);
/// Adds a world-space health bar over the tank template's root.
void AddTankBar(Engine& engine, GameObject& tankTemplate);

}  // namespace ts
