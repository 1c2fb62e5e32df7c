#pragma once
// Records every URL the program asks the desktop to open, instead of opening it. An optional
// action plays the browser (for example, fetching a sign-in page and following its redirect).
#include <QList>
#include <QUrl>
#include <functional>

#include "platform/UrlOpener.h"

class RecordingUrlOpener {
public:
    explicit RecordingUrlOpener(std::function<void(const QUrl&)> action = {});
    ~RecordingUrlOpener();
    RecordingUrlOpener(const RecordingUrlOpener&) = delete;
    RecordingUrlOpener& operator=(const RecordingUrlOpener&) = delete;

    const QList<QUrl>& opened() const { return opened_; }
    // A desktop without a browser: every URL is still recorded, but the opener says nothing opened
    // it (and the action does not run).
    void setNoBrowser(bool none) { noBrowser_ = none; }

private:
    QList<QUrl> opened_;
    bool noBrowser_ = false;
    std::function<void(const QUrl&)> action_;
    UrlOpener::Handler previous_;
};
