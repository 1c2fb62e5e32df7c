#pragma once
// A process layer with a scripted process list, installed for the fake's lifetime.
#include <QHash>
#include <QSet>

#include "platform/PlatformProcesses.h"

class FakePlatformProcesses : public PlatformProcesses {
public:
    FakePlatformProcesses();
    ~FakePlatformProcesses() override;

    // Adds a process named `name` (kernel name, executable and argv[0] alike) holding `files`
    // open through descriptors; returns its id. Ids rise in the order of adding, so that is the
    // snapshot order.
    quint32 add(const QString& name, const QList<OpenFileEntry>& files = {}, const QString& exePath = {});
    void add(const ProcessEntry& entry, const QList<OpenFileEntry>& files = {}, const QString& exePath = {});
    void clear();

    // When set, processes() throws as if /proc could not be read.
    bool failList = false;
    int listCalls = 0;

    QList<ProcessEntry> processes() override;
    bool onProgramDisplay(quint32 pid) override;
    bool executablePath(quint32 pid, QString& path) override;
    QList<OpenFileEntry> descriptorFiles(quint32 pid) override;
    QList<OpenFileEntry> mappedFiles(quint32 pid) override;

    // Processes started for another X display (or none): every other one is on the program's.
    QSet<quint32> elsewhere;

    // Files each process has mapped, and how often mapped files were asked for.
    QHash<quint32, QList<OpenFileEntry>> mapped;
    int mappedCalls = 0;

private:
    QList<ProcessEntry> entries_;
    QHash<quint32, QList<OpenFileEntry>> files_;
    QHash<quint32, QString> paths_;
    quint32 nextPid_ = 1000;
    PlatformProcesses* previous_;
};
