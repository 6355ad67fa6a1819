/*
 * Turns the live widget tree into one ordered list of graphics and uses that list for drawing,
 * pointer hits and back presses. Collect walks the canvases group by group, carrying alpha, clip
 * and raycast blocking down the hierarchy; DrawList then reads the result forwards and Raycast
 * backwards. BeginFrame refreshes canvas scales, then feeds the frame's input through Dispatch,
 * Press and DispatchBack in that order. DrawList, Raycast and DispatchBack share scratch_, so each
 * refills it before reading. Targets are held as ObjectIds and resolved again, because a callback
 * may destroy the object.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <memory>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ui/back_action.h"
#include "platform/ui/canvas.h"
#include "platform/ui/input_system.h"
#include "platform/ui/scroll_rect.h"

namespace ts {

namespace {

// One separately sorted batch of graphics. A nested canvas is visited after its parent's walk has
// returned, so the inherited layout, alpha, clip and blocking are stored here by value.
struct Group {
  GameObject* root;
  const Canvas* canvas;
  bool world;
  int sortingOrder;
  size_t seq;
  bool hasParent;
  UiLayout parentLayout;
  UiEmitContext ctx;
  bool blocks;
};

// An absent `a` means no clip yet. Rects that do not overlap give an empty rect rather than no
// value, so content stays fully clipped: x ranges 0..10 and 20..30 give x0 = 20, x1 = 10 and width
// 0.
std::optional<UiRect> Intersect(const std::optional<UiRect>& a, const UiRect& b) {
  if (!a) return b;
  float x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
  float x1 = std::min(a->x + a->width, b.x + b.width), y1 = std::min(a->y + a->height, b.y + b.height);
  return UiRect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace

// Caches the cast results per object slot, including 0 for components that match none of these
// classes, so Collect does not repeat the casts on each call.
uint8_t UiSystem::KindOf(const Component& c) const {
  ObjectId id = c.id();
  if (id.index >= kinds_.size()) kinds_.resize(id.index + 1);
  KindEntry& e = kinds_[id.index];
  if (e.generation == id.generation) return e.kind;
  // A component's class never changes, so one set of casts per component is enough; a
  // reused slot has a new generation.
  uint8_t k = 0;
  if (dynamic_cast<const RectTransform*>(&c)) k |= kKindRect;
  if (dynamic_cast<const Graphic*>(&c)) k |= kKindGraphic;
  if (dynamic_cast<const Canvas*>(&c)) k |= kKindCanvas;
  if (dynamic_cast<const CanvasGroup*>(&c)) k |= kKindGroup;
  if (dynamic_cast<const RectMask2D*>(&c)) k |= kKindMask;
  e = {id.generation, k};
  return k;
}

// The set keeps a canvas from being listed twice, so enabling it again leaves its place in the tie
// order unchanged.
void UiSystem::RegisterCanvas(Canvas& c) {
  if (canvasSet_.insert(c.id().packed()).second) canvases_.push_back(c.id());
}

// Clears only the set; the stale id stays in canvases_ until Collect finds that it no longer
// resolves.
void UiSystem::OnObjectDestroyed(Engine&, GameObject& go) {
  for (const auto& c : go.components()) canvasSet_.erase(c->id().packed());
}

void UiSystem::Collect(std::vector<Drawable>& out) const {
  out.clear();
  Engine& engine = Engine::Get();
  if (!scanned_) {  // canvases made before this system was added
    scanned_ = true;
    for (Canvas* c : engine.FindObjectsOfType<Canvas>(true))
      if (canvasSet_.insert(c->id().packed()).second) canvases_.push_back(c->id());
  }
  std::vector<Group> groups;
  size_t seq = 0;
  // Must run before the loop below, which uses the resolved pointer without a null check.
  std::erase_if(canvases_, [&](ObjectId id) {
    if (detail::ResolveObject(id)) return false;
    canvasSet_.erase(id.packed());
    return true;
  });
  for (ObjectId id : canvases_) {
    auto* c = static_cast<Canvas*>(detail::ResolveObject(id));
    if (!c->isActiveAndEnabled() || !c->isRootCanvas() || c->gameObject().isTemplate()) continue;
    // Roots take their seq before any nested canvas does, so at equal sortingOrder a nested canvas
    // draws above the roots of its kind (world or screen).
    Group g{&c->gameObject(), c, c->renderMode == RenderMode::WorldSpace, c->sortingOrder, seq++, false, {}, {}, true};
    if (g.world) g.ctx.worldAnchor = c->transform().position();
    groups.push_back(g);
  }

  struct Item {
    size_t group;
    size_t begin, end;  // range in `out`
  };
  std::vector<Item> items;
  std::vector<Graphic*> graphics;

  // Adds one object's graphics and then its children's. ctx and blocks are passed by value, so
  // what a child changes does not reach its siblings. `graphics` works as a shared stack: each
  // call uses only the tail from firstGraphic and trims it before recursing or returning.
  auto visit = [&](auto& self, GameObject& go, size_t gi, const UiLayout* parent, UiEmitContext ctx, bool blocks,
                   bool isRoot) -> void {
    if (!go.activeInHierarchy()) return;
    const RectTransform* rt = nullptr;
    const Canvas* canvas = nullptr;
    size_t firstGraphic = graphics.size();
    for (const auto& comp : go.components()) {
      uint8_t k = KindOf(*comp);
      if (!k) continue;
      if (k & kKindRect) rt = static_cast<const RectTransform*>(comp.get());
      if (k & kKindCanvas) canvas = static_cast<const Canvas*>(comp.get());
      if ((k & kKindGraphic) && comp->enabled()) graphics.push_back(static_cast<Graphic*>(comp.get()));
    }
    // Postpones the whole subtree to a group of its own and drops the graphics just gathered,
    // which that group's visit gathers again. isRoot keeps that later visit from postponing the
    // same canvas once more.
    if (!isRoot && canvas && canvas->enabled() && canvas->overrideSorting) {
      graphics.resize(firstGraphic);
      Group ng = groups[gi];
      ng.root = &go;
      ng.canvas = canvas;
      ng.sortingOrder = canvas->sortingOrder;
      ng.seq = seq++;
      ng.hasParent = parent != nullptr;
      if (parent) ng.parentLayout = *parent;
      ng.ctx = ctx;
      ng.blocks = blocks;
      groups.push_back(ng);
      return;
    }
    UiLayout layout;
    if (rt) layout = parent ? rt->ComputeLayout(parent) : rt->ComputeRootLayout(canvas);
    else if (parent) layout = *parent;
    else {
      graphics.resize(firstGraphic);
      return;  // a root needs a RectTransform
    }
    // A second pass, because a mask needs the finished layout. It runs before the graphics are
    // stored, so a group or mask also affects graphics on its own object. Alphas multiply: 0.5
    // inside 0.5 gives 0.25. Once blocks is false, nothing deeper turns it back on.
    for (const auto& comp : go.components()) {
      uint8_t k = KindOf(*comp);
      if (!(k & (kKindGroup | kKindMask)) || !comp->enabled()) continue;
      if (k & kKindGroup) {
        auto* cg = static_cast<const CanvasGroup*>(comp.get());
        ctx.alpha *= std::clamp(cg->alpha, 0.0f, 1.0f);
        if (!cg->blocksRaycasts) blocks = false;
      }
      if (k & kKindMask) ctx.clip = Intersect(ctx.clip, layout.screen);
    }
    for (size_t i = firstGraphic; i < graphics.size(); ++i) out.push_back({graphics[i], layout, ctx, blocks, layout.world});
    graphics.resize(firstGraphic);
    for (Transform* ch : go.transform().children()) self(self, ch->gameObject(), gi, &layout, ctx, blocks, false);
  };

  for (size_t gi = 0; gi < groups.size(); ++gi) {  // groups may grow while visiting
    // A copy, because visit may grow groups and move its elements while g.parentLayout is still
    // being pointed to.
    Group g = groups[gi];
    size_t begin = out.size();
    visit(visit, *g.root, gi, g.hasParent ? &g.parentLayout : nullptr, g.ctx, g.blocks, true);
    items.push_back({gi, begin, out.size()});
  }
  std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    const Group& ga = groups[a.group];
    const Group& gb = groups[b.group];
    if (ga.world != gb.world) return ga.world;  // world-space first (drawn under)
    if (ga.sortingOrder != gb.sortingOrder) return ga.sortingOrder < gb.sortingOrder;
    return ga.seq < gb.seq;
  });
  // Items were added in group order, so if each still sits at its group's index, out is already
  // right and the copy is skipped.
  bool sorted = true;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].group != i) sorted = false;
  if (sorted) return;
  std::vector<Drawable> ordered;
  ordered.reserve(out.size());
  for (const Item& it : items)
    for (size_t i = it.begin; i < it.end; ++i) ordered.push_back(out[i]);
  out.swap(ordered);
}

const UiDrawList& UiSystem::DrawList() {
  Collect(scratch_);
  list_.cmds.clear();
  for (const Drawable& d : scratch_) {
    // Fully faded graphics are dropped from drawing only; Raycast does not look at alpha, so they
    // can still take hits.
    if (d.ctx.alpha <= 0) continue;
    d.graphic->Emit(list_, d.layout, d.ctx);
  }
  return list_;
}

GameObject* UiSystem::Raycast(Vector2 p) {
  Collect(scratch_);
  for (auto it = scratch_.rbegin(); it != scratch_.rend(); ++it) {
    const Drawable& d = *it;
    // A graphic that fails a test is passed over, which lets the pointer reach what lies beneath
    // it.
    if (d.world || !d.blocksRaycasts || !d.graphic->raycastTarget) continue;
    if (!d.layout.screen.Contains(p)) continue;
    if (d.ctx.clip && !d.ctx.clip->Contains(p)) continue;
    return &d.graphic->gameObject();
  }
  return nullptr;
}

namespace {

// Nearest object from `go` up the hierarchy with an active component handling `bit`.
GameObject* FindHandler(GameObject* go, uint32_t bit) {
  for (Transform* t = go ? &go->transform() : nullptr; t; t = t->parent()) {
    GameObject& o = t->gameObject();
    for (const auto& c : o.components())
      if ((c->callbackMask() & bit) && c->isActiveAndEnabled()) return &o;
  }
  return nullptr;
}

ObjectId IdOf(GameObject* go) { return go ? go->id() : ObjectId{}; }

// Calls `fn` on every active component of the object that handles `bit`. The list is
// taken first: a callback may add components or destroy the object.
template <class Fn>
void Send(ObjectId target, uint32_t bit, Fn fn) {
  auto* go = dynamic_cast<GameObject*>(detail::ResolveObject(target));
  if (!go) return;
  std::vector<ObjectId> ids;
  for (const auto& c : go->components())
    if (c->callbackMask() & bit) ids.push_back(c->id());
  for (ObjectId id : ids) {
    auto* c = dynamic_cast<Component*>(detail::ResolveObject(id));
    if (c && c->isActiveAndEnabled()) fn(*c);
  }
}

}  // namespace

float UiSystem::PixelScale() const {
  Engine* e = Engine::Current();
  float s = e ? e->display().pixelScale : 1.0f;
  return s > 0 ? s : 1.0f;
}

// Runs a small state machine per pointer id: an entry in pointers_ lives from down to up, and
// moves or ups without one are ignored.
void UiSystem::Dispatch(const InputEvent& e) {
  PointerEventData data;
  data.pointerId = e.pointerId;
  data.position = e.position;
  switch (e.type) {
    case InputEventType::PointerDown: {
      if (pointers_.count(e.pointerId)) return;  // already down
      GameObject* hit = Raycast(e.position);
      PointerState st;
      st.position = st.pressPosition = e.position;
      // Either bit qualifies, so down and up go to the same object even if it handles just one of
      // them.
      st.pressTarget = IdOf(FindHandler(hit, kCbPointerDown | kCbPointerUp));
      st.clickTarget = IdOf(FindHandler(hit, kCbPointerClick));
      st.dragTarget = IdOf(FindHandler(hit, kCbDrag));
      pointers_[e.pointerId] = st;
      data.pressPosition = e.position;
      Send(st.pressTarget, kCbPointerDown, [&](Component& c) { c.OnPointerDown(data); });
      break;
    }
    case InputEventType::PointerMove: {
      auto it = pointers_.find(e.pointerId);
      if (it == pointers_.end()) return;  // hovering: no widget uses it
      PointerState& st = it->second;
      data.delta = e.position - st.position;
      data.pressPosition = st.pressPosition;
      st.position = e.position;
      if (data.delta == Vector2{}) return;
      st.dragging = true;
      data.dragging = true;
      // Copied out because a callback may end this pointer and invalidate st, which is not used
      // after the first Send.
      ObjectId drag = st.dragTarget;
      // A real drag handed to another object (a list under a button) ends the press:
      // the button is released and will not click.
      if (st.pressTarget.valid() && drag.valid() && drag != st.pressTarget &&
          (e.position - st.pressPosition).magnitude() > kDragThreshold * PixelScale()) {
        // The targets are cleared before the callback, so later moves cannot end the same press
        // twice. The distance is measured from the press point: at pixelScale 2 it must exceed 20
        // pixels.
        ObjectId press = st.pressTarget;
        st.pressTarget = {};
        st.clickTarget = {};
        Send(press, kCbPointerUp, [&](Component& c) { c.OnPointerUp(data); });
      }
      Send(drag, kCbDrag, [&](Component& c) { c.OnDrag(data); });
      break;
    }
    case InputEventType::PointerUp: {
      auto it = pointers_.find(e.pointerId);
      if (it == pointers_.end()) return;
      // Copied and erased first, so callbacks already see this pointer as up.
      PointerState st = it->second;
      pointers_.erase(it);
      data.delta = e.position - st.position;
      data.pressPosition = st.pressPosition;
      data.dragging = st.dragging;
      // Movement since the last move event is sent as a final drag, so no part of the path is
      // lost; zeroing delta then keeps the up and click from reporting it again.
      if (data.delta != Vector2{} && st.dragTarget.valid()) {
        Send(st.dragTarget, kCbDrag, [&](Component& c) { c.OnDrag(data); });
        data.delta = {};
      }
      Send(st.pressTarget, kCbPointerUp, [&](Component& c) { c.OnPointerUp(data); });
      if (st.clickTarget.valid()) {
        // Collected afresh, since the up callback may have changed what lies under the pointer.
        GameObject* upHit = Raycast(e.position);
        if (IdOf(FindHandler(upHit, kCbPointerClick)) == st.clickTarget)
          Send(st.clickTarget, kCbPointerClick, [&](Component& c) { c.OnPointerClick(data); });
      }
      break;
    }
    default: break;
  }
}

// Sends down, up and click itself instead of going through Dispatch, so pointers_ is not touched
// and no drag is produced.
std::string UiSystem::Press(std::string_view name) {
  Engine& engine = Engine::Get();
  GameObject* target = nullptr;
  for (GameObject* go : engine.AllObjects())
    if (go->name == name && go->activeInHierarchy() && go->GetComponent<RectTransform>()) {
      target = go;
      break;
    }
  if (!target) return "no active widget named \"" + std::string(name) + "\"";
  GameObject* down = FindHandler(target, kCbPointerDown | kCbPointerUp);
  GameObject* click = FindHandler(target, kCbPointerClick);
  if (!down && !click) return "widget \"" + std::string(name) + "\" takes no presses";
  UiLayout layout = target->GetComponent<RectTransform>()->ComputeLayout();
  const UiRect& r = layout.screen;
  Vector2 centre{r.x + r.width / 2, r.y + r.height / 2};
  if (!layout.world) {
    // As a tap there would: something else on top takes it.
    GameObject* hit = Raycast(centre);
    if (!hit) return "widget \"" + std::string(name) + "\" takes no pointer hits at its centre";
    // Compares handlers, not objects: hitting a label inside a button resolves to the same button
    // and counts as reaching it.
    if (FindHandler(hit, kCbPointerDown | kCbPointerUp) != down || FindHandler(hit, kCbPointerClick) != click)
      return "widget \"" + std::string(name) + "\" is covered at its centre by \"" + hit->name + "\"";
  }
  PointerEventData data;
  data.pointerId = kPressPointerId;
  data.position = data.pressPosition = centre;
  ObjectId downId = IdOf(down), clickId = IdOf(click);
  Send(downId, kCbPointerDown, [&](Component& c) { c.OnPointerDown(data); });
  Send(downId, kCbPointerUp, [&](Component& c) { c.OnPointerUp(data); });
  Send(clickId, kCbPointerClick, [&](Component& c) { c.OnPointerClick(data); });
  return "";
}

bool UiSystem::DispatchBack(InputSystem& input) {
  if (!input.backPressed()) return false;
  Collect(scratch_);
  // The topmost panel: the one whose first graphic comes last in the draw order (a panel
  // nested in another starts after it; a later sibling draws over the whole earlier one).
  BackHandler* top = nullptr;
  size_t topFirst = 0;
  // Ranks each handler by its first graphic only. If panel A owns graphics 0 and 5 and panel B
  // owns 3, A is ranked 0 and B 3, so B wins although A draws last.
  std::unordered_set<uint64_t> seen;
  for (size_t i = 0; i < scratch_.size(); ++i) {
    if (scratch_[i].world) continue;
    for (Transform* t = &scratch_[i].graphic->transform(); t; t = t->parent()) {
      BackHandler* h = t->gameObject().GetComponent<BackHandler>();
      if (!h || !h->isActiveAndEnabled() || !seen.insert(h->id().packed()).second) continue;
      if (!top || i >= topFirst) {
        top = h;
        topFirst = i;
      }
    }
  }
  if (!top) return false;
  // The press is used up before the callback runs, and also when onBack is empty, so a panel
  // without a callback still absorbs it.
  input.TakeBack();
  if (top->onBack) {
    std::function<void()> fn = top->onBack;  // the call may destroy the panel
    fn();
  }
  return true;
}

void UiSystem::BeginFrame(Engine& engine) {
  // A screen canvas's scale is its scale factor, as game code reads it from the canvas
  // object's Transform.
  if (!scanned_) {
    std::vector<Drawable> ignored;
    Collect(ignored);  // finds the canvases made before this system
  }
  for (ObjectId id : canvases_) {
    auto* c = static_cast<Canvas*>(detail::ResolveObject(id));
    if (!c || !c->isActiveAndEnabled() || c->renderMode != RenderMode::ScreenSpaceOverlay || !c->isRootCanvas())
      continue;
    float s = c->scaleFactor();
    Vector3 want{s, s, 1};
    if (c->transform().localScale() != want) c->transform().SetLocalScale(want);
  }
  InputSystem* input = engine.GetSystem<InputSystem>();
  if (!input) return;
  for (const InputEvent& e : input->pointerEvents()) Dispatch(e);
  for (const InputEvent& e : input->pressEvents()) {
    std::string err = Press(e.key);
    if (!err.empty()) Log::Error("press: " + err);
  }
  DispatchBack(*input);
}

// Calling it again adds nothing and returns the same two systems, which the engine owns.
UiSystems InstallUi(Engine& engine) {
  InputSystem* input = engine.GetSystem<InputSystem>();
  if (!input) input = &engine.AddSystem(std::make_unique<InputSystem>());
  UiSystem* ui = engine.GetSystem<UiSystem>();
  if (!ui) ui = &engine.AddSystem(std::make_unique<UiSystem>());
  return {*input, *ui};
}

}  // namespace ts
