#include "cli/output.h"

#include <unistd.h>

#include <iostream>

void PrintLine(const std::string& line) { std::cout << line << '\n'; }

void PrintJson(const nlohmann::json& document) {
    // Texts from the Device may hold bytes that are no UTF-8; they are replaced, not fatal.
    std::cout << document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

void Diagnostic(const std::string& line) { std::cerr << line << '\n'; }

void Progress(const CommonOptions& options, const std::string& line) {
    if (!options.quiet && isatty(STDERR_FILENO) != 0) std::cerr << line << '\n';
}
