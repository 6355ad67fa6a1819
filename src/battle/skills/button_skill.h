#pragma once
// The battle screen's skill buttons. A press, an optional drag to aim and a release
// fire the hero's skill of that slot; while the finger is down the aim shows on the
// ground around the hero (an arrow for Direction skills, a marker for Area skills), and
// after a use a shade over the button shrinks away in game time until it can be used
// again. Keys Q and E and the gamepad's shoulder buttons work the same buttons, aiming
// with the movement keys, the mouse or the right stick.
#include <vector>

#include "battle/skills/base_skill.h"
#include "platform/render/render_components.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

namespace ts {

struct SkillButtonsDef;

/// A round widget read as a small joystick: the finger's offset from its centre.
class BaseButtonSwipe : public Behaviour<BaseButtonSwipe> {
 public:
  Ref<RectTransform> rectTransform;
  float maxRadius = 1;          // screen pixels
  Vector2 startCenterPosition;  // screen pixels

  void Start() override;
  /// The finger vector in the unit disc: the direction of `pointer` from the centre and
  /// its distance as a fraction of the radius.
  Vector2 FingerVector(Vector2 pointer);

  virtual void TouchBegan(Vector2 distance) = 0;
  virtual void TouchMoved(Vector2 distance) = 0;
  virtual void TouchEnded(Vector2 distance) = 0;

 protected:
  void TakeLayout();
};

/// The aim on the ground around the hero; its scale fixes how far a full drag reaches.
class CanvasDirection : public Behaviour<CanvasDirection> {
 public:
  std::vector<Ref<Transform>> imageArrowDirection;  // one arrow per skill slot
  Ref<Transform> imageAreaDirection;
  /// Lays a picture flat on the ground; ground sprites already lie flat.
  Quaternion rightRotation = Quaternion::identity();

  void Start() override;
  void LateUpdate() override;
  void EnableArrowDirection(Vector2 direction, int skillSlot);
  void RotateArrowDirection(Vector2 direction, int skillSlot);
  void ShowAreaDirection(Vector2 distance);
  void HideAll();
  bool ArrowShown(int skillSlot) const;
  bool AreaShown() const;
};

class ButtonSkill : public Behaviour<ButtonSkill, BaseButtonSwipe> {
 public:
  int skillSlot = 0;
  Ref<Text> text;
  /// The key that works the button: Q / E, or the shoulder button while a gamepad is
  /// connected.
  Ref<Text> keyText;
  Ref<Image> iconImage;
  Ref<Image> reloadImage;
  Ref<BaseSkill> skill;
  bool isReloading = false;
  float reloadTime = 0;
  Ref<Selectable> button;
  Ref<CanvasDirection> canvasDirection;

  /// The buttons on active scene objects, in the order FindObjectsOfType<ButtonSkill>
  /// gives them, without looking through every object (the bot asks several times a
  /// second).
  static std::vector<ButtonSkill*> All(const Engine& engine);

  void Awake() override;
  void OnDestroy() override;
  void Start() override;
  void Update() override;
  void TouchBegan(Vector2 distance) override;
  void TouchMoved(Vector2 distance) override;
  void TouchEnded(Vector2 distance) override;
  void ActivateSkill(Vector2 distance);
  /// The skill would fire on a release now.
  bool CanFire() const;
  /// The label of the key or gamepad button of `slot` (0 or 1).
  static const char* KeyLabel(int slot, bool gamepad);

 private:
  bool TakeSkill();
  bool fingerDown_ = false;
};

/// Q / E and the gamepad's shoulder buttons as the two skill buttons.
class SkillKeyInput : public Behaviour<SkillKeyInput> {
 public:
  std::vector<Ref<ButtonSkill>> buttons;
  /// World units of a full drag, to turn a mouse point into a finger vector.
  float telegraphScale = 10;
  float stickDeadZone = 0.25f;

  void Update() override;
  /// The aim of the keys, mouse or stick for `b`, in the unit disc.
  Vector2 Aim(const ButtonSkill& b) const;

 private:
  std::vector<bool> held_;
};

/// Adds the two skill buttons, the telegraph and the keys to the battle canvas.
void BuildSkillButtons(Engine& engine, const SkillButtonsDef& def, bool showButton1, bool showButton2);

struct LevelScenes;
struct LevelInfo;
/// Registers the "skill buttons" level build hook (phase skills: after the rewards); each
/// level's list entry says which buttons show.
void AddSkillButtonsToLevelScenes(LevelScenes& levels, const std::vector<LevelInfo>& infos);

}  // namespace ts
