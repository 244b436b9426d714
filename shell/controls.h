// The controls of the window, as a thin layer over Qt widgets: places and sizes in twips,
// colours as stored codes, fonts by their design names, and the events the game handles.
// One header for all of them; each kind of control has its own.
#pragma once

#include "shell/buttons.h"
#include "shell/colour.h"
#include "shell/fonts.h"
#include "shell/keys.h"
#include "shell/picturebox.h"
#include "shell/textbox.h"
#include "shell/timer.h"
#include "shell/twips.h"
#include "shell/vectoricon.h"
