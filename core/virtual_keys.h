// Windows virtual-key codes, the numbers the key handlers and the hot-key
// table speak in.
#pragma once

namespace zuduze::vk {
inline constexpr int Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Alt = 18, Escape = 27;
inline constexpr int PageUp = 33, PageDown = 34, Home = 36, Left = 37, Up = 38, Right = 39, Down = 40;
inline constexpr int F1 = 112, F4 = 115, F11 = 122, F12 = 123;
inline constexpr int Add = 107, Subtract = 109, Oem2 = 191;
}  // namespace zuduze::vk
