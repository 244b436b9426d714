// Key codes, shift states and mouse buttons as the game sees them.
#pragma once

#include <Qt>

#include <optional>

namespace rt {

enum class MouseButton { Left = 1, Right = 2, Middle = 4 };
inline constexpr int KeyCodeCtrl = 17;

// The key code the game sees for a Qt key: 17 for Ctrl, 16 Shift, 18 Alt, the ASCII code
// for digits and capital letters, and the usual codes of the editing keys; 0 for others.
[[nodiscard]] int keyCodeOf(int qtKey);

// The shift state of a key or mouse event: 1 Shift, 2 Ctrl, 4 Alt, added up.
[[nodiscard]] int shiftStateOf(Qt::KeyboardModifiers modifiers);

// The game's code for a mouse button; none for the buttons it does not know.
[[nodiscard]] std::optional<MouseButton> mouseButtonOf(Qt::MouseButton button);

} // namespace rt
