#pragma once
// The TLS settings shared by every mail connection of a program (SMTP, POP3, IMAP): which
// ciphers, whether the server's certificate is verified, which client certificate is
// offered and which authorities are trusted. The files live in one folder (the program
// folder in production; tests point it elsewhere).
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

namespace platform {

class TlsContext {
 public:
  // Colon-separated cipher names (OpenSSL spelling); empty selects the built-in list,
  // which leaves out anonymous, NULL, export-grade, RC4, DES and MD5 suites.
  QString cipherList;
  bool verifyPeer = true;
  QString keyPassPhrase;
  int verifyDepth = 9;
  // Folder of "01cert.pem", "01key.pem", "TrustedCABundle.pem" and "TrustedCaStore".
  QString materialFolder;

  // Re-reads the files of `materialFolder` (so that changed files take effect before each
  // connection) and creates "TrustedCaStore" when missing. Problems are returned as texts
  // for the caller's protocol; the set-up goes on without the faulty piece.
  QStringList prepare();

  // The configuration built by the last prepare().
  QSslConfiguration configuration() const { return m_config; }
  bool hasClientCertificate() const { return !m_config.localCertificate().isNull(); }

  static QList<QSslCipher> defaultCiphers();
  // The suites of an OpenSSL cipher list ("HIGH:!aNULL", "ECDHE-RSA-AES128-GCM-SHA256:...";
  // TLS 1.3 suite names such as "TLS_AES_128_GCM_SHA256" may stand in it too). A list that
  // names suites of one kind only (TLS 1.3, or the older versions) leaves the other kind at
  // the defaults. An empty list gives defaultCiphers(); a list that OpenSSL rejects, or
  // that names no suite this TLS library offers, gives defaultCiphers() and a problem text.
  static QList<QSslCipher> ciphersOf(const QString& cipherList, QString* problem = nullptr);

  // The system's authorities, read once per process: reading them takes a second and more
  // on a busy machine (ten under the sanitizers), and a program that read them before every
  // mail connection stood still that long each time, so that its other links timed out.
  // They change with a system update only, which the programs see at their next start.
  static QList<QSslCertificate> systemAuthorities();

 private:
  QSslConfiguration m_config = QSslConfiguration::defaultConfiguration();
};

}  // namespace platform
