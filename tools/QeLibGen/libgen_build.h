// QeLibGen's command line: "-make=" and "-build=" rebuild a library source
// from the component names it holds, without any server connection.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qe {

using LibGenPrint = std::function<void(const std::string&)>;

// Builds the library source at `path` from `names` (compression on). Messages
// go to print. False, and no file written, when a component cannot be read,
// a name cannot be written, or the file cannot be created.
bool libgen_build(const std::string& path, const std::vector<std::string>& names, const LibGenPrint& print);

// Runs the command line (arguments after the program name); the exit code.
int libgen_command_line(const std::vector<std::string>& args, const LibGenPrint& print);

}  // namespace qe
