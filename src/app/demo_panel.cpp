/*
 * Builds the demonstration's screen panel and the tanks' health bars as trees of widgets, and runs
 * the panel while the scene plays. BuildDemoPanel makes the widgets first, then adds a DemoPanel
 * to the canvas object and hands it the three it changes later. From then on a repeating timer
 * refreshes the counters, each frame moves the reload ring, and a click on the button reaches
 * Salvo by its registered name.
 */
#include "app/demo_panel.h"

#include <cmath>

#include "app/demo_show.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

namespace ts {

namespace {
// One point serves as both anchors and as the pivot, so the widget keeps a fixed size and pos is
// the offset between the same corner of parent and child. With anchor {0, 1} and pos {16, -16} its
// top left corner sits 16 right of and 16 below the parent's.
RectTransform* Widget(Engine& engine, const char* name, Transform& parent, Vector2 anchor, Vector2 pos, Vector2 size) {
  GameObject* go = engine.CreateObject(name, &parent);
  auto* rt = go->AddComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = anchor;
  rt->pivot = anchor;
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return rt;
}

// Labels are no raycast target, so the text lying over the fire button does not take the click
// meant for the button.
Text* Label(Engine& engine, const char* name, Transform& parent, Vector2 anchor, Vector2 pos, Vector2 size,
            const std::string& text, float fontSize, UiTextAlign align) {
  RectTransform* rt = Widget(engine, name, parent, anchor, pos, size);
  auto* t = rt->gameObject().AddComponent<Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->alignment = align;
  t->raycastTarget = false;
  return t;
}
}  // namespace

// The name must match an entry in kMethods. Counting starts without delay and repeats four times a
// second, which spares the scene a full count each frame.
void DemoPanel::Start() { InvokeRepeating("RefreshStats", 0, 0.25f); }

void DemoPanel::RefreshStats() {
  if (stats) {
    ShowcaseStats s = CountShowcase(gameObject().engine());
    stats->text = "tanks " + std::to_string(s.tanks) + "   shells " + std::to_string(s.shells) + "\nshots " +
                  std::to_string(s.shots) + "   particles " + std::to_string(s.particles);
  }
}

void DemoPanel::Update() {
  // The ring fills over two seconds of game time and starts again: at 5.5 s the remainder is 1.5,
  // so it stands at 0.75. It is not tied to any tank's real reload.
  if (reload) reload->fillAmount = std::fmod(Time::time(), 2.0f) / 2.0f;
}

void DemoPanel::Salvo() {
  ++salvos;
  for (ShowTank* t : gameObject().engine().FindObjectsOfType<ShowTank>()) t->Fire();
  if (buttonLabel) buttonLabel->text = "Salvo " + std::to_string(salvos) + "!";
}

void BuildDemoPanel(Engine& engine) {
  GameObject* canvasGo = engine.CreateObject("DemoCanvas");
  canvasGo->AddComponent<RectTransform>();
  canvasGo->AddComponent<Canvas>();
  auto* scaler = canvasGo->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1280, 720};
  scaler->matchWidthOrHeight = 0.5f;
  Transform& root = canvasGo->transform();

  RectTransform* panel = Widget(engine, "Panel", root, {0, 1}, {16, -16}, {340, 250});
  auto* bg = panel->gameObject().AddComponent<Image>();
  bg->sprite = "rounded";
  bg->color = Color(0.08f, 0.1f, 0.14f, 0.82f);
  Transform& p = panel->transform();
  Label(engine, "Title", p, {0, 1}, {16, -12}, {308, 36}, "Treadstorm demo", 28, UiTextAlign::UpperLeft)->color =
      Color(1, 0.85f, 0.4f);
  Text* stats = Label(engine, "Stats", p, {0, 1}, {16, -54}, {308, 56}, "", 19, UiTextAlign::UpperLeft);
  stats->color = Color(0.85f, 0.9f, 1);

  RectTransform* ringRt = Widget(engine, "Reload", p, {1, 0}, {-16, 16}, {72, 72});
  auto* ringBack = ringRt->gameObject().AddComponent<Image>();
  ringBack->sprite = "ring";
  ringBack->color = Color(1, 1, 1, 0.15f);
  ringBack->raycastTarget = false;
  // Same size and centre as the faint ring behind it, so the filled part covers that ring exactly.
  RectTransform* fillRt = Widget(engine, "ReloadFill", ringRt->transform(), {0.5f, 0.5f}, {0, 0}, {72, 72});
  auto* ring = fillRt->gameObject().AddComponent<Image>();
  ring->sprite = "ring";
  ring->type = ImageType::Filled;
  ring->fillMethod = FillMethod::Radial360;
  ring->fillOrigin = 2;
  ring->color = Color(0.3f, 0.9f, 1);
  ring->raycastTarget = false;

  RectTransform* btnRt = Widget(engine, "FireButton", p, {0, 0}, {16, 16}, {200, 64});
  auto* btnImg = btnRt->gameObject().AddComponent<Image>();
  btnImg->sprite = "rounded";
  btnImg->color = Color(0.85f, 0.35f, 0.15f);
  auto* button = btnRt->gameObject().AddComponent<Button>();
  Text* label = Label(engine, "FireLabel", btnRt->transform(), {0.5f, 0.5f}, {0, 0}, {200, 64}, "Fire salvo", 26,
                      UiTextAlign::MiddleCenter);

  auto* dp = canvasGo->AddComponent<DemoPanel>();
  dp->stats = stats;
  dp->buttonLabel = label;
  dp->reload = ring;
  // The listener is bound by name, so renaming Salvo means changing this string and kMethods
  // together.
  button->onClick.AddPersistentListener(dp, "Salvo");
}

void AddTankBar(Engine& engine, GameObject& tank) {
  GameObject* barGo = engine.CreateObject("HealthBar", &tank.transform());
  // As a child of the tank the bar moves with it, 2.6 units above its root.
  barGo->transform().SetLocalPosition({0, 2.6f, 0});
  auto* rt = barGo->AddComponent<RectTransform>();
  rt->sizeDelta = {60, 8};
  barGo->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
  auto* back = barGo->AddComponent<Image>();
  back->color = Color(0, 0, 0, 0.6f);
  back->raycastTarget = false;
  // The fill is anchored at the left edge and inset by 1, so it spans 1 to 59 of the 60 wide back
  // and leaves a border of 1 on each side.
  RectTransform* fillRt = Widget(engine, "Fill", barGo->transform(), {0, 0.5f}, {1, 0}, {58, 6});
  auto* fill = fillRt->gameObject().AddComponent<Image>();
  fill->type = ImageType::Filled;
  // The fraction comes from the length of the tank's name, not from its health, and lies between
  // 0.5 and 1. A name of 6 letters gives 6 % 5 = 1, so 0.5 + 0.5 * 1 / 4 = 0.625.
  fill->fillAmount = 0.5f + 0.5f * static_cast<float>(tank.name.size() % 5) / 4.0f;
  fill->color = Color(0.3f, 0.95f, 0.35f);
  fill->raycastTarget = false;
}

}  // namespace ts
