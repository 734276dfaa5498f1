// The engine as a GUI sees it: the real binary on pipes, driven line by
// line. Limits stay small so each session takes a fraction of a second; the
// time-outs are generous for loaded machines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bitboard.h"
#include "engine_process.h"
#include "fen.h"
#include "input.h"
#include "makemove.h"
#include "records.h"
#include "tools/book.h"

namespace {

// Each test starts the engine binary as a child on pipes in a fresh directory, so the log and rc
// files of one test never reach another.
struct PipeTest : ::testing::Test {
    EngineProcess engine;
    std::string dir;
    void SetUp() override { dir = fresh_test_dir("vant_pipe"); }
    // The default "-nolog" keeps the log and the echo off; tests that want logging pass an empty
    // list.
    void start(const std::vector<std::string>& args = {"-nolog"}) { ASSERT_TRUE(engine.start(args, dir)); }
    void quit_cleanly()
    {
        engine.send("quit");
        // finish returns the exit code, and a clean quit gives 0.
        EXPECT_EQ(engine.finish(), 0);
    }
};

TEST_F(PipeTest, HandshakeNamesTheEngineAndEveryOption)
{
    start();
    engine.send("uci");
    // wait_for skips lines until one starts with the prefix. next_line then reads the lines that
    // follow in order, so the options must come in exactly this order.
    EXPECT_EQ(engine.wait_for("id name"), "id name Vant 3.60");
    EXPECT_EQ(engine.next_line(), "id author Evan Quenmore");
    const char* options[] = {"Hash", "Threads", "Ponder", "Contempt", "UCI_LimitStrength", "UCI_Elo", "MultiPV",
                             "Clear Hash", "MoveOverhead", "OwnBook", "Log", "SyzygyPath", "SyzygyProbeDepth5",
                             "SyzygyProbeDepth6"};
    for (const char* name : options) {
        std::string line = engine.next_line();
        // rfind at position 0 equal to 0 means the line starts with that text.
        EXPECT_EQ(line.rfind(std::string("option name ") + name + " type ", 0), 0u) << line;
    }
    EXPECT_EQ(engine.next_line(), "uciok");
    engine.send("isready");
    EXPECT_EQ(engine.next_line(), "readyok");
    quit_cleanly();
}

TEST_F(PipeTest, LoggingEchoesCommandsToOutputAndLog)
{
    start({});
    engine.send("isready");
    EXPECT_EQ(engine.wait_for("CMD: isready"), "CMD: isready");
    EXPECT_EQ(engine.next_line(), "readyok");
    quit_cleanly();
    // With logging on, vant.log in the test directory holds both the echo and the reply.
    const std::string all = read_file(dir + "/vant.log");
    EXPECT_NE(all.find("CMD: isready\nreadyok\n"), std::string::npos) << all;
}

// A log that cannot be removed (here a directory of its name) is in use: the
// engine says so and runs without one.
TEST_F(PipeTest, LogThatCannotBeRemovedIsInUse)
{
    // A directory named vant.log, with an entry inside it, cannot be removed as a log file can.
    std::filesystem::create_directories(dir + "/vant.log/x");
    start({});
    EXPECT_EQ(engine.next_line(), "log file in use.");
    engine.send("isready");
    EXPECT_EQ(engine.wait_for("readyok"), "readyok");
    quit_cleanly();
}

TEST_F(PipeTest, StopWithoutSearchSendsNothing)
{
    start();
    engine.send("stop");
    engine.send("stop");
    engine.send("isready");
    EXPECT_EQ(engine.wait_for("readyok"), "readyok");
    // engine.lines keeps every line read so far; none of them may start with "bestmove".
    for (const std::string& line : engine.lines) EXPECT_EQ(line.rfind("bestmove", 0), std::string::npos) << line;
    quit_cleanly();
}

TEST_F(PipeTest, InfiniteAndPonderWaitForStopOrPonderhit)
{
    start();
    engine.send("position startpos moves e2e4");
    engine.send("go infinite");
    engine.send("isready");
    EXPECT_EQ(engine.wait_for("readyok"), "readyok");  // answered while the search runs
    // collect gathers "bestmove" lines for 400 ms. An infinite search sends none until "stop".
    EXPECT_TRUE(engine.collect("bestmove", 400).empty());
    engine.send("stop");
    EXPECT_EQ(engine.wait_for("bestmove").rfind("bestmove", 0), 0u);

    engine.send("go ponder wtime 1000 btime 1000");
    EXPECT_TRUE(engine.collect("bestmove", 400).empty());
    engine.send("ponderhit");
    EXPECT_EQ(engine.wait_for("bestmove").rfind("bestmove", 0), 0u);

    engine.send("go ponder wtime 1000 btime 1000");
    EXPECT_TRUE(engine.collect("bestmove", 300).empty());
    engine.send("stop");
    EXPECT_EQ(engine.wait_for("bestmove").rfind("bestmove", 0), 0u);
    engine.send("isready");
    EXPECT_EQ(engine.wait_for("readyok"), "readyok");
    // The check runs after "readyok", so a second "bestmove" from the same search would show here.
    EXPECT_TRUE(engine.collect("bestmove", 100).empty());  // exactly one per search

    // A "go" while pondering, without "stop" or "ponderhit" first: the
    // pondering search is dropped and the new one answers, once.
    engine.send("go ponder wtime 1000 btime 1000");
    EXPECT_TRUE(engine.collect("bestmove", 200).empty());
    engine.send("go depth 2");
    EXPECT_EQ(engine.wait_for("bestmove").rfind("bestmove", 0), 0u);
    engine.send("isready");
    EXPECT_EQ(engine.wait_for("readyok"), "readyok");
    EXPECT_TRUE(engine.collect("bestmove", 100).empty());
    quit_cleanly();
}

TEST_F(PipeTest, QuitDuringSearchEndsWithoutBestmove)
{
    start();
    engine.send("position startpos");
    engine.send("go infinite");
    engine.send("isready");
    EXPECT_EQ(engine.wait_for("readyok"), "readyok");
    engine.send("quit");
    EXPECT_EQ(engine.finish(), 0);
    for (const std::string& line : engine.lines) EXPECT_EQ(line.rfind("bestmove", 0), std::string::npos) << line;
}

TEST_F(PipeTest, MalformedCommandsAreSurvived)
{
    start();
    const char* lines[] = {"position fen", "position", "position moves", "position startpos moves",
                           "position startpos moves e2e4 e7", "setoption name", "setoption name Hash value",
                           "go wtime", "stop", "go depth", "stop", "ponderhit", "@@@", "   ", "\t", "x"};
    for (const char* line : lines) engine.send(line);
    engine.send(std::string(INPUT_LINE_SIZE + 10, 'q'));
    engine.send("isready");
    EXPECT_EQ(engine.wait_for("readyok"), "readyok");
    bool long_line_notice = false;
    for (const std::string& line : engine.lines) long_line_notice |= line == "info string input line too long, ignored";
    EXPECT_TRUE(long_line_notice);
    quit_cleanly();
}

TEST_F(PipeTest, OwnBookPlaysABookMoveWithinBookDepth)
{
    // The book holds the position after 1.e4 (black to move): white won 50,
    // lost 5 and drew 20 of its games from there; and after 1.d4 a handful.
    init_board_tables();
    if (!game_record) setup_game_record();
    load_book_index();
    std::vector<BookRecord> records;
    const struct {
        Move move;
        u16 black_wins, black_losses, draws;
    } entries[] = {{make_move(12, 28), 5, 50, 20}, {make_move(11, 27), 1, 2, 3}};
    for (const auto& e : entries) {
        set_position_from_fen(game_record->pos, START_FEN);
        ASSERT_EQ(play_game_move(e.move), GAME_MOVE_PLAYED);
        // book_position_key fills the globals book_key16 and book_key32, which the next line
        // reads. The top bit of key16 is masked off before the record is stored.
        book_position_key(game_record->pos);
        records.push_back({u16(book_key16 & 0x7FFF), book_key32, e.black_wins, e.black_losses, e.draws, 0});
    }
    free_book_tables();
    // Records are written in descending order of key16, then key32.
    std::sort(records.begin(), records.end(), [](const BookRecord& a, const BookRecord& b) {
        return a.key16 != b.key16 ? a.key16 > b.key16 : a.key32 > b.key32;
    });
    std::FILE* f = std::fopen((dir + "/test.opn").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (const BookRecord& r : records) write_book_record(f, r);
    std::fclose(f);
    // The rc file in the engine's directory names the book and sets BookDepth to 2.
    write_file(dir + "/vant.rc", "VantBook = test.opn\nBookDepth = 2\n");

    start();
    engine.send("setoption name OwnBook value true");
    engine.send("position startpos");
    engine.send("go wtime 1000 btime 1000");
    EXPECT_EQ(engine.wait_for("info string book move is"), "info string book move is e2e4");
    EXPECT_EQ(engine.next_line(), "bestmove e2e4");
    bool table_line = false;
    for (const std::string& line : engine.lines)
        table_line |= line == "info string   e2e4   80.0%      50      5     20";
    EXPECT_TRUE(table_line);

    // Beyond BookDepth the book is not asked.
    engine.send("position startpos moves e2e4 e7e5 g1f3");
    engine.send("go depth 1");
    std::string best = engine.wait_for("bestmove");
    EXPECT_EQ(best.rfind("bestmove", 0), 0u);
    size_t book_lines = 0;
    for (const std::string& line : engine.lines) book_lines += line.rfind("info string book move", 0) == 0;
    EXPECT_EQ(book_lines, 1u);
    quit_cleanly();
}

// A switch without its value, or with a value that is no number, stops the
// start with exit code 1.
TEST_F(PipeTest, SwitchWithoutValueIsRefused)
{
    using Args = std::vector<std::string>;
    // run_to_end expects exit code 1 and exactly the refusal text on output.
    for (const Args& args : {Args{"-threads"}, Args{"-hash"}, Args{"-d"}, Args{"-nps"}, Args{"-anepd"},
                             Args{"-d", "abc"}, Args{"-t", "x", "-anepd", "s.epd"}}) {
        EngineProcess e;
        // A lone switch "needs a value"; a switch followed by a word that is not a number "needs a
        // number" and quotes that word.
        const std::string refusal = "switch " + args[0] +
                                    (args.size() == 1 ? " needs a value\n" : " needs a number, not '" + args[1] + "'\n");
        EXPECT_EQ(run_to_end(e, args, dir, 1, HANG_MS), refusal);
    }
}

// A dropped overlong "position" says so once; "go" still finds no valid
// position. In console mode "position" is no command at all.
TEST_F(PipeTest, OverlongPositionGetsOneNotice)
{
    // The overlong line and "go" go out in one write, so the line is dropped and "go" finds no
    // position, answering "bestmove 0000".
    const std::string huge = "position startpos moves" + std::string(INPUT_LINE_SIZE, ' ') + "e2e4";
    start();
    engine.send(huge + "\ngo depth 1");
    EXPECT_EQ(engine.wait_for("info string input"), "info string input line too long, ignored");
    EXPECT_EQ(engine.next_line(), "info string no valid position: send a position command first");
    EXPECT_EQ(engine.next_line(), "bestmove 0000");
    quit_cleanly();
    EngineProcess console;
    // In console mode ("-c") only the notice follows the last "input line" and the exit code is 0.
    const std::string out = run_to_end(console, {"-c"}, dir, 0, HANG_MS, (huge + "\nquit").c_str());
    EXPECT_EQ(out.substr(out.find("\ninput line") + 1), "input line too long, ignored\n") << out;
}

TEST_F(PipeTest, CommandLineSettingsReachTheOptions)
{
    // -5 is clamped to a hash size of 0 and 257 to 80 threads. With "-nps 5" the start prints
    // "Elo= 1337".
    start({"-nolog", "-hash", "-5", "-threads", "257", "-nps", "5"});
    EXPECT_EQ(engine.wait_for("Elo= "), "Elo= 1337");
    engine.send("uci");
    EXPECT_EQ(engine.wait_for("option name Hash"), "option name Hash type spin default 0 min 0 max 8192");
    EXPECT_EQ(engine.next_line(), "option name Threads type spin default 80 min 1 max 80");
    quit_cleanly();
}

}  // namespace
