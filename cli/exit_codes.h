// What zav-cli's exit status means; --help lists the same table.
#pragma once

enum ExitCode : int {
    kExitDone = 0,
    kExitUsage = 2,        // bad option, address or value; nothing was sent
    kExitNoReply = 3,      // no reply in time
    kExitDeviceError = 4,  // the Device answered with an error status
    kExitFaults = 5,       // faults found (qa always, results with --fail-on-fault)
    kExitFile = 6,         // a file could not be read, written or is not the console's XML
};

inline constexpr const char* kExitCodeHelp =
    "Exit codes:\n"
    "  0  done\n"
    "  2  usage error (bad option, address or value; nothing sent)\n"
    "  3  no reply in time\n"
    "  4  Device answered with an error status\n"
    "  5  faults found (qa always, results with --fail-on-fault)\n"
    "  6  file error\n";
