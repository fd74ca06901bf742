// zav-cli: every Device operation of the console from the command line, without Qt.
#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/address.h"
#include "cli/command_context.h"
#include "cli/exit_codes.h"
#include "cli/pcap_capture.h"

// Besides printing the error, the usage code is stored in the context, and main returns it in
// place of the action's own code.
std::optional<DeviceAddr> AddressArgument(const std::string& text, CommandContext& context) {
    std::string error;
    const std::optional<DeviceAddr> address = ParseDeviceAddress(text, error);
    if (!address) {
        std::cerr << "zav-cli: " << error << '\n';
        context.exitCode = kExitUsage;
    }
    return address;
}

int main(int argc, char** argv) {
    CLI::App app{"zav-cli: ZAV Test Viewer operations on a supervision Device", "zav-cli"};
    app.footer(kExitCodeHelp);
    app.set_version_flag("--version", "zav-cli " ZAV_VERSION);
    // Exactly one top-level subcommand is required, and fallthrough lets the options here be given
    // after the subcommand name as well.
    app.require_subcommand(1);
    app.fallthrough();

    CommandContext context;
    std::string format = "text";
    std::string pcapFile;
    app.add_option("--timeout", context.common.timeoutMs, "Reply time-out in ms (default 3000)")
        ->check(CLI::Range(1, 600000));
    app.add_option("--retries", context.common.retries, "Sends again after no reply, N times")
        ->check(CLI::Range(0, 100));
    app.add_option("--port", context.common.port, "The Device's UDP port (default 65280)")
        ->check(CLI::Range(1, 65535));
    app.add_flag("--quiet,-q", context.common.quiet, "No progress on stderr");
    app.add_option("--format", format, "Output: text (as the console shows it), csv or json")
        ->check(CLI::IsMember({"text", "csv", "json"}));
    app.add_option("--pcap", pcapFile, "Write every datagram of the run to this pcap file");

    AddDeviceCommands(app, context);
    AddResultsCommands(app, context);
    AddQACommand(app, context);
    AddAssignCommands(app, context);
    AddSchedulesCommand(app, context);
    AddSweepCommand(app, context);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // When no subcommand matched, the first leftover word is the unknown command's name.
        const std::vector<std::string> rest = app.remaining();
        if (app.get_subcommands().empty() && !rest.empty())
            std::cerr << "zav-cli: unknown command " << rest.front() << " (see --help)\n";
        else
            std::cerr << "zav-cli: " << e.what() << '\n';
        return kExitUsage;
    }
    // The IsMember check has already refused other values, so anything other than csv or json is
    // text here.
    context.common.format = format == "csv"    ? OutputFormat::Csv
                            : format == "json" ? OutputFormat::Json
                                               : OutputFormat::Text;
    // The capture lives until main returns; its destructor stops capturing.
    PcapCapture capture;
    std::string pcapError;
    if (!pcapFile.empty() && !capture.Start(pcapFile, pcapError)) {
        std::cerr << "zav-cli: cannot write " << pcapFile << ": " << pcapError << '\n';
        return kExitFile;
    }
    // Only the leaf that was parsed runs: a command with a parsed subcommand of its own is
    // skipped, so its child's action runs instead.
    for (auto& [command, action] : context.actions) {
        if (command->parsed() && command->get_subcommands().empty()) {
            const int code = action();
            std::cout.flush();
            // A usage error recorded by AddressArgument takes precedence over the action's result.
            return context.exitCode != 0 ? context.exitCode : code;
        }
    }
    // Reached when no parsed command has an action with nothing parsed below it, such as a command
    // group named without one of its subcommands.
    return kExitUsage;
}
