// Path helpers, the video-extension test and the video file a player holds open.
#include <gtest/gtest.h>

#include "core/libunit.h"
#include "playback/ProcessInfo.h"
#include "support/FakePlatformProcesses.h"
#include "support/TestUtil.h"

namespace {

TEST(PlayerVideoFile, VideoExtensionsAreWholeTokens) {
    const struct {
        const char* ext;
        bool video;
    } cases[] = {
        {".mkv", true}, {".MKV", true}, {".rm", true},  {".rmvb", true}, {".3gp", true},
        {"", false},    {".", false},   {".a", false},  {".mp", false},  {".vi", false},
        {"mkv", false}, {".mkv.part", false}, {".avi.mpg", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsVideoExtension(c.ext), c.video) << c.ext;
}

TEST(PlayerVideoFile, PathHelpers) {
    EXPECT_EQ(ExtractAfterLastBackslash("/home/u/Show - 01.mkv"), "Show - 01.mkv");
    EXPECT_EQ(ExtractAfterLastBackslash("\\##\\/gone/Show - 01.mkv"), "Show - 01.mkv");
    EXPECT_EQ(ExtractAfterLastBackslash("Show.mkv"), "Show.mkv");
    EXPECT_EQ(ExtractAfterLastBackslash("/home/u/"), "");

    TestUtil::TempDir dir;
    const QString file = dir.write("a.mkv", "x");
    EXPECT_TRUE(FileExistsChecked(file));
    EXPECT_TRUE(FileAndFolderExist(file));
    EXPECT_FALSE(FileExistsChecked(dir.path()));
    EXPECT_FALSE(FileExistsChecked(dir.file("missing.mkv")));
    EXPECT_FALSE(FileExistsChecked(""));
}

TEST(PlayerVideoFile, FirstOpenVideoInDescriptorOrder) {
    TestUtil::TempDir dir;
    const QString video = dir.write("Show - 02.mkv", "x");
    const QString other = dir.write("Other - 03.avi", "x");
    FakePlatformProcesses procs;
    procs.add("vlc", {{dir.write("font.ttf", ""), false}, {dir.write("noext", ""), false},
                      {dir.write("dir.mkv/inner", ""), false}, {video, false}, {other, false}, {video, false}});
    EXPECT_EQ(GetPlayerVideoFile("vlc.exe"), video);
    EXPECT_EQ(procs.mappedCalls, 0); // a descriptor named the video: the map list is not read
    EXPECT_EQ(GetPlayerVideoFile("mpv.exe"), "");

    // a video only mapped into memory is found after the descriptors
    const quint32 mapper = procs.add("kodi.bin", {{dir.write("font.ttf", ""), false}});
    procs.mapped[mapper] = {{dir.write("lib.so", ""), false}, {other, false}};
    EXPECT_EQ(GetPlayerVideoFile("Kodi.exe"), other);

    // a file removed while open keeps only its name
    procs.clear();
    procs.add("mpv", {{dir.file("Gone - 04.mp4"), true}, {video, false}});
    EXPECT_EQ(GetPlayerVideoFile("mpv.exe"), "Gone - 04.mp4");

    TProcessInfo snapshot;
    snapshot.UpdateList();
    const int calls = procs.listCalls;
    EXPECT_EQ(GetPlayerVideoFile("mpv.exe", &snapshot), "Gone - 04.mp4");
    EXPECT_EQ(procs.listCalls, calls); // the given snapshot, no new one
}

} // namespace
