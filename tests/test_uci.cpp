// The UCI interpreter in-process: option parsing and replies, "position"
// with its checks, and the limits "go" stores.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "bitboard.h"
#include "fen.h"
#include "makemove.h"
#include "params.h"
#include "records.h"
#include "search_setup.h"
#include "test_data.h"
#include "tt.h"
#include "uci.h"

namespace {

using search_setup::game_fen;

// Each test drives run_uci_command in the same process, so it reads and writes the global params,
// engine_config, search_state and game_record directly. SetUp rebuilds a known baseline before
// every test because these globals outlive a single test.
struct UciTest : ::testing::Test {
    // Board tables and the game record are built once for the suite; the null check leaves a game
    // record that already exists in place.
    static void SetUpTestSuite()
    {
        init_board_tables();
        if (!game_record) setup_game_record();
    }
    void SetUp() override
    {
        // Restoring the default params stops option changes made by an earlier test, such as
        // Contempt or UCI_Elo, from reaching the next one.
        write_default_params(params);
        // With logging off, the "CMD:" echo stays out of the captured output; tests that need the
        // echo turn it on themselves.
        engine_config.log = 0;
        engine_config.protocol = PROTOCOL_UCI;
        // A 1M table keeps setup_hash_table cheap. The Hash tests rely on 1 as the size in force
        // after a refused value.
        search_state.hash_size = 1;
        search_state.use_table = TABLE_ON;
        // This ceiling fixes the UCI_Elo maximum at 2870, both in the "uci" reply and in the
        // clamping of "setoption".
        search_state.strength_ceiling = 2870;
        // A fixed calibration rate makes the node rate derived from UCI_Elo exact; the reply
        // prints it as "calibration nps = 1000000".
        search_state.calibration_rate = 1000000;
        search_state.search_state = SEARCH_NONE;
        search_state.search_command = SEARCH_NONE;
        search_state.infinite = 0;
        // If the table cannot be built, the ASSERT ends the test here.
        ASSERT_EQ(setup_hash_table(), 0);
        // Every test starts from the start position, which is what game_fen compares against
        // START_FEN.
        set_position_from_fen(game_record->pos, START_FEN);
    }
    void TearDown() override
    {
        // Clearing the stored command and state stops a "go" issued by one test from leaving a
        // pending search for the next. Logging goes back on afterwards.
        search_state.search_command = SEARCH_NONE;
        search_state.search_state = SEARCH_NONE;
        engine_config.log = 1;
    }
    // Runs one command line and returns what it printed.
    static std::string run(const std::string& line)
    {
        // The command is copied into a writable array because run_uci_command takes a char buffer.
        // snprintf cuts anything past 8191 characters, and the longest line here, a 4097-character
        // path plus its prefix, fits.
        char buffer[8192];
        std::snprintf(buffer, sizeof buffer, "%s", line.c_str());
        ::testing::internal::CaptureStdout();
        // Capture wraps only this call, so the returned string holds exactly what this one command
        // printed.
        run_uci_command(buffer);
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(UciTest, IdentificationAndOptionLines)
{
    // The reply prints the values in force as the Hash and Threads defaults, so they are set here
    // to make the expected text 64 and 1.
    search_state.hash_size = 64;
    search_state.thread_count = 1;
    std::string out = run("uci");
    const char* expected =
        "id name Vant 3.60\n"
        "id author Evan Quenmore\n"
        "option name Hash type spin default 64 min 0 max 8192\n"
        "option name Threads type spin default 1 min 1 max 80\n"
        "option name Ponder type check default true\n"
        "option name Contempt type spin default 0 min -150 max 150\n"
        "option name UCI_LimitStrength type check default false\n"
        "option name UCI_Elo type spin default 2870 min 1500 max 2870\n"
        "option name MultiPV type spin default 1 min 1 max 255\n"
        "option name Clear Hash type button\n"
        "option name MoveOverhead type spin default 50 min 0 max 5000\n"
        "option name OwnBook type check default false\n"
        "option name Log type check default false\n"
        "option name SyzygyPath type string default \n"
        "option name SyzygyProbeDepth5 type spin default 1 min 1 max 100\n"
        "option name SyzygyProbeDepth6 type spin default 2 min 1 max 100\n"
        "uciok\n";
    // Comparing the whole string pins the order of the options, their spacing and the trailing
    // blank after SyzygyPath's empty default.
    EXPECT_EQ(out, expected);
}

TEST_F(UciTest, CommandsAreEchoedWhileLogging)
{
    // With logging on, each non-empty command is echoed as "CMD: " before its reply. An empty line
    // prints nothing, not even the echo.
    engine_config.log = 1;
    EXPECT_EQ(run("isready"), "CMD: isready\nreadyok\n");
    EXPECT_EQ(run(""), "");
    engine_config.log = 0;
    EXPECT_EQ(run("isready"), "readyok\n");
    // An unknown command is ignored without a word.
    EXPECT_EQ(run("no_such_command with words"), "");
}

// A button is pressed with or without a value word (GUIs and client
// libraries send none); every other option needs its value.
TEST_F(UciTest, SetoptionNeedsAValueExceptForAButton)
{
    EXPECT_EQ(run("setoption name Clear Hash"), "info string Hash table cleared\n");
    // Names match in any case, and trailing blanks and a carriage return are trimmed before
    // matching.
    EXPECT_EQ(run("setoption name clear hash  \r"), "info string Hash table cleared\n");
    EXPECT_EQ(run("setoption name Clear Hash value"), "info string Hash table cleared\n");
    // Extra blanks between words are skipped, and any value given to a button is ignored.
    EXPECT_EQ(run("setoption name  Clear Hash   value  anything"), "info string Hash table cleared\n");
    // A spin option without "value" prints nothing and changes nothing.
    EXPECT_EQ(run("setoption name Hash"), "");
    EXPECT_EQ(run("setoption name MultiPV"), "");
    // "value" only counts after the name; the reversed order is not recognised.
    EXPECT_EQ(run("setoption value 5 name Hash"), "");
    EXPECT_EQ(run("setoption name"), "");
    EXPECT_EQ(run("setoption"), "");
}

TEST_F(UciTest, OptionValuesAreClampedAndRepeated)
{
    // Values below the range are clamped, so -20 ms becomes 0.
    EXPECT_EQ(run("setoption name MoveOverhead value -20"), "info string MoveOverhead set to 0 ms\n");
    EXPECT_EQ(search_state.move_overhead, 0.0);
    EXPECT_EQ(run("setoption name MoveOverhead value 120"), "info string MoveOverhead set to 120 ms\n");
    // The overhead is stored in seconds: 120 ms becomes 0.12.
    EXPECT_DOUBLE_EQ(search_state.move_overhead, 0.12);
    // 400 is clamped to the maximum of 150.
    EXPECT_EQ(run("setoption name Contempt value 400"), "info string Contempt set to 150\n");
    EXPECT_EQ(params.contempt, 150);
    // 0 is raised to the minimum of 1.
    EXPECT_EQ(run("setoption name MultiPV value 0"), "info string MultiPV set to 1\n");
    EXPECT_EQ(run("setoption name MultiPV value 3"), "info string MultiPV set to 3\n");
    EXPECT_EQ(search_state.multipv, 3);
    // MultiPV lives in search_state, which SetUp does not reset, so the test puts it back to 1
    // itself.
    run("setoption name MultiPV value 1");
    EXPECT_EQ(run("setoption name Ponder value false"), "info string Ponder set to false\n");
    EXPECT_EQ(search_state.ponder, 0);
    // Names and check values in any case, as GUIs send them.
    EXPECT_EQ(run("setoption name ponder value TRUE"), "info string Ponder set to true\n");
    // "yes" is not a check value, so the reply names it and Ponder keeps the true set just before.
    EXPECT_EQ(run("setoption name PONDER value yes"),
              "info string Ponder needs true or false, 'yes' changes nothing\n");
    EXPECT_EQ(search_state.ponder, 1);
    EXPECT_EQ(run("setoption name OwnBook value true"), "info string OwnBook set to true\n");
    EXPECT_EQ(search_state.own_book, 1);
    run("setoption name OwnBook value false");
    EXPECT_EQ(run("setoption name UCI_LimitStrength value true"), "info string UCI_LimitStrength set to true\n");
    EXPECT_EQ(params.UCI_LimitStrength, 1);
    // 0 is raised to the minimum of 1, and 500 is cut to the maximum of 100. Index 1 of
    // probe_depths holds the SyzygyProbeDepth6 value.
    EXPECT_EQ(run("setoption name SyzygyProbeDepth5 value 0"), "info string SyzygyProbeDepth5 set to 1\n");
    EXPECT_EQ(run("setoption name SyzygyProbeDepth6 value 500"), "info string SyzygyProbeDepth6 set to 100\n");
    EXPECT_EQ(search_state.probe_depths[1], 100);
    EXPECT_EQ(run("setoption name Threads value 1"), "info string Threads set to 1\n");
    // -3 is clamped to 0; the reply still says "set to".
    EXPECT_EQ(run("setoption name Hash value -3"), "info string Hash size set to 0M bytes\n");
    EXPECT_EQ(run("setoption name hash value 1"), "info string Hash size set to 1M bytes\n");
    // A spin value that is not a number changes nothing.
    EXPECT_EQ(run("setoption name Hash value abc"), "info string Hash needs a number, 'abc' changes nothing\n");
    // Trailing letters refuse the whole value rather than reading it as 16, so the size stays at
    // the 1 set above.
    EXPECT_EQ(run("setoption name Hash value 16MB"), "info string Hash needs a number, '16MB' changes nothing\n");
    EXPECT_EQ(search_state.hash_size, 1);
    EXPECT_EQ(run("setoption name Log value true"), "info string Log set to true\n");
    EXPECT_EQ(engine_config.log, 1);
    // Log is switched off again so that later commands are not echoed.
    engine_config.log = 0;
    EXPECT_EQ(run("setoption name NoSuchOption value 1"), "");
}

TEST_F(UciTest, StrengthLimitTurnsEloIntoANodeRate)
{
    // 1000 is below the minimum and becomes 1500. The expected rate is exp(163/111)+20, about
    // 4.34+20 = 24.34, which the reply prints as 24.
    std::string out = run("setoption name UCI_Elo value 1000");
    EXPECT_EQ(params.UCI_Elo, 1500);
    EXPECT_NEAR(search_state.target_rate, std::exp(163.0 / 111) + 20, 1e-9);
    EXPECT_EQ(out, "info string UCI_Elo set to 1500\ninfo string calibration nps = 1000000\n"
                   "info string target nps = 24\n");
    // 2850 is at least 0.99 × 2870 = 2841.3, so Elo goes to the ceiling and the rate is set to
    // 1e9.
    run("setoption name UCI_Elo value 2850");  // at or above 99 % of the ceiling
    EXPECT_EQ(params.UCI_Elo, 2870);
    EXPECT_EQ(search_state.target_rate, 1e9);
    // The reply names the maximum the "uci" reply showed, rounded alike.
    for (const auto& [ceiling, elo] : {std::pair{2957.6, "2958"}, std::pair{2957.4, "2957"}}) {
        search_state.strength_ceiling = ceiling;
        const std::string max = elo;
        const std::string option = "option name UCI_Elo type spin default " + max + " min 1500 max " + max;
        EXPECT_NE(run("uci").find(option + "\n"), std::string::npos);
        // rfind at position 0 checks that the reply starts with this line; the nps lines may
        // follow it.
        EXPECT_EQ(run("setoption name UCI_Elo value 99999").rfind("info string UCI_Elo set to " + max + "\n", 0), 0u);
    }
}

TEST_F(UciTest, SyzygyPathIsTheWholeValueAndNeverEmpty)
{
    // The reply comes first, then the scan's count. The value keeps its
    // blanks, trimmed at its ends; other options still take one word.
    EXPECT_EQ(run("setoption name SyzygyPath value  /tb/Program Files/one two \t "),
              "info string SyzygyPath set to '/tb/Program Files/one two'\ninfo string found 0 tablebases\n");
    // Inner blanks survive, while the leading blanks and the trailing blank-tab-blank are trimmed.
    EXPECT_STREQ(search_state.tb_path, "/tb/Program Files/one two");
    // Other options read only the first value word, so "3 4" sets 3.
    EXPECT_EQ(run("setoption name MultiPV value 3 4"), "info string MultiPV set to 3\n");
    run("setoption name MultiPV value 1");
    // An empty value falls back to '.'.
    EXPECT_EQ(run("setoption name SyzygyPath value"),
              "info string SyzygyPath set to '.'\ninfo string found 0 tablebases\n");
    ASSERT_TRUE(test_tables_present());
    std::string tables = test_table_dir();
    std::string out = run("setoption name SyzygyPath value " + tables);
    EXPECT_NE(out.find("info string found 35 tablebases"), std::string::npos) << out;
    // Held whole, and a longer path than the engine holds is refused with
    // the tables in force kept.
    std::string long_path(300, 'p');
    EXPECT_EQ(run("setoption name SyzygyPath value " + long_path),
              "info string SyzygyPath set to '" + long_path + "'\ninfo string found 0 tablebases\n");
    run("setoption name SyzygyPath value " + tables);
    // PATH_TEXT_LIMIT+1 characters are refused with the 4096 limit named in the reply, and the
    // path in force before stays.
    EXPECT_EQ(run("setoption name SyzygyPath value " + std::string(PATH_TEXT_LIMIT + 1, 'p')),
              "info string SyzygyPath longer than 4096 characters, ignored\n");
    EXPECT_EQ(search_state.tb_path, tables);
    // SetUp never touches tb_path, so the test replaces the table directory before the next test
    // runs.
    run("setoption name SyzygyPath value <empty>");
}

TEST_F(UciTest, HashIsUsedAgainAfterASizeOfZero)
{
    run("setoption name Hash value 0");
    // Without this line the table would not be marked off the way a search start marks it after a
    // size of 0.
    search_state.use_table = TABLE_OFF;  // what a search start does with a size of 0
    // No table is in use, so clearing it prints nothing.
    EXPECT_EQ(run("setoption name Clear Hash value 1"), "");
    run("setoption name Hash value 2");
    // Setting a non-zero size turns the table back on, so the next clear reports again.
    EXPECT_NE(search_state.use_table, TABLE_OFF);
    EXPECT_EQ(run("setoption name Clear Hash value 1"), "info string Hash table cleared\n");
}

TEST_F(UciTest, PositionPlaysTheMoveList)
{
    EXPECT_EQ(run("position startpos moves e2e4 e7e5 g1f3"), "");
    EXPECT_EQ(game_fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -");
    EXPECT_EQ(game_record->undo_count, 3);
    // The slot after the last of the three played moves holds no move.
    EXPECT_EQ(game_record->undo[3].move, 0);
    // The promotion suffix "n" gives a knight, which the FEN shows as N on a8.
    run("position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8n");
    EXPECT_EQ(game_fen(), "N3k3/8/8/8/8/8/8/4K3 b - -");
    // "startpos" wins over "fen".
    run("position startpos fen 4k3/8/8/8/8/8/8/4K3 w - -");
    EXPECT_EQ(game_fen(), START_FEN);
    EXPECT_EQ(game_record->undo_count, 0);
}

TEST_F(UciTest, PositionStopsAtTheFirstBadMove)
{
    // The list stops at the first bad move, and the moves before it stay: e1e3 is refused, leaving
    // 2 played.
    std::string out = run("position startpos moves e2e4 e7e5 e1e3 g1f3");
    EXPECT_NE(out.find("info string move e1e3 refused"), std::string::npos) << out;
    EXPECT_EQ(game_record->undo_count, 2);
    // Unreadable text stops the list in the same way, leaving only e2e4.
    out = run("position startpos moves e2e4 zz99 e7e5");
    EXPECT_NE(out.find("info string bad move text 'zz99'"), std::string::npos) << out;
    EXPECT_EQ(game_record->undo_count, 1);
    out = run("position startpos moves e2e4 e7e5 e4e5q");
    EXPECT_NE(out.find("refused"), std::string::npos) << out;
    EXPECT_EQ(game_record->undo_count, 2);
    // The trailing "x" makes e7e5x unreadable rather than illegal.
    out = run("position startpos moves e2e4 e7e5x");
    EXPECT_NE(out.find("bad move text"), std::string::npos);
    EXPECT_EQ(game_record->undo_count, 1);
    // Castling through check is refused like any illegal move.
    out = run("position fen r3k2r/8/8/8/8/8/8/R3K1r1 w KQkq - moves e1g1");
    EXPECT_NE(out.find("refused"), std::string::npos) << out;
}

TEST_F(UciTest, RejectedFenKeepsThePreviousPosition)
{
    run("position startpos moves d2d4");
    std::string before = game_fen();
    EXPECT_EQ(search_state.position_valid, 1);
    // A rejected FEN leaves the game as it was, plays none of its moves and clears position_valid.
    std::string out = run("position fen 8/8/8/8/8/8/8/8 w - - moves e2e4");
    EXPECT_NE(out.find("info string FEN rejected"), std::string::npos) << out;
    EXPECT_EQ(game_fen(), before);
    EXPECT_EQ(game_record->undo_count, 1);
    EXPECT_EQ(search_state.position_valid, 0);
    run("position startpos");
    EXPECT_EQ(search_state.position_valid, 1);
    out = run("position fen");
    EXPECT_NE(out.find("FEN rejected"), std::string::npos) << out;
    EXPECT_EQ(search_state.position_valid, 0);
    run("position startpos moves d2d4");
    // An unknown word after "position" clears position_valid but keeps the game; the reply names
    // the missing valid position.
    EXPECT_NE(run("position nothing here").find("no valid position"), std::string::npos);
    EXPECT_EQ(search_state.position_valid, 0);
    EXPECT_EQ(game_fen(), before);
    // A bad move ends the list but leaves the moves before it.
    run("position startpos moves d2d4 x9");
    EXPECT_EQ(search_state.position_valid, 1);
}

TEST_F(UciTest, GamesLongerThanTheRecordArePlayedWhole)
{
    // 796 plies of knight moves, then an opening: 800 plies, the last four
    // decide the position.
    std::string line = "position startpos moves";
    // 199 rounds of four knight moves give 796 plies, and the opening adds 4 more, for 800.
    for (int i = 0; i < 199; i++) line += " g1f3 g8f6 f3g1 f6g8";
    line += " e2e4 e7e5 g1f3 b8c6";
    std::string out = run(line);
    EXPECT_EQ(out.find("refused"), std::string::npos) << out.substr(0, 200);
    EXPECT_EQ(game_ply(), 800);
    EXPECT_EQ(game_fen(), "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -");
    // e7e5 at ply 798 resets the halfmove clock; g1f3 and b8c6 bring it to 2.
    EXPECT_EQ(game_record->pos.halfmove_clock, 2);
    run("ucinewgame");
    EXPECT_EQ(game_ply(), 0);
}

TEST_F(UciTest, GoStoresLimitsAndTheSearchCommand)
{
    run("position startpos moves e2e4");  // black to move
    // Black is to move, so only binc counts, and 200 ms is stored as 0.2 s. Clocks are stored in
    // seconds.
    run("go wtime 30000 btime 20000 winc 100 binc 200");
    EXPECT_EQ(search_state.time_mode, TIME_MODE_CLOCK);
    EXPECT_DOUBLE_EQ(search_state.clocks[WHITE], 30.0);
    EXPECT_DOUBLE_EQ(search_state.clocks[BLACK], 20.0);
    EXPECT_DOUBLE_EQ(search_state.increment, 0.2);
    EXPECT_EQ(search_state.search_command, SEARCH_THINK);
    EXPECT_EQ(search_state.stop, STOP_ABORT);
    EXPECT_EQ(engine_config.ready, 1);

    // Without a clock the mode is fixed. A depth of 70 is capped at 66.
    run("go movestogo 20 depth 70");
    EXPECT_EQ(search_state.time_mode, TIME_MODE_FIXED);
    EXPECT_EQ(search_state.depth_limit, 66);
    EXPECT_EQ(search_state.moves_to_go, 20);
    run("go depth 300");
    EXPECT_EQ(search_state.depth_limit, 66);
    // Signed 8-bit depths: 0 asks for the quiescence score, below 0 for no search.
    run("go depth 0");
    EXPECT_EQ(i8(search_state.depth_limit), 0);
    run("go depth -4");
    EXPECT_EQ(i8(search_state.depth_limit), -4);
    run("go depth -300");
    EXPECT_EQ(i8(search_state.depth_limit), -128);
    run("go nodes 5000");
    EXPECT_EQ(search_state.node_limit, 5000u);
    EXPECT_EQ(search_state.time_mode, TIME_MODE_FIXED);
    // 2500 ms is stored as 2.5 s, and the increment from before is cleared.
    run("go movetime 2500");
    EXPECT_DOUBLE_EQ(search_state.move_time, 2.5);
    EXPECT_EQ(search_state.increment, 0.0);
    // A negative clock is clamped to 0.
    run("go wtime -500 btime 1000");
    EXPECT_EQ(search_state.clocks[WHITE], 0.0);
    run("go wtime 1000 btime 1000 binc 300");
    EXPECT_DOUBLE_EQ(search_state.increment, 0.3);
    // The increment is cleared whenever the side to move is given none.
    run("go wtime 1000 btime 1000");  // no increment given: none left from before
    EXPECT_EQ(search_state.increment, 0.0);
    // winc belongs to White, but Black is to move, so no increment applies.
    run("go wtime 1000 btime 1000 winc 300");  // white's increment, black to move
    EXPECT_EQ(search_state.increment, 0.0);

    run("go ponder wtime 1000 btime 1000");
    EXPECT_EQ(search_state.search_command, SEARCH_PONDER);
    EXPECT_EQ(search_state.infinite, 0);
    // "infinite" sets the flag and clears the node limit; the next "go" clears the flag again.
    run("go infinite");
    EXPECT_EQ(search_state.search_command, SEARCH_THINK);
    EXPECT_EQ(search_state.infinite, 1);
    EXPECT_EQ(search_state.node_limit, 0u);
    run("go depth 5");
    EXPECT_EQ(search_state.infinite, 0);
}

TEST_F(UciTest, GoKeywordsWithoutValuesReadNothing)
{
    search_state.clocks[WHITE] = 12.0;
    search_state.depth_limit = 9;
    // A keyword without a value leaves the stored value as it was.
    run("go wtime");
    EXPECT_EQ(search_state.clocks[WHITE], 12.0);
    // No limit of an earlier "go" stays: no clock named, no time limit.
    EXPECT_EQ(search_state.time_mode, TIME_MODE_FIXED);
    // With no clock and no movetime, move_time is set to 1e6 seconds or more.
    EXPECT_GE(search_state.move_time, 1e6);
    run("go depth");
    // "depth" without a number leaves the cap of 66, not the 9 set before.
    EXPECT_EQ(search_state.depth_limit, 66);
    run("go btime ");
    run("go movetime");
    EXPECT_EQ(search_state.search_command, SEARCH_THINK);
}

TEST_F(UciTest, StopWithoutSearchSaysNothing)
{
    EXPECT_EQ(run("stop"), "");
    EXPECT_EQ(search_state.search_state, SEARCH_NONE);
    // "stop" turns a ponder state into a think state, clears infinite and sets STOP_NORMAL.
    search_state.search_state = SEARCH_PONDER;
    search_state.infinite = 1;
    EXPECT_EQ(run("stop"), "");
    EXPECT_EQ(search_state.search_state, SEARCH_THINK);
    EXPECT_EQ(search_state.infinite, 0);
    EXPECT_EQ(search_state.stop, STOP_NORMAL);
}

TEST_F(UciTest, PonderhitTurnsPonderingIntoThinking)
{
    // "ponderhit" changes the state only while pondering.
    run("ponderhit");
    EXPECT_EQ(search_state.search_state, SEARCH_NONE);
    search_state.search_state = SEARCH_PONDER;
    run("ponderhit");
    EXPECT_EQ(search_state.search_state, SEARCH_THINK);
}

TEST_F(UciTest, NewGameResetsClocksAndHistory)
{
    run("position startpos moves e2e4 e7e5");
    run("ucinewgame");
    // A new game goes back to clock mode with 60 seconds on each side and clears the move history.
    EXPECT_EQ(search_state.time_mode, TIME_MODE_CLOCK);
    EXPECT_EQ(search_state.clocks[WHITE], 60.0);
    EXPECT_EQ(search_state.clocks[BLACK], 60.0);
    EXPECT_EQ(search_state.move_time, 60.0);
    EXPECT_EQ(game_record->undo_count, 0);
    EXPECT_EQ(engine_config.ready, 1);
}

TEST_F(UciTest, QuitSetsTheFlag)
{
    run("quit");
    EXPECT_EQ(engine_config.quit, 1);
    // The quit flag is reset afterwards so that later tests do not see it.
    EXPECT_NE(search_state.stop, STOP_RUN);
    engine_config.quit = 0;
}

}  // namespace
