/*
 * Answers the console's own options, --help, -h and --version, and supplies their texts. argv[0]
 * is skipped as the program name, and the first match wins, so "--version --help" gives Version.
 */
#include "app/console_command_line.h"

#include <string_view>

ConsoleInfo ConsoleInfoRequested(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--help" || argument == "-h") return ConsoleInfo::Help;
        if (argument == "--version") return ConsoleInfo::Version;
    }
    return ConsoleInfo::None;
}

std::string ConsoleUsage() {
    return R"(Usage: zav-test-viewer [Qt options]

The ZAV Test Viewer: a desktop test console for networked supervision Devices.

Options:
  --help       this text
  --version    the version

Qt's own options (for example -platform offscreen, -style NAME) are passed on to Qt.
The environment variable KVRNET_DEVICE_PORT replaces the Devices' UDP port 65280.
)";
}

// ZAV_VERSION must expand to a string literal, because it is joined to the prefix at compile time.
std::string ConsoleVersionLine() { return "zav-test-viewer " ZAV_VERSION; }
