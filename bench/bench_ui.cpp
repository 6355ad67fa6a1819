// Per-frame cost of the widget layer for a battle screen: world-space health bars and
// damage numbers over every tank, the battle HUD (joystick, skill buttons, bars, texts) and
// a scrolling list; one finger drags the joystick every frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench.h"
#include "platform/cli/cli_numbers.h"
#include "platform/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_system.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"

namespace ts::bench {
namespace {

// Counts the drag events that reach it. The total is compared with the frame count at the end, so
// the benchmark also fails when pointer dispatch stops delivering drags.
class BenchStick : public Behaviour<BenchStick> {
 public:
  int drags = 0;
  void OnDrag(const PointerEventData&) override { ++drags; }
};

// Makes a child with an Image. Both anchors and the pivot sit at {0, 0}, so pos is the offset
// between the parent's and the widget's corners at that end, and size is the widget's full size.
RectTransform* Widget(Engine& e, const char* name, GameObject* parent, Vector2 pos, Vector2 size) {
  GameObject* go = e.CreateObject(name, &parent->transform());
  auto* rt = go->AddComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  go->AddComponent<Image>();
  return rt;
}

// Takes the samples by value so that sorting leaves the caller's order alone. The rank is rounded
// down: with 600 samples and q = 0.99, 599 * 0.99 = 593.01 picks index 593. The vector must not be
// empty, since size() - 1 would wrap.
double Percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(static_cast<double>(v.size() - 1) * q)];
}

}  // namespace

int BenchUi(const BenchArgs& args) {
  int bars = 200, cells = 60;
  const int frames = 600;
  OptionReader().Integer("--bars", bars, 0, 100000000).Read(args.extra);
  EngineConfig config;
  config.seed = args.seed;
  Engine engine(config);
  UiSystems sys = InstallUi(engine);

  for (int i = 0; i < bars; ++i) {
    GameObject* c = engine.CreateObject("Bar");
    auto* canvas = c->AddComponent<Canvas>();
    canvas->renderMode = RenderMode::WorldSpace;
    c->GetComponent<RectTransform>()->sizeDelta = {60, 8};
    // Twenty bars to a row, 3 units apart: bar 45 stands at x = 5 * 3 = 15, z = 2 * 3 = 6. Each
    // bar is a canvas of its own with two images and a text, so the work grows with --bars.
    c->transform().SetPosition({static_cast<float>(i % 20) * 3, 2, static_cast<float>(i / 20) * 3});
    Widget(engine, "Back", c, {0, 0}, {60, 8})->gameObject().GetComponent<Image>()->color = Color::black();
    auto* fill = Widget(engine, "Fill", c, {0, 0}, {60, 8})->gameObject().GetComponent<Image>();
    fill->type = ImageType::Filled;
    fill->fillAmount = 0.7f;
    GameObject* txt = engine.CreateObject("Damage", &c->transform());
    txt->AddComponent<RectTransform>();
    txt->AddComponent<Text>()->text = "17";
  }

  GameObject* hud = engine.CreateObject("MenuInGame");
  hud->AddComponent<Canvas>();
  auto* scaler = hud->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920, 1080};
  RectTransform* stick = Widget(engine, "MoveJoystick", hud, {100, 100}, {300, 300});
  auto* stickComp = stick->gameObject().AddComponent<BenchStick>();
  // The knob has no handler of its own; the drag counter sits on its parent, the stick.
  Widget(engine, "Knob", &stick->gameObject(), {100, 100}, {100, 100});
  for (int i = 0; i < 3; ++i) {
    RectTransform* b = Widget(engine, "ButtonSkill", hud, {1500.0f + 130 * i, 100}, {120, 120});
    b->gameObject().AddComponent<Button>();
    auto* reload = Widget(engine, "Reload", &b->gameObject(), {0, 0}, {120, 120})->gameObject().GetComponent<Image>();
    reload->type = ImageType::Filled;
    reload->fillMethod = FillMethod::Radial360;
    reload->fillAmount = 0.4f;
  }
  for (int i = 0; i < 6; ++i) {
    GameObject* t = engine.CreateObject("Label", &hud->transform());
    t->AddComponent<RectTransform>()->anchoredPosition = {0, 400.0f - 40 * i};
    t->AddComponent<Text>()->text = "WAVE 3";
  }
  RectTransform* view = Widget(engine, "Scroll View", hud, {600, 300}, {600, 500});
  view->gameObject().AddComponent<RectMask2D>();
  auto* scroll = view->gameObject().AddComponent<ScrollRect>();
  // The content is 2000 high in a view of 500, so the offset of -1500 lines up their upper edges
  // (-1500 + 2000 = 500). Sixty cells at three to a row of height 100 fill it exactly, and the
  // mask leaves about five rows in view.
  RectTransform* content = Widget(engine, "Content", &view->gameObject(), {0, -1500}, {600, 2000});
  scroll->content = content;
  for (int i = 0; i < cells; ++i) {
    RectTransform* cell = Widget(engine, "Cell", &content->gameObject(), {static_cast<float>(i % 3) * 200,
                                                                           static_cast<float>(i / 3) * 100},
                                 {190, 90});
    cell->gameObject().AddComponent<Button>();
  }
  // A few frames run before sampling starts, to keep first-frame setup out of the figures.
  engine.RunFrames(5);

  std::vector<double> drawUs, frameUs;
  size_t cmds = 0;
  // Pressed once and never released, so the moves queued below all belong to one continuous drag.
  // The press is handled in the same tick as the first move.
  sys.input.Queue({.type = InputEventType::PointerDown, .pointerId = 0, .position = {200, 200}});
  for (int f = 0; f < frames; ++f) {
    // Sweeps x from 200 to 247.5 in steps of 2.5, then jumps back every 20 frames. The position
    // therefore differs from the previous frame's every time after the first, which the final drag
    // count depends on.
    float x = 200 + 50 * static_cast<float>(f % 20) / 20.0f;
    sys.input.Queue({.type = InputEventType::PointerMove, .pointerId = 0, .position = {x, 200}});
    auto t0 = std::chrono::steady_clock::now();
    engine.Tick(1.0f / 60.0f);
    auto t1 = std::chrono::steady_clock::now();
    // Timed apart from the tick, so the cost of the draw list is not mixed with updates and
    // pointer dispatch. The count is overwritten each frame, and the last one is reported.
    cmds = sys.ui.DrawList().cmds.size();
    auto t2 = std::chrono::steady_clock::now();
    frameUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    drawUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  double drawMean = 0, frameMean = 0;
  for (double v : drawUs) drawMean += v / static_cast<double>(drawUs.size());
  for (double v : frameUs) frameMean += v / static_cast<double>(frameUs.size());
  std::printf("ui: %d world bars, %d list cells, %zu draw commands, %d joystick drags in %d frames\n", bars, cells,
              cmds, stickComp->drags, frames);
  std::printf("RESULT ui drawlist_us=%.1f drawlist_p99_us=%.1f tick_us=%.1f cmds=%zu bars=%d\n", drawMean,
              Percentile(drawUs, 0.99), frameMean, cmds, bars);
  // The first move lands where the finger went down: no drag that frame.
  return stickComp->drags == frames - 1 ? 0 : 1;
}

}  // namespace ts::bench
