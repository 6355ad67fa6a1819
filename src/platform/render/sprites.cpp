/*
 * Holds the sprite name tables; the full list appends the icon list to the basic shapes, so an
 * icon added there shows up in both.
 */
#include "platform/render/sprites.h"

namespace ts {

const std::vector<std::string>& IconSpriteNames() {
  static const std::vector<std::string> names = {"star",     "heart",  "cross",     "shield", "bolt",
                                                 "crosshair", "chevrons", "magnet", "snowflake", "flame",
                                                 "hourglass", "burst", "drone",     "dome"};
  return names;
}

const std::vector<std::string>& SpriteNames() {
  // Built on the first call; later calls share the same vector.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v = {"circle", "knob", "dot", "ring", "rounded", "panel", "button", "arrow", "marker"};
    for (const std::string& n : IconSpriteNames()) v.push_back(n);
    return v;
  }();
  return names;
}

}  // namespace ts
