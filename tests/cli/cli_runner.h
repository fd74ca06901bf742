// Runs zav-cli as a child process with a time limit and collects stdout, stderr, the exit code
// and how long it took.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct CliRun {
    int exitCode = -1;  // -1: did not start, was killed or did not end in time
    std::string out;
    std::string err;
    std::chrono::milliseconds elapsed{0};
};

// Arguments after the program name; the run is killed after timeoutMs.
CliRun RunCli(const std::vector<std::string>& args, int timeoutMs = 20000);

// Lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);
