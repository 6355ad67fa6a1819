/*
 * Plays one clip at a time on a widget by writing its scale, alpha and offset. SetTrigger records
 * the starting values and applies the clip's first frame, Update advances elapsed_ and applies the
 * matching fraction, and Finish applies the end state. playing_ is an index into clips, or -1 when
 * idle, so editing clips during playback can change which clip is being played.
 */
#include "platform/ui/widget_animator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace ts {

namespace {
// At t = 0.5 Linear gives 0.5, OutQuad 0.75, InQuad 0.25 and Punch its peak of 1.
float Eased(WidgetEase e, float t) {
  switch (e) {
    case WidgetEase::Linear: return t;
    case WidgetEase::OutQuad: return 1 - (1 - t) * (1 - t);
    case WidgetEase::InQuad: return t * t;
    case WidgetEase::Punch: return std::sin(std::numbers::pi_v<float> * t);
  }
  return t;
}
}  // namespace

std::vector<WidgetClip> WidgetAnimator::PopupClips() {
  return {
      WidgetClip{.trigger = "Show", .duration = 0.25f, .scaleFrom = Vector3{0.6f, 0.6f, 1}, .scaleTo = Vector3::one(),
                 .alphaFrom = 0.0f, .alphaTo = 1.0f},
      WidgetClip{.trigger = "Hide", .duration = 0.2f, .scaleFrom = Vector3::one(), .scaleTo = Vector3{0.6f, 0.6f, 1},
                 .alphaFrom = 1.0f, .alphaTo = 0.0f, .ease = WidgetEase::InQuad},
      WidgetClip{.trigger = "Open", .duration = 0.3f, .scaleFrom = Vector3::one(), .scaleTo = Vector3{1.25f, 1.25f, 1},
                 .ease = WidgetEase::Punch},
  };
}

void WidgetAnimator::Awake() {
  if (const RectTransform* rt = gameObject().GetComponent<RectTransform>()) rest_ = rt->anchoredPosition;
}

void WidgetAnimator::SetTrigger(std::string_view trigger) {
  for (size_t i = 0; i < clips.size(); ++i) {
    if (clips[i].trigger != trigger) continue;
    playing_ = static_cast<int>(i);
    elapsed_ = 0;
    current_ = clips[i].trigger;
    startScale_ = transform().localScale();
    const CanvasGroup* group = gameObject().GetComponent<CanvasGroup>();
    startAlpha_ = group ? group->alpha : 1.0f;
    // Captured once and kept, so a clip that interrupts an offset clip does not take the shifted
    // position as its resting place.
    if (!rest_)
      if (const RectTransform* rt = gameObject().GetComponent<RectTransform>()) rest_ = rt->anchoredPosition;
    if (clips[i].duration <= 0) Finish();
    else Apply(clips[i], 0);
    return;
  }
  Log::Warning("WidgetAnimator on \"" + gameObject().name + "\" has no clip for the trigger \"" +
               std::string(trigger) + "\"");
}

void WidgetAnimator::Play(std::string_view trigger) {
  if (trigger.empty()) {
    if (clips.empty()) {
      Log::Warning("WidgetAnimator on \"" + gameObject().name + "\" has no clip to play");
      return;
    }
    trigger = clips.front().trigger;
  }
  SetTrigger(trigger);
}

void WidgetAnimator::Finish() {
  if (playing_ < 0) return;
  const WidgetClip& c = clips[static_cast<size_t>(playing_)];
  // Cleared before the end state is applied and the object deactivated, so isPlaying is already
  // false by then.
  playing_ = -1;
  Apply(c, 1);
  if (c.deactivateAtEnd) gameObject().SetActive(false);
}

void WidgetAnimator::Update() {
  if (playing_ < 0) return;
  if (static_cast<size_t>(playing_) >= clips.size()) {  // clips edited while playing
    playing_ = -1;
    return;
  }
  Engine& e = gameObject().engine();
  elapsed_ += unscaledTime ? e.unscaledDeltaTime() : e.deltaTime();
  const WidgetClip& c = clips[static_cast<size_t>(playing_)];
  // Finish also catches a duration of zero, so the division below does not meet a zero divisor.
  if (elapsed_ >= c.duration) Finish();
  else Apply(c, elapsed_ / c.duration);
}

void WidgetAnimator::Apply(const WidgetClip& c, float t) {
  float k = Eased(c.ease, std::clamp(t, 0.0f, 1.0f));
  // sin(pi) is not exactly 0 in floating point, so the end is forced back to the `from` values:
  // the "Open" scale goes from 1 to 1.25 at half time and ends on exactly 1.
  if (c.ease == WidgetEase::Punch && t >= 1) k = 0;
  auto lerp = [k](float a, float b) { return a + (b - a) * k; };
  if (c.scaleFrom || c.scaleTo) {
    // An open `from` starts at the value SetTrigger captured; an open `to` equals the `from`,
    // which holds the scale steady.
    Vector3 a = c.scaleFrom.value_or(startScale_), b = c.scaleTo.value_or(a);
    transform().SetLocalScale({lerp(a.x, b.x), lerp(a.y, b.y), lerp(a.z, b.z)});
  }
  if (c.alphaFrom || c.alphaTo) {
    CanvasGroup* g = gameObject().GetComponent<CanvasGroup>();
    if (!g) g = gameObject().AddComponent<CanvasGroup>();
    float a = c.alphaFrom.value_or(startAlpha_), b = c.alphaTo.value_or(a);
    g->alpha = lerp(a, b);
  }
  if ((c.offsetFrom || c.offsetTo) && rest_) {
    if (RectTransform* rt = gameObject().GetComponent<RectTransform>()) {
      // Offsets are relative to rest_, so an open `from` means the resting position itself.
      Vector2 a = c.offsetFrom.value_or(Vector2{}), b = c.offsetTo.value_or(a);
      rt->anchoredPosition = *rest_ + Vector2{lerp(a.x, b.x), lerp(a.y, b.y)};
    }
  }
}

}  // namespace ts
