// What the system asks of "the Windows version": one fixed profile of a
// current Windows, so that every version-dependent choice takes its modern
// branch, and the kernel's release for the banner line.
#pragma once
#include <string>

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
// uname's release ("6.1.0-13-amd64"), empty when unknown.
std::string kernel_release();

}  // namespace qe::platform
