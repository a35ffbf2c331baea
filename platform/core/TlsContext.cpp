#include "TlsContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslKey>

namespace platform {

namespace {

bool isWeakCipher(const QString& name) {
  static const char* const weak[] = {"NULL", "anon",     "ADH", "AECDH", "EXP",
                                     "RC4",  "DES-CBC-", "MD5", "PSK",   "SRP"};
  for (const char* w : weak)
    if (name.contains(QLatin1String(w), Qt::CaseInsensitive)) return true;
  return false;
}

QSslKey readKey(const QByteArray& pem, const QByteArray& passPhrase) {
  for (QSsl::KeyAlgorithm alg : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
    QSslKey key(pem, alg, QSsl::Pem, QSsl::PrivateKey, passPhrase);
    if (!key.isNull()) return key;
  }
  return {};
}

}  // namespace

QList<QSslCipher> TlsContext::defaultCiphers() {
  QList<QSslCipher> out;
  for (const QSslCipher& c : QSslConfiguration::supportedCiphers())
    if (!isWeakCipher(c.name())) out.append(c);
  return out;
}

QStringList TlsContext::prepare() {
  QStringList problems;
  QSslConfiguration cfg = QSslConfiguration::defaultConfiguration();
  cfg.setProtocol(QSsl::TlsV1_2OrLater);
  cfg.setPeerVerifyMode(verifyPeer ? QSslSocket::VerifyPeer : QSslSocket::VerifyNone);
  cfg.setPeerVerifyDepth(verifyDepth);

  QList<QSslCipher> ciphers;
  if (!cipherList.trimmed().isEmpty()) {
    for (const QString& name : cipherList.split(u':', Qt::SkipEmptyParts)) {
      QSslCipher c(name.trimmed());
      if (!c.isNull()) ciphers.append(c);
    }
    if (ciphers.isEmpty()) problems << QStringLiteral("TlsCipherList enthält keine bekannte Cipher-Suite");
  }
  if (ciphers.isEmpty()) ciphers = defaultCiphers();
  cfg.setCiphers(ciphers);

  const QString folder = materialFolder;
  // The client certificate is offered only when both files are there; a broken pair is
  // reported and left out rather than failing every connection.
  const QString certFile = folder + QStringLiteral("/01cert.pem");
  const QString keyFile = folder + QStringLiteral("/01key.pem");
  if (QFileInfo::exists(certFile) && QFileInfo::exists(keyFile)) {
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(certFile, QSsl::Pem);
    QFile kf(keyFile);
    QSslKey key;
    if (kf.open(QIODevice::ReadOnly)) key = readKey(kf.readAll(), keyPassPhrase.toUtf8());
    if (certs.isEmpty() || key.isNull()) {
      problems << QStringLiteral("Client-Zertifikat oder Schlüssel nicht lesbar: ") + certFile;
    } else {
      cfg.setLocalCertificate(certs.first());
      cfg.setPrivateKey(key);
    }
  }

  QList<QSslCertificate> cas = QSslConfiguration::systemCaCertificates();
  const QString bundle = folder + QStringLiteral("/TrustedCABundle.pem");
  if (QFileInfo::exists(bundle)) cas += QSslCertificate::fromPath(bundle, QSsl::Pem);
  const QString store = folder + QStringLiteral("/TrustedCaStore");
  if (!QFileInfo::exists(store) && !QDir().mkpath(store))
    problems << QStringLiteral("Ordner kann nicht angelegt werden: ") + store;
  if (QFileInfo(store).isDir()) {
    const QStringList files =
        QDir(store).entryList({QStringLiteral("*.pem"), QStringLiteral("*.crt")}, QDir::Files);
    for (const QString& f : files) cas += QSslCertificate::fromPath(store + u'/' + f, QSsl::Pem);
  }
  cfg.setCaCertificates(cas);
  m_config = cfg;
  return problems;
}

}  // namespace platform
