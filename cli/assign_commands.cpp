// assign upload / download / check: the assignment table between the Device and the console's
// XML file, and the console's checks of a file.
#include <CLI/CLI.hpp>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cli/address.h"
#include "cli/assignment_transfer.h"
#include "cli/command_context.h"
#include "cli/exit_codes.h"
#include "cli/output.h"
#include "core/assign/assignment_checks.h"
#include "core/assign/assignment_xml.h"
#include "core/assign/atomic_file.h"
#include "core/ping/ping_text.h"
#include "core/results/results_export.h"

namespace {

// Filled by CLI11 while parsing; each subcommand has its own static instance, read later by its
// action.
struct AssignArguments {
    std::string address;
    std::string file;
    bool verify = false;
};

// Loads the console's XML file into the table; exit code 6 after one line when it cannot.
int LoadFile(const std::string& path, AssignmentTable& table) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Diagnostic("zav-cli: cannot read " + path);
        return kExitFile;
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    pugi::xml_document document;
    ParseAssignmentFile(contents.str(), document);
    const pugi::xml_node root = AssignmentRoot(document);
    if (!root) {
        Diagnostic("zav-cli: " + path + " is not a ZAV assignment file");
        return kExitFile;
    }
    // The table is cleared first so that only the file decides its records and descriptions.
    table.ResetRecords();
    table.ResetDescriptions();
    const int points = ReadAssignmentPoints(root, table);
    // A file with more points than kAssignmentSlots still loads: only the first kAssignmentSlots
    // are kept, a note is printed and the result stays kExitDone.
    if (points > kAssignmentSlots)
        Diagnostic("Note: Only the first " + std::to_string(kAssignmentSlots) + " of the file's " +
                   std::to_string(points) + " ZAV points were loaded!");
    return kExitDone;
}

// The console's check, one line per problem.
std::vector<std::string> ProblemLines(const AssignmentCheck& check) {
    std::vector<std::string> lines;
    // A clean table gives no lines, which Check turns into kExitDone.
    if (check.verdict == AssignmentCheck::Verdict::Clean) return lines;
    std::string message = check.message;
    // A duplicate address report becomes a single line: only the text before its first blank line
    // is kept, with its line breaks turned to spaces, so "A\nB\n\nC" gives "A B".
    if (check.verdict == AssignmentCheck::Verdict::DuplicateAddress) {
        message = message.substr(0, message.find("\n\n"));
        for (char& c : message)
            if (c == '\n') c = ' ';
        return {message};
    }
    // For other verdicts the first line is dropped as a heading, and every later non-empty line is
    // a problem except those containing "before continuing".
    std::istringstream text(message);
    std::string line;
    std::getline(text, line);  // the heading
    while (std::getline(text, line))
        if (!line.empty() && line.find("before continuing") == std::string::npos)
            lines.push_back(line);
    return lines;
}

std::string RecordText(const AssignmentRecord& record) {
    return "ZAV " + std::to_string(record.ZAV_Address) + " branch " +
           std::to_string(record.Branch_Number) + " point " + std::to_string(record.Point_ID) +
           " set level " + FormatSetLevel(record.Set_Level);
}

int Upload(CommandContext& context, const AssignArguments& args) {
    const auto address = AddressArgument(args.address, context);
    if (!address) return kExitUsage;
    DeviceSession session(context.common);
    // The file names the Device's location, as the console's does after a ping.
    const Answer pinged = session.Exchange(*address, kPing, PingRequestBytes());
    // A failed ping ends the upload before any table is read, its exit code coming from
    // ReportFailedAnswer.
    if (!pinged.Ok()) return ReportFailedAnswer(pinged, "ping");
    const PingFacts facts = ReadPingReply(pinged.sourceNode, pinged.payload.data(),
                                          static_cast<int>(pinged.payload.size()));
    AssignmentTable table;
    if (const int failed = UploadAssignments(session, *address, table); failed != 0) return failed;
    // A ping reply without a location is written with an empty location.
    const std::string text =
        AssignmentFileText(table, {DeviceAddressText(*address), facts.location.value_or("")});
    // The file is written only after the whole table has been read, so a failed upload returns
    // before the file is touched.
    if (!WriteFileAtomically(args.file, text)) {
        Diagnostic("zav-cli: cannot write " + args.file);
        return kExitFile;
    }
    Progress(context.common, std::to_string(table.count) + " records saved in " + args.file);
    return kExitDone;
}

int Download(CommandContext& context, const AssignArguments& args) {
    const auto address = AddressArgument(args.address, context);
    if (!address) return kExitUsage;
    AssignmentTable table;
    if (const int failed = LoadFile(args.file, table); failed != 0) return failed;
    const AssignmentCheck check = CheckAssignmentTable(table);
    // Problems found by the console's checks end the command here, before a session is opened, so
    // nothing is sent to the Device.
    if (check.verdict != AssignmentCheck::Verdict::Clean) {
        for (const std::string& line : ProblemLines(check)) Diagnostic(line);
        return kExitFile;
    }
    DeviceSession session(context.common);
    if (const int failed = DownloadAssignments(session, *address, table); failed != 0)
        return failed;
    // With --verify the table is read back over the same session into a second table and compared
    // byte for byte.
    if (args.verify) {
        AssignmentTable device;
        if (const int failed = UploadAssignments(session, *address, device); failed != 0)
            return failed;
        // The bound is inclusive, so the slot at index table.count is compared too when count is
        // below kAssignmentSlots; with count 3 slots 0 to 3 are checked, and with count at or
        // above kAssignmentSlots the last slot checked is kAssignmentSlots - 1.
        for (int slot = 0; slot <= std::min(table.count, kAssignmentSlots - 1); ++slot) {
            const AssignmentRecord& sent = table.records[static_cast<std::size_t>(slot)];
            const AssignmentRecord& read = device.records[static_cast<std::size_t>(slot)];
            if (std::memcmp(&sent, &read, sizeof sent) != 0) {
                // Records are numbered from 1 in the message, and the first difference ends the
                // command with kExitDeviceError.
                Diagnostic("Record " + std::to_string(slot + 1) + " differs: file " +
                           RecordText(sent) + ", Device " + RecordText(read));
                return kExitDeviceError;
            }
        }
    }
    // The success line is printed only for text output with quiet off; other formats print nothing
    // on success.
    if (context.common.format == OutputFormat::Text && !context.common.quiet)
        PrintLine("Table successfully downloaded");
    return kExitDone;
}

int Check(CommandContext& context, const AssignArguments& args) {
    AssignmentTable table;
    if (const int failed = LoadFile(args.file, table); failed != 0) return failed;
    const std::vector<std::string> lines = ProblemLines(CheckAssignmentTable(table));
    // Each format lists the same problem lines: plain in text, as escaped cells under a "problem"
    // header in CSV, and in JSON beside the record count.
    switch (context.common.format) {
        case OutputFormat::Text:
            for (const std::string& line : lines) PrintLine(line);
            break;
        case OutputFormat::Csv:
            PrintLine("problem");
            for (const std::string& line : lines) PrintLine(CsvCell(line));
            break;
        case OutputFormat::Json: PrintJson({{"records", table.count}, {"problems", lines}}); break;
    }
    // Any problem line makes the exit code kExitFile.
    return lines.empty() ? kExitDone : kExitFile;
}

}  // namespace

void AddAssignCommands(CLI::App& app, CommandContext& context) {
    CLI::App* assign = app.add_subcommand("assign", "The ZAV assignment table and its XML file");
    // Exactly one of upload, download or check must follow "assign".
    assign->require_subcommand(1);

    // Static so the variables bound to the options outlive this function; the action lambdas use
    // them by name without capturing, while context is captured by reference and must outlive the
    // actions.
    static AssignArguments upload, download, check;
    CLI::App* up = assign->add_subcommand("upload", "Device -> XML file (the console's format)");
    up->add_option("ADDR", upload.address, "Device IPv4 address")->required();
    up->add_option("-o,--output", upload.file, "XML file to write")->required();
    // Each action is stored beside its subcommand in context.actions rather than run here.
    context.actions.emplace_back(up, [&context] { return Upload(context, upload); });

    CLI::App* down =
        assign->add_subcommand("download", "XML file -> Device, after the console's checks");
    down->add_option("ADDR", download.address, "Device IPv4 address")->required();
    down->add_option("FILE", download.file, "XML file to send")->required();
    down->add_flag("--verify", download.verify,
                   "Read the table back and compare (exit 4 on a difference)");
    context.actions.emplace_back(down, [&context] { return Download(context, download); });

    CLI::App* checkCommand = assign->add_subcommand(
        "check", "The console's checks of an XML file, one line per problem (exit 6 on problems)");
    checkCommand->add_option("FILE", check.file, "XML file")->required();
    context.actions.emplace_back(checkCommand, [&context] { return Check(context, check); });
}
