#pragma once
// The logs window: the logging plug-in's entries in a list produced row by row from the log,
// and a notes box whose text is kept in the profile's "AnimeLogNotes.log". Closing the window
// only hides it and writes the notes; the plug-in frees it when it is unloaded, the shut-down
// frees the window the menu opened while the plug-in was off. Freeing writes the notes.
#include <QAbstractTableModel>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QWidget>

#include "ui/PluginLogging.h"

class TTopMostWindow;

// The rows of the log list: the first `count` entries of the log they read.
class TAnimeLogsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TAnimeLogsModel(QObject* parent = nullptr);
    // The log the rows show (null for none); it must outlive its use here.
    void setLog(const QList<TPlgLogging::RLog>* logs);
    // The number of rows shown (at most the log's length); the list is repainted.
    void setItemCount(int count);
    int itemCount() const { return count_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const QList<TPlgLogging::RLog>* logs_ = nullptr;
    int count_ = 0;
};

class TAnimeLogs : public QWidget {
    Q_OBJECT
public:
    explicit TAnimeLogs(QWidget* parent = nullptr);
    ~TAnimeLogs() override;

    QTabWidget* PageControl1;
    QWidget* TabSheet1; // "Logs"
    QWidget* TabSheet2; // "Debug": hidden, never reachable
    QWidget* TabSheet3; // the login debug page, brought up by Ctrl+L
    QPushButton* ClearLogsButton;
    QPushButton* ClearNotesButton;
    QPushButton* SyncOfflineButton;
    QTableView* LogsLV;
    TAnimeLogsModel* LogsModel;
    QPlainTextEdit* NotesMemo;
    QPlainTextEdit* LoginDebugMemo;
    // The debug page's controls.
    QPlainTextEdit* DebugMemo1;
    QPlainTextEdit* DebugMemo2;
    QPlainTextEdit* DebugMemo3;
    QLineEdit* DebugFilterEdit;
    QPushButton* DebugClearButton;
    QPushButton* DebugTestButton;
    QPushButton* DebugBeginButton;
    QPushButton* DebugEndButton;
    QPushButton* DumpAListButton;
    QPushButton* StopTimerButton;
    QPushButton* SendToMSNButton;
    QPushButton* ScanFolderButton;
    TTopMostWindow* TopMostWindow1;

    // Set just before the plug-in closes the window for good (no balloon then).
    bool LogsShuttingDown = false;

    // The notes box's first text, kept when no notes file exists.
    static const QStringList& DefaultNotes();
    // The notes box as lines, and saving them into the notes file (CR LF). Notes as they were read
    // (or last written) are not written again: a notes file that could not be read is never
    // replaced by an empty box the user did not touch.
    bool SaveNotes() const;
    // Debug page: adds the name of every entry of the anime list to the first debug memo,
    // only those containing the filter text (ASCII case ignored) when there is one.
    void DumpAList();

protected:
    void closeEvent(QCloseEvent* e) override;
private:
    mutable QString savedNotes_; // the notes box's text as the notes file holds it
protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};
