#pragma once
// The IRC client link played by a recorder while it lives: every back-end made for the service name
// "Rec" records the commands it is handed and answers with the scripted nick and channels; any
// other service name gets no client.
#include <QString>
#include <QStringList>

#include "platform/IrcClientLink.h"

struct RecordingIrcLink {
    QStringList commands;
    QString nickAnswer;
    QStringList channelAnswer;
    bool everyChannel = false; // takes "/amsg" and "/ame"
    bool channelsListed = true; // false: cannot be asked for its channels

    struct Backend : IrcClientBackend {
        RecordingIrcLink* owner;
        explicit Backend(RecordingIrcLink* o) : owner(o) {}
        bool command(const QString& line) override {
            owner->commands << line;
            return true;
        }
        QString nick() override { return owner->nickAnswer; }
        QStringList channels() override { return owner->channelAnswer; }
        bool reachesEveryChannel() override { return owner->everyChannel; }
        bool listsChannels() override { return owner->channelsListed; }
    };

    RecordingIrcLink() {
        previous_ = IrcClientLink::setBackendFactory([this](const QString& service) -> std::unique_ptr<IrcClientBackend> {
            if (service != QLatin1String("Rec")) return nullptr;
            return std::make_unique<Backend>(this);
        });
    }
    ~RecordingIrcLink() { IrcClientLink::setBackendFactory(previous_); }
    RecordingIrcLink(const RecordingIrcLink&) = delete;
    RecordingIrcLink& operator=(const RecordingIrcLink&) = delete;

private:
    IrcClientLink::BackendFactory previous_;
};
