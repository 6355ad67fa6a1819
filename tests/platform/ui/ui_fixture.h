#pragma once
// Widget tests: a headless engine with the input and widget systems, and builders for
// canvases and widgets.
#include <string>

#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_system.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {

class UiFixture : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    UiSystems s = InstallUi(*engine);
    input = &s.input;
    ui = &s.ui;
  }

  GameObject* MakeCanvas(const std::string& name, int sortingOrder = 0) {
    GameObject* go = engine->CreateObject(name);
    go->AddComponent<Canvas>()->sortingOrder = sortingOrder;
    return go;
  }
  /// A widget with an image of its own, `size` canvas units, centred on its anchor unless
  /// told otherwise.
  RectTransform* MakeWidget(const std::string& name, GameObject* parent, Vector2 anchoredPos, Vector2 size,
                            Vector2 anchor = {0, 0}, Vector2 pivot = {0, 0}) {
    GameObject* go = engine->CreateObject(name, &parent->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->pivot = pivot;
    rt->anchoredPosition = anchoredPos;
    rt->sizeDelta = size;
    go->AddComponent<Image>();
    return rt;
  }
  /// Pointer in pixels, origin bottom-left, applied on the next frame.
  void Pointer(InputEventType type, int id, Vector2 p) {
    input->Queue({.type = type, .key = "", .pointerId = id, .position = p});
  }
  void PointerFrame(InputEventType type, int id, Vector2 p) {
    Pointer(type, id, p);
    Frames(1);
  }

  InputSystem* input = nullptr;
  UiSystem* ui = nullptr;
};

}  // namespace ts::testing
