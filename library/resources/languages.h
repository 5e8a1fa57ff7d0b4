/* Languages: the table of language codes and ids, the task's cached language
 * and the callback that reloads a task's resources when its language changes.
 * Ids: low byte the base language, high byte the variant. */
#ifndef QE_LANGUAGES_H
#define QE_LANGUAGES_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* The event code of a language change. */
#define QE_LANGUAGE_EVENT 65457

/* Id of the first table row whose code equals `code` ignoring case; -1 none. */
QE_API int qe_get_lang_id(const char* code);
/* Code (the resources' directory name) of the first row with `id`; null none. */
QE_API const char* qe_get_lang_dir(int id);
/* Language of resource `rsc` (command 39); -1 = the task's, which is cached
 * until a language change drops it. */
QE_API int qe_get_language(int rsc);
/* The language-change callback: `event` is the 96-byte Qe_event of event
 * 65457 whose mode field names the new language, or null for the task's own
 * language. Reloads every resource of the task in the new language; 0. */
QE_API int qe_default_language_proc(const void* event);

QE_END_DECLS

#ifdef __cplusplus
namespace qe {
// Drops the cached task language (qe_set_language, a language change, the end
// of the connection call it).
void forget_cached_language();
// The callback the connection installs for resource 255, tree 255, event
// QE_LANGUAGE_EVENT once the event callbacks exist.
using LanguageProc = int (*)(const void* event);
inline LanguageProc language_change_callback() { return &qe_default_language_proc; }
}  // namespace qe
#endif

#endif
