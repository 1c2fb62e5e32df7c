/*
 * Runs the openssl command in a temporary folder to make a P-256 key and a self-signed one-day
 * certificate, then loads both from the PEM files before the folder is removed.
 */
#include "support/TestCertificate.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

TestCertificate TestCertificate::generate() {
    TestCertificate out;
    QTemporaryDir dir;
    const QString keyPath = dir.filePath("key.pem"), certPath = dir.filePath("cert.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                              "-keyout", keyPath, "-out", certPath, "-days", "1", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    // A start failure, a timeout or a non-zero exit is reported with openssl's stderr and the
    // process error text.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        out.error = "openssl failed: " + QString::fromLocal8Bit(openssl.readAllStandardError()) + openssl.errorString();
        return out;
    }
    QFile certFile(certPath), keyFile(keyPath);
    if (certFile.open(QIODevice::ReadOnly)) out.certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
    if (keyFile.open(QIODevice::ReadOnly)) out.key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
    // Files that exist but do not parse leave a null part, which is reported here.
    if (out.isNull()) out.error = "cannot read the generated certificate or key";
    return out;
}
