#include <vector>

#include "platform/ui/selectable.h"
#include "tests/platform/ui/ui_fixture.h"

namespace ts::testing {
namespace {

void ExpectRect(const UiRect& r, UiRect want) {
  EXPECT_NEAR(r.x, want.x, 1e-3f);
  EXPECT_NEAR(r.y, want.y, 1e-3f);
  EXPECT_NEAR(r.width, want.width, 1e-3f);
  EXPECT_NEAR(r.height, want.height, 1e-3f);
}

using UiLayoutTest = UiFixture;

// A corner widget and a stretched bar under a canvas that scales with the screen, at
// several screen sizes and match settings.
TEST_F(UiLayoutTest, AnchorsAndScalerPlaceRectanglesAtEachScreenSize) {
  struct Case {
    int w, h;
    float match;
    float scale;
    UiRect corner, bar;
  };
  const Case cases[] = {
      // Reference size: canvas units are pixels.
      {1280, 720, 0, 1, {1060, 610, 200, 100}, {10, 10, 1260, 340}},
      // Twice the reference: everything doubles, still pinned to the top-right corner.
      {2560, 1440, 0, 2, {2120, 1220, 400, 200}, {20, 20, 2520, 680}},
      // A wider screen matched on height keeps the scale 1; the bar stretches.
      {1920, 720, 1, 1, {1700, 610, 200, 100}, {10, 10, 1900, 340}},
      // Half blend of width (x1.5) and height (x1): 2^((log2 1.5 + 0) / 2).
      {1920, 720, 0.5f, 1.2247449f, {1920 - 1.2247449f * 220, 720 - 1.2247449f * 110, 1.2247449f * 200,
                                     1.2247449f * 100},
       {1.2247449f * 10, 1.2247449f * 10, 1920 - 1.2247449f * 20, 360 - 1.2247449f * 20}},
  };
  GameObject* canvas = MakeCanvas("Canvas");
  auto* scaler = canvas->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1280, 720};
  RectTransform* corner = MakeWidget("Corner", canvas, {-20, -10}, {200, 100}, {1, 1}, {1, 1});
  RectTransform* bar = MakeWidget("Bar", canvas, {0, 0}, {-20, -20});
  bar->anchorMin = {0, 0};
  bar->anchorMax = {1, 0.5f};
  bar->pivot = {0.5f, 0.5f};
  // The corner's size, centred in it; with the corner scaled by 0.5 around its pivot (its
  // top-right) both shrink towards that point.
  RectTransform* child = MakeWidget("Child", &corner->gameObject(), {0, 0}, {200, 100}, {0.5f, 0.5f}, {0.5f, 0.5f});
  corner->transform().SetLocalScale({0.5f, 0.5f, 1});

  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " match " << c.match);
    engine->display().width = c.w;
    engine->display().height = c.h;
    scaler->matchWidthOrHeight = c.match;
    Frames(1);
    EXPECT_NEAR(canvas->GetComponent<Canvas>()->scaleFactor(), c.scale, 1e-4f);
    EXPECT_NEAR(canvas->transform().localScale().x, c.scale, 1e-4f);
    corner->transform().SetLocalScale({1, 1, 1});
    ExpectRect(corner->screenRect(), c.corner);
    ExpectRect(bar->screenRect(), c.bar);
    corner->transform().SetLocalScale({0.5f, 0.5f, 1});
    const UiRect& k = c.corner;
    ExpectRect(child->screenRect(), {k.x + k.width / 2, k.y + k.height / 2, k.width / 2, k.height / 2});
    EXPECT_NEAR(child->lossyScale().x, c.scale * 0.5f, 1e-4f);
  }
}

TEST_F(UiLayoutTest, SetPositionMovesThePivotToAScreenPoint) {
  GameObject* canvas = MakeCanvas("Canvas");
  auto* scaler = canvas->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {640, 360};  // scale 2 at 1280 x 720
  RectTransform* w = MakeWidget("W", canvas, {10, 10}, {50, 50}, {0.5f, 0.5f}, {0.5f, 0.5f});
  EXPECT_NEAR(w->position().x, 640 + 20, 1e-3f);
  w->SetPosition({100, 200, 7});
  EXPECT_NEAR(w->position().x, 100, 1e-3f);
  EXPECT_NEAR(w->position().y, 200, 1e-3f);
  EXPECT_NEAR(w->anchoredPosition.x, (100 - 640) / 2.0f, 1e-3f);
}

TEST_F(UiLayoutTest, NativeSizeComesFromTheKnownSpriteSizes) {
  GameObject* canvas = MakeCanvas("Canvas");
  RectTransform* rt = MakeWidget("Arrow", canvas, {0, 0}, {10, 10});
  rt->anchorMax = {1, 0};  // stretched across: the size delta makes up the rest
  auto* img = rt->gameObject().GetComponent<Image>();
  img->sprite = "arrow";
  EXPECT_FALSE(img->SetNativeSize());
  ui->SetSpriteSize("arrow", {64, 256});
  EXPECT_TRUE(img->SetNativeSize());
  EXPECT_NEAR(rt->size().x, 64, 1e-4f);
  EXPECT_NEAR(rt->size().y, 256, 1e-4f);
}

TEST_F(UiLayoutTest, DrawListIsBackToFrontAcrossCanvasesAndSiblings) {
  GameObject* top = MakeCanvas("Top", 10);
  GameObject* bottom = MakeCanvas("Bottom", 0);
  GameObject* world = engine->CreateObject("WorldBar");
  auto* wc = world->AddComponent<Canvas>();
  wc->renderMode = RenderMode::WorldSpace;
  world->transform().SetPosition({3, 1, 4});
  MakeWidget("Fill", world, {0, 0}, {40, 6})->gameObject().GetComponent<Image>()->color = Color::red();
  MakeWidget("T1", top, {0, 0}, {10, 10})->gameObject().GetComponent<Image>()->sprite = "t1";
  MakeWidget("B1", bottom, {0, 0}, {10, 10})->gameObject().GetComponent<Image>()->sprite = "b1";
  RectTransform* b2 = MakeWidget("B2", bottom, {0, 0}, {10, 10});
  b2->gameObject().GetComponent<Image>()->sprite = "b2";
  auto* label = engine->CreateObject("Label", &b2->transform())->AddComponent<Text>();
  label->gameObject().AddComponent<RectTransform>()->Stretch();
  label->text = "hi";
  MakeWidget("Hidden", bottom, {0, 0}, {10, 10})->gameObject().SetActive(false);
  auto* filled = MakeWidget("Filled", bottom, {0, 0}, {10, 10})->gameObject().GetComponent<Image>();
  filled->type = ImageType::Filled;
  filled->fillMethod = FillMethod::Radial360;
  filled->fillAmount = 1.5f;
  filled->sprite = "f";
  Frames(1);

  const auto& cmds = ui->DrawList().cmds;
  std::vector<std::string> order;
  for (const auto& c : cmds) order.push_back(c.kind == UiDrawCmd::Text ? "text:" + c.text : c.sprite);
  // The world canvas's root has a RectTransform but no image: only its fill is drawn.
  EXPECT_EQ(order, (std::vector<std::string>{"", "b1", "b2", "text:hi", "f", "t1"}));
  ASSERT_TRUE(cmds[0].worldAnchor.has_value());
  EXPECT_EQ(*cmds[0].worldAnchor, (Vector3{3, 1, 4}));
  EXPECT_FALSE(cmds[1].worldAnchor.has_value());
  EXPECT_EQ(cmds[4].fill, UiFill::Radial360);
  EXPECT_FLOAT_EQ(cmds[4].fillAmount, 1.0f);
}

// ------------------------------------------------------------------ pointer dispatch

struct Recorder : Behaviour<Recorder> {
  std::vector<std::string>* log = nullptr;
  std::vector<Vector2> drags, deltas;
  Vector2 pressPosition{-1, -1};
  void OnPointerDown(const PointerEventData& e) override {
    log->push_back(gameObject().name + " down");
    pressPosition = e.pressPosition;
  }
  void OnPointerUp(const PointerEventData&) override { log->push_back(gameObject().name + " up"); }
  void OnDrag(const PointerEventData& e) override {
    drags.push_back(e.position);
    deltas.push_back(e.delta);
  }
  void OnPointerClick(const PointerEventData&) override { log->push_back(gameObject().name + " click"); }
};

using UiPointerTest = UiFixture;

TEST_F(UiPointerTest, PressOnOverlappingWidgetsGoesToTheTopmost) {
  GameObject* low = MakeCanvas("Low", 0);
  GameObject* high = MakeCanvas("High", 5);
  int clicks[4] = {};
  auto button = [&](const char* name, GameObject* canvas, float x, int i) {
    RectTransform* rt = MakeWidget(name, canvas, {x, 100}, {100, 100});
    rt->gameObject().AddComponent<Button>()->onClick.AddListener([&clicks, i] { ++clicks[i]; });
    return rt;
  };
  button("A", low, 100, 0);
  button("B", low, 150, 1);   // later sibling: over A
  button("C", high, 400, 2);  // higher canvas, created after
  RectTransform* d = button("D", low, 420, 3);  // under C despite being created later
  // A non-target image over B lets presses through.
  MakeWidget("Glass", low, {140, 90}, {200, 200})->gameObject().GetComponent<Image>()->raycastTarget = false;
  (void)d;

  auto tap = [&](Vector2 p) {
    PointerFrame(InputEventType::PointerDown, 0, p);
    PointerFrame(InputEventType::PointerUp, 0, p);
  };
  tap({170, 150});  // A and B overlap: B
  tap({120, 150});  // only A
  tap({450, 150});  // C over D
  tap({510, 150});  // only D
  tap({50, 50});    // nothing
  EXPECT_EQ(clicks[0], 1);
  EXPECT_EQ(clicks[1], 1);
  EXPECT_EQ(clicks[2], 1);
  EXPECT_EQ(clicks[3], 1);
}

TEST_F(UiPointerTest, ClickNeedsUpOverTheSameWidgetAndAnInteractableButton) {
  GameObject* canvas = MakeCanvas("Canvas");
  int clicks = 0;
  auto* b = MakeWidget("B", canvas, {100, 100}, {100, 100})->gameObject().AddComponent<Button>();
  b->onClick.AddListener([&] { ++clicks; });
  PointerFrame(InputEventType::PointerDown, -1, {150, 150});
  EXPECT_EQ(b->gameObject().GetComponent<Image>()->tint, b->colors.pressedColor);
  PointerFrame(InputEventType::PointerMove, -1, {400, 400});
  PointerFrame(InputEventType::PointerUp, -1, {400, 400});  // released elsewhere
  EXPECT_EQ(clicks, 0);
  b->interactable = false;
  PointerFrame(InputEventType::PointerDown, -1, {150, 150});
  PointerFrame(InputEventType::PointerUp, -1, {150, 150});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(b->gameObject().GetComponent<Image>()->tint, b->colors.disabledColor);
  b->interactable = true;
  auto* group = canvas->AddComponent<CanvasGroup>();
  group->interactable = false;  // a whole screen switched off
  EXPECT_EQ(ui->Press("B"), "");
  EXPECT_EQ(clicks, 0);
  group->interactable = true;
  EXPECT_EQ(ui->Press("B"), "");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ui->Press("Nope"), "no active widget named \"Nope\"");
  // A modal panel over the button takes the tap: a press by name fails the same way.
  GameObject* modal = MakeCanvas("Modal", 1);
  MakeWidget("Shade", modal, {0, 0}, {1280, 720});
  EXPECT_EQ(ui->Press("B"), "widget \"B\" is covered at its centre by \"Shade\"");
  modal->AddComponent<CanvasGroup>()->blocksRaycasts = false;  // a see-through overlay
  EXPECT_EQ(ui->Press("B"), "");
  EXPECT_EQ(clicks, 2);
  b->gameObject().GetComponent<Image>()->raycastTarget = false;
  EXPECT_EQ(ui->Press("B"), "widget \"B\" takes no pointer hits at its centre");
}

TEST_F(UiPointerTest, DragReportsPositionsAndBubblesToTheNearestHandler) {
  GameObject* canvas = MakeCanvas("Canvas");
  std::vector<std::string> log;
  RectTransform* pad = MakeWidget("Pad", canvas, {0, 0}, {300, 300});
  auto* rec = pad->gameObject().AddComponent<Recorder>();
  rec->log = &log;
  // A plain image inside the pad: events pass up to the pad.
  MakeWidget("Decal", &pad->gameObject(), {50, 50}, {50, 50});

  PointerFrame(InputEventType::PointerDown, 3, {70, 70});
  Pointer(InputEventType::PointerMove, 3, {90, 80});
  Pointer(InputEventType::PointerMove, 3, {400, 500});  // beyond the pad: still its drag
  Frames(1);
  PointerFrame(InputEventType::PointerMove, 3, {400, 500});  // no motion, no drag
  PointerFrame(InputEventType::PointerUp, 3, {410, 500});
  EXPECT_EQ(rec->pressPosition, (Vector2{70, 70}));
  EXPECT_EQ(rec->drags, (std::vector<Vector2>{{90, 80}, {400, 500}, {410, 500}}));
  EXPECT_EQ(rec->deltas, (std::vector<Vector2>{{20, 10}, {310, 420}, {10, 0}}));
  // Released off the pad: no click.
  EXPECT_EQ(log, (std::vector<std::string>{"Pad down", "Pad up"}));
  EXPECT_EQ(ui->activePointerCount(), 0u);
}

// A control that follows one finger, like the battle joystick: the first finger down is
// tracked; other fingers are ignored until it lifts.
struct OneFingerStick : Behaviour<OneFingerStick> {
  int touchId = -1;
  std::vector<std::pair<int, Vector2>> moves;
  int began = 0, ended = 0;
  void OnPointerDown(const PointerEventData& e) override {
    if (touchId == -1) touchId = e.pointerId;
    if (e.pointerId == touchId) ++began;
  }
  void OnDrag(const PointerEventData& e) override {
    if (e.pointerId == touchId) moves.push_back({e.pointerId, e.position});
  }
  void OnPointerUp(const PointerEventData& e) override {
    if (e.pointerId != touchId) return;
    ++ended;
    touchId = -1;
  }
};

TEST_F(UiPointerTest, SecondFingerOnAOneFingerControlIsIgnoredUntilTheFirstLifts) {
  GameObject* canvas = MakeCanvas("Canvas");
  auto* stick = MakeWidget("Stick", canvas, {0, 0}, {400, 400})->gameObject().AddComponent<OneFingerStick>();
  // Both fingers land in the same frame.
  Pointer(InputEventType::PointerDown, 0, {100, 100});
  Pointer(InputEventType::PointerDown, 1, {300, 300});
  Frames(1);
  EXPECT_EQ(input->touchCount(), 2);
  PointerFrame(InputEventType::PointerMove, 1, {310, 300});  // ignored
  PointerFrame(InputEventType::PointerMove, 0, {120, 100});
  PointerFrame(InputEventType::PointerUp, 1, {310, 300});    // not the tracked one
  EXPECT_EQ(stick->touchId, 0);
  EXPECT_EQ(stick->ended, 0);
  PointerFrame(InputEventType::PointerDown, 1, {300, 300});  // again, while 0 is held
  PointerFrame(InputEventType::PointerUp, 0, {120, 100});
  EXPECT_EQ(stick->ended, 1);
  EXPECT_EQ(stick->touchId, -1);
  PointerFrame(InputEventType::PointerMove, 1, {320, 300});  // still ignored: it went down before
  PointerFrame(InputEventType::PointerUp, 1, {320, 300});
  PointerFrame(InputEventType::PointerDown, 1, {200, 200});  // a new touch is tracked
  PointerFrame(InputEventType::PointerMove, 1, {210, 200});
  EXPECT_EQ(stick->touchId, 1);
  EXPECT_EQ(stick->began, 2);
  EXPECT_EQ(stick->moves, (std::vector<std::pair<int, Vector2>>{{0, {120, 100}}, {1, {210, 200}}}));
}

TEST_F(UiPointerTest, LosingFocusReleasesHeldKeysAndPointers) {
  GameObject* canvas = MakeCanvas("Canvas");
  auto* stick = MakeWidget("Stick", canvas, {0, 0}, {400, 400})->gameObject().AddComponent<OneFingerStick>();
  input->Queue({.type = InputEventType::KeyDown, .key = "w"});
  Pointer(InputEventType::PointerDown, 0, {100, 100});
  Frames(1);
  EXPECT_TRUE(input->GetKeyDown("w"));
  input->Queue({.type = InputEventType::KeyDown, .key = "w"});  // a repeat is no new press
  Frames(1);
  EXPECT_TRUE(input->GetKey("w"));
  EXPECT_FALSE(input->GetKeyDown("w"));
  input->Queue({.type = InputEventType::FocusLost, .key = ""});
  Frames(1);
  EXPECT_FALSE(engine->display().focused);
  EXPECT_FALSE(input->GetKey("w"));
  EXPECT_TRUE(input->GetKeyUp("w"));
  EXPECT_EQ(stick->ended, 1);
  EXPECT_EQ(ui->activePointerCount(), 0u);
  Frames(1);
  EXPECT_EQ(input->touchCount(), 0);
}

}  // namespace
}  // namespace ts::testing

namespace ts::testing {
namespace {

TEST_F(UiLayoutTest, CanvasesMadeBeforeTheWidgetSystemAreDrawn) {
  engine->RemoveSystem(ui);
  GameObject* early = MakeCanvas("Early");
  MakeWidget("E", early, {0, 0}, {10, 10})->gameObject().GetComponent<Image>()->sprite = "early";
  auto& fresh = engine->AddSystem(std::make_unique<UiSystem>());
  GameObject* late = MakeCanvas("Late");
  MakeWidget("L", late, {0, 0}, {10, 10})->gameObject().GetComponent<Image>()->sprite = "late";
  Frames(1);
  const auto& cmds = fresh.DrawList().cmds;
  ASSERT_EQ(cmds.size(), 2u);
  // Equal sorting orders: either may come first.
  EXPECT_EQ(cmds[0].sprite == "early" ? cmds[1].sprite : cmds[0].sprite, "late");
  EXPECT_TRUE(cmds[0].sprite == "early" || cmds[1].sprite == "early");
  engine->Destroy(late);
  Frames(1);
  EXPECT_EQ(fresh.DrawList().cmds.size(), 1u);
}

}  // namespace
}  // namespace ts::testing
