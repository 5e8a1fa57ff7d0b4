// What the pointing code includes together; the icon layout's margin it
// stood in for is the desktop grid's top reserve now (server/render/icon_grid.h).
#pragma once

#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
