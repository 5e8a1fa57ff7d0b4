// What the system asks of "the Windows version": one fixed profile of a
// current Windows, so that every version-dependent choice takes its modern
// branch, and the kernel's release for the banner line.
#pragma once
#include <string>

#include "platform/geometry.h"

namespace qe::platform {

struct VersionProfile {
  int major = 6;        // GetVersion: a program without a manifest sees 6.2
  int minor = 2;
  int true_major = 10;  // RtlGetVersion
  int true_minor = 0;
  int build = 19045;
  int platform_id = 2;  // NT
};

VersionProfile version_profile();
// Flat menus are offered from 16 bits per pixel on.
bool flat_menus(int depth);
// The system colours of the profile by Windows colour index (COLOR_MENU 4,
// ...); false for an index the profile has no colour for.
bool system_color(int index, Rgb* out);
// GetSystemMetrics of the profile (SM_CYCAPTION 4, SM_CYMENU 15, ...); 0 unknown.
int system_metric(int index);
// NONCLIENTMETRICS.iMenuHeight of the profile.
int menu_item_height();

// uname's release ("6.1.0-13-amd64"), empty when unknown.
std::string kernel_release();

}  // namespace qe::platform
