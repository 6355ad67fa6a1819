#pragma once
// The names the input system uses for keys (SDL's key names, lower case), gamepad axes
// and gamepad buttons (SDL's game controller names), so that a script or a binding can
// be checked before it runs.
#include <string_view>

namespace ts {

bool IsKeyName(std::string_view name);
bool IsAxisName(std::string_view name);
bool IsButtonName(std::string_view name);

}  // namespace ts
