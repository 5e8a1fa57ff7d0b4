/* The client library's API: every program includes this header. */
#ifndef SARVINT9_H
#define SARVINT9_H

/* Generated sources (resource libraries) call sprintf, strlen, strcmp and
   memcpy with only this header included. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qe_export.h"
#include "qe_types.h"

#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/core/fifo.h"
#include "library/transport/api_area.h"
#include "library/trace/debug_channel.h"
#include "library/text/text.h"
#include "library/transport/commands.h"
#include "library/files/files.h"
#include "library/trace/trace.h"
#include "library/compression/gzip.h"
#include "library/resources/design_file.h"
#include "library/images/bitmap.h"
#include "library/images/icon.h"
#include "library/events/events.h"
#include "library/transport/messages.h"
#include "library/resources/resources.h"
#include "library/resources/languages.h"
#include "library/connection/connect.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/objects/colors.h"
#include "library/objects/dialogs.h"
#include "library/objects/color_select.h"
#include "library/core/programs.h"
#include "library/connection/error_report.h"
#include "library/files/dirs.h"
#include "library/files/serial.h"
#include "library/vectors/vector.h"
#include "library/hmi/hmi.h"
#include "library/objects/popups.h"
#include "library/desktop/shell_objects.h"
#include "library/desktop/file_selector.h"
#include "library/desktop/editors.h"
#include "library/objects/lists.h"
#include "library/objects/choices.h"
#include "library/vectors/graphic.h"
/* Last: the names without A or W ending. */
#include "library/text/tchar.h"

#endif
