// The sound decoder gives the same samples on every machine, whatever media plug-ins it has:
// every built-in sound and a stereo file with a tag decode to 16-bit interleaved samples of the
// file's own rate, channels and length; data that holds no sound is refused with a reason.
#include <QDir>
#include <gtest/gtest.h>

#include "platform/SoundDecoder.h"
#include "support/TestUtil.h"

namespace {

double seconds(const SoundDecoder::Pcm& pcm) {
    return double(pcm.samples.size()) / (2.0 * pcm.channels * pcm.sampleRate);
}

} // namespace

TEST(SoundDecoder, DecodesEveryBuiltInSoundAndAStereoFileWithATag) {
    struct Case {
        QString file;
        int rate;
        int channels;
        double seconds;
    };
    QList<Case> cases;
    const QDir sounds(TestUtil::sourceDir() + "/resources/sounds");
    for (const QString& name : sounds.entryList({"*.mp3"}, QDir::Files))
        cases.append({sounds.filePath(name), 22050, 1, 0.418});
    ASSERT_EQ(cases.size(), 20);
    cases.append({TestUtil::sourceDir() + "/tests/platform/data/tone-stereo-44100.mp3", 44100, 2, 0.5});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const SoundDecoder::Pcm pcm = SoundDecoder::decodeMp3(TestUtil::readAll(c.file));
        ASSERT_TRUE(pcm.ok()) << pcm.error.toStdString();
        EXPECT_EQ(pcm.sampleRate, c.rate);
        EXPECT_EQ(pcm.channels, c.channels);
        EXPECT_EQ(pcm.samples.size() % (2 * c.channels), 0);
        // The encoder's padding makes the decoded length a little longer than the sound.
        EXPECT_NEAR(seconds(pcm), c.seconds, 0.1);
    }
}

TEST(SoundDecoder, StereoSamplesAreInterleaved) {
    // The tone is the same in both channels: interleaved frames hold two equal samples, where
    // planar blocks would not pair up.
    const SoundDecoder::Pcm pcm =
        SoundDecoder::decodeMp3(TestUtil::readAll(TestUtil::sourceDir() + "/tests/platform/data/tone-stereo-44100.mp3"));
    ASSERT_TRUE(pcm.ok());
    const auto* s = reinterpret_cast<const qint16*>(pcm.samples.constData());
    const qsizetype frames = pcm.samples.size() / 4;
    qsizetype loud = 0;
    for (qsizetype i = 0; i < frames; ++i) {
        EXPECT_NEAR(s[2 * i], s[2 * i + 1], 2) << "frame " << i;
        if (std::abs(s[2 * i]) > 1000) ++loud;
        if (HasFailure()) break;
    }
    EXPECT_GT(loud, frames / 4); // a tone, not silence
}

TEST(SoundDecoder, DataWithoutSoundIsRefusedAndADamagedEndKeepsTheStart) {
    const QByteArray sound = TestUtil::readAll(TestUtil::sourceDir() + "/resources/sounds/nani.mp3");
    const struct {
        const char* name;
        QByteArray data;
        bool decodes;
    } cases[] = {
        {"empty", QByteArray(), false},
        {"text", QByteArray(4000, 'x'), false},
        {"a wave file's header and silence", QByteArray("RIFF\x24\x10\0\0WAVEfmt ", 16) + QByteArray(4096, '\0'), false},
        {"the first half of a sound", sound.left(sound.size() / 2), true},
        {"a sound followed by rubbish", sound + QByteArray(3000, 'x'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SoundDecoder::Pcm pcm = SoundDecoder::decodeMp3(c.data);
        EXPECT_EQ(pcm.ok(), c.decodes) << pcm.error.toStdString();
        EXPECT_EQ(pcm.samples.isEmpty(), !c.decodes);
        EXPECT_EQ(pcm.error.isEmpty(), c.decodes);
    }
}
