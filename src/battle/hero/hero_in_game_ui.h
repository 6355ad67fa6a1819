#pragma once
// The bars that follow the hero: health and energy ("overheat"), plus the ground marker
// under the current target. Bars are world objects scaled along their local x by the
// fraction they show; the health bar's material carries "_hp" so it shows one segment
// per 100 health.
//
// Off-screen enemy markers: for the live enemies the main camera does not show, the
// nearest few get an arrow at the screen edge, on the line from the screen's centre
// towards the enemy, pointing at it; nearer enemies get bigger arrows. The arrows are
// flat meshes facing the camera a little in front of it (children of the camera, so
// they keep their place on screen as it moves), which keeps them over everything of the
// arena and the same shape on every screen. Sizes are fractions of the screen height, so
// they read the same on a 1280 x 720 window and on a phone.
#include <array>

#include <memory>

#include "platform/color.h"
#include "platform/engine.h"

namespace ts {

class Camera;
class Material;
class MeshRenderer;

class HeroInGameUI : public Behaviour<HeroInGameUI> {
 public:
  /// Most arrows ever shown (the capacity of `maxOffscreenMarkers`).
  static constexpr int kMarkerCapacity = 8;

  /// One arrow as shown this frame.
  struct OffscreenMarker {
    Vector2 screen;     // centre, pixels, origin bottom-left
    Vector2 direction;  // unit, on screen, towards the enemy
    float scale = 1;    // of `offscreenMarkerSize`: 1 near, smaller far off
    bool boss = false;  // a boss's arrow: always shown, first, larger and in its own colour
  };

  /// Fill objects scaled along x; their parents hold the backgrounds.
  Ref<Transform> healthBar;
  Ref<Transform> overheatBar;
  Ref<Transform> targetMarker;
  /// From the hero's position to the bars' position.
  Vector3 offsetHealthBar{0, 17.5f, -10};
  /// What the bars follow (set by the hero at its start).
  Ref<Transform> followed;
  /// Turn the bars to face the main camera every frame.
  bool faceCamera = true;

  /// Off-screen markers. [Limit: 0 .. kMarkerCapacity]; 0 turns them off.
  int maxOffscreenMarkers = 4;
  float offscreenMarkerSize = 0.065f;    // arrow height, fraction of the screen height
  float offscreenMarkerMargin = 0.035f;  // gap to the screen edge, fraction of the screen height
  /// Enemies this far from the hero (world units) or nearer get full-size arrows; the
  /// size falls to `offscreenMarkerFarScale` at three times the distance.
  float offscreenMarkerNear = 20;
  float offscreenMarkerFarScale = 0.65f;
  Color offscreenMarkerColor = Color::Hex(0xff5a36);
  Color offscreenMarkerOutline = Color::Hex(0x1a1a1a);
  Color offscreenBossColor = Color::Hex(0xffd34d);
  float offscreenBossScale = 1.35f;

  void RefreshHealth(float percent);
  void RefreshOverheat(float percent);
  void LateUpdate() override;
  void OnDestroy() override;

  /// Whether the main camera shows this point (inside the screen, in front of the camera).
  /// Without a camera: false.
  bool OnScreen(Vector3 world) const;
  /// Works out this frame's markers from the live enemies and places the arrows (run
  /// from LateUpdate; public so tests can run it after moving things).
  void RefreshOffscreenMarkers();
  int offscreenMarkerCount() const { return markerCount_; }
  const OffscreenMarker& offscreenMarker(int i) const { return markers_[static_cast<size_t>(i)]; }

 private:
  struct View;
  bool MakeView(View& v) const;
  void EnsureArrows(Camera& cam);
  void PlaceArrows(const View& v);

  std::array<OffscreenMarker, kMarkerCapacity> markers_{};
  std::array<float, kMarkerCapacity> markerDistance_{};
  int markerCount_ = 0;
  std::array<Ref<Transform>, kMarkerCapacity> arrows_{};
  std::array<Ref<MeshRenderer>, kMarkerCapacity> arrowFills_{};
  std::shared_ptr<Material> fillMat_, bossFillMat_;
  Ref<Transform> arrowsParent_;  // the camera the arrows were made under
};

}  // namespace ts
