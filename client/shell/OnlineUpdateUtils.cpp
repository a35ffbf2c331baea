/*
 * Decides which of two version texts is newer, reads the update settings and checks an installer's
 * signature with OpenSSL. Both version functions rest on VersionParts, so what counts as a version
 * is decided in one place. VerifySignature gets the key as text, turns it into DER with KeyDer and
 * leaves at the first failed test with a text for the user in Reason.
 */
#include "OnlineUpdateUtils.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <QList>
#include <QRegularExpression>
#include <memory>

#include "DataRoot.h"
#include "LangUtils.h"

namespace OnlineUpdate {

namespace {

// The dotted parts of a version text; false when it is none.
bool VersionParts(const QString& Text, QList<qulonglong>& Parts) {
  // Eighteen digits at most keep a part within qulonglong, so toULongLong cannot overflow. "2..1"
  // and "2." do not match, as a separator must be followed by a digit.
  static const QRegularExpression re(QStringLiteral("^[0-9]{1,18}([.,][0-9]{1,18})*$"));
  const QString t = Text.trimmed();
  if (!re.match(t).hasMatch()) return false;
  Parts.clear();
  for (const QString& p : QString(t).replace(u',', u'.').split(u'.')) Parts.append(p.toULongLong());
  return true;
}

// These deleters let unique_ptr release the OpenSSL objects on each of VerifySignature's early
// returns.
struct PkeyFree {
  void operator()(EVP_PKEY* K) const { EVP_PKEY_free(K); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* C) const { EVP_MD_CTX_free(C); }
};

// The key's DER bytes: the PEM's markers and line breaks are dropped, the Base64 between them
// is what counts (the settings file holds one line per key).
QByteArray KeyDer(const QByteArray& Pem) {
  QByteArray text = Pem;
  text.replace("-----BEGIN PUBLIC KEY-----", "");
  text.replace("-----END PUBLIC KEY-----", "");
  QByteArray b64;
  for (char c : text)
    if (!QChar::isSpace(uchar(c))) b64 += c;
  // Decoding is strict: one foreign character gives an empty array, which VerifySignature reports
  // as an unreadable key.
  const auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
  return decoded ? *decoded : QByteArray();
}

}  // namespace

bool IsVersionText(const QString& Text) {
  QList<qulonglong> parts;
  return VersionParts(Text, parts);
}

int CompareVersions(const QString& A, const QString& B) {
  QList<qulonglong> a, b;
  if (!VersionParts(A, a)) a = {0};
  if (!VersionParts(B, b)) b = {0};
  for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
    // value(i) gives 0 past the end of the shorter list. "2.15" against "2.15.1" is equal in the
    // first two parts, then 0 < 1 returns -1.
    const qulonglong x = a.value(i), y = b.value(i);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

QString ServerURL() {
  QString url = platform::deploymentSetting(QStringLiteral("UpdateServerURL"), QString()).trimmed();
  while (url.endsWith(u'/')) url.chop(1);
  return url;
}

QByteArray PublicKeyText() {
  return platform::deploymentSetting(QStringLiteral("UpdatePublicKey"), QString()).trimmed().toLatin1();
}

qint64 MaxInstallerBytes() {
  const qint64 bytes =
      platform::deploymentSetting(QStringLiteral("UpdateMaxInstallerBytes"), QStringLiteral("268435456"))
          .toLongLong();
  // Text that is no number reads as 0 and so falls back to the default, like a negative value.
  return bytes > 0 ? bytes : 268435456;
}

bool VerifySignature(const QByteArray& Data, const QByteArray& Signature, const QByteArray& PublicKey,
                     QString& Reason) {
  if (PublicKey.trimmed().isEmpty()) {
    Reason = LangText(QStringLiteral("Kein Schlüssel für Updates eingestellt (UpdatePublicKey)"));
    return false;
  }
  const QByteArray der = KeyDer(PublicKey);
  // d2i_PUBKEY moves the pointer it is given, hence a separate variable.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
  std::unique_ptr<EVP_PKEY, PkeyFree> key(der.isEmpty() ? nullptr : d2i_PUBKEY(nullptr, &p, der.size()));
  if (!key) {
    Reason = LangText(QStringLiteral("Der Schlüssel für Updates ist nicht lesbar (UpdatePublicKey)"));
    return false;
  }
  const int kind = EVP_PKEY_get_base_id(key.get());
  const bool ed25519 = kind == EVP_PKEY_ED25519;
  if (!ed25519 && !(kind == EVP_PKEY_RSA && EVP_PKEY_get_bits(key.get()) >= 3072)) {
    Reason = LangText(
        QStringLiteral("Der Schlüssel für Updates wird nicht angenommen (Ed25519 oder RSA ab 3072 Bit)"));
    return false;
  }
  if (Signature.isEmpty()) {
    Reason = LangText(QStringLiteral("Die Signatur des Updates fehlt"));
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  EVP_PKEY_CTX* pctx = nullptr;
  // Ed25519 does its own hashing, so OpenSSL wants no digest for it; RSA gets SHA-256.
  bool ready = ctx && EVP_DigestVerifyInit(ctx.get(), &pctx, ed25519 ? nullptr : EVP_sha256(), nullptr,
                                           key.get()) == 1;
  // The padding is set first, since the MGF1 digest and the salt length apply to PSS.
  if (ready && !ed25519)
    ready = EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING) == 1 &&
            EVP_PKEY_CTX_set_rsa_mgf1_md(pctx, EVP_sha256()) == 1 &&
            EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, 32) == 1;
  // OpenSSL returns 0 for a mismatch and may return a negative value for an error; comparing with
  // 1 treats both as invalid.
  const bool valid =
      ready &&
      EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(Signature.constData()),
                       size_t(Signature.size()), reinterpret_cast<const unsigned char*>(Data.constData()),
                       size_t(Data.size())) == 1;
  if (!valid) Reason = LangText(QStringLiteral("Die Signatur des Updates ist ungültig"));
  return valid;
}

}  // namespace OnlineUpdate
