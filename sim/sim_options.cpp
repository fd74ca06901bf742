/*
 * Turns the simulator's command-line arguments into a SimConfig and supplies its usage text.
 * ParseSimOptions walks the arguments left to right. It handles the flag-only options itself,
 * splits "--option=value" or takes the next argument as the value, and passes each pair to
 * Parser::Apply, which checks the value and stores it in the config. The first failure stops
 * parsing and returns an Error outcome with one message, and --help or --version return at once.
 * Checks that span several options run only after every argument is applied, so the order of
 * options on the command line does not matter to them.
 */
#include "sim/sim_options.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>

#include "sim/device_site.h"

namespace sim {
namespace {

// Longest identity text: keeps the ping reply of all six properties within one reply buffer.
constexpr std::size_t kMaxIdentityText = 100;

// Decimal or 0x-prefixed hexadecimal, no sign, nothing after the digits.
std::optional<unsigned long long> ParseNumber(std::string_view text, unsigned long long max) {
    // The 0x prefix is taken only when something follows it. "0x1F" parses in base 16 as 31, while
    // a bare "0x" stays base 10 and then fails, because from_chars stops at the 'x'.
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // An empty argument fails here, before from_chars is called.
    if (text.empty()) return std::nullopt;
    unsigned long long value = 0;
    // For an unsigned target, from_chars accepts no sign and no leading spaces, so "-1" is
    // rejected instead of wrapping. Text too large for unsigned long long sets ec.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Three rejections: a parse error or overflow, trailing text such as "12abc", and a value
    // above the caller's bound, such as 65536 against 0xFFFF.
    if (ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
    return value;
}

// strtod needs a NUL-terminated string, so the view is copied into a std::string first.
std::optional<double> ParseDecimal(std::string_view text, double min, double max) {
    if (text.empty()) return std::nullopt;
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // The range test is written as !(min <= value <= max) so that a NaN, which compares false with
    // everything, is rejected. The end pointer must reach the end of the copy, so any trailing
    // text fails.
    if (end != copy.c_str() + copy.size() || !(value >= min && value <= max)) return std::nullopt;
    return value;
}

// Lists every option that takes a value. ParseSimOptions consults it before looking for a value,
// so an unknown option never consumes the next argument. An option added here also needs a branch
// in Parser::Apply, or it reaches Apply's unknown-option error.
bool IsValueOption(const std::string& option) {
    static const char* const kOptions[] = {
        "--address",      "--port",        "--node-id",    "--name",
        "--class",        "--description", "--location",   "--units",
        "--unset",        "--faulty",      "--faulty-zav", "--seed",
        "--test-seconds", "--max-records", "--max-block",  "--state",
        "--drop",         "--drop-code",   "--delay-ms",   "--error",
        "--pcap",         "--devices",     "--stop-after", "--corrupt-write-byte"};
    for (const char* known : kOptions)
        if (option == known) return true;
    return false;
}

// Holds a reference to the config being filled and the message of the last failure. Each helper
// records its message through Fail and returns false, so Apply can return the helper's result
// directly.
struct Parser {
    SimConfig& config;
    std::string error;

    // Always returns false, so callers can write return Fail(...). A message looks like: invalid
    // value 'x' for --port (expected 0..65535).
    bool Fail(const std::string& option, const std::string& value, const std::string& expected) {
        error = "invalid value '" + value + "' for " + option + " (expected " + expected + ")";
        return false;
    }

    // Bounds the number by max, then narrows it to the field's type. Each caller picks a max that
    // fits T, so the cast keeps the whole value.
    template <typename T>
    bool Unsigned(const std::string& option, const std::string& value, unsigned long long max,
                  T& out, const std::string& expected) {
        const auto number = ParseNumber(value, max);
        if (!number) return Fail(option, value, expected);
        out = static_cast<T>(*number);
        return true;
    }

    // Identity texts are limited to kMaxIdentityText characters, and embedded NUL bytes are
    // rejected. The message repeats that constant's value of 100.
    bool Text(const std::string& option, const std::string& value, std::string& out) {
        if (value.size() > kMaxIdentityText || value.find('\0') != std::string::npos)
            return Fail(option, value, "text of at most 100 characters");
        out = value;
        return true;
    }

    // Splits at commas and parses each piece as a number in 1..0xFFFFFF, appending it to
    // faultyAddresses. "5,0x10" appends 5 and then 16. An empty or zero piece fails, so "1,,2" or
    // a trailing comma is an error. Repeating --faulty-zav adds to the same list.
    bool AddressList(const std::string& option, const std::string& value) {
        std::string_view rest(value);
        while (true) {
            const std::size_t comma = rest.find(',');
            // When no comma is left, substr(0, npos) takes the rest of the text as the last piece.
            const auto number = ParseNumber(rest.substr(0, comma), 0xFFFFFF);
            if (!number || *number == 0)
                return Fail(option, value, "ZAV addresses 1..16777215, comma separated");
            config.faultyAddresses.push_back(static_cast<std::uint32_t>(*number));
            if (comma == std::string_view::npos) return true;
            rest.remove_prefix(comma + 1);
        }
    }

    // Splits at the first '='. Without an '=', both parts stay unset and the rule fails.
    // "0x0102=7" sets the status for code 258 to 7. A later rule for the same code overwrites the
    // earlier one.
    bool ErrorRule(const std::string& option, const std::string& value) {
        const std::size_t eq = value.find('=');
        const std::string_view text(value);
        const auto code =
            eq == std::string::npos ? std::nullopt : ParseNumber(text.substr(0, eq), 0xFFFF);
        const auto status =
            eq == std::string::npos ? std::nullopt : ParseNumber(text.substr(eq + 1), 0xFF);
        if (!code || !status)
            return Fail(option, value, "CODE=STATUS, code 0..0xFFFF, status 0..255");
        config.errorStatus[static_cast<std::uint16_t>(*code)] = static_cast<std::uint8_t>(*status);
        return true;
    }

    // Matches the option name exactly and writes one config field. Repeating an option overwrites
    // the earlier value, except --faulty-zav, --drop-code and --error, which add entries.
    bool Apply(const std::string& option, const std::string& value) {
        if (option == "--address") {
            // inet_pton only confirms that the text is a dotted IPv4 address. The config keeps the
            // text itself, not the parsed form.
            in_addr probe{};
            if (inet_pton(AF_INET, value.c_str(), &probe) != 1)
                return Fail(option, value, "an IPv4 address");
            config.address = value;
            return true;
        }
        if (option == "--port") return Unsigned(option, value, 0xFFFF, config.port, "0..65535");
        if (option == "--node-id")
            return Unsigned(option, value, 0xFFFF, config.nodeId, "0..65535");
        if (option == "--name") return Text(option, value, config.name);
        if (option == "--class") return Text(option, value, config.deviceClass);
        if (option == "--description") return Text(option, value, config.description);
        if (option == "--location") return Text(option, value, config.location);
        if (option == "--units") return Unsigned(option, value, kMaxUnits, config.units, "0..336");
        if (option == "--unset")
            return Unsigned(option, value, kMaxUnits, config.unsetUnits, "0..336");
        if (option == "--faulty")
            return Unsigned(option, value, kMaxUnits, config.faultyCount, "0..336");
        if (option == "--faulty-zav") return AddressList(option, value);
        if (option == "--seed")
            return Unsigned(option, value, ~0ULL, config.seed, "an unsigned 64-bit number");
        if (option == "--test-seconds") {
            const auto seconds = ParseDecimal(value, 0.0, 3600.0);
            if (!seconds) return Fail(option, value, "seconds 0..3600");
            // Rounds to the nearest millisecond. 2.0004 gives 2000.4 + 0.5 = 2000.9, stored as
            // 2000. 2.0005 gives 2001. The 3600-second cap keeps the result at most 3600000, well
            // within int.
            config.testMs = static_cast<int>(*seconds * 1000.0 + 0.5);
            return true;
        }
        if (option == "--max-records") {
            // The bound check alone allows 0, so a second test rejects zero. Because of the ||,
            // Fail runs only when maxRecords is 0.
            if (!Unsigned(option, value, kMaxRecordsPerReply, config.maxRecords, "1..31"))
                return false;
            return config.maxRecords >= 1 || Fail(option, value, "1..31");
        }
        if (option == "--max-block") {
            if (!Unsigned(option, value, kMaxBlockBytes, config.maxBlock, "1..452")) return false;
            return config.maxBlock >= 1 || Fail(option, value, "1..452");
        }
        if (option == "--state") {
            // An empty name, as from "--state=", is refused. The file is not opened during
            // parsing.
            if (value.empty()) return Fail(option, value, "a file name");
            config.stateFile = value;
            return true;
        }
        if (option == "--pcap") {
            if (value.empty()) return Fail(option, value, "a file name");
            config.pcapFile = value;
            return true;
        }
        if (option == "--drop") {
            const auto share = ParseDecimal(value, 0.0, 1.0);
            if (!share) return Fail(option, value, "a share 0..1");
            config.dropShare = *share;
            return true;
        }
        if (option == "--drop-code") {
            // Parsed into a local and inserted, so each --drop-code adds one code to the set.
            std::uint16_t code = 0;
            if (!Unsigned(option, value, 0xFFFF, code, "a command code 0..0xFFFF")) return false;
            config.dropCodes.insert(code);
            return true;
        }
        if (option == "--delay-ms")
            return Unsigned(option, value, 60000, config.delayMs, "0..60000");
        if (option == "--error") return ErrorRule(option, value);
        if (option == "--stop-after")
            return Unsigned(option, value, 1000000000, config.stopAfter, "0..1000000000");
        // The bound is the last byte index of the assignment table.
        if (option == "--corrupt-write-byte")
            return Unsigned(option, value, kAssignmentTableBytes - 1, config.corruptWriteByte,
                            "a byte of the assignment table 0..2687");
        if (option == "--devices") {
            if (!Unsigned(option, value, kMaxSiteDevices, config.devices, "1..256")) return false;
            return config.devices >= 1 || Fail(option, value, "1..256");
        }
        // Reached only for a name that IsValueOption lists but no branch above handles.
        error = "unknown option " + option;
        return false;
    }
};

}  // namespace

// Returns at the first help, version or error without examining later arguments. If neither
// happens, the outcome stays Run.
ParsedOptions ParseSimOptions(const std::vector<std::string>& args) {
    ParsedOptions result;
    Parser parser{result.config, {}};
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        // Help wins only when it comes before any bad argument, because a bad argument returns
        // first.
        if (option == "--help" || option == "-h") {
            result.outcome = ParsedOptions::Outcome::Help;
            return result;
        }
        if (option == "--version") {
            result.outcome = ParsedOptions::Outcome::Version;
            return result;
        }
        // Flags take no value and are absent from IsValueOption, so they are tested before the
        // value handling.
        if (option == "--verbose" || option == "-v") {
            result.config.verbose = true;
            continue;
        }
        std::string value;
        const std::size_t eq = option.find('=');
        // When there is no '=', substr(0, npos) is the whole argument.
        if (!IsValueOption(option.substr(0, eq))) {
            result.outcome = ParsedOptions::Outcome::Error;
            // An argument starting with "--" is reported as an unknown option. Anything else, such
            // as a bare word or "-x", is reported as an unexpected argument.
            result.error = option.rfind("--", 0) == 0 ? "unknown option " + option.substr(0, eq)
                                                      : "unexpected argument '" + option + "'";
            return result;
        }
        // In the '=' form, everything after the first '=' is the value, so "--error=1=2" has the
        // value "1=2". In the other form, the next argument is taken as the value even if it
        // begins with "--".
        if (eq != std::string::npos) {
            value = option.substr(eq + 1);
            option.resize(eq);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            result.outcome = ParsedOptions::Outcome::Error;
            result.error = "option " + option + " needs a value";
            return result;
        }
        if (!parser.Apply(option, value)) {
            result.outcome = ParsedOptions::Outcome::Error;
            result.error = parser.error;
            return result;
        }
    }
    // These checks run once every option is applied, so "--unset 40 --units 50" is accepted in
    // either order. Only the first failing check is reported.
    SimConfig& config = result.config;
    if (config.unsetUnits > config.units) {
        result.outcome = ParsedOptions::Outcome::Error;
        result.error = "--unset " + std::to_string(config.unsetUnits) + " exceeds --units " +
                       std::to_string(config.units);
    } else if (const std::string site = CheckSite(config); !site.empty()) {
        // CheckSite signals acceptance with an empty string; any other text is passed on as the
        // error message.
        result.outcome = ParsedOptions::Outcome::Error;
        result.error = site;
    } else if (config.faultyCount > config.units) {
        result.outcome = ParsedOptions::Outcome::Error;
        result.error = "--faulty " + std::to_string(config.faultyCount) + " exceeds --units " +
                       std::to_string(config.units);
    }
    return result;
}

// The ranges in this text repeat the expected-value texts in Parser::Apply, so changing a limit
// means updating both.
std::string SimUsage() {
    return R"(Usage: zav-device-sim [options]

A simulated supervision Device for the ZAV Test Viewer: answers the console's UDP requests
(ping, tests and results, assignment and schedule tables, clock, make permanent).

Network and identity:
  --address A          IPv4 address to bind (default 127.0.0.1)
  --port N             UDP port (default 65280; 0 picks a free port)
  --node-id N          node id put in every reply (default 0x0101)
  --name T, --class T, --description T, --location T
                       identity texts reported by ping (at most 100 characters)
  --devices N          serve N Devices (1..256, default 1) on N consecutive addresses from
                       --address, all on one port; Device i (1..N) gets node id + i - 1,
                       the location suffixed " i", seed + i - 1 and the state file FILE.i

ZAV units and tests:
  --units N            ZAV units in the default assignment table (0..336, default 36)
  --unset K            units without a set level (default: every tenth unit)
  --faulty K           K units, chosen by the seed, read beyond the fault threshold
  --faulty-zav LIST    the units with these ZAV addresses (comma separated) read faulty
  --seed N             seed of the population, the reading noise and --drop (default 1)
  --test-seconds S     how long a test runs (default 3; 0 allowed)
  --max-records N      result records per reply (1..31, default 31)
  --max-block N        table bytes per block-read reply (1..452, default whole records)

State:
  --state FILE         load tables, set levels and clock offset from FILE at start when it
                       exists; "make permanent" saves them there

Fault injection:
  --drop P             drop a share P (0..1) of the replies
  --drop-code CODE     drop every reply to this command code (repeatable)
  --delay-ms N         send every reply N ms late (the socket keeps serving)
  --error CODE=STATUS  answer this command code with STATUS and no payload (repeatable)
  --stop-after N       answer N requests, then neither act nor answer (the socket stays open)
  --corrupt-write-byte N
                       store byte N (0..2687) of the assignment table inverted whenever an
                       acknowledged table write covers it, so that a read-back differs

Other:
  --pcap FILE          write every datagram received and sent to FILE as a pcap capture
                       (for Wireshark with tools/wireshark/zav.lua); FILE is replaced
  --verbose            one line per request served
  --help               this text
  --version            the version

Numbers are decimal or 0x hexadecimal. Stops cleanly on SIGINT or SIGTERM.
)";
}

}  // namespace sim
