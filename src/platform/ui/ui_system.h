#pragma once
// The widget layer's system: it dispatches the frame's pointer events to widgets and
// builds the draw list the renderer draws.
//
// Draw order, back to front: world-space canvases, then screen-space canvases, each group
// by sorting order (ties: the order canvases were first enabled), and within a canvas depth
// first in sibling order (a later sibling draws over an earlier one). A nested canvas with
// overrideSorting starts a group of its own.
//
// Pointer events: a press hits the topmost graphic under the pointer whose raycastTarget
// is set (inside any RectMask2D above it, with no CanvasGroup above blocking raycasts);
// world-space canvases take no pointer events. From the object hit, each event goes to the
// nearest object up the hierarchy with a component that handles it: down and up to the
// press handler, drags to the drag handler, and a click when the pointer goes up over the
// same click handler it went down on. Each pointer id (mouse, every finger, the test
// driver) is tracked on its own; one control that must follow a single finger keeps the
// finger's id and ignores the others (PointerEventData::pointerId). Once a pointer has
// moved more than kDragThreshold points from where it went down while its drags go to
// another object than its press (a scroll view under a button), the press ends: the
// button gets its pointer up and no click.
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine_system.h"
#include "platform/frontend.h"
#include "platform/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace ts {

class Canvas;
class Component;
class Engine;
class GameObject;
class InputSystem;

class UiSystem : public EngineSystem, public UiDrawSource {
 public:
  static constexpr int kOrder = 90;  // after the InputSystem
  static constexpr int kPressPointerId = 1001;  // pointer id of Press()
  static constexpr float kDragThreshold = 10;   // points (pixels / DisplayState::pixelScale)
  int order() const override { return kOrder; }

  /// Updates the screen canvases' scale and dispatches the input system's pointer and
  /// press events of this frame.
  void BeginFrame(Engine& engine) override;
  /// Rebuilt from the widgets' current state on every call.
  const UiDrawList& DrawList() override;

  /// Sends one pointer event (position in pixels, origin bottom-left) now.
  void Dispatch(const InputEvent& e);
  /// Presses and releases (with a click) the widget of the first active object named
  /// `name` at its centre, as a tap there would: it fails when something else on top
  /// would take the tap there, or nothing would. Returns "" or what went wrong.
  std::string Press(std::string_view name);
  /// The object whose graphic a pointer at `screen` hits, or nullptr.
  GameObject* Raycast(Vector2 screen);
  /// Gives this frame's back press to the topmost shown BackHandler panel (see
  /// back_action.h); true when one took it.
  bool DispatchBack(InputSystem& input);
  /// Pointers currently down (mouse, fingers, test driver).
  size_t activePointerCount() const { return pointers_.size(); }

  /// Native sizes of named sprites in canvas units, given by whoever defines the sprites
  /// (the renderer, content); Image::SetNativeSize reads them.
  void SetSpriteSize(const std::string& sprite, Vector2 size) { spriteSizes_[sprite] = size; }
  std::optional<Vector2> SpriteSize(const std::string& sprite) const {
    auto it = spriteSizes_.find(sprite);
    return it == spriteSizes_.end() ? std::nullopt : std::optional<Vector2>(it->second);
  }

  /// Canvases announce themselves when enabled (ones made before the system existed are
  /// found on its first pass).
  void RegisterCanvas(Canvas& canvas);
  void OnObjectDestroyed(Engine& engine, GameObject& go) override;

 private:
  struct Drawable {
    Graphic* graphic;
    UiLayout layout;
    UiEmitContext ctx;
    bool blocksRaycasts;
    bool world;
  };
  struct PointerState {
    Vector2 position, pressPosition;
    ObjectId pressTarget, clickTarget, dragTarget;
    bool dragging = false;
  };
  void Collect(std::vector<Drawable>& out) const;
  uint8_t KindOf(const Component& c) const;
  float PixelScale() const;

  static constexpr uint8_t kKindRect = 1, kKindGraphic = 2, kKindCanvas = 4, kKindGroup = 8, kKindMask = 16;
  struct KindEntry {
    uint32_t generation = 0;
    uint8_t kind = 0;
  };
  mutable std::vector<KindEntry> kinds_;  // by object slot index: kKind bits
  mutable std::vector<ObjectId> canvases_;                // in the order they registered
  mutable std::unordered_set<uint64_t> canvasSet_;
  mutable bool scanned_ = false;

  std::map<int, PointerState> pointers_;
  std::map<std::string, Vector2> spriteSizes_;
  UiDrawList list_;
  std::vector<Drawable> scratch_;
};

struct UiSystems {
  InputSystem& input;
  UiSystem& ui;
};
/// The engine's InputSystem and UiSystem, added when missing.
UiSystems InstallUi(Engine& engine);

}  // namespace ts
