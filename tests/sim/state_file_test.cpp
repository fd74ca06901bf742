// The --state file: round trip, corrupt files, and "make permanent".
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sim/state_file.h"
#include "tests/sim/sim_test_support.h"

namespace simtest {
namespace {

namespace fs = std::filesystem;

// Each field differs from a fresh Device's (slot 300, schedule byte 719, a negative clock offset),
// so a round trip that dropped or reset any of them would be caught.
sim::DeviceState SampleState() {
    sim::DeviceState state;
    state.assignments = sim::DefaultAssignments(sim::SimConfig{});
    sim::WriteAssignment(state.assignments, 300, {999999, 255, 318, -32767});
    state.schedules = sim::DefaultSchedules();
    state.schedules[719] = 0xAB;
    state.clockOffsetSeconds = -123456789;
    return state;
}

class StateFileTest : public SimFixture {
protected:
    // The folder name joins the process id and the test name, so tests in parallel processes, and
    // different tests, never share a state file; the destructor removes the folder with everything
    // inside.
    StateFileTest() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("zav-sim-state-" + std::to_string(::getpid()) + "-" + info->name());
        fs::create_directories(dir_);
        path_ = (dir_ / "device.state").string();
    }
    ~StateFileTest() override { fs::remove_all(dir_); }

    // Binary mode writes the text to the file byte for byte, including the NUL in the garbage
    // case.
    void WriteFile(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }

    // Make-permanent is code 0x0807 to target 0; the refusal test shows that only exactly the two
    // bytes A5 5A are accepted.
    Reply MakePermanent(const Bytes& word = {0xA5, 0x5A}) { return Ask(0, 0x0807, word); }

    fs::path dir_;
    std::string path_;
};

TEST_F(StateFileTest, SavedStateLoadsBackUnchanged) {
    const sim::DeviceState state = SampleState();
    ASSERT_EQ(sim::SaveStateFile(path_, state), "");
    const sim::StateLoad load = sim::LoadStateFile(path_);
    ASSERT_EQ(load.outcome, sim::StateLoad::Outcome::Loaded) << load.error;
    EXPECT_EQ(load.state, state);
    // A successful save leaves no temporary file named after the state file.
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
}

// Names in the test's folder other than the state file itself.
std::vector<std::string> Leftovers(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        // The state file is skipped by name, so in a test where device.state is a folder, that
        // folder is not counted either.
        if (entry.path().filename() != "device.state") names.push_back(entry.path().filename());
    }
    return names;
}

TEST_F(StateFileTest, SaveLeavesNoTemporaryAndSparesAnotherWritersFile) {
    // What a saver that names its temporary file after the state file would be writing now.
    std::ofstream(path_ + ".tmp") << "another simulator's half-written state";
    ASSERT_EQ(sim::SaveStateFile(path_, SampleState()), "");
    EXPECT_EQ(Leftovers(dir_), std::vector<std::string>{"device.state.tmp"});
    std::ifstream other(path_ + ".tmp");
    std::string text;
    std::getline(other, text);
    EXPECT_EQ(text, "another simulator's half-written state");
}

TEST_F(StateFileTest, SaversSharingAFolderNeverMixTheirStates) {
    sim::DeviceState first = SampleState();
    sim::DeviceState second = SampleState();
    second.clockOffsetSeconds = 42;
    second.schedules.fill(0x11);
    // Each thread saves its own state 40 times to the same path, so the saves race each other.
    auto saveMany = [this](const sim::DeviceState& state, int& failures) {
        for (int i = 0; i < 40; ++i) failures += sim::SaveStateFile(path_, state).empty() ? 0 : 1;
    };
    int firstFailures = 0, secondFailures = 0;
    std::thread one(saveMany, std::cref(first), std::ref(firstFailures));
    std::thread two(saveMany, std::cref(second), std::ref(secondFailures));
    one.join();
    two.join();
    EXPECT_EQ(firstFailures, 0);
    EXPECT_EQ(secondFailures, 0);
    const sim::StateLoad load = sim::LoadStateFile(path_);
    ASSERT_EQ(load.outcome, sim::StateLoad::Outcome::Loaded) << load.error;
    // Whichever save landed last, the file holds one whole state and never lines from both.
    EXPECT_TRUE(load.state == first || load.state == second);
    EXPECT_TRUE(Leftovers(dir_).empty());
}

TEST_F(StateFileTest, FailedSaveKeepsTheOldFile) {
    ASSERT_EQ(sim::SaveStateFile(path_, SampleState()), "");
    sim::DeviceState changed = SampleState();
    changed.clockOffsetSeconds = 7;

    // Also for root: files may not grow past 1 kB, so writing the new state fails half-way.
    struct sigaction ignore {
    }, previous{};
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignoring it turns
    // the overlong write into a write error the saver can report.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit limit{}, saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    limit = saved;
    // Only the soft limit is lowered, which needs no privilege, and the saved limits can be put
    // back afterwards.
    limit.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The limit and the signal handling are restored right after this save, so the checks below
    // can read and write files normally.
    const std::string error = sim::SaveStateFile(path_, changed);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    const sim::StateLoad load = sim::LoadStateFile(path_);
    ASSERT_EQ(load.outcome, sim::StateLoad::Outcome::Loaded) << load.error;
    // The load must give the first state, not the changed one: the failed save left the old file
    // in place.
    EXPECT_EQ(load.state, SampleState());
    EXPECT_TRUE(Leftovers(dir_).empty());
}

TEST_F(StateFileTest, SavesThatCannotCreateOrReplaceFail) {
    // A folder that is really a file: nothing can be created in it, not even by root.
    const std::string file = (dir_ / "plain-file").string();
    std::ofstream(file) << "x";
    // The state path lies inside a plain file, so no file can be created there and the error says
    // "cannot create".
    EXPECT_NE(sim::SaveStateFile(file + "/device.state", SampleState()).find("cannot create"),
              std::string::npos);

    // A state path taken by a folder with something in it: the rename fails, the folder stays.
    fs::create_directories(dir_ / "device.state" / "inside");
    EXPECT_NE(sim::SaveStateFile(path_, SampleState()).find("cannot replace"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(dir_ / "device.state" / "inside"));
    // device.state is a folder and is skipped by Leftovers; only plain-file remains, so the failed
    // save left no temporary behind.
    EXPECT_EQ(Leftovers(dir_), std::vector<std::string>{"plain-file"});
}

TEST_F(StateFileTest, MissingFileIsNotAnError) {
    // A missing file is reported as Missing, not Corrupt, so a first start without a state file
    // can go on.
    EXPECT_EQ(sim::LoadStateFile((dir_ / "absent").string()).outcome,
              sim::StateLoad::Outcome::Missing);
}

TEST_F(StateFileTest, CorruptFilesAreReportedNeverLoaded) {
    const std::string good = sim::FormatState(SampleState());
    // Replaces the text from the first match of prefix up to its line's newline, without the
    // newline; an empty replacement leaves a blank line.
    auto replaceLine = [&](const std::string& prefix, const std::string& line) {
        std::string text = good;
        const std::size_t at = text.find(prefix);
        text.replace(at, text.find('\n', at) - at, line);
        return text;
    };
    const struct {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"empty", "", "line 1"},
        {"other version", "zav-device-sim state 2\n" + good.substr(good.find('\n') + 1), "line 1"},
        {"binary garbage", std::string("\x00\xff\x13zav", 6), "line 1"},
        {"cut short", good.substr(0, good.find("assignment 200 ")), "assignment slot 200 missing"},
        {"cut inside a line", good.substr(0, good.find("assignment 200 ") + 20), "line 203"},
        {"no clock offset", replaceLine("clock-offset", ""), "clock-offset missing"},
        {"bad clock offset", replaceLine("clock-offset", "clock-offset soon"),
         "line 2: bad clock-offset"},
        {"odd hex", replaceLine("assignment 3 ", "assignment 3 e9030001060000f"), "hex digits"},
        {"not hex", replaceLine("assignment 3 ", "assignment 3 e9030001060000fg"), "hex digits"},
        {"slot out of range", replaceLine("schedule 19 ", "schedule 20 " + std::string(72, '0')),
         "bad slot"},
        {"slot twice", replaceLine("assignment 4 ", "assignment 3 " + std::string(16, '0')),
         "given twice"},
        {"unknown entry", good + "colour blue\n", "unknown entry 'colour'"},
        {"text after a record",
         replaceLine("assignment 5 ", "assignment 5 " + std::string(16, '0') + " x"),
         "unexpected text"},
        {"too large", good + std::string(300 * 1024, '#'), "too large"},
    };
    // Every case must come back Corrupt, never Loaded, and the error must contain the expected
    // words, mostly a line number or the entry at fault.
    for (const auto& c : cases) {
        WriteFile(c.text);
        const sim::StateLoad load = sim::LoadStateFile(path_);
        EXPECT_EQ(load.outcome, sim::StateLoad::Outcome::Corrupt) << c.name;
        EXPECT_NE(load.error.find(c.error), std::string::npos) << c.name << ": " << load.error;
    }
}

TEST_F(StateFileTest, CommentsBlankLinesAndAnyOrderAreAccepted) {
    const std::string good = sim::FormatState(SampleState());
    const std::size_t body = good.find('\n') + 1;
    // The first line stays first, since the other-version case shows the file is judged by it; a
    // comment line and a blank line follow it.
    std::string text = good.substr(0, body) + "# saved by hand\n\n";
    // The body's lines in reverse order.
    std::vector<std::string> lines;
    std::istringstream in(good.substr(body));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) text += *it + "\n";
    sim::DeviceState parsed;
    // ParseState returns an empty string on success and fills parsed.
    EXPECT_EQ(sim::ParseState(text, parsed), "");
    EXPECT_EQ(parsed, SampleState());
}

TEST_F(StateFileTest, MakePermanentSavesTablesSetLevelsAndClock) {
    config.stateFile = path_;
    config.testMs = 0;
    // Mode 0x1100 is the set-level capture used in the test-results tests; with testMs 0 it is
    // done by the next request.
    Ask(kTargetTests, 0x0C01, Words({0x1100, 8}));  // capture set levels
    // This is sent as a Message, so no reply is needed; what it sets is checked through the
    // restarted Device's clock below.
    Serve({0, 0x0011, Words({2, 0x4C35, 0x5D87, 0x4C36, 0x6DBD}), wire::Type::Message});
    const Reply reply = MakePermanent();
    EXPECT_EQ(reply.status, 0);
    EXPECT_TRUE(reply.payload.empty());

    const sim::StateLoad load = sim::LoadStateFile(path_);
    ASSERT_EQ(load.outcome, sim::StateLoad::Outcome::Loaded) << load.error;
    // The file holds exactly the Device's current state, set levels and clock offset included.
    EXPECT_EQ(load.state, Device().State());

    // A restarted Device keeps the clock it was set to.
    sim::DeviceSimulator restarted(config, load.state, clock);
    EXPECT_EQ(restarted.DeviceSeconds(), sim::CivilToSeconds({2026, 12, 7, 13, 45, 58}));
}

TEST_F(StateFileTest, MakePermanentRefusals) {
    config.stateFile = path_;
    const struct {
        const char* name;
        Bytes word;
    } cases[] = {{"swapped bytes", {0x5A, 0xA5}},
                 {"no word", {}},
                 {"one byte", {0xA5}},
                 {"extra byte", {0xA5, 0x5A, 0}}};
    for (const auto& c : cases) {
        // Each refusal answers with status 3 and must not create the state file.
        EXPECT_EQ(MakePermanent(c.word).status, 3) << c.name;
        EXPECT_FALSE(fs::exists(path_)) << c.name;
    }
}

TEST_F(StateFileTest, MakePermanentWithoutStateFileSucceedsButSaysNothingWasSaved) {
    const sim::ServeOutcome outcome = Serve({0, 0x0807, Bytes{0xA5, 0x5A}});
    EXPECT_EQ(DecodeReply(outcome.reply)->status, 0);
    // DescribeOutcome tells the operator that no state file was configured.
    EXPECT_NE(sim::DescribeOutcome(outcome).find("nothing saved"), std::string::npos);
}

TEST_F(StateFileTest, FailedSaveIsReportedAsFailure) {
    config.stateFile = (dir_ / "no-such-dir" / "device.state").string();
    // The folder does not exist, so the save fails and the reply has status 4 instead of 0.
    EXPECT_EQ(MakePermanent().status, 4);
}

}  // namespace
}  // namespace simtest
