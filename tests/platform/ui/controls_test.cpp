// Sliders, scroll views, dropdowns, event triggers and widget animations.
#include <vector>

#include "platform/ui/dropdown.h"
#include "platform/ui/event_trigger.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/slider.h"
#include "platform/ui/widget_animator.h"
#include "tests/platform/ui/ui_fixture.h"

namespace ts::testing {
namespace {

using UiControlsTest = UiFixture;

TEST_F(UiControlsTest, SliderFollowsThePointerAndMovesItsFill) {
  GameObject* canvas = MakeCanvas("Canvas");
  RectTransform* track = MakeWidget("Slider", canvas, {100, 100}, {400, 40});
  auto* slider = track->gameObject().AddComponent<Slider>();
  RectTransform* fillArea = MakeWidget("Fill Area", &track->gameObject(), {0, 0}, {0, 0});
  fillArea->Stretch();
  RectTransform* fill = MakeWidget("Fill", &fillArea->gameObject(), {0, 0}, {0, 0});
  fill->Stretch();
  slider->fillRect = fill;
  slider->maxValue = 10;
  std::vector<float> changes;
  slider->onValueChanged.AddListener([&](float v) { changes.push_back(v); });

  PointerFrame(InputEventType::PointerDown, 0, {200, 120});  // a quarter along
  // The track spans x = 100 to 500, so 200 gives (200 - 100) / 400 = 0.25 of the maximum of 10.
  // The fill takes the same share of the 400 px width, which is 100.
  EXPECT_FLOAT_EQ(slider->value(), 2.5f);
  EXPECT_NEAR(fill->screenRect().width, 100, 1e-3f);
  // The pointer has left the track, yet the slider that took the press keeps following it until
  // the release.
  PointerFrame(InputEventType::PointerMove, 0, {900, 120});  // past the end: clamped
  EXPECT_FLOAT_EQ(slider->value(), 10);
  PointerFrame(InputEventType::PointerUp, 0, {900, 120});
  slider->wholeNumbers = true;
  slider->SetValue(3.4f);
  slider->SetValue(3.2f);  // rounds to the same value: no second notification
  slider->SetValue(std::nanf(""));
  // Only real changes notify: 3.4 rounds to 3, 3.2 rounds to 3 again and adds nothing, and NaN
  // becomes 0, which differs from 3 and is reported.
  EXPECT_EQ(changes, (std::vector<float>{2.5f, 10, 3, 0}));
  slider->interactable = false;
  PointerFrame(InputEventType::PointerDown, 0, {500, 120});
  EXPECT_FLOAT_EQ(slider->value(), 0);
}

TEST_F(UiControlsTest, ScrollViewDragsItsContentWithinBoundsAndClipsHits) {
  GameObject* canvas = MakeCanvas("Canvas");
  RectTransform* view = MakeWidget("Scroll View", canvas, {100, 100}, {200, 300});
  view->gameObject().AddComponent<RectMask2D>();
  auto* scroll = view->gameObject().AddComponent<ScrollRect>();
  scroll->horizontal = false;
  // 1000 units of content pinned to the top of the view.
  RectTransform* content = MakeWidget("Content", &view->gameObject(), {0, 0}, {0, 1000}, {0, 1}, {0, 1});
  // With the anchors spread from the left to the right edge of the view, the width of 0 given
  // above means "as wide as the view"; the height stays 1000.
  content->anchorMax = {1, 1};
  scroll->content = content;
  int clicks = 0;
  // The cell starts 950 units below the content's top and is 50 high, so it fills the last strip
  // of the 1000 units.
  RectTransform* cell = MakeWidget("Cell 9", &content->gameObject(), {0, -950}, {200, 50}, {0, 1}, {0, 1});
  cell->gameObject().AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });

  // A position of 1 is the top and 0 the end. The view shows y = 100 to 400 while the content
  // reaches from -600 to 400, so it also covers the point tested next, where only the mask hides
  // it.
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f);
  // The cell lies below the view: the mask keeps it from being hit.
  EXPECT_EQ(ui->Raycast({150, 50}), nullptr);
  PointerFrame(InputEventType::PointerDown, 0, {150, 150});  // on the content's image
  PointerFrame(InputEventType::PointerMove, 0, {150, 450});
  // The content starts at 100 - 700, where 700 is the scrollable range: 1000 of content less 300
  // of view. The whole 300 px of the drag counts, including the part spent crossing the drag
  // threshold.
  EXPECT_NEAR(content->screenRect().y, 100 - 700 + 300, 1e-3f);
  PointerFrame(InputEventType::PointerMove, 0, {150, 2000});  // far past the end: clamped
  PointerFrame(InputEventType::PointerUp, 0, {150, 2000});
  // At the far end the content's bottom edge rests on the view's bottom edge at y = 100 and goes
  // no higher.
  EXPECT_NEAR(content->screenRect().y, 100, 1e-3f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4f);
  // The last cell now sits at the bottom of the view and takes a press.
  PointerFrame(InputEventType::PointerDown, 1, {150, 120});
  PointerFrame(InputEventType::PointerUp, 1, {150, 120});
  EXPECT_EQ(clicks, 1);
  // Scrolling that starts on a cell's button releases the button: no click.
  auto* cellButton = cell->gameObject().GetComponent<Button>();
  PointerFrame(InputEventType::PointerDown, 1, {150, 120});
  EXPECT_TRUE(cellButton->isPressed());
  PointerFrame(InputEventType::PointerMove, 1, {150, 125});  // within the threshold: still pressed
  EXPECT_TRUE(cellButton->isPressed());
  // The pointer is now 30 px from where it went down, past the threshold, so the scroll view takes
  // over the gesture. It has also left the view, whose bottom is at 100, without ending the drag.
  PointerFrame(InputEventType::PointerMove, 1, {150, 90});
  EXPECT_FALSE(cellButton->isPressed());
  PointerFrame(InputEventType::PointerUp, 1, {150, 90});
  EXPECT_EQ(clicks, 1);
  // The first 5 px up were past the end; the 35 px down moved the content.
  EXPECT_NEAR(content->screenRect().y, 100 - 35, 1e-3f);
  scroll->SetVerticalNormalizedPosition(0.5f);
  // Half of the 700 px range is 350, so the content's bottom lies that far below its end position.
  EXPECT_NEAR(content->screenRect().y, 100 - 350, 1e-3f);
}

TEST_F(UiControlsTest, DropdownOpensAListOfNamedOptions) {
  GameObject* canvas = MakeCanvas("Canvas");
  RectTransform* rt = MakeWidget("Level", canvas, {100, 500}, {200, 40});
  auto* dd = rt->gameObject().AddComponent<Dropdown>();
  auto* caption = engine->CreateObject("Label", &rt->transform())->AddComponent<Text>();
  caption->gameObject().AddComponent<RectTransform>()->Stretch();
  dd->captionText = caption;
  dd->AddOptions({"1", "2", "3"});
  std::vector<int> changes;
  dd->onValueChanged.AddListener([&](int v) { changes.push_back(v); });
  Frames(1);
  EXPECT_EQ(caption->text, "1");

  // Press returns an empty string when the widget took the press, and otherwise a message with the
  // reason.
  EXPECT_EQ(ui->Press("Level"), "");
  EXPECT_TRUE(dd->isExpanded());
  Frames(1);
  // List items are named by their index from 0 and then their text, so "Item 2: 3" is the third
  // option and sets the value to 2.
  EXPECT_EQ(ui->Press("Item 2: 3"), "");
  EXPECT_FALSE(dd->isExpanded());
  EXPECT_EQ(dd->value(), 2);
  EXPECT_EQ(caption->text, "3");
  Frames(1);
  EXPECT_EQ(engine->Find("Dropdown List"), nullptr);

  // Opened by a real tap; a tap elsewhere closes it unchanged.
  PointerFrame(InputEventType::PointerDown, 0, {150, 520});
  PointerFrame(InputEventType::PointerUp, 0, {150, 520});
  EXPECT_TRUE(dd->isExpanded());
  // The list hangs below the dropdown, over everything.
  EXPECT_NE(ui->Raycast({150, 480}), nullptr);
  // The dropdown's lower edge is at y = 500, so a point 20 px under it falls on the first item.
  EXPECT_EQ(ui->Raycast({150, 480})->name, "Item 0: 1");
  PointerFrame(InputEventType::PointerDown, 0, {1000, 100});
  PointerFrame(InputEventType::PointerUp, 0, {1000, 100});
  EXPECT_FALSE(dd->isExpanded());
  // Closing the list by a tap elsewhere sends no notification; the only entry is the earlier
  // choice of index 2.
  EXPECT_EQ(changes, (std::vector<int>{2}));
  dd->Show();  // left open: the engine's teardown frees the list with the dropdown
  EXPECT_TRUE(dd->isExpanded());
}

TEST_F(UiControlsTest, LongDropdownListsScrollToTheChoiceAndOpenUpwardsNearTheBottom) {
  GameObject* canvas = MakeCanvas("Canvas");
  RectTransform* rt = MakeWidget("Wave", canvas, {100, 100}, {200, 40});
  auto* dd = rt->gameObject().AddComponent<Dropdown>();
  std::vector<std::string> fifty;
  for (int i = 1; i <= 50; ++i) fifty.push_back(std::to_string(i));
  dd->AddOptions(fifty);
  // Index 44 is the option "45". The list opens scrolled to the current value, which the presses
  // below depend on.
  dd->SetValue(44);
  dd->Show();
  UiRect list = engine->Find("Dropdown List")->GetComponent<RectTransform>()->screenRect();
  EXPECT_NEAR(list.y, 140, 1e-3f);  // above the dropdown: 100 px below it would leave the screen
  EXPECT_NEAR(list.height, 200, 1e-3f);
  // The first item exists but is scrolled out of the visible 200 px, so a press on it is refused
  // with a reason. Item 45, next to the current choice, is in view and can be pressed.
  EXPECT_EQ(ui->Press("Item 0: 1"), "widget \"Item 0: 1\" takes no pointer hits at its centre");
  EXPECT_EQ(ui->Press("Item 45: 46"), "");
  EXPECT_EQ(dd->value(), 45);
}

TEST_F(UiControlsTest, EventTriggerTakesPointerEventsBeforeItsParent) {
  GameObject* canvas = MakeCanvas("Canvas");
  int parentClicks = 0;
  RectTransform* panel = MakeWidget("Panel", canvas, {0, 0}, {500, 500});
  panel->gameObject().AddComponent<Button>()->onClick.AddListener([&] { ++parentClicks; });
  RectTransform* skill = MakeWidget("Skill", &panel->gameObject(), {100, 100}, {100, 100});
  auto* trigger = skill->gameObject().AddComponent<EventTrigger>();
  std::vector<std::string> seen;
  trigger->AddListener(EventTriggerType::PointerDown, [&](const PointerEventData& e) {
    seen.push_back("down " + std::to_string(static_cast<int>(e.position.x)));
  });
  trigger->AddListener(EventTriggerType::Drag, [&](const PointerEventData& e) {
    seen.push_back("drag " + std::to_string(static_cast<int>(e.position.x)));
  });
  trigger->AddListener(EventTriggerType::PointerUp, [&](const PointerEventData& e) {
    seen.push_back("up " + std::to_string(static_cast<int>(e.position.x)));
  });
  PointerFrame(InputEventType::PointerDown, 0, {150, 150});
  // The skill widget covers x = 100 to 200, so this move leaves it and lies over the panel alone.
  // Drag and release still go to the widget that took the press, and the panel's button sees no
  // click.
  PointerFrame(InputEventType::PointerMove, 0, {400, 150});
  PointerFrame(InputEventType::PointerUp, 0, {400, 150});
  EXPECT_EQ(seen, (std::vector<std::string>{"down 150", "drag 400", "up 400"}));
  EXPECT_EQ(parentClicks, 0);
}

TEST_F(UiControlsTest, ShowAnimationRunsWhileTheGameIsPausedAndHideCanDeactivate) {
  GameObject* canvas = MakeCanvas("Canvas");
  RectTransform* window = MakeWidget("Perk Window", canvas, {0, 0}, {300, 300});
  auto* anim = window->gameObject().AddComponent<WidgetAnimator>();
  anim->clips = WidgetAnimator::PopupClips();
  // The index relies on the order of PopupClips: entry 1 has to be the "Hide" clip, since the hide
  // at the end is expected to switch the window off.
  anim->clips[1].deactivateAtEnd = true;
  // The scale stays 0 for the whole test, so any progress of the clips has to come from unscaled
  // time.
  engine->SetTimeScale(0);
  anim->SetTrigger("Show");
  // The test body adds no CanvasGroup itself; one has to be present by the time the trigger
  // applies its first alpha value.
  auto* group = window->gameObject().GetComponent<CanvasGroup>();
  ASSERT_NE(group, nullptr);
  EXPECT_FLOAT_EQ(group->alpha, 0);  // the first values apply at once
  EXPECT_FLOAT_EQ(window->transform().localScale().x, 0.6f);
  Seconds(0.1f);
  EXPECT_GT(group->alpha, 0.3f);
  EXPECT_LT(group->alpha, 1);
  // The group's alpha must reach the drawn colour, not just the component's field.
  EXPECT_NEAR(ui->DrawList().cmds.at(0).color.a, group->alpha, 1e-5f);
  Seconds(0.2f);
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_FLOAT_EQ(group->alpha, 1);
  EXPECT_FLOAT_EQ(window->transform().localScale().x, 1);
  anim->SetTrigger("Open");
  Seconds(0.15f);
  // "Open" swells the window above its normal size halfway through and then brings it back to a
  // scale of 1.
  EXPECT_GT(window->transform().localScale().x, 1.1f);
  Seconds(0.2f);
  EXPECT_FLOAT_EQ(window->transform().localScale().x, 1);  // back where it was
  anim->SetTrigger("Hide");
  Seconds(0.3f);
  EXPECT_FALSE(window->gameObject().activeSelf());
  anim->SetTrigger("Wobble");
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no clip for the trigger \"Wobble\""));
}

}  // namespace
}  // namespace ts::testing

namespace ts::testing {
namespace {

// The unnamed namespace keeps this type apart from the Counter of the time tests. The table is
// what lets a listener find Click by its name.
struct Counter : Behaviour<Counter> {
  int clicks = 0;
  void Click() { ++clicks; }
  static constexpr MethodEntry<Counter> kMethods[] = {{"Click", &Counter::Click}};
};

TEST_F(UiControlsTest, ByNameListenersOfATemplateCallTheCopy) {
  GameObject* canvas = MakeCanvas("Canvas");
  GameObject* tmpl = engine->CreateTemplate("Cell");
  tmpl->AddComponent<RectTransform>()->sizeDelta = {100, 100};
  tmpl->AddComponent<Image>();
  auto* counter = tmpl->AddComponent<Counter>();
  auto* button = tmpl->AddComponent<Button>();
  // The listener is bound to the template's own counter. Instantiate has to redirect it to the
  // counter of the copy, or a press on the copy would count on the template.
  button->onClick.AddPersistentListener(counter, "Click");
  // This listener cannot be resolved; it must log an error without keeping "Click" from running.
  button->onClick.AddPersistentListener(counter, "Nope");
  GameObject* copy = engine->Instantiate(*tmpl, &canvas->transform());
  // Press looks widgets up by name, so the copy gets one that differs from the template's "Cell".
  copy->name = "Cell 1";
  Frames(1);
  EXPECT_EQ(ui->Press("Cell 1"), "");
  EXPECT_EQ(copy->GetComponent<Counter>()->clicks, 1);
  EXPECT_EQ(counter->clicks, 0);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "has no method \"Nope\""));
}

}  // namespace
}  // namespace ts::testing
