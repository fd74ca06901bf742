// ping, time, reset and permanent: the Device's identity, clock and housekeeping.
#include <CLI/CLI.hpp>
#include <ctime>

#include "cli/address.h"
#include "cli/command_context.h"
#include "cli/device_session.h"
#include "cli/exit_codes.h"
#include "cli/output.h"
#include "core/ping/ping_text.h"
#include "core/results/device_requests.h"
#include "core/results/results_export.h"

namespace {

// The outcome of one ping: facts and node are filled only when the answer was Ok; otherwise
// exitCode carries the reported failure and the rest keep their defaults.
struct Pinged {
    int exitCode = kExitDone;
    PingFacts facts;
    std::uint16_t node = 0;
};

Pinged PingDevice(DeviceSession& session, DeviceAddr address) {
    Pinged pinged;
    const auto request = PingRequestBytes();
    const Answer answer = session.Exchange(address, kPing, request);
    if (!answer.Ok()) {
        pinged.exitCode = ReportFailedAnswer(answer, "ping");
        return pinged;
    }
    // The node comes from the reply frame's source, and ReadPingReply gets it too.
    pinged.node = answer.sourceNode;
    pinged.facts = ReadPingReply(answer.sourceNode, answer.payload.data(),
                                 static_cast<int>(answer.payload.size()));
    return pinged;
}

// A missing text becomes an empty CSV cell but a JSON null, so JSON keeps "absent" apart from
// "empty".
std::string Cell(const std::optional<std::string>& text) { return CsvCell(text.value_or("")); }
nlohmann::json Value(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

void PrintPing(const CommonOptions& options, DeviceAddr address, const Pinged& pinged) {
    const PingFacts& f = pinged.facts;
    // The raw up time is turned into the up_time_s column by dividing by 16, rounded to nearest:
    // (24 + 8) / 16 = 2, while (23 + 8) / 16 = 1.
    const std::string upSeconds = f.upTime ? std::to_string((*f.upTime + 8u) / 16u) : "";
    switch (options.format) {
        // Text prints the report ReadPingReply already composed; CSV and JSON build their own
        // fields from the same facts.
        case OutputFormat::Text: PrintLine(f.report); break;
        case OutputFormat::Csv:
            PrintLine("address,node,name,class,description,location,date_time,up_time_s");
            PrintLine(DeviceAddressText(address) + ',' + std::to_string(pinged.node) + ',' +
                      Cell(f.name) + ',' + Cell(f.deviceClass) + ',' + Cell(f.description) + ',' +
                      Cell(f.location) + ',' + Cell(f.dateTime) + ',' + upSeconds);
            break;
        case OutputFormat::Json:
            PrintJson({{"address", DeviceAddressText(address)},
                       {"node", pinged.node},
                       {"name", Value(f.name)},
                       {"class", Value(f.deviceClass)},
                       {"description", Value(f.description)},
                       {"location", Value(f.location)},
                       {"date_time", Value(f.dateTime)},
                       {"up_time_s", f.upTime ? nlohmann::json((*f.upTime + 8u) / 16u)
                                              : nlohmann::json(nullptr)}});
            break;
    }
}

void PrintDeviceTime(const CommonOptions& options, DeviceAddr address, const Pinged& pinged) {
    // A missing date/time prints as an empty text in text and CSV, but as null in JSON.
    const std::string text = pinged.facts.dateTime.value_or("");
    switch (options.format) {
        case OutputFormat::Text: PrintLine("Date/Time: " + text); break;
        case OutputFormat::Csv:
            PrintLine("address,date_time");
            PrintLine(DeviceAddressText(address) + ',' + CsvCell(text));
            break;
        case OutputFormat::Json:
            PrintJson({{"address", DeviceAddressText(address)},
                       {"date_time", Value(pinged.facts.dateTime)}});
            break;
    }
}

// "now" (this computer's local time) or YYYY-MM-DDTHH:MM:SS.
std::optional<DosDateTime> ParseWhen(const std::string& text) {
    // For "now" the fields come from the local clock; otherwise sscanf fills them and the range
    // checks below refuse impossible values.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (text == "now") {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        year = local.tm_year + 1900, month = local.tm_mon + 1, day = local.tm_mday;
        hour = local.tm_hour, minute = local.tm_min, second = local.tm_sec;
    } else {
        // The trailing %c makes sscanf return 7 when anything follows the seconds, so only input
        // that ends exactly after the seconds gives 6 and is accepted; a trailing Z is refused.
        char tail = 0;
        if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour,
                        &minute, &second, &tail) != 6 ||
            month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
            second > 59 || year < 1980 || year > 2107)
            return std::nullopt;
    }
    // Years are held to 1980..2107, the span a DOS date can hold.
    return EncodeDosDateTime(year, month, day, hour, minute, second);
}

// Sends an awaited command with no data to show; prints "done" lines only in text mode.
int Housekeeping(CommandContext& context, const std::string& addressText,
                 const DeviceCommand& command, std::span<const std::uint8_t> payload,
                 const std::string& doneLine) {
    // On a bad address AddressArgument has already printed the error and set the usage exit code.
    const auto address = AddressArgument(addressText, context);
    if (!address) return kExitUsage;
    DeviceSession session(context.common);
    const Answer answer = session.Exchange(*address, command, payload);
    if (!answer.Ok()) return ReportFailedAnswer(answer, command.name);
    // JSON always gets a "done" object, even with --quiet; CSV prints nothing on success.
    if (context.common.format == OutputFormat::Json)
        PrintJson({{"address", DeviceAddressText(*address)}, {"done", command.name}});
    else if (context.common.format == OutputFormat::Text && !context.common.quiet)
        PrintLine(doneLine);
    return kExitDone;
}

}  // namespace

void AddDeviceCommands(CLI::App& app, CommandContext& context) {
    // CLI11 binds each option to one of these strings by reference, and the actions run after this
    // function returns, so the strings must outlive it.
    static std::string pingAddress, timeAddress, resetAddress, permanentAddress, setWhen;

    CLI::App* ping = app.add_subcommand("ping", "Ping a Device: its identity, date/time, up time");
    ping->add_option("ADDR", pingAddress, "Device IPv4 address")->required();
    context.actions.emplace_back(ping, [&context] {
        const auto address = AddressArgument(pingAddress, context);
        // int{} gives every return of the lambda the same type as pinged.exitCode.
        if (!address) return int{kExitUsage};
        DeviceSession session(context.common);
        const Pinged pinged = PingDevice(session, *address);
        if (pinged.exitCode == kExitDone) PrintPing(context.common, *address, pinged);
        return pinged.exitCode;
    });

    CLI::App* time = app.add_subcommand("time", "Show the Device's date and time, or set it");
    time->add_option("ADDR", timeAddress, "Device IPv4 address")->required();
    time->add_option("--set", setWhen, "now, or YYYY-MM-DDTHH:MM:SS (Device local time)");
    context.actions.emplace_back(time, [&context] {
        const auto address = AddressArgument(timeAddress, context);
        if (!address) return int{kExitUsage};
        std::optional<DosDateTime> when;
        // An empty --set only shows the time; otherwise the text must parse, and the assignment
        // inside the condition keeps the parsed value.
        if (!setWhen.empty() && !(when = ParseWhen(setWhen))) {
            Diagnostic("zav-cli: --set takes now or YYYY-MM-DDTHH:MM:SS, not " + setWhen);
            return int{kExitUsage};
        }
        DeviceSession session(context.common);
        // Setting the time has no answer; the ping after it shows the Device took it.
        if (when && !session.Send(*address, kSetDateTime, BuildSetTimePayload(*when))) {
            Diagnostic("zav-cli: could not send the set date and time request");
            // A set request that never went out ends with the no-reply code, and no ping follows.
            return int{kExitNoReply};
        }
        const Pinged pinged = PingDevice(session, *address);
        if (pinged.exitCode == kExitDone) PrintDeviceTime(context.common, *address, pinged);
        return pinged.exitCode;
    });

    CLI::App* reset =
        app.add_subcommand("reset", "Reset the Device's test results and fault counts");
    reset->add_option("ADDR", resetAddress, "Device IPv4 address")->required();
    context.actions.emplace_back(reset, [&context] {
        // Reset sends no payload; only the Device's acceptance matters.
        return Housekeeping(context, resetAddress, kResetResultsAwaited, {}, "Results reset");
    });

    CLI::App* permanent = app.add_subcommand("permanent", "Make the Device's changes permanent");
    permanent->add_option("ADDR", permanentAddress, "Device IPv4 address")->required();
    context.actions.emplace_back(permanent, [&context] {
        return Housekeeping(context, permanentAddress, kMakePermanent, kMakePermanentPayload,
                            "Changes made permanent");
    });
}
