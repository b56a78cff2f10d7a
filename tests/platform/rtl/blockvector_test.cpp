// The block sequence: a seeded run of insertions, erasures and writes anywhere, long enough to split and
// merge many blocks, against a plain vector, with the block bookkeeping checked after every change; and
// elements that can only be moved.
#include "platform/rtl/blockvector.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace blockvector_test {

namespace {

TEST(BlockVector, FollowsAPlainVectorUnderRandomChanges) {
    TBlockVector<int, 16> v; // small blocks: many splits and merges
    std::vector<int> model;
    std::mt19937 rng(2718); // fixed seed
    auto check = [&](const char* Step) {
        ASSERT_TRUE(v.CheckInvariants()) << Step;
        ASSERT_EQ(v.Size(), model.size()) << Step;
        for (size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(v[i], model[i]) << Step << " at " << i;
    };
    int next = 0;
    for (int step = 0; step < 4000; ++step) {
        const size_t n = model.size();
        // Growing at first, then shrinking to nothing, then growing again.
        const bool grow = step < 1500 || (step >= 2800 && step < 3600);
        const unsigned op = rng() % 10;
        if (n == 0 || (grow ? op < 6 : op < 2)) {
            const size_t at = op % 3 == 0 ? n : rng() % (n + 1);
            v.Insert(at, next);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), next);
            ++next;
            check("insert");
        } else if (op < 9) {
            const size_t at = op % 4 == 0 ? 0 : rng() % n;
            v.Erase(at);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            check("erase");
        } else {
            const size_t at = rng() % n;
            v[at] = -next;
            model[at] = -next;
            ++next;
            check("write");
        }
    }
    std::vector<int> seen;
    v.ForEach([&](int E) { seen.push_back(E); });
    EXPECT_EQ(seen, model);
    seen.clear();
    const size_t from = model.size() / 3, to = model.size() - 5;
    v.ForEach(from, to, [&](int& E) { seen.push_back(E); });
    EXPECT_EQ(seen, std::vector<int>(model.begin() + static_cast<std::ptrdiff_t>(from),
                                     model.begin() + static_cast<std::ptrdiff_t>(to)));
    v.Clear();
    EXPECT_TRUE(v.Empty());
    EXPECT_TRUE(v.CheckInvariants());
}

TEST(BlockVector, HoldsElementsThatCanOnlyBeMoved) {
    TBlockVector<std::unique_ptr<int>, 4> v;
    for (int i = 0; i < 20; ++i)
        v.Insert(static_cast<size_t>(i / 2), std::make_unique<int>(i));
    ASSERT_TRUE(v.CheckInvariants());
    std::vector<int> values;
    v.ForEach([&](const std::unique_ptr<int>& P) { values.push_back(*P); });
    EXPECT_EQ(values,
              (std::vector<int>{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0}));
    while (!v.Empty())
        v.Erase(v.Size() / 2);
    EXPECT_TRUE(v.CheckInvariants());
}

} // namespace
} // namespace blockvector_test
