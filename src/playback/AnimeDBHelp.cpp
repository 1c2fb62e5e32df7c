/*
 * Builds and sends the wrong-recognition report. The constructor lays out three edits and a Send
 * button whose click runs SendRecognitionReport. That method checks the fields, posts the body
 * from RecognitionReportBody synchronously to the maker's report path, and empties the edits only
 * on a 2xx answer. Without a maker service the button is disabled and the send returns false at
 * once.
 */
#include "playback/AnimeDBHelp.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Dialogs.h"
#include "core/ServiceAddresses.h"
#include "core/libunit.h"
#include "platform/SyncHttp.h"

QString RecognitionReportLine(const QString& fileName, const QString& animeId, const QString& episode) {
    // The typed texts go in unchanged, in the order id, episode, name: "Show - 03", "3667" and "3"
    // give "3667,3,Show - 03".
    return animeId + QLatin1Char(',') + episode + QLatin1Char(',') + fileName;
}

QByteArray RecognitionReportBody(const QString& fileName, const QString& animeId, const QString& episode) {
    return "addline=" + URLEncodeAnsi(RecognitionReportLine(fileName, animeId, episode).toUtf8());
}

TAnimeDB::TAnimeDB(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AnimeDB"));
    setWindowTitle(QStringLiteral("Report wrong recognition of files"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    // The dialog frees itself when closed, which is why SendRecognitionReport checks a QPointer
    // after the send.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(
        QStringLiteral("Fill in the details of a file that was recognised wrongly and send them.\n"
                       "The anime ID is the number in the address of the anime's page on the list "
                       "service's web site (for example 3667 in .../anime/3667).\n"
                       "For a single-episode series, such as a movie, the episode is 1."),
        this);
    Label1->setWordWrap(true);
    layout->addWidget(Label1);
    // Each call creates a caption and an edit under it, stores both through the reference
    // parameters into the members, and appends them to the vertical layout; the captured layout is
    // only used while the constructor runs.
    auto edit = [&](QLabel*& label, QLineEdit*& e, const char* name, const QString& caption) {
        label = new QLabel(caption, this);
        e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        layout->addWidget(label);
        layout->addWidget(e);
    };
    edit(Label2, Edit1, "Edit1", QStringLiteral("Filename, -without- the extension:"));
    edit(Label3, Edit2, "Edit2", QStringLiteral("Anime ID:"));
    edit(Label4, Edit3, "Edit3", QStringLiteral("Episode"));
    Button1 = new QPushButton(QStringLiteral("Send"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    layout->addWidget(Button1);
    // The reports go to the maker's host: without one the window says so and cannot send.
    if (!ServiceAddresses::hasMakerService()) {
        auto* none = new QLabel(ServiceAddresses::NoMakerServiceText(), this);
        none->setObjectName(QStringLiteral("NoMakerService"));
        none->setWordWrap(true);
        layout->addWidget(none);
        Button1->setEnabled(false);
    }
    // SetFixedSize pins the window to the layout's size hint, including the notice label when one
    // was added.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(Button1, &QPushButton::clicked, this, [this] { SendRecognitionReport(); });
}

bool TAnimeDB::SendRecognitionReport() {
    // Checked again because the method is public and can be called without the (then disabled)
    // button.
    if (!ServiceAddresses::hasMakerService()) return false;
    if (Edit1->text().isEmpty() || Edit2->text().isEmpty() || Edit3->text().isEmpty()) {
        Dialogs::message(this, QStringLiteral("Please fill in all the details"), windowTitle());
        return false;
    }
    const QByteArray body = RecognitionReportBody(Edit1->text(), Edit2->text(), Edit3->text());
    // A client for this one request, destroyed when the method returns.
    QNetworkAccessManager client;
    QNetworkRequest request(QUrl(ServiceAddresses::makerAddress(ServiceAddresses::RecognitionReportPath)));
    request.setHeader(QNetworkRequest::UserAgentHeader, ServiceAddresses::clientKey());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Referer", ServiceAddresses::makerHome().toUtf8());
    request.setRawHeader("Accept", "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    // The dialog deletes itself on close, so it may be gone when the synchronous send returns;
    // nothing of it is touched then.
    const QPointer<TAnimeDB> self(this);
    const SyncHttp::Result r = SyncHttp::send(client, request, "POST", body);
    if (!self)
        return false;
    // A refused report (an answer outside 2xx) is a failure like a network error, and the typed
    // texts stay so that the user can send them again.
    if (r.status < 200 || r.status > 299) {
        QString error = r.errorString;
        // A status above 0 means the server answered: status 404 with reason "Not Found" shows
        // "404 Not Found". Status 0 falls back to the transport error text, or to the fixed text
        // when that is empty too.
        if (r.status > 0)
            error = QStringLiteral("%1 %2").arg(r.status).arg(r.reason);
        else if (error.isEmpty())
            error = QStringLiteral("No answer from the report service");
        Dialogs::message(this, error, windowTitle(), Dialogs::Ok, Dialogs::IconError);
        return false;
    }
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    return true;
}

TAnimeDB* ShowRecognitionReport() {
    // Without a parent it is a top-level window; application modality blocks input to the other
    // windows, while show() returns at once. The returned pointer is valid only until the user
    // closes the window.
    auto* dialog = new TAnimeDB(nullptr);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    return dialog;
}
