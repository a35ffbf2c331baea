/*
 * Builds the TLS configuration for connections from the settings of the context and the files in
 * its material folder. prepare() starts from Qt's default configuration, sets protocol, peer
 * verification and ciphers, then adds the client certificate and the trusted authorities, and
 * stores the result in m_config. Trouble with a cipher list, certificate or folder does not stop
 * it: each case becomes a text in the returned list and the remaining steps still run.
 */
#include "TlsContext.h"

#include <openssl/ssl.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslKey>
#include <cstring>

#include "DataRoot.h"

namespace platform {

namespace {

bool isWeakCipher(const QString& name) {
  static const char* const weak[] = {"NULL", "anon",     "ADH", "AECDH", "EXP",
                                     "RC4",  "DES-CBC-", "MD5", "PSK",   "SRP"};
  // Matches anywhere in the name and in any letter case, so "RC4" also catches ECDHE-RSA-RC4-SHA.
  for (const char* w : weak)
    if (name.contains(QLatin1String(w), Qt::CaseInsensitive)) return true;
  return false;
}

QSslKey readKey(const QByteArray& pem, const QByteArray& passPhrase) {
  // QSslKey must be told the algorithm in advance, so each one is tried until a key is not null. A
  // wrong pass phrase ends in a null key as well.
  for (QSsl::KeyAlgorithm alg : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
    QSslKey key(pem, alg, QSsl::Pem, QSsl::PrivateKey, passPhrase);
    if (!key.isNull()) return key;
  }
  return {};
}

}  // namespace

QList<QSslCertificate> TlsContext::systemAuthorities() {
  // Loaded at the first call and kept for the life of the process; later changes to the system's
  // store are not seen.
  static const QList<QSslCertificate> list = QSslConfiguration::systemCaCertificates();
  return list;
}

QList<QSslCipher> TlsContext::defaultCiphers() {
  QList<QSslCipher> out;
  for (const QSslCipher& c : QSslConfiguration::supportedCiphers())
    if (!isWeakCipher(c.name())) out.append(c);
  return out;
}

QList<QSslCipher> TlsContext::ciphersOf(const QString& cipherList, QString* problem) {
  const QString list = cipherList.trimmed();
  if (list.isEmpty()) return defaultCiphers();
  // OpenSSL keeps the suites of TLS 1.3 apart from the cipher list of the older versions.
  QStringList older, tls13;
  for (const QString& name : list.split(u':', Qt::SkipEmptyParts))
    (name.trimmed().startsWith(QLatin1String("TLS_")) ? tls13 : older) << name.trimmed();
  QList<QSslCipher> out;
  bool accepted = false;
  // This context serves only to let OpenSSL check and expand the list; no connection uses it, and
  // it is freed whether or not the list was accepted.
  if (SSL_CTX* ctx = SSL_CTX_new(TLS_method())) {
    // Each setter is called only when there are names of its kind, and one refusal rejects the
    // whole list.
    accepted =
        (older.isEmpty() || SSL_CTX_set_cipher_list(ctx, older.join(u':').toLatin1().constData()) == 1) &&
        (tls13.isEmpty() || SSL_CTX_set_ciphersuites(ctx, tls13.join(u':').toLatin1().constData()) == 1);
    if (accepted) {
      STACK_OF(SSL_CIPHER)* stack = SSL_CTX_get_ciphers(ctx);
      for (int i = 0; stack && i < sk_SSL_CIPHER_num(stack); ++i) {
        const SSL_CIPHER* c = sk_SSL_CIPHER_value(stack, i);
        const bool isTls13 = std::strcmp(SSL_CIPHER_get_version(c), "TLSv1.3") == 0;
        // Only the kinds the list names: OpenSSL (and so the TLS library) keeps its own
        // defaults for the other kind.
        if (isTls13 ? tls13.isEmpty() : older.isEmpty()) continue;
        const QSslCipher cipher(QString::fromLatin1(SSL_CIPHER_get_name(c)));
        // A suite that Qt does not know by this name gives a null cipher and is skipped.
        if (!cipher.isNull()) out.append(cipher);
      }
    }
    SSL_CTX_free(ctx);
  }
  // An accepted list can still end up empty after the skips above; it is then reported and
  // replaced like a refused one.
  if (!out.isEmpty()) return out;
  if (problem)
    *problem = QStringLiteral("TlsCipherList \"") + list +
               QStringLiteral("\" wird von OpenSSL nicht angenommen; es gelten die Vorgaben");
  return defaultCiphers();
}

QStringList TlsContext::prepare() {
  QStringList problems;
  // Works on a copy; Qt's application-wide default stays as it is.
  QSslConfiguration cfg = QSslConfiguration::defaultConfiguration();
  cfg.setProtocol(QSsl::TlsV1_2OrLater);
  cfg.setPeerVerifyMode(verifyPeer ? QSslSocket::VerifyPeer : QSslSocket::VerifyNone);
  cfg.setPeerVerifyDepth(verifyDepth);

  QString cipherProblem;
  cfg.setCiphers(ciphersOf(cipherList, &cipherProblem));
  if (!cipherProblem.isEmpty()) problems << cipherProblem;

  const QString folder = materialFolder;
  // The client certificate is offered only when both files are there; a broken pair is
  // reported and left out rather than failing every connection.
  const QString certFile = folder + QStringLiteral("/01cert.pem");
  const QString keyFile = folder + QStringLiteral("/01key.pem");
  if (QFileInfo::exists(certFile) && QFileInfo::exists(keyFile)) {
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(certFile, QSsl::Pem);
    QFile kf(keyFile);
    QSslKey key;
    // A key file that cannot be opened leaves the key null and so ends in the same report as an
    // unreadable key.
    if (kf.open(QIODevice::ReadOnly)) key = readKey(kf.readAll(), keyPassPhrase.toUtf8());
    if (certs.isEmpty() || key.isNull()) {
      problems << QStringLiteral("Client-Zertifikat oder Schlüssel nicht lesbar: ") + certFile;
    } else {
      // Only the first certificate of the file is used.
      cfg.setLocalCertificate(certs.first());
      cfg.setPrivateKey(key);
    }
  }

  // setCaCertificates replaces the whole list, so it has to begin with the system's authorities
  // for the folder's own to be an addition.
  QList<QSslCertificate> cas = systemAuthorities();
  const QString bundle = folder + QStringLiteral("/TrustedCABundle.pem");
  if (QFileInfo::exists(bundle)) cas += QSslCertificate::fromPath(bundle, QSsl::Pem);
  const QString store = folder + QStringLiteral("/TrustedCaStore");
  if (!QFileInfo::exists(store) && !makePrivateFolder(store))
    problems << QStringLiteral("Ordner kann nicht angelegt werden: ") + store;
  // Checked anew because the folder may just have been created, or a plain file may have this
  // name.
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
