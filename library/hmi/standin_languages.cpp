// Stand-ins for the runtime's languages: no language directories are found.
#include "library/hmi/standin_languages.h"

#include "library/resources/languages.h"

extern "C" {

QE_API hmi_language* HMI_EnumLanguages(const char*, int32_t* count, int32_t) {
  if (count) *count = 0;
  return nullptr;
}

QE_API int HMI_SelectLanguage(int32_t resource_id, int32_t, int32_t) { return qe_get_language(resource_id); }

QE_API void hmi_set_project_language(hmi_project*, int32_t, const hmi_language*) {}

QE_API void hmi_apply_language(const hmi_language*) {}

}  // extern "C"
