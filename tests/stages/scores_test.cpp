/*
 * Checks the tables of best games: their order, the limit of ten, the replays that fall out, and
 * the way through the text file and back. Add returns the rank counted from 0, or -1 for a game
 * not kept, and appends the replay that lost its place to the caller's list. Best hands a table
 * back from the highest score down, which is what the tests compare.
 */
#include "fakes/ScratchDirectory.h"
#include "stages/StageScores.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Leaves out dates and replays, so that one comparison covers a table's length and order.
std::vector<int32_t> Scores(const std::vector<StageScore>& games)
{
    std::vector<int32_t> scores;
    for (const StageScore& game : games)
        scores.push_back(game.score);
    return scores;
}

TEST(StageScoresTest, TenBestPerStageHashAndRuleSetWithTheirReplays)
{
    StageScores scores;
    std::vector<std::string> dropped;
    // Out of order on purpose. Game i gets date 1000 + i and replay g<i>.rpl, so the 10 belongs to
    // g2, the 80 to g7 and the 100 to g9.
    const int32_t played[] = {50, 70, 10, 90, 30, 60, 20, 80, 40, 100};
    for (int i = 0; i < 10; ++i)
        EXPECT_GE(scores.Add("run", 0xAB, 0, {played[i], 1000 + i, "g" + std::to_string(i) + ".rpl"}, &dropped), 0);
    EXPECT_TRUE(dropped.empty());
    // An eleventh game: a better one drops the worst, a worse one is not kept.
    EXPECT_EQ(3, scores.Add("run", 0xAB, 0, {75, 2000, "better.rpl"}, &dropped));
    EXPECT_EQ(std::vector<std::string>{"g2.rpl"}, dropped);
    dropped.clear();
    // The refused game's own replay is reported too, so the caller learns of each replay file that
    // no table needs.
    EXPECT_EQ(-1, scores.Add("run", 0xAB, 0, {5, 2001, "worse.rpl"}, &dropped));
    EXPECT_EQ(std::vector<std::string>{"worse.rpl"}, dropped);
    // A tie ranks after the earlier game.
    dropped.clear();
    // The 80 of g7 holds rank 2, so the new 80 takes rank 3 and pushes out the 20; the table now
    // ends at 30.
    EXPECT_EQ(3, scores.Add("run", 0xAB, 0, {80, 2002, "tie.rpl"}, &dropped));
    EXPECT_EQ((std::vector<int32_t>{100, 90, 80, 80, 75, 70, 60, 50, 40, 30}), Scores(scores.Best("run", 0xAB, 0)));
    EXPECT_EQ("g7.rpl", scores.Best("run", 0xAB, 0)[2].replay);

    // Other tables: custom rules, other content of the same id, another stage.
    EXPECT_EQ(0, scores.Add("run", 0xAB, 1, {1, 3000, "custom.rpl"}, &dropped));
    EXPECT_EQ(0, scores.Add("run", 0xCD, 0, {2, 3001, "edited.rpl"}, &dropped));
    EXPECT_EQ(0, scores.Add("other", 0xAB, 0, {3, 3002, "other.rpl"}, &dropped));
    EXPECT_EQ((std::vector<int32_t>{1}), Scores(scores.Best("run", 0xAB, 1)));
    EXPECT_EQ((std::vector<int32_t>{2}), Scores(scores.Best("run", 0xCD, 0)));
    EXPECT_TRUE(scores.Best("missing", 0xAB, 0).empty());

    ScratchDirectory scratch;
    ASSERT_EQ(0, scores.Save("stagescores.txt"));
    StageScores again;
    ASSERT_TRUE(again.Load("stagescores.txt"));
    EXPECT_EQ(Scores(scores.Best("run", 0xAB, 0)), Scores(again.Best("run", 0xAB, 0)));
    std::vector<StageScore> best = again.Best("run", 0xAB, 0);
    EXPECT_EQ(1009, best[0].date);
    EXPECT_EQ("g9.rpl", best[0].replay);
}

TEST(StageScoresTest, LinesThatDoNotReadAsAGameAreDropped)
{
    ScratchDirectory scratch;
    FILE* file = fopen("stagescores.txt", "w");
    ASSERT_NE(nullptr, file);
    // The fields are id, hash in hex, rule set, score, date and replay. Lines b to g each break
    // one thing: the id, a rule set of 2, a negative score, a replay with a path, an extra word, a
    // hash that is not hex. Only a and h may be kept, one in each rule set.
    fputs("# comment\n"
          "run 00000000000000ab 0 500 1700000000 a.rpl\n"
          "Bad-Id 00000000000000ab 0 500 1700000000 b.rpl\n"
          "run 00000000000000ab 2 500 1700000000 c.rpl\n"
          "run 00000000000000ab 0 -5 1700000000 d.rpl\n"
          "run 00000000000000ab 0 600 1700000000 ../e.rpl\n"
          "run 00000000000000ab 0 700 1700000000 f.rpl extra\n"
          "run zz 0 800 1700000000 g.rpl\n"
          "run 00000000000000ab 1 900 1700000000 h.rpl\n",
          file);
    fclose(file);
    StageScores scores;
    ASSERT_TRUE(scores.Load("stagescores.txt"));
    EXPECT_EQ((std::vector<int32_t>{500}), Scores(scores.Best("run", 0xAB, 0)));
    EXPECT_EQ((std::vector<int32_t>{900}), Scores(scores.Best("run", 0xAB, 1)));

    // A missing file counts as an empty table, not as a failure.
    StageScores none;
    EXPECT_TRUE(none.Load("missing.txt"));
    EXPECT_TRUE(none.Best("run", 0xAB, 0).empty());
}

}  // namespace
