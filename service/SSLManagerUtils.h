#pragma once
// The TLS context of the service's listener for the client programs. The listener presents
// "01cert.pem"/"01key.pem" of the program folder when both are there; otherwise a
// certificate and key of the service's own, created once in the data folder and reused.
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

class TSSLManager {
 public:
  // Server context; valid after Initialisize.
  QSslConfiguration SslContext;
  bool HasContext = false;
  // Issuers accepted for self-signed chains.
  QStringList TrustedList;
  // Issuer of the last rejected self-signed chain.
  QString NotTrusted;

  // Settings of the service, read from the deployment settings ("TlsKeyPassPhrase",
  // "TlsCipherList") by Initialisize: pass phrase of the private key, OpenSSL cipher list
  // (empty: the mail connections' list).
  QByteArray PrivateKeyPassPhrase;
  QString CipherList;

  // Builds the context once; false (and logged) when no certificate and key could be had.
  // A cipher list that OpenSSL rejects is logged and the defaults are used.
  bool Initialisize();
  // Drops the context, so the next Initialisize reads the files again.
  void Reset();
};

// Creates a self-signed certificate (EC P-256, CN=localhost, 127.0.0.1 and localhost as
// names, valid for twenty years) and its key; the key file gets mode 0600. False when
// OpenSSL or a write fails.
bool CreateLinkCertificate(const QString& CertificateFile, const QString& KeyFile, QString* Error = nullptr);

// Makes sure the link certificate and key of LinkCertificateFile()/LinkKeyFile() exist,
// creating them when either is missing or unreadable.
bool EnsureLinkCertificate(QString* Error = nullptr);

extern TSSLManager* SSLManager;
