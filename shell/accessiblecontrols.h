// How the controls present themselves to assistive technology.
#pragma once

namespace rt {

// Makes text boxes, buttons and picture boxes known to assistive technology by interfaces
// that keep the controls' rules: a locked text box is read-only and refuses every edit, and
// a control the player cannot see takes no action (no press, no focus, no edit). Runs once;
// later calls do nothing.
void installAccessibleControls();

} // namespace rt
