/*
 * Answers whether a name belongs to one of three fixed vocabularies: keys, gamepad axes and
 * gamepad buttons. Each vocabulary is a compile-time table with its own lookup, so the same word
 * may be valid in more than one: "a" is both a key and a gamepad button. Matching is exact and
 * case-sensitive, with no trimming or folding here, so a caller has to lower-case its input first.
 * The key table is searched by bisection and depends on its order; the two short tables are
 * scanned and may be in any order.
 */
#include "platform/ui/input_names.h"

#include <algorithm>
#include <iterator>

namespace ts {

namespace {

// Every name SDL gives a key on a standard keyboard layout, lower-cased as the window
// backend reports them. Sorted.
constexpr std::string_view kKeys[] = {
    "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/", "0", "1", "2", "3", "4", "5",
    "6", "7", "8", "9", ":", ";", "<", "=", ">", "?", "@", "[", "\\", "]", "^", "_", "`", "a", "ac back",
    "ac bookmarks", "ac forward", "ac home", "ac refresh", "ac search", "ac stop", "again", "alterase",
    "app1", "app2", "application", "audiofastforward", "audiomute", "audionext", "audioplay", "audioprev",
    "audiorewind", "audiostop", "b", "backspace", "brightnessdown", "brightnessup", "c", "calculator", "call",
    "cancel", "capslock", "clear", "clear / again", "computer", "copy", "crsel", "currencysubunit",
    "currencyunit", "cut", "d", "decimalseparator", "delete", "displayswitch", "down", "e", "eject", "end",
    "endcall", "escape", "execute", "exsel", "f", "f1", "f10", "f11", "f12", "f13", "f14", "f15", "f16",
    "f17", "f18", "f19", "f2", "f20", "f21", "f22", "f23", "f24", "f3", "f4", "f5", "f6", "f7", "f8", "f9",
    "find", "g", "h", "help", "home", "i", "insert", "j", "k", "kbdillumdown", "kbdillumtoggle", "kbdillumup",
    "keypad !", "keypad #", "keypad %", "keypad &", "keypad &&", "keypad (", "keypad )", "keypad *",
    "keypad +", "keypad +/-", "keypad ,", "keypad -", "keypad .", "keypad /", "keypad 0", "keypad 00",
    "keypad 000", "keypad 1", "keypad 2", "keypad 3", "keypad 4", "keypad 5", "keypad 6", "keypad 7",
    "keypad 8", "keypad 9", "keypad :", "keypad <", "keypad =", "keypad = (as400)", "keypad >", "keypad @",
    "keypad ^", "keypad a", "keypad b", "keypad backspace", "keypad binary", "keypad c", "keypad clear",
    "keypad clearentry", "keypad d", "keypad decimal", "keypad e", "keypad enter", "keypad f",
    "keypad hexadecimal", "keypad memadd", "keypad memclear", "keypad memdivide", "keypad memmultiply",
    "keypad memrecall", "keypad memstore", "keypad memsubtract", "keypad octal", "keypad space", "keypad tab",
    "keypad xor", "keypad {", "keypad |", "keypad ||", "keypad }", "l", "left", "left alt", "left ctrl",
    "left gui", "left shift", "m", "mail", "mediaselect", "menu", "modeswitch", "mute", "n", "numlock", "o",
    "oper", "out", "p", "pagedown", "pageup", "paste", "pause", "power", "printscreen", "prior", "q", "r",
    "return", "right", "right alt", "right ctrl", "right gui", "right shift", "s", "scrolllock", "select",
    "separator", "sleep", "softleft", "softright", "space", "stop", "sysreq", "t", "tab",
    "thousandsseparator", "u", "undo", "up", "v", "volumedown", "volumeup", "w", "www", "x", "y", "z", "{",
    "|", "}", "~",
};

// A new axis can go anywhere here, because the lookup scans the whole table.
constexpr std::string_view kAxes[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};

// Not sorted ("x", "y", then "back"), so a binary search over this table would miss entries.
constexpr std::string_view kButtons[] = {"a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick",
                                         "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright",
                                         "misc1", "paddle1", "paddle2", "paddle3", "paddle4", "touchpad"};

}  // namespace

// The bisection needs kKeys in plain byte order, which is not numeric order: "f10" to "f19" come
// before "f2". An entry added out of place could make itself or its neighbours unfindable. "W" and
// the empty string give false.
bool IsKeyName(std::string_view name) { return std::binary_search(std::begin(kKeys), std::end(kKeys), name); }

// Reaching the end of the table means the name is unknown.
bool IsAxisName(std::string_view name) { return std::find(std::begin(kAxes), std::end(kAxes), name) != std::end(kAxes); }

// Linear for the same reason as the axis lookup; the key "ac back" is not a button name, while
// "back" is.
bool IsButtonName(std::string_view name) {
  return std::find(std::begin(kButtons), std::end(kButtons), name) != std::end(kButtons);
}

}  // namespace ts
