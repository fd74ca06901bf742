// test and results: start a test, read every page of the result set.
#include <CLI/CLI.hpp>
#include <chrono>
#include <thread>

#include "cli/address.h"
#include "cli/command_context.h"
#include "cli/exit_codes.h"
#include "cli/output.h"
#include "cli/result_set.h"
#include "core/results/device_requests.h"
#include "transport/little_endian.h"

namespace {

// channel and branch stay 0 (all) when not given; --set and --not-set exclude each other at
// registration.
struct TestArguments {
    std::string address;
    int channel = 0;
    int branch = 0;
    bool set = false;
    bool notSet = false;
};

struct ResultsArguments {
    std::string address;
    int channel = 0;
    int branch = 0;
    bool wait = false;
    bool stats = false;
    bool failOnFault = false;
};

// Pause between rereads while --wait waits for a running test.
constexpr auto kActivePoll = std::chrono::milliseconds(250);

// A branch means nothing without its channel, so that combination is a usage error before anything
// is sent.
int RunTest(CommandContext& context, const TestArguments& args) {
    const auto address = AddressArgument(args.address, context);
    if (!address) return kExitUsage;
    if (args.branch != 0 && args.channel == 0) {
        Diagnostic("zav-cli: --branch needs --channel");
        return kExitUsage;
    }
    const StartTestRequest request =
        BuildStartTest(args.set ? 1 : 0, args.notSet, args.channel, args.branch);
    DeviceSession session(context.common);
    const Answer answer = session.Exchange(*address, *request.command,
                                           std::span(request.payload.data(), request.length));
    if (!answer.Ok()) return ReportFailedAnswer(answer, request.command->name);
    // The queued serial is the reply's first two bytes, little-endian; a shorter reply prints
    // serial 0.
    const unsigned serial = answer.payload.size() >= 2 ? le::ReadU16(answer.payload.data()) : 0;
    switch (context.common.format) {
        case OutputFormat::Text:
            PrintLine("Device queued test serial number " + std::to_string(serial));
            break;
        // CSV output is a header line and a value line.
        case OutputFormat::Csv: PrintLine("serial\n" + std::to_string(serial)); break;
        case OutputFormat::Json: PrintJson({{"serial", serial}}); break;
    }
    return kExitDone;
}

// The wait deadline is taken before the first read, so --timeout bounds the whole wait, reads
// included.
int RunResults(CommandContext& context, const ResultsArguments& args) {
    const auto address = AddressArgument(args.address, context);
    if (!address) return kExitUsage;
    if (args.branch != 0 && args.channel == 0) {
        Diagnostic("zav-cli: --branch needs --channel");
        return kExitUsage;
    }
    DeviceSession session(context.common);
    const auto waitEnd =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(context.common.timeoutMs);
    ResultSetRead set = ReadResultSet(session, *address, args.channel, args.branch);
    // Rereads only while waiting was asked, the last read succeeded and the first page's header
    // still says a test is active.
    while (args.wait && set.exitCode == 0 && set.TestActive()) {
        // Never sleeps past the deadline: with a 1000 ms timeout and 900 ms gone, 900 + 250
        // exceeds 1000, so the command gives up with the no-reply exit code.
        if (std::chrono::steady_clock::now() + kActivePoll > waitEnd) {
            Diagnostic("zav-cli: a test is still in progress after " +
                       std::to_string(context.common.timeoutMs) + " ms");
            return kExitNoReply;
        }
        Progress(context.common, "Test in progress, waiting");
        std::this_thread::sleep_for(kActivePoll);
        set = ReadResultSet(session, *address, args.channel, args.branch);
    }
    // The failed read already reported itself, so only its exit code is passed on.
    if (set.exitCode != 0) return set.exitCode;
    // Without --wait, an active test is noted on stderr and the partial set is still printed.
    if (set.TestActive()) Diagnostic("Test in progress");
    ResultStatistics stats;
    const PrintedSet printed =
        PrintResultSet(context.common.format, set, args.stats, stats, nullptr);
    // Faults count only with --fail-on-fault; otherwise the exit is success whatever the records
    // hold.
    return args.failOnFault && printed.faults != 0 ? kExitFaults : kExitDone;
}

// A missing option leaves its 0 (all); CLI11 rejects values outside the ranges during parsing.
void AddChannelOptions(CLI::App* command, int& channel, int& branch) {
    command->add_option("--channel", channel, "Channel 1-16 (default all)")
        ->check(CLI::Range(1, 16));
    command->add_option("--branch", branch, "Branch 1-40 on that channel (default all)")
        ->check(CLI::Range(1, 40));
}

}  // namespace

// The argument structs are static because the stored actions read them after parsing, when this
// function has returned.
void AddResultsCommands(CLI::App& app, CommandContext& context) {
    static TestArguments test;
    CLI::App* testCommand =
        app.add_subcommand("test", "Start a test; prints the queued serial number");
    testCommand->add_option("ADDR", test.address, "Device IPv4 address")->required();
    AddChannelOptions(testCommand, test.channel, test.branch);
    CLI::Option* set = testCommand->add_flag("--set", test.set, "Take the readings as set levels");
    testCommand->add_flag("--not-set", test.notSet, "Test only units without a set level")
        ->excludes(set);
    context.actions.emplace_back(testCommand, [&context] { return RunTest(context, test); });

    static ResultsArguments results;
    CLI::App* resultsCommand =
        app.add_subcommand("results", "Read every page of the Device's result set");
    resultsCommand->add_option("ADDR", results.address, "Device IPv4 address")->required();
    AddChannelOptions(resultsCommand, results.channel, results.branch);
    resultsCommand->add_flag("--wait", results.wait,
                             "Wait while a test is in progress (at most --timeout)");
    resultsCommand->add_flag("--stats", results.stats, "Add the statistics columns");
    resultsCommand->add_flag("--fail-on-fault", results.failOnFault,
                             "Exit 5 when a record has a fault");
    context.actions.emplace_back(resultsCommand,
                                 [&context] { return RunResults(context, results); });
}
