// The software renderer's state that lives between calls: its point buffer
// and the surface it keeps, released at shutdown.
#pragma once

namespace qe {

struct display_rec;

// The surface the renderer keeps between calls; null while it keeps none.
display_rec*& render_context();

// Frees the point buffer (its count cleared) and then the context: its
// pixels, its row and alpha tables and the record. A null context frees only
// the point buffer.
void free_render_context(display_rec* context);

}  // namespace qe
