// Stand-ins for the middleware adapters and the simulation: every attach
// answers "Function not available" and the variables stay as they are.
#include "library/hmi/standin_middleware.h"

extern "C" {

QE_API int HMI_AttachGamma(const char*, int32_t, int32_t) { return HMI_ERR_NOT_AVAILABLE; }

QE_API int HMI_AttachLogiCAD(const char*, int32_t, const char*, const char*, int32_t) { return HMI_ERR_NOT_AVAILABLE; }

QE_API void HMI_PrepareSimulation(hmi_project*, int32_t) {}

}  // extern "C"
