#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "transfer/ordered_pieces.h"

namespace {

struct NumberedPiece {
    size_t number = 0;
    std::string text;
};

struct PiecesCase {
    const char* what;
    size_t count;
    size_t lastWanted;  // make says no more after this piece (count: never)
    size_t refuseAt;    // take refuses this piece (count: never)
    size_t stopAfter;   // stopped() is true once this many were taken (count: never)
    bool done;
    size_t taken;
};

// Pieces made on two threads are taken in order, each once, and the run ends where a piece
// says it is the last, where take refuses or where it is stopped.
TEST(OrderedPieces, TakesEachPieceOnceInOrderAndStopsWhereTold) {
    const PiecesCase cases[] = {
        {"none", 0, 0, 0, 0, true, 0},
        {"one", 1, 1, 1, 1, true, 1},
        {"all of many", 200, 200, 200, 200, true, 200},
        {"last wanted early", 200, 37, 200, 200, true, 38},
        {"last wanted is the first", 200, 0, 200, 200, true, 1},
        {"take refuses", 200, 200, 5, 200, false, 5},
        {"stopped", 200, 200, 200, 60, false, 60},
    };
    for (const PiecesCase& c : cases) {
        std::vector<size_t> taken;
        std::atomic<size_t> madeBy[2] = {0, 0};
        const bool done = makePiecesInOrder<NumberedPiece>(
            c.count,
            [&](size_t k, NumberedPiece& p, int worker) {
                p.number = k;
                p.text = "piece " + std::to_string(k);
                ++madeBy[worker];
                return k != c.lastWanted;
            },
            [&](size_t k, NumberedPiece& p) {
                EXPECT_EQ(p.number, k) << c.what;
                EXPECT_EQ(p.text, "piece " + std::to_string(k)) << c.what;
                if (k == c.refuseAt) return false;
                taken.push_back(k);
                return true;
            },
            [&] { return taken.size() >= c.stopAfter; });
        EXPECT_EQ(done, c.done) << c.what;
        ASSERT_EQ(taken.size(), c.taken) << c.what;
        for (size_t k = 0; k < taken.size(); ++k) EXPECT_EQ(taken[k], k) << c.what;
        // No piece is made far past the last one wanted.
        EXPECT_LE(madeBy[0] + madeBy[1], c.taken + 5) << c.what;
    }
}

}  // namespace
