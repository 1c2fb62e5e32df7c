#pragma once
// The wrong-recognition report: a small dialog in which the user types a file name that the
// recognition gets wrong, the right anime id and the episode; "Send" posts them as one line to
// the maker's report service.
#include <QByteArray>
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The report line "id,episode,file name" (texts as typed), and the request body: "addline="
// and the line percent-encoded from its UTF-8 bytes.
QString RecognitionReportLine(const QString& fileName, const QString& animeId, const QString& episode);
QByteArray RecognitionReportBody(const QString& fileName, const QString& animeId, const QString& episode);

class TAnimeDB : public QDialog {
    Q_OBJECT
public:
    explicit TAnimeDB(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* Edit1; // file name without extension
    QLabel* Label3;
    QLineEdit* Edit2; // anime id
    QLabel* Label4;
    QLineEdit* Edit3; // episode
    QPushButton* Button1;

    // The click on "Send". Returns true when the report was sent and accepted (the edits are
    // then emptied for the next report); on a missing field or a failure the texts stay.
    bool SendRecognitionReport();
};

// The main window's red label: a new report dialog, modal, freed when closed.
TAnimeDB* ShowRecognitionReport();
