#pragma once
// A self-signed certificate for 127.0.0.1 and localhost, made at test time with the openssl
// command, for HTTPS fakes. `isNull()` tells whether making it failed.
#include <QSslCertificate>
#include <QSslKey>

struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
    QString error;

    bool isNull() const { return certificate.isNull() || key.isNull(); }
    // Makes a new key pair and certificate, valid for one day.
    static TestCertificate generate();
};
