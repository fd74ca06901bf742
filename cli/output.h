// Where things go: data on stdout, diagnostics on stderr, progress on stderr only when it is a
// terminal (and not --quiet).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "cli/common_options.h"

void PrintLine(const std::string& line);
// One JSON document on one line.
void PrintJson(const nlohmann::json& document);
void Diagnostic(const std::string& line);
void Progress(const CommonOptions& options, const std::string& line);
