/*
 * The handler records every URL first; with no browser it reports failure without running the
 * action, and otherwise it runs the optional action and reports success.
 */
#include "support/RecordingUrlOpener.h"

RecordingUrlOpener::RecordingUrlOpener(std::function<void(const QUrl&)> action) : action_(std::move(action)) {
    previous_ = UrlOpener::setHandler([this](const QUrl& url) {
        opened_.append(url);
        if (noBrowser_) return false;
        if (action_) action_(url);
        return true;
    });
}

RecordingUrlOpener::~RecordingUrlOpener() { UrlOpener::setHandler(std::move(previous_)); }
