#pragma once
// Canvases: the roots of widget trees. A screen-space canvas covers the screen and draws
// over the 3D scene; a world-space canvas is placed at its object's world position (bars
// and damage numbers over tanks) and draws with the scene, under every screen-space canvas.
#include "platform/component.h"
#include "platform/frontend.h"
#include "platform/vector.h"

namespace ts {

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

class Canvas : public Behaviour<Canvas> {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  /// Higher draws later (on top) and is hit first. A nested canvas keeps its parent's
  /// order unless overrideSorting.
  int sortingOrder = 0;
  bool overrideSorting = false;
  /// World-space canvases: pixels per canvas unit (the content is a screen-facing
  /// billboard at the object's world position).
  float worldPixelsPerUnit = 1;

  /// Canvas units to pixels: from the CanvasScaler on this object, else the display's
  /// pixel scale (HiDPI). At the start of each frame the UiSystem writes it into a root
  /// screen canvas's Transform local scale (x, y), where game code reads it.
  float scaleFactor() const;
  bool isRootCanvas() const;

  /// Gives the object a RectTransform when it has none.
  void Awake() override;
  /// Announces the canvas to the widget layer.
  void OnEnable() override;
};

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class CanvasScaler : public Behaviour<CanvasScaler> {
 public:
  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1;                       // ConstantPixelSize: times the display's pixel scale
  Vector2 referenceResolution{800, 600};       // ScaleWithScreenSize [Limit: > 0]
  float matchWidthOrHeight = 0;                // 0 match width, 1 match height, between: log blend
  /// ScaleWithScreenSize: the canvas is never narrower than this many units; a screen
  /// that would give fewer (portrait, narrow windows) scales by its width instead, so a
  /// layout made for landscape keeps its controls apart. 0: no floor.
  float minWidth = 0;

  float ComputeScaleFactor(const DisplayState& display) const;
};

/// Fades, and blocks or lets through pointer events, for a whole subtree.
class CanvasGroup : public Behaviour<CanvasGroup> {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};

}  // namespace ts
