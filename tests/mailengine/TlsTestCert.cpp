/*
 * Builds a key and a self-signed certificate in memory with OpenSSL and hands both to Qt as PEM
 * text. makeTlsTestCert fills in the certificate, adds the extensions and signs last, since the
 * signature covers what was set before it; serverConfiguration then puts the pair into a server's
 * settings.
 */
#include "TlsTestCert.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QSslSocket>
#include <memory>

namespace testsupport {

namespace {

QByteArray bioBytes(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  // Copies the bytes, since data points into memory that the BIO owns.
  return QByteArray(data, int(n));
}

bool addExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject are the same certificate, as it signs itself.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  // X509_add_ext stores a copy, so ext is freed here whether or not adding it worked.
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

}  // namespace

TlsTestCert makeTlsTestCert() {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"),
                                                           &EVP_PKEY_free);
  if (!pkey) return TlsTestCert();
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
  // Versions count from zero: 2 means X.509 v3, which extensions need.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24 * 3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
  X509_set_pubkey(cert.get(), pkey.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"),
                             -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  if (!addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") ||
      !addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE"))
    return TlsTestCert();
  // X509_sign returns the signature's length, and 0 on failure.
  if (X509_sign(cert.get(), pkey.get(), EVP_sha256()) == 0) return TlsTestCert();

  std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new(BIO_s_mem()), &BIO_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new(BIO_s_mem()), &BIO_free);
  PEM_write_bio_X509(certBio.get(), cert.get());
  // No cipher is given, so the key is written unencrypted and QSslKey needs no passphrase.
  PEM_write_bio_PrivateKey(keyBio.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr);
  TlsTestCert result;
  result.certificate = QSslCertificate(bioBytes(certBio.get()), QSsl::Pem);
  result.key = QSslKey(bioBytes(keyBio.get()), QSsl::Ec, QSsl::Pem);
  return result;
}

QSslConfiguration serverConfiguration(const TlsTestCert& tls) {
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.setLocalCertificate(tls.certificate);
  config.setPrivateKey(tls.key);
  config.setPeerVerifyMode(QSslSocket::VerifyNone);
  return config;
}

}  // namespace testsupport
