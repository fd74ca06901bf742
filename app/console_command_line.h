// The options the console answers itself, before any window opens, so that they work without a
// display: --help and --version. Every other argument is left to Qt (e.g. -platform).
#pragma once

#include <string>

enum class ConsoleInfo { None, Help, Version };

// The first of --help, -h or --version among argv[1..argc-1]; None when there is neither.
ConsoleInfo ConsoleInfoRequested(int argc, const char* const* argv);

std::string ConsoleUsage();
std::string ConsoleVersionLine();  // "zav-test-viewer 2.9"
