#include "SSLManagerUtils.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslKey>
#include <memory>

#include "AtomicFile.h"
#include "DataRoot.h"
#include "ProtocolUtils.h"
#include "ServiceLinkUtils.h"
#include "TlsContext.h"

namespace {

void Log(TProtocolType Type, const QString& Text) {
  ProtocolManager->SendToMainThread(Type, Text);
}

QByteArray BioBytes(BIO* Bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(Bio, &data);
  return n > 0 ? QByteArray(data, int(n)) : QByteArray();
}

bool AddExtension(X509* Cert, int Nid, const char* Value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, Cert, Cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, Nid, Value);
  if (!ext) return false;
  const bool ok = X509_add_ext(Cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

bool Fail(QString* Error, const QString& Text) {
  if (Error) *Error = Text;
  return false;
}

// The pair is usable when the certificate reads and the key reads with the pass phrase.
bool PairReadable(const QString& CertificateFile, const QString& KeyFile, const QByteArray& PassPhrase,
                  QSslCertificate* Certificate = nullptr, QSslKey* Key = nullptr) {
  const QList<QSslCertificate> certs = QSslCertificate::fromPath(CertificateFile, QSsl::Pem);
  if (certs.isEmpty() || certs.first().isNull()) return false;
  QFile f(KeyFile);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray pem = f.readAll();
  for (QSsl::KeyAlgorithm algorithm : {QSsl::Ec, QSsl::Rsa}) {
    QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey, PassPhrase);
    if (!key.isNull()) {
      if (Certificate) *Certificate = certs.first();
      if (Key) *Key = key;
      return true;
    }
  }
  return false;
}

}  // namespace

bool CreateLinkCertificate(const QString& CertificateFile, const QString& KeyFile, QString* Error) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"),
                                                           &EVP_PKEY_free);
  if (!pkey) return Fail(Error, QStringLiteral("Schlüssel konnte nicht erzeugt werden"));
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
  if (!cert) return Fail(Error, QStringLiteral("Zertifikat konnte nicht erzeugt werden"));
  X509_set_version(cert.get(), 2);
  // A random serial, so a renewed certificate never repeats the old one's.
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) return Fail(Error, QStringLiteral("Zufallszahl fehlt"));
  serial[0] &= 0x7f;
  std::unique_ptr<BIGNUM, decltype(&BN_free)> bn(BN_bin2bn(serial, sizeof serial, nullptr), &BN_free);
  if (!bn || !BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get())))
    return Fail(Error, QStringLiteral("Seriennummer konnte nicht gesetzt werden"));
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24L * 3600);
  X509_time_adj_ex(X509_getm_notAfter(cert.get()), 20 * 365, 0, nullptr);
  X509_set_pubkey(cert.get(), pkey.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"),
                             -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Velmora-Mail Service"), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  if (!AddExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") ||
      !AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE"))
    return Fail(Error, QStringLiteral("Zertifikatserweiterung konnte nicht gesetzt werden"));
  if (X509_sign(cert.get(), pkey.get(), EVP_sha256()) == 0)
    return Fail(Error, QStringLiteral("Zertifikat konnte nicht signiert werden"));

  std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new(BIO_s_mem()), &BIO_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new(BIO_s_mem()), &BIO_free);
  if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), cert.get()) != 1 ||
      PEM_write_bio_PrivateKey(keyBio.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
    return Fail(Error, QStringLiteral("PEM-Ausgabe fehlgeschlagen"));

  platform::makePrivateFolder(QFileInfo(KeyFile).absolutePath());
  platform::makePrivateFolder(QFileInfo(CertificateFile).absolutePath());
  // The key first: a certificate without its key is never left behind as a valid pair.
  if (!platform::writeFileAtomic(KeyFile, BioBytes(keyBio.get()), QString(), true))
    return Fail(Error, QStringLiteral("Schlüsseldatei nicht geschrieben: ") + KeyFile);
  QFile::setPermissions(KeyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (!platform::writeFileAtomic(CertificateFile, BioBytes(certBio.get())))
    return Fail(Error, QStringLiteral("Zertifikatsdatei nicht geschrieben: ") + CertificateFile);
  return true;
}

bool EnsureLinkCertificate(QString* Error) {
  const QString certFile = LinkCertificateFile();
  const QString keyFile = LinkKeyFile();
  const QByteArray passPhrase = SSLManager->PrivateKeyPassPhrase;
  if (PairReadable(certFile, keyFile, passPhrase)) return true;
  // The program folder's pair is the installation's: never overwritten.
  if (certFile == platform::programFolder() + QStringLiteral("/01cert.pem")) {
    if (QSslCertificate::fromPath(certFile, QSsl::Pem).isEmpty())
      return Fail(Error, QStringLiteral("Zertifikat nicht lesbar: ") + certFile);
    return Fail(Error,
                QStringLiteral("Privater Schlüssel ") + keyFile +
                    QStringLiteral(" nicht lesbar: falsche oder fehlende Passphrase (TlsKeyPassPhrase in "
                                   "Settings.ini)?"));
  }
  Log(ptSocket, QStringLiteral("Erzeuge das Zertifikat des Dienstes ") + certFile);
  return CreateLinkCertificate(certFile, keyFile, Error);
}

TSSLManager* SSLManager = nullptr;

void TSSLManager::Reset() {
  SslContext = QSslConfiguration();
  HasContext = false;
}

bool TSSLManager::Initialisize() {
  if (HasContext) return true;
  Log(ptSocket, QStringLiteral("Initialisize SslContext"));
  PrivateKeyPassPhrase = platform::deploymentSetting(QStringLiteral("TlsKeyPassPhrase"), QString()).toUtf8();
  CipherList = platform::deploymentSetting(QStringLiteral("TlsCipherList"), QString());
  QString error;
  if (!EnsureLinkCertificate(&error)) {
    Log(ptError, QStringLiteral("TSSLManager.Initialisize... ") + error);
    return false;
  }
  QSslCertificate certificate;
  QSslKey key;
  if (!PairReadable(LinkCertificateFile(), LinkKeyFile(), PrivateKeyPassPhrase, &certificate, &key)) {
    Log(ptError, QStringLiteral("TSSLManager.Initialisize... Zertifikat oder Schlüssel nicht lesbar"));
    return false;
  }
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.setProtocol(QSsl::TlsV1_2OrLater);
  config.setLocalCertificate(certificate);
  config.setPrivateKey(key);
  // The listener asks the viewers for no certificate.
  config.setPeerVerifyMode(QSslSocket::VerifyNone);
  const QString caFile = platform::programFolder() + QStringLiteral("/cacert.pem");
  if (QFileInfo::exists(caFile)) config.setCaCertificates(QSslCertificate::fromPath(caFile, QSsl::Pem));
  QString cipherProblem;
  config.setCiphers(platform::TlsContext::ciphersOf(CipherList, &cipherProblem));
  if (!cipherProblem.isEmpty()) Log(ptError, QStringLiteral("TSSLManager.Initialisize... ") + cipherProblem);
  SslContext = config;
  HasContext = true;
  return true;
}
