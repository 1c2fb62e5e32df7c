// The id tag that renamed files carry.
#include <gtest/gtest.h>

#include "playback/PluginRecognition.h"

namespace {

// Checks ParseMalTagId and RemoveMalTag on file names: the tag has the form "[MID#id#episode#]" in
// either letter case, and one without an episode counts as no tag.
TEST(MalTag, ParseMalTagIdReadsIdAndEpisode) {
    const struct {
        const char* name;
        const char* tag;
        int id;
        const char* ep;
    } cases[] = {
        {"Show - 05 [MID#1234#5#].mkv", "[MID#1234#5#]", 1234, "5"},
        {"[mid#77#012#] Show.mkv", "[mid#77#012#]", 77, "012"},      // a lower-case tag counts too
        {"Show [MID#1234#].mkv", "[MID#1234#]", 1234, "-1"},         // no episode: no tag
        {"Show [MID#12a#5#].mkv", "[MID#12a#5#]", -9, "-1"},         // no number: the rest is skipped
        {"Show [MID#1#x#].mkv", "[MID#1#x#]", 1, "-1"},
        {"Show [MID#99999999999#5#].mkv", "[MID#99999999999#5#]", -9, "-1"},
        {"#] Show [MID#1#2#].mkv", "", -9, "-1"},                    // the tag lies after the first "#]"
        {"Show [MID#1#2].mkv", "", -9, "-1"},
        {"Show - 05.mkv", "", -9, "-1"},
        {"", "", -9, "-1"},
    };
    for (const auto& c : cases) {
        NameEpSet r;
        // Preset values show what the parser writes. Ep comes back "-1" whenever no full tag is
        // read, and AnimeID keeps -9 unless an id was read.
        r.AnimeID = -9;
        r.Ep = "7";
        ParseMalTagId(c.name, r);
        EXPECT_EQ(r.TagID, c.tag) << c.name;
        EXPECT_EQ(r.AnimeID, c.id) << c.name;
        EXPECT_EQ(r.Ep, c.ep) << c.name;
    }
}

TEST(RemoveMalTag, RemovesEveryCopyOfATagWithAnEpisode) {
    const struct {
        const char* in;
        bool removed;
        const char* out;
    } cases[] = {
        {"[Grp] Show - 07 [MID#42#7#].mkv", true, "[Grp] Show - 07 .mkv"},
        {"Show [MID#42#7#] again [mid#42#7#].mkv", true, "Show  again .mkv"},
        {"Show [MID#42##].mkv", false, "Show [MID#42##].mkv"}, // no episode: no tag
        {"Show - 07.mkv", false, "Show - 07.mkv"},
    };
    for (const auto& c : cases) {
        QString name = c.in;
        // The name is changed in place and the return says whether anything was removed; the space
        // before each tag stays.
        EXPECT_EQ(RemoveMalTag(name), c.removed) << c.in;
        EXPECT_EQ(name, c.out);
    }
}

} // namespace
