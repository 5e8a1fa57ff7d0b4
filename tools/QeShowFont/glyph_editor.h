// The glyph editor (tree 9).
#pragma once
#include "tools/QeShowFont/editor_state.h"
