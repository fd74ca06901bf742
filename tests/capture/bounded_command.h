// Runs a program with a time limit and collects what it writes to stdout (stderr is dropped).
#pragma once

#include <optional>
#include <string>
#include <vector>

// The full path of `name` found on PATH, or empty.
std::string FindOnPath(const std::string& name);

// argv[0] is the program's path. Returns its stdout once it has exited with code 0; nothing when
// it could not start, failed, or was still running after timeoutMs (it is then killed).
std::optional<std::string> RunBounded(const std::vector<std::string>& argv, int timeoutMs);
