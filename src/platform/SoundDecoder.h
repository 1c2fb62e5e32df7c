#pragma once
// Decodes a whole MP3 (MPEG audio layer 1, 2 or 3) sound in memory into 16-bit signed,
// interleaved samples, through libmpg123. The result does not depend on which media plug-ins a
// machine has installed, so every built-in sound decodes the same way everywhere.
#include <QByteArray>
#include <QString>

namespace SoundDecoder {

struct Pcm {
    int sampleRate = 0;
    int channels = 0;
    QByteArray samples; // 16-bit signed, native byte order, channels interleaved
    QString error;      // why nothing could be decoded; empty on success

    bool ok() const { return error.isEmpty(); }
};

// The samples of `encoded`. A stream that changes its sample rate or channel count part-way is
// kept up to the change. Data holding no decodable frame gives an error and no samples.
Pcm decodeMp3(const QByteArray& encoded);

} // namespace SoundDecoder
