/* The client library's API: every program includes this header. */
#ifndef SARVINT9_H
#define SARVINT9_H

#include "qe_export.h"
#include "qe_types.h"

#include "heap.h"
#include "modules.h"
#include "signals.h"
#include "fifo.h"
#include "api_area.h"
#include "debug_channel.h"
#include "text.h"
#include "commands.h"
#include "files.h"
#include "trace.h"
#include "gzip.h"
#include "design_file.h"
#include "bitmap.h"
#include "icon.h"
#include "events.h"
#include "messages.h"
#include "resources.h"
#include "languages.h"
#include "connect.h"
#include "programs.h"
#include "error_report.h"
#include "dirs.h"
#include "serial.h"
#include "vector.h"

#endif
