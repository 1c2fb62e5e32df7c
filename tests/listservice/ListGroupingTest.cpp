// The list sort used by the grouping: it merges the sorted runs a regrouped list comes back as,
// and must give exactly what std::stable_sort gives, equal entries in their order included.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "listservice/ListGrouping.h"

namespace {

using Item = std::pair<int, int>; // sort key, place in the input

std::vector<Item> numbered(const std::vector<int>& keys)
{
    std::vector<Item> items;
    for (int i = 0; i < static_cast<int>(keys.size()); ++i)
        items.push_back({keys[static_cast<size_t>(i)], i});
    return items;
}

TEST(ListGrouping, RunMergeSortEqualsTheStableSort)
{
    quint32 seed = 7;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    std::vector<std::pair<const char*, std::vector<int>>> cases = {
        {"empty", {}}, {"one", {5}}, {"sorted", {1, 2, 2, 3, 9}}, {"reversed", {9, 7, 5, 3, 1}},
        {"all equal", std::vector<int>(40, 4)}};
    // Lists of 1 to 9 sorted runs with many equal keys (groups of a regrouped list), and
    // random lists (a first load) that take the library sort.
    for (int runs = 1; runs <= 9; ++runs) {
        std::vector<int> keys;
        for (int r = 0; r < runs; ++r) {
            std::vector<int> run(static_cast<size_t>(next() % 300));
            for (int& k : run)
                k = static_cast<int>(next() % 50);
            std::sort(run.begin(), run.end());
            keys.insert(keys.end(), run.begin(), run.end());
        }
        cases.push_back({"runs", keys});
    }
    for (int round = 0; round < 5; ++round) {
        std::vector<int> keys(2000);
        for (int& k : keys)
            k = static_cast<int>(next() % 100);
        cases.push_back({"random", keys});
    }
    for (const auto& [name, keys] : cases) {
        std::vector<Item> expected = numbered(keys), got = expected;
        const auto byKey = [](const Item& a, const Item& b) { return a.first < b.first; };
        std::stable_sort(expected.begin(), expected.end(), byKey);
        StableSortRuns(got.begin(), got.end(), byKey);
        EXPECT_EQ(got, expected) << name << ", " << keys.size() << " keys";
    }
}

} // namespace
