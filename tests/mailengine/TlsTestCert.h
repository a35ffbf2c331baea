#pragma once
// A throw-away self-signed certificate for TLS tests on 127.0.0.1.
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace testsupport {

struct TlsTestCert {
  QSslCertificate certificate;
  QSslKey key;
};

// A new EC P-256 key and a certificate for CN=localhost with the IP address 127.0.0.1 and
// the name localhost, valid from a day ago for a week. Empty members when OpenSSL fails.
TlsTestCert makeTlsTestCert();

// A test server's TLS settings: this certificate and key, no certificate asked of the client.
QSslConfiguration serverConfiguration(const TlsTestCert& tls);

}  // namespace testsupport
