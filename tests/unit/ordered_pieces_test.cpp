#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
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

// A throw from making a piece (on either thread) or from taking one reaches the caller, once
// both threads have left: the other side is halted rather than left waiting for a piece.
TEST(OrderedPieces, AThrowFromMakeOrTakeReachesTheCaller) {
    for (const bool inMake : {true, false}) {
        std::vector<size_t> taken;
        try {
            makePiecesInOrder<NumberedPiece>(
                200,
                [&](size_t k, NumberedPiece& p, int) {
                    if (inMake && k == 5) throw std::runtime_error("no room for the piece");
                    p.number = k;
                    return true;
                },
                [&](size_t k, NumberedPiece&) {
                    if (!inMake && k == 5) throw std::runtime_error("the disk went away");
                    taken.push_back(k);
                    return true;
                },
                [] { return false; });
            ADD_FAILURE() << "no exception, " << (inMake ? "make" : "take");
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), inMake ? "no room for the piece" : "the disk went away");
        }
        // Taken in order up to the failed piece; a failed make may halt the taking earlier.
        if (inMake) {
            ASSERT_LE(taken.size(), 5u);
            for (size_t k = 0; k < taken.size(); ++k) EXPECT_EQ(taken[k], k);
        } else {
            EXPECT_EQ(taken, (std::vector<size_t>{0, 1, 2, 3, 4}));
        }
    }
}

}  // namespace
