// qa: a QA run as the console's. Reset the results (awaited), then per cycle start a test, wait
// one period, read every page (again after a pause while the Device still tests), until the
// Device has run the asked number of tests; unanswered requests are sent again up to three times
// in a row. Prints the last cycle's per-module report and the summary line.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <thread>

#include "cli/address.h"
#include "cli/assignment_transfer.h"
#include "cli/command_context.h"
#include "cli/exit_codes.h"
#include "cli/output.h"
#include "cli/result_set.h"
#include "core/results/device_requests.h"
#include "core/results/result_log.h"

namespace {

// Consecutive unanswered requests that are sent again, as in the console.
constexpr int kQARetries = 3;
// While the Device still tests, its results are asked for again after a pause of one period,
// within these bounds (the console waits 5 s).
constexpr double kMinActivePause = 0.2;
constexpr double kMaxActivePause = 5.0;

struct QAArguments {
    std::string address;
    int cycles = 1;
    double periodSeconds = 60;
    std::string logFile;
};

void Pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// The run's end line under the report: stdout in text mode, always stderr for a failure.
int Terminate(const std::vector<std::string>& report, const std::string& line, int exitCode,
              const CommonOptions& options) {
    if (options.format == OutputFormat::Text) {
        for (const std::string& reportLine : report) PrintLine(reportLine);
        PrintLine("");
        PrintLine(line);
    } else {
        Diagnostic(line);
    }
    return exitCode;
}

int RunQA(CommandContext& context, const QAArguments& args) {
    const auto address = AddressArgument(args.address, context);
    if (!address) return kExitUsage;
    CommonOptions options = context.common;
    options.retries = std::max(options.retries, kQARetries);
    DeviceSession session(options);

    // The report shows each unit's ZAV address from the Device's own table.
    AssignmentTable table;
    if (const int failed = UploadAssignments(session, *address, table); failed != 0) return failed;
    const ZavAddressLookup lookup = [&table](int channel,
                                             int branch) -> std::optional<std::uint32_t> {
        const AssignmentRecord* record = table.FindAssignment(channel, branch);
        if (record == nullptr) return std::nullopt;
        return record->ZAV_Address;
    };

    const Answer reset = session.Exchange(*address, kResetResultsAwaited, {});
    if (!reset.Ok()) return ReportFailedAnswer(reset, "reset results");

    ResultStatistics stats;
    PrintedSet last;
    ResultSetRead set;
    for (int cycle = 1;; ++cycle) {
        const StartTestRequest start = BuildStartTest(0, false, 0, 0);
        const Answer started = session.Exchange(*address, *start.command,
                                                std::span(start.payload.data(), start.length));
        if (!started.Ok()) {
            if (started.sent && started.outcome == ReplyOutcome::ErrorStatus)
                return Terminate(last.textLines,
                                 FormatQAErrorStatusLine(QACommand::StartTest, started.status),
                                 kExitDeviceError, options);
            return Terminate(last.textLines,
                             started.sent ? FormatQANoAnswerLine(QACommand::StartTest)
                                          : FormatQANotSentLine(QACommand::StartTest),
                             kExitNoReply, options);
        }
        Progress(options, "Cycle " + std::to_string(cycle) + ": test queued, waiting " +
                              std::to_string(args.periodSeconds) + " s");
        Pause(args.periodSeconds);
        for (;;) {
            set = ReadResultSet(session, *address, 0, 0);
            if (set.exitCode != 0) {
                const bool error = set.exitCode == kExitDeviceError;
                return Terminate(
                    last.textLines,
                    error ? FormatQAErrorStatusLine(QACommand::ReadResults, set.errorStatus)
                          : FormatQANoAnswerLine(QACommand::ReadResults),
                    set.exitCode, options);
            }
            if (!set.TestActive()) break;
            Pause(std::clamp(args.periodSeconds, kMinActivePause, kMaxActivePause));
        }
        last = RenderResultSet(set, true, stats, &lookup);
        if (!set.pages.empty()) stats.LastSerial = set.pages.front().page.header.serialWord;
        const int testsRan = set.pages.empty() ? 0 : set.pages.front().page.header.testsRan;
        if (testsRan >= args.cycles) break;
    }

    const std::string summary = FormatQASummary(last.moduleFaults);
    if (options.format == OutputFormat::Text) {
        for (const std::string& line : last.textLines) PrintLine(line);
        PrintLine("");
        PrintLine(summary);
    } else {
        ResultStatistics unused;
        PrintResultSet(options.format, set, false, unused, nullptr);
        Diagnostic(summary);
    }
    if (!args.logFile.empty()) {
        std::string memo;
        for (const std::string& line : last.textLines) memo += line + '\n';
        memo += '\n' + summary;
        if (!AppendLogBlock(args.logFile, LogBlock(memo))) {
            Diagnostic("zav-cli: cannot write the log file " + args.logFile);
            return kExitFile;
        }
    }
    return last.moduleFaults != 0 ? kExitFaults : kExitDone;
}

}  // namespace

void AddQACommand(CLI::App& app, CommandContext& context) {
    static QAArguments qa;
    CLI::App* command = app.add_subcommand(
        "qa", "QA run: reset, then test-and-read cycles; exit 5 when a module has faults");
    command->add_option("ADDR", qa.address, "Device IPv4 address")->required();
    command->add_option("--cycles", qa.cycles, "Tests to run")
        ->required()
        ->check(CLI::Range(1, 32767));
    command
        ->add_option("--period", qa.periodSeconds,
                     "Seconds from a test's start to reading its results (default 60)")
        ->check(CLI::Range(0.0, 86400.0));
    command->add_option("--log", qa.logFile, "Append the final report to this log file");
    context.actions.emplace_back(command, [&context] { return RunQA(context, qa); });
}
