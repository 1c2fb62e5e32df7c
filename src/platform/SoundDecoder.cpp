#include "SoundDecoder.h"

#include <mpg123.h>

#include <memory>

namespace SoundDecoder {

namespace {

struct HandleDeleter {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};

QString errorText(mpg123_handle* h, int code) {
    return QString::fromUtf8(h ? mpg123_strerror(h) : mpg123_plain_strerror(code));
}

} // namespace

Pcm decodeMp3(const QByteArray& encoded) {
    Pcm pcm;
    // Before 1.27 the library needs this once per process; later it does nothing.
    static const int initialised = mpg123_init();
    if (initialised != MPG123_OK) {
        pcm.error = errorText(nullptr, initialised);
        return pcm;
    }
    int err = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleDeleter> h(mpg123_new(nullptr, &err));
    if (!h) {
        pcm.error = errorText(nullptr, err);
        return pcm;
    }
    mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Every rate the stream has, mono or stereo, always as 16-bit signed integers.
    mpg123_format_none(h.get());
    mpg123_format2(h.get(), 0, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(h.get()) != MPG123_OK ||
        mpg123_feed(h.get(), reinterpret_cast<const unsigned char*>(encoded.constData()),
                    static_cast<size_t>(encoded.size())) != MPG123_OK) {
        pcm.error = errorText(h.get(), 0);
        return pcm;
    }

    unsigned char chunk[32768];
    bool formatKnown = false;
    for (;;) {
        size_t done = 0;
        const int r = mpg123_read(h.get(), chunk, sizeof chunk, &done);
        if (r == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(h.get(), &rate, &channels, &encoding);
            if (formatKnown && (rate != pcm.sampleRate || channels != pcm.channels))
                break; // a second stream with another format: keep the first one
            pcm.sampleRate = static_cast<int>(rate);
            pcm.channels = channels;
            formatKnown = true;
        }
        if (done > 0 && formatKnown)
            pcm.samples.append(reinterpret_cast<const char*>(chunk), static_cast<qsizetype>(done));
        if (r == MPG123_OK || r == MPG123_NEW_FORMAT)
            continue;
        if (r == MPG123_ERR && pcm.samples.isEmpty())
            pcm.error = errorText(h.get(), r);
        // MPG123_NEED_MORE: every byte has been fed; MPG123_DONE: the stream ended; an error
        // after some samples keeps what came before it (a damaged end of file).
        break;
    }
    if (pcm.error.isEmpty() && (pcm.samples.isEmpty() || !formatKnown))
        pcm.error = QStringLiteral("no sound found in the file");
    if (!pcm.ok())
        pcm.samples.clear();
    return pcm;
}

} // namespace SoundDecoder
