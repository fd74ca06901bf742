// sweep FIRST-LAST: ping every address of a range, one line per Device that answered.
#include <CLI/CLI.hpp>
#include <chrono>
#include <unistd.h>

#include <cstdio>

#include "cli/address.h"
#include "cli/command_context.h"
#include "cli/exit_codes.h"
#include "cli/output.h"
#include "cli/ping_scanner.h"
#include "core/results/results_export.h"
#include "transport/device_port.h"

namespace {

// CLI11 writes these fields while the command line is parsed, and RunSweep reads them afterwards;
// concurrency is the burst size handed to ScanPing.
struct SweepArguments {
    std::string range;
    int concurrency = 64;
};

// The most addresses one sweep covers (a /16).
constexpr std::uint32_t kMaxSweep = 65536;

// Keeps only the text after the first ": " in UpTimeLine's output, so the column shows the value
// without its label; with no up-time the column is empty.
std::string UpTimeText(const PingFacts& facts) {
    if (!facts.upTime) return "";
    const std::string line = UpTimeLine(*facts.upTime);
    return line.substr(line.find(": ") + 2);
}

void PrintAnswer(OutputFormat format, const ScanAnswer& answer) {
    const PingFacts& f = answer.facts;
    const std::string address = DeviceAddressText(answer.address);
    switch (format) {
        case OutputFormat::Text: {
            char head[32];
            // Pads the address to 15 columns, left-aligned, and the node to 5, right-aligned, so
            // the names that follow line up.
            std::snprintf(head, sizeof head, "%-15s %5u  ", address.c_str(), unsigned{answer.node});
            PrintLine(head + f.name.value_or("") + "  " + f.location.value_or("") + "  " +
                      UpTimeText(f));
            break;
        }
        case OutputFormat::Csv:
            PrintLine(address + ',' + std::to_string(answer.node) + ',' +
                      CsvCell(f.name.value_or("")) + ',' + CsvCell(f.location.value_or("")) + ',' +
                      (f.upTime ? std::to_string((*f.upTime + 8u) / 16u) : std::string()));
            break;
        case OutputFormat::Json:
            PrintJson(
                {{"address", address},
                 {"node", answer.node},
                 {"name", f.name ? nlohmann::json(*f.name) : nlohmann::json(nullptr)},
                 {"location", f.location ? nlohmann::json(*f.location) : nlohmann::json(nullptr)},
                 {"up_time_s",
                  f.upTime ? nlohmann::json((*f.upTime + 8u) / 16u) : nlohmann::json(nullptr)}});
            break;
    }
}

int RunSweep(CommandContext& context, const SweepArguments& args) {
    // The range is split at its first dash; text without a dash is a usage error before any
    // address is parsed.
    const std::size_t dash = args.range.find('-');
    if (dash == std::string::npos) {
        Diagnostic("zav-cli: the range is FIRST-LAST, e.g. 10.0.0.1-10.0.3.232");
        return kExitUsage;
    }
    const auto first = AddressArgument(args.range.substr(0, dash), context);
    if (!first) return kExitUsage;
    const auto last = AddressArgument(args.range.substr(dash + 1), context);
    if (!last) return kExitUsage;
    // Checking the difference against kMaxSweep caps the count at 65536: a difference of 65535
    // gives 65536 addresses and passes, and 65536 fails.
    if (AddressNumber(*last) < AddressNumber(*first) ||
        AddressNumber(*last) - AddressNumber(*first) >= kMaxSweep) {
        Diagnostic("zav-cli: the range must run upwards and hold at most 65536 addresses");
        return kExitUsage;
    }
    // Both ends are included, so FIRST-FIRST sweeps exactly one address.
    const ScanTarget target{*first, AddressNumber(*last) - AddressNumber(*first) + 1};
    // A non-zero common port wins; 0 means the port is read from the environment.
    const std::uint16_t port = context.common.port != 0
                                   ? static_cast<std::uint16_t>(context.common.port)
                                   : DevicePortFromEnvironment();
    const auto started = std::chrono::steady_clock::now();
    const ScanResult result = ScanPing(target, port, args.concurrency, context.common.timeoutMs,
                                       static_cast<std::uint16_t>(0x8000u | (getpid() & 0x7FFF)));
    // Only a socket that cannot be opened stops the command before any output.
    if (!result.opened) {
        Diagnostic("zav-cli: cannot open a socket: " + result.error);
        return kExitNoReply;
    }
    // The header is printed even when no Device answers.
    if (context.common.format == OutputFormat::Csv)
        PrintLine("address,node,name,location,up_time_s");
    for (const ScanAnswer& answer : result.answers) PrintAnswer(context.common.format, answer);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
    // The summary counts answers against all addresses tried, so 0 of 256 still reports how long
    // the sweep took.
    if (!context.common.quiet)
        Diagnostic(std::to_string(result.answers.size()) + " of " + std::to_string(target.count) +
                   " addresses answered in " + std::to_string(elapsed) + " ms");
    // An empty answer list returns kExitNoReply, so a caller can tell that nothing answered.
    return result.answers.empty() ? kExitNoReply : kExitDone;
}

}  // namespace

void AddSweepCommand(CLI::App& app, CommandContext& context) {
    // Static because CLI11 fills these fields during parsing, after this function has returned,
    // and the action reads them later still.
    static SweepArguments sweep;
    CLI::App* command = app.add_subcommand(
        "sweep", "Ping every address of FIRST-LAST; one line per Device that answered");
    command->add_option("RANGE", sweep.range, "FIRST-LAST, e.g. 10.0.0.1-10.0.3.232")->required();
    command
        ->add_option("--concurrency", sweep.concurrency,
                     "Pings sent in one burst before the replies that arrived are taken in "
                     "(default 64). No burst waits for its replies: every reply counts until "
                     "--timeout after the last send.")
        ->check(CLI::Range(1, 65536));
    // Captures context by reference, so the context must outlive the running of the app's actions.
    context.actions.emplace_back(command, [&context] { return RunSweep(context, sweep); });
}
