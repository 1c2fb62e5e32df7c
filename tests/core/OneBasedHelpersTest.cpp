// The 1-based helpers clamp every out-of-range argument instead of throwing or reading past
// the text, so rules written with 1-based positions stay safe at the edges.
#include <gtest/gtest.h>

#include "core/MyStrStuff.h"

namespace {

TEST(OneBased, PosCountsFromOneAndClampsTheStart) {
    struct Case {
        QString sub, s;
        qsizetype from, expected;
    };
    // Starts below 1 count from 1 (-7 finds the 'b' at 2), starts past the end and an empty search
    // give 0, and "cb" from 4 fails since only one character remains.
    const Case cases[] = {{"b", "abcb", 1, 2},  {"b", "abcb", 3, 4}, {"b", "abcb", 5, 0},
                          {"b", "abcb", -7, 2}, {"", "abc", 1, 0},   {"x", "", 1, 0},
                          {"a", "a", 1, 1},     {"cb", "abcb", 4, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Pos(c.sub, c.s, c.from), c.expected)
            << c.sub.toStdString() << " in " << c.s.toStdString() << " from " << c.from;
}

TEST(OneBased, CopyDeleteInsertClamp) {
    struct Case {
        qsizetype index, count;
        QString copied, afterDelete;
    };
    // Copy clamps an index below 1 to 1, but Delete then removes nothing; counts past the end are
    // cut, and a zero or negative count or an index past the end does nothing.
    const Case cases[] = {{1, 2, "ab", "cde"},   {4, 99, "de", "abc"}, {0, 2, "ab", "abcde"},
                          {-5, 1, "a", "abcde"}, {6, 1, "", "abcde"},  {2, 0, "", "abcde"},
                          {2, -3, "", "abcde"},  {5, 1, "e", "abcd"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Copy("abcde", c.index, c.count), c.copied) << c.index << "," << c.count;
        QString s = "abcde";
        Delete(s, c.index, c.count);
        EXPECT_EQ(s, c.afterDelete) << c.index << "," << c.count;
    }
    EXPECT_EQ(CopyFrom("abcde", 3), "cde");
    EXPECT_EQ(CopyFrom("abcde", 9), "");

    QString s = "ace";
    Insert("b", s, 2);
    Insert("d", s, 4);
    // Insert clamps its position: -1 puts "<" in front and 99 appends ">".
    Insert("<", s, -1);
    Insert(">", s, 99);
    EXPECT_EQ(s, "<abcde>");
}

} // namespace
