// What the session asks of the middleware adapters and the simulation, which
// are still being built; standin_middleware.cpp answers until then.
#pragma once
#include "library/hmi/hmi.h"

extern "C" {
// Attaches the Gamma runtime; 65545 (not available yet).
QE_API int HMI_AttachGamma(const char* host, int32_t port, int32_t flags);
// Attaches the logiCAD runtime; 65545 (not available yet).
QE_API int HMI_AttachLogiCAD(const char* host, int32_t port, const char* user, const char* password, int32_t flags);
// Turns the variables of a middleware class into local ones (does nothing yet).
QE_API void HMI_PrepareSimulation(hmi_project* project, int32_t class_bit);
}
