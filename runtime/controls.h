// The controls of the window, as a thin layer over Qt widgets: places and sizes in twips,
// colours as stored codes, fonts by their design names, and the events the game handles.
// One header for all of them; each kind of control has its own.
#pragma once

#include "runtime/buttons.h"
#include "runtime/colour.h"
#include "runtime/fonts.h"
#include "runtime/keys.h"
#include "runtime/picturebox.h"
#include "runtime/textbox.h"
#include "runtime/timer.h"
#include "runtime/twips.h"
#include "runtime/vectoricon.h"
