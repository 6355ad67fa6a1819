/*
 * Turns touches, keys and gamepad buttons into skill uses and draws the aim on the ground
 * meanwhile. Both input paths meet in TouchBegan, TouchMoved and TouchEnded with a vector of
 * length 1 at most, and the release is what fires the skill. A button finds its skill once the
 * hero exists, then shows its own reload countdown beside the skill's readiness. The builder hooks
 * all this onto the battle canvas, so it has to run after that canvas is made.
 */
#include "battle/skills/button_skill.h"

#include <algorithm>
#include <cmath>

#include "battle/core/game_manager.h"
#include "battle/core/level_def.h"
#include "battle/hero/hero_key_input.h"
#include "battle/hero/hero_tank.h"
#include "battle/skills/skill_builders.h"
#include "platform/analytics.h"
#include "platform/awake_list.h"
#include "platform/log.h"
#include "platform/ui/event_trigger.h"
#include "platform/ui/input_system.h"
#include "profile/save_records.h"

namespace ts {

// --- swipe base

void BaseButtonSwipe::TakeLayout() {
  // Stores the button's centre and radius in the space of the pointer positions, which
  // FingerVector measures against. Without a rectangle the earlier values stay.
  if (!rectTransform) rectTransform = gameObject().GetComponent<RectTransform>();
  if (!rectTransform) return;
  Vector3 p = rectTransform->position();
  startCenterPosition = {p.x, p.y};
  // Half the width times the scale: a width of 120 at scale 1.5 gives 90. The small floor keeps
  // FingerVector from dividing by zero.
  maxRadius = std::max(1e-3f, rectTransform->size().x * 0.5f * rectTransform->lossyScale().x);
}

void BaseButtonSwipe::Start() {
  TakeLayout();
  EventTrigger* trigger = gameObject().GetComponent<EventTrigger>();
  if (!trigger) trigger = gameObject().AddComponent<EventTrigger>();
  // The listeners hold a checked reference, because the trigger may outlive this component and
  // call them after it is gone.
  Ref<BaseButtonSwipe> self(this);
  trigger->AddListener(EventTriggerType::Drag, [self](const PointerEventData& e) {
    if (self) self->TouchMoved(self->FingerVector(e.position));
  });
  trigger->AddListener(EventTriggerType::PointerDown, [self](const PointerEventData& e) {
    if (!self) return;
    // The screen may have changed size since the first frame.
    self->TakeLayout();
    self->TouchBegan(self->FingerVector(e.position));
  });
  trigger->AddListener(EventTriggerType::PointerUp, [self](const PointerEventData& e) {
    if (self) self->TouchEnded(self->FingerVector(e.position));
  });
}

Vector2 BaseButtonSwipe::FingerVector(Vector2 pointer) {
  // With a radius of 90, a drag of (180, 0) is cut to (90, 0) and becomes (1, 0); a drag of (45,
  // 0) becomes (0.5, 0).
  Vector2 v = Vector2::ClampMagnitude(pointer - startCenterPosition, maxRadius);
  return v / maxRadius;
}

// --- telegraph

void CanvasDirection::Start() { HideAll(); }

// Runs after the frame's Update calls, so the telegraph uses the hero's position from this frame.
// Only the position is copied: the arrows keep to world directions however the hull turns.
void CanvasDirection::LateUpdate() {
  GameManager* gm = GameManager::instance;
  if (gm && gm->hero) transform().SetPosition(gm->hero->transform().position());
}

void CanvasDirection::EnableArrowDirection(Vector2 direction, int skillSlot) {
  if (skillSlot < 0 || skillSlot >= static_cast<int>(imageArrowDirection.size()) || !imageArrowDirection[skillSlot])
    return;
  imageArrowDirection[skillSlot]->gameObject().SetActive(true);
  RotateArrowDirection(direction, skillSlot);
}

void CanvasDirection::RotateArrowDirection(Vector2 direction, int skillSlot) {
  if (skillSlot < 0 || skillSlot >= static_cast<int>(imageArrowDirection.size()) || !imageArrowDirection[skillSlot])
    return;
  // Screen up becomes world +z, the same mapping BaseSkill::Activate uses, so the arrow points
  // where the skill will go.
  Vector3 to(direction.x, 0, direction.y);
  // A press without a drag has no direction to turn to, so the arrow falls back to +x.
  if (to.sqrMagnitude() < 1e-10f) to = Vector3::right();
  // `rightRotation` is applied first and the turn from +x to the finger's direction second;
  // swapping them would tilt the arrow.
  imageArrowDirection[skillSlot]->SetRotation(Quaternion::FromToRotation(Vector3::right(), to) * rightRotation);
}

void CanvasDirection::ShowAreaDirection(Vector2 distance) {
  if (!imageAreaDirection) return;
  imageAreaDirection->gameObject().SetActive(true);
  // The position is local and the parent is scaled by the telegraph scale: at a scale of 6 a half
  // drag puts the marker 3 units from the hero.
  imageAreaDirection->SetLocalPosition({distance.x, 0, distance.y});
}

void CanvasDirection::HideAll() {
  for (const Ref<Transform>& a : imageArrowDirection)
    if (a) a->gameObject().SetActive(false);
  if (imageAreaDirection) imageAreaDirection->gameObject().SetActive(false);
}

bool CanvasDirection::ArrowShown(int skillSlot) const {
  return skillSlot >= 0 && skillSlot < static_cast<int>(imageArrowDirection.size()) && imageArrowDirection[skillSlot] &&
         imageArrowDirection[skillSlot]->gameObject().activeSelf();
}

bool CanvasDirection::AreaShown() const { return imageAreaDirection && imageAreaDirection->gameObject().activeSelf(); }

// --- skill button

bool ButtonSkill::TakeSkill() {
  // The setup below runs once; this early return keeps later calls from resetting a cooldown that
  // is under way.
  if (skill) return true;
  // The hero may not exist yet when the button starts. A false result leaves `skill` empty, and
  // Update tries again each frame.
  HeroTank* hero = BattleHero();
  if (!hero || skillSlot < 0 || skillSlot >= static_cast<int>(hero->skillSlots.size())) return false;
  skill = hero->skillSlots[static_cast<size_t>(skillSlot)];
  if (!skill) return false;
  if (iconImage && !skill->icon.empty()) {
    // The skill's glyph replaces the faint placeholder ring at full strength.
    iconImage->sprite = skill->icon;
    iconImage->color = Color(1, 1, 1, 0.92f);
  }
  if (!canvasDirection) canvasDirection = gameObject().engine().FindObjectOfType<CanvasDirection>();
  // Arrows are hidden until a press, so the search for their sprites has to include inactive
  // objects. An empty sprite name keeps the default arrow.
  if (canvasDirection && skill->typeActivate == TypeActivateSkill::Direction && !skill->telegraphSprite.empty() &&
      skillSlot < static_cast<int>(canvasDirection->imageArrowDirection.size()))
    if (Transform* arrow = canvasDirection->imageArrowDirection[static_cast<size_t>(skillSlot)].get())
      for (GroundSprite* s : arrow->gameObject().GetComponentsInChildren<GroundSprite>(true)) s->sprite = skill->telegraphSprite;
  if (reloadImage) reloadImage->gameObject().SetActive(false);
  if (text) text->text = skill->title;
  // Every battle starts with both skills ready.
  skill->ResetCooldown();
  return true;
}

void ButtonSkill::Awake() { AwakeList<ButtonSkill>::Add(*this); }

void ButtonSkill::OnDestroy() { AwakeList<ButtonSkill>::Remove(*this); }

std::vector<ButtonSkill*> ButtonSkill::All(const Engine& engine) { return AwakeList<ButtonSkill>::Live(engine); }

void ButtonSkill::Start() {
  BaseButtonSwipe::Start();
  TakeSkill();
}

// The slot order matches the key tables in SkillKeyInput::Update; a change in one needs the same
// change in the other. Slots outside 0 and 1 give an empty label.
const char* ButtonSkill::KeyLabel(int slot, bool gamepad) {
  static const char* kKeys[] = {"Q", "E"};
  static const char* kPads[] = {"LB", "RB"};
  if (slot < 0 || slot > 1) return "";
  return gamepad ? kPads[slot] : kKeys[slot];
}

void ButtonSkill::Update() {
  if (keyText) {
    // Looked up every frame, so the badge follows a gamepad being plugged in or pulled out; the
    // text is written only when it differs.
    const char* label = KeyLabel(skillSlot, gameObject().engine().display().gamepads > 0);
    if (keyText->text != label) keyText->text = label;
  }
  if (!skill) {
    TakeSkill();
    return;
  }
  if (!isReloading) return;
  // This countdown drives the shade and the button, while the skill's delayed call restores
  // `isReady`. They are separate clocks, which is why CanFire asks both.
  reloadTime -= Time::deltaTime();
  // The share still to wait: 2 seconds left of 8 gives 0.25. A cooldown of 0 is caught before the
  // division, and the lower bound covers the last frame's overshoot.
  if (reloadImage) reloadImage->fillAmount = skill->cooldown > 0 ? std::max(0.0f, reloadTime / skill->cooldown) : 0;
  if (reloadTime <= 0) {
    isReloading = false;
    if (reloadImage) reloadImage->gameObject().SetActive(false);
    if (button) button->interactable = true;
  }
}

void ButtonSkill::TouchBegan(Vector2 distance) {
  if (isReloading || !skill) return;
  // Remembers that this press was accepted, so drags from a press made during the reload draw
  // nothing.
  fingerDown_ = true;
  // A direction skill shows its arrow at once; an area skill's marker waits for the first move.
  if (canvasDirection && skill->typeActivate == TypeActivateSkill::Direction)
    canvasDirection->EnableArrowDirection(distance, skillSlot);
}

void ButtonSkill::TouchMoved(Vector2 distance) {
  if (isReloading || !skill || !fingerDown_) return;
  if (!canvasDirection) return;
  if (skill->typeActivate == TypeActivateSkill::Area) canvasDirection->ShowAreaDirection(distance);
  else if (skill->typeActivate == TypeActivateSkill::Direction) canvasDirection->RotateArrowDirection(distance, skillSlot);
}

void ButtonSkill::TouchEnded(Vector2 distance) {
  if (isReloading || !skill) return;
  fingerDown_ = false;
  ActivateSkill(distance);
  // Hides the telegraph even when the skill refused to fire, for example because the hero died
  // during the drag.
  if (canvasDirection) canvasDirection->HideAll();
}

void ButtonSkill::ActivateSkill(Vector2 distance) {
  // A refused use stops here, so it starts no reload and sends no analytics event.
  if (!skill || !skill->Activate(distance)) return;
  LogAnalyticsEvent("SkillActivated", {{"Name", skill->skillName.empty() ? skill->gameObject().name : skill->skillName}});
  isReloading = true;
  reloadTime = skill->cooldown;
  if (reloadImage) {
    reloadImage->gameObject().SetActive(true);
    reloadImage->fillAmount = 1;
  }
  if (button) button->interactable = false;
}

bool ButtonSkill::CanFire() const {
  return skill && !isReloading && skill->isReady && GameManager::isHeroAlive && gameObject().activeInHierarchy();
}

// --- keys and gamepad

Vector2 SkillKeyInput::Aim(const ButtonSkill& b) const {
  // Aim sources in order: the right stick, the movement wish, then the mouse. Tap skills need no
  // aim and get a zero vector.
  if (!b.skill || b.skill->typeActivate == TypeActivateSkill::Tap) return {};
  Vector2 stick(Input::GetAxis("rightx"), -Input::GetAxis("righty"));
  // Inside the dead zone the stick counts as untouched and the next source is tried.
  if (stick.magnitude() >= stickDeadZone) return Vector2::ClampMagnitude(stick, 1);
  const HeroKeyInput* keys = gameObject().GetComponent<HeroKeyInput>();
  Vector3 wish = keys ? keys->ReadWish() : Vector3::zero();
  if (wish.sqrMagnitude() > 0) return Vector2::ClampMagnitude({wish.x, wish.z}, 1);
  HeroTank* hero = BattleHero();
  if (!hero) return {};
  Vector3 d = hero->ConvertToWorldPosition(Input::mousePosition()) - hero->transform().position();
  // Undoes the telegraph's scale, so the marker lands under the pointer: at a scale of 6, a
  // pointer 3 units from the hero gives 0.5, and beyond 6 units it stays at 1. The floor of 0.1
  // prevents a division by zero.
  return Vector2::ClampMagnitude(Vector2(d.x, d.z) / std::max(0.1f, telegraphScale), 1);
}

void SkillKeyInput::Update() {
  static const char* kKeys[] = {"q", "e"};
  static const char* kPads[] = {"leftshoulder", "rightshoulder"};
  // New entries start as not held; `held_` has to keep the same indexes as `buttons`.
  held_.resize(buttons.size(), false);
  for (size_t i = 0; i < buttons.size() && i < 2; ++i) {
    ButtonSkill* b = buttons[i].get();
    if (!b || !b->gameObject().activeInHierarchy()) {
      // Forgetting the press means a button hidden while its key is down does not fire when it
      // comes back and the key is up.
      held_[i] = false;
      continue;
    }
    // Key and pad count as one input, so letting go of one while the other is down is not a
    // release.
    const bool down = Input::GetKey(kKeys[i]) || Input::GetButton(kPads[i]);
    if (down && !held_[i]) {
      b->TouchBegan(Aim(*b));
      // The move right after the press makes an area skill's marker appear at once, since
      // TouchBegan shows just the arrow.
      b->TouchMoved(Aim(*b));
    } else if (down) {
      b->TouchMoved(Aim(*b));
    } else if (held_[i]) {
      b->TouchEnded(Aim(*b));
    }
    held_[i] = down;
  }
}

// --- building

namespace {

RectTransform* MakeRect(Engine& engine, Transform& parent, const std::string& name, Vector2 anchor, Vector2 pos,
                        Vector2 size) {
  GameObject* go = engine.CreateObject(name, &parent);
  auto* rt = go->AddComponent<RectTransform>();
  // With both anchors on one point, `sizeDelta` is the rectangle's actual size.
  rt->anchorMin = rt->anchorMax = anchor;
  rt->pivot = {0.5f, 0.5f};
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return rt;
}

}  // namespace

void BuildSkillButtons(Engine& engine, const SkillButtonsDef& def, bool showButton1, bool showButton2) {
  // The scene is still being built, so its objects are not active yet.
  GameObject* canvas = nullptr;
  // Finds the canvas by the name BuildBattleCanvas gives it, so the two have to agree. The loop
  // does not stop at a match: the last one wins, and canvases being destroyed are passed over.
  for (GameObject* go : engine.AllObjects())
    if (go->name == "BattleCanvas" && !engine.IsBeingDestroyed(*go)) canvas = go;
  if (!canvas) return;

  GameObject* tele = engine.CreateObject("CanvasDirection");
  // Height is left unscaled, so the sprites' small offsets above the ground stay the same at any
  // telegraph scale. On the ground, a local length of 1 stands for a full drag.
  tele->transform().SetLocalScale({def.telegraphScale, 1, def.telegraphScale});
  auto* cd = tele->AddComponent<CanvasDirection>();
  for (int i = 0; i < 2; ++i) {
    GameObject* arrow = engine.CreateObject("ArrowDirection" + std::to_string(i + 1), &tele->transform());
    GameObject* pic = engine.CreateObject("Arrow", &arrow->transform());
    // The picture starts at the hero and reaches a full drag along the arrow's x axis;
    // the "arrow" sprite points up its own z, so it is turned onto x.
    pic->transform().SetLocalPosition({0.5f, 0, 0});
    pic->transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
    auto* s = pic->AddComponent<GroundSprite>();
    s->sprite = "arrow";
    s->size = {0.25f, 1};
    s->color = def.arrowColor;
    s->height = 0.06f;
    // The position in this list is the skill slot, so the arrows have to be added in slot order.
    cd->imageArrowDirection.push_back(&arrow->transform());
  }
  GameObject* area = engine.CreateObject("AreaDirection", &tele->transform());
  auto* marker = area->AddComponent<GroundSprite>();
  marker->sprite = "ring";
  marker->size = {0.45f, 0.45f};
  marker->color = def.areaColor;
  marker->height = 0.06f;
  cd->imageAreaDirection = &area->transform();

  // Sits on the canvas object because Aim looks for the HeroKeyInput on its own object, and that
  // is where the battle canvas has it.
  auto* keys = canvas->AddComponent<SkillKeyInput>();
  keys->telegraphScale = def.telegraphScale;
  const bool show[2] = {showButton1, showButton2};
  for (int i = 0; i < 2; ++i) {
    // A slot with no position in the content lands on its anchor, the canvas's bottom right
    // corner.
    const Vector2 pos = i < static_cast<int>(def.positions.size()) ? def.positions[static_cast<size_t>(i)] : Vector2{};
    RectTransform* rt =
        MakeRect(engine, canvas->transform(), "ButtonSkill" + std::to_string(i + 1), {1, 0}, pos, {def.size, def.size});
    auto* bg = rt->gameObject().AddComponent<Image>();
    bg->sprite = "circle";
    bg->color = def.buttonColor;
    // The background alone takes the pointer; the icon, label, shade and key badge let it through,
    // so a touch on them still reaches the button.
    bg->raycastTarget = true;
    auto* sel = rt->gameObject().AddComponent<Selectable>();
    sel->targetGraphic = bg;
    RectTransform* icon = MakeRect(engine, rt->transform(), "Icon", {0.5f, 0.5f}, {0, 0}, {def.size * 0.6f, def.size * 0.6f});
    auto* iconImg = icon->gameObject().AddComponent<Image>();
    // A faint ring stands in until TakeSkill puts the skill's own icon here.
    iconImg->sprite = "ring";
    iconImg->color = Color(1, 1, 1, 0.35f);
    iconImg->raycastTarget = false;
    RectTransform* label = MakeRect(engine, rt->transform(), "Label", {0.5f, 0.5f}, {0, 0}, {def.size * 1.2f, def.size * 0.4f});
    auto* txt = label->gameObject().AddComponent<Text>();
    txt->fontSize = def.size * 0.16f;
    txt->color = Color::white();
    txt->raycastTarget = false;
    // The key in a badge on the rim, over the reload shade.
    RectTransform* shade = MakeRect(engine, rt->transform(), "Reload", {0.5f, 0.5f}, {0, 0}, {def.size, def.size});
    auto* shadeImg = shade->gameObject().AddComponent<Image>();
    shadeImg->sprite = "circle";
    shadeImg->color = def.shadeColor;
    shadeImg->type = ImageType::Filled;
    shadeImg->fillMethod = FillMethod::Radial360;
    shadeImg->fillOrigin = 2;
    shadeImg->raycastTarget = false;
    RectTransform* key = MakeRect(engine, rt->transform(), "Key", {0.85f, 0.85f}, {0, 0}, {def.size * 0.36f, def.size * 0.36f});
    auto* keyBack = key->gameObject().AddComponent<Image>();
    keyBack->sprite = "circle";
    keyBack->color = Color(0.95f, 0.75f, 0.2f, 0.95f);
    keyBack->raycastTarget = false;
    RectTransform* keyLabel = MakeRect(engine, key->transform(), "Text", {0.5f, 0.5f}, {0, 0}, {def.size * 0.36f, def.size * 0.36f});
    auto* keyTxt = keyLabel->gameObject().AddComponent<Text>();
    keyTxt->fontSize = def.size * 0.17f;
    keyTxt->color = Color(0.08f, 0.08f, 0.1f, 1);
    keyTxt->raycastTarget = false;
    keyTxt->text = ButtonSkill::KeyLabel(i, engine.display().gamepads > 0);
    auto* b = rt->gameObject().AddComponent<ButtonSkill>();
    b->keyText = keyTxt;
    b->skillSlot = i;
    b->text = txt;
    b->iconImage = iconImg;
    b->reloadImage = shadeImg;
    b->button = sel;
    b->canvasDirection = cd;
    keys->buttons.push_back(b);
    // A hidden button stays in the key input's list, so the other one keeps its index and its key.
    if (!show[i]) rt->gameObject().SetActive(false);
  }
}

void AddSkillButtonsToLevelScenes(LevelScenes& levels, const std::vector<LevelInfo>& infos) {
  // The level list is copied into the hook, which runs at each scene build, when the caller's list
  // may be gone.
  levels.buildHooks.Add("skill buttons", LevelBuildPhase::skills, [infos](Engine& engine, const LevelSceneDef& def) {
    // Looked up when the scene is built and not when the hook is added, so the library active at
    // that moment supplies the layout; with none active the defaults apply.
    const SkillLibrary* lib = ActiveSkillLibrary();
    SkillButtonsDef buttons = lib ? lib->buttons : SkillButtonsDef{};
    // A scene that matches no level entry shows both buttons; if several entries match, the last
    // one decides.
    bool show1 = true, show2 = true;
    for (const LevelInfo& l : infos)
      if (l.nameScene == def.nameScene) {
        show1 = l.isShowButtonSkill1;
        show2 = l.isShowButtonSkill2;
      }
    BuildSkillButtons(engine, buttons, show1, show2);
  });
}

}  // namespace ts
