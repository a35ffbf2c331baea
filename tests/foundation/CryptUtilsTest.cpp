// DES record-body cipher and the AES-128 string cipher of stored secrets.
//
// There is no known-answer vector for the AES-128 string cipher (the stored values come from
// a codec whose outputs we do not have), so its tests check round trips and take the cipher
// text apart by hand with OpenSSL's own CBC, CFB-8 and ECB modes to pin the layout.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <QFile>
#include <QSettings>
#include <cstring>

#include "Cp1252.h"
#include "CryptUtils.h"
#include "DataRoot.h"
#include "ProtocolUtils.h"
#include "TestSupport.h"

using testsupport::hex;

namespace {

QByteArray desBlock(const QByteArray& key8, const QByteArray& block, int mode) {
  DES_cblock k;
  std::memcpy(k, key8.constData(), 8);
  DES_key_schedule ks;
  DES_set_key_unchecked(&k, &ks);
  const_DES_cblock in;
  DES_cblock out;
  std::memcpy(in, block.constData(), 8);
  DES_ecb_encrypt(&in, &out, &ks, mode);
  return QByteArray(reinterpret_cast<const char*>(out), 8);
}

QByteArray evp(const EVP_CIPHER* cipher, const QByteArray& key, const QByteArray& iv, const QByteArray& in,
               bool encrypt) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_CipherInit_ex(ctx, cipher, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                    iv.isEmpty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.constData()),
                    encrypt ? 1 : 0);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  QByteArray out(in.size() + 32, '\0');
  int len = 0, fin = 0;
  EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                   reinterpret_cast<const unsigned char*>(in.constData()), int(in.size()));
  EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &fin);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(len + fin);
  return out;
}

QByteArray xorBytes(const QByteArray& a, const QByteArray& b) {
  QByteArray r(a);
  for (qsizetype i = 0; i < r.size(); ++i) r[i] = char(r[i] ^ b[i]);
  return r;
}

QByteArray utf16le(const QString& s) {
  QByteArray out;
  for (QChar c : s) {
    out.append(char(c.unicode() & 0xFF));
    out.append(char(c.unicode() >> 8));
  }
  return out;
}

QByteArray sha1Key(const QByteArray& passPhraseUtf16) {
  unsigned char d[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(passPhraseUtf16.constData()), size_t(passPhraseUtf16.size()),
       d);
  return QByteArray(reinterpret_cast<const char*>(d), 16);
}

// Deciphers the body of the string cipher from the layout alone: 8-byte clear nonce, IV =
// nonce + 8 zero bytes; CFB-8 below one block, CBC for whole blocks, otherwise CBC up to
// the last two blocks, which carry the stolen tail (C' first, then the head of E).
QByteArray decipherByHand(const QByteArray& raw, const QByteArray& key) {
  const QByteArray iv = raw.left(8) + QByteArray(8, '\0');
  const QByteArray body = raw.mid(8);
  const qsizetype n = body.size();
  if (n < 16) return evp(EVP_aes_128_cfb8(), key, iv, body, false);
  if (n % 16 == 0) return evp(EVP_aes_128_cbc(), key, iv, body, false);
  const qsizetype k = n / 16 - 1;
  const int r = int(n % 16);
  QByteArray plain = evp(EVP_aes_128_cbc(), key, iv, body.left(16 * k), false);
  const QByteArray v = k > 0 ? body.mid(16 * (k - 1), 16) : iv;
  const QByteArray x = xorBytes(evp(EVP_aes_128_ecb(), key, {}, body.mid(16 * k, 16), false), v);
  const QByteArray e = body.mid(16 * k + 16) + x.mid(r);
  plain += xorBytes(evp(EVP_aes_128_ecb(), key, {}, e, false), v);
  plain += x.left(r);
  return plain;
}

QByteArray sampleText(int length) {
  QByteArray s;
  for (int i = 0; i < length; ++i) s.append(char("Zugangsdaten-äöüß€ 0123456789"[i % 29]));
  return s;
}

}  // namespace

TEST(CryptUtils, Str2Key64CutsOrPadsWithBlanks) {
  EXPECT_EQ(Str2Key64("abc"), QByteArray("abc     "));
  EXPECT_EQ(Str2Key64("abcdefghijk"), QByteArray("abcdefgh"));
  EXPECT_EQ(Str2Key64(""), QByteArray(8, ' '));
}

// The classic FIPS DES vector (key 0123456789ABCDEF, "Now is the time for all ") pins the
// full blocks; the final block holds the count 0 of remaining bytes.
TEST(CryptUtils, DesStreamKnownAnswerAndFinalBlock) {
  const QByteArray key = hex("01 23 45 67 89 AB CD EF");
  QByteArray body("Now is the time for all ");
  CryptStream(body, key, false);
  ASSERT_EQ(body.size(), 32);
  EXPECT_EQ(body.left(24), hex("3FA40E8A984D4815 6A271787AB8883F9 893D51EC4B563B53"));
  EXPECT_EQ(desBlock(key, body.mid(24), DES_DECRYPT), QByteArray(8, '\0'));
  ASSERT_TRUE(CryptStream(body, key, true));
  EXPECT_EQ(body, QByteArray("Now is the time for all "));
}

TEST(CryptUtils, DesStreamLayoutAndRoundTrip) {
  for (int n = 0; n <= 25; ++n) {
    SCOPED_TRACE(n);
    const QByteArray plain = sampleText(n);
    QByteArray body = plain;
    ASSERT_TRUE(CryptStream(body, "geheim", false));
    ASSERT_EQ(body.size(), 8 * (n / 8 + 1));
    const QByteArray last = desBlock("geheim  ", body.right(8), DES_DECRYPT);
    EXPECT_EQ(int(last[7]), n % 8);
    EXPECT_EQ(last.left(n % 8), plain.right(n % 8));
    EXPECT_EQ(last.mid(n % 8, 7 - n % 8), QByteArray(7 - n % 8, '\0'));
    ASSERT_TRUE(CryptStream(body, "geheim", true));
    EXPECT_EQ(body, plain);
  }
}

TEST(CryptUtils, DesKeyUsesFirstEightCharactersOrBlanks) {
  QByteArray a("sixteen bytes!!!"), b = a, c = a, d = a;
  CryptStream(a, "abcdefghXYZ", false);
  CryptStream(b, "abcdefgh", false);
  CryptStream(c, "abc", false);
  CryptStream(d, "abc     ", false);
  EXPECT_EQ(a, b);
  EXPECT_EQ(c, d);
  EXPECT_NE(a, c);
}

TEST(CryptUtils, DesDecipherRejectsBadBodies) {
  QString error;
  QByteArray tooShort("1234567");
  EXPECT_FALSE(CryptStream(tooShort, "k", true, &error));
  EXPECT_EQ(error, QStringLiteral("Invalid file format"));
  EXPECT_EQ(tooShort, QByteArray("1234567"));

  // A last block whose count byte is 8.
  QByteArray badCount = desBlock(Str2Key64("k"), hex("00 00 00 00 00 00 00 08"), DES_ENCRYPT);
  error.clear();
  EXPECT_FALSE(CryptStream(badCount, "k", true, &error));
  EXPECT_EQ(error, QStringLiteral("Invalid file format"));

  // Bytes after the last whole block are ignored.
  QByteArray body("abcdefghij");
  CryptStream(body, "k", false);
  body.append("xyz");
  ASSERT_TRUE(CryptStream(body, "k", true));
  EXPECT_EQ(body, QByteArray("abcdefghij"));
}

TEST(CryptUtils, AesRoundTripForEveryLengthUpToForty) {
  const QByteArray keys[] = {"0123456789ABCDEF0123456789ABCDEF", "achtZeic", "k"};
  for (const QByteArray& key : keys) {
    for (int n = 1; n <= 40; ++n) {
      SCOPED_TRACE(QStringLiteral("key %1 length %2").arg(QString::fromLatin1(key)).arg(n).toStdString());
      const QByteArray plain = sampleText(n);
      const QByteArray cipher = EncryptAES128String(plain, key);
      ASSERT_FALSE(cipher.isEmpty());
      bool ok = false;
      EXPECT_EQ(DecryptAES128String(cipher, key, &ok), plain);
      EXPECT_TRUE(ok);
    }
  }
}

TEST(CryptUtils, AesCipherTextLayoutCheckedByHand) {
  const QByteArray key = "0123456789ABCDEF0123456789ABCDEF";
  const QByteArray aesKey = sha1Key(utf16le(QString::fromLatin1(key)));
  for (int n = 1; n <= 40; ++n) {
    SCOPED_TRACE(n);
    const QByteArray plain = sampleText(n);
    const QByteArray text = EncryptAES128String(plain, key);
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded.decoded.size(), 8 + 2 * n);  // nonce + UTF-16LE text, no padding
    EXPECT_EQ(decipherByHand(decoded.decoded, aesKey), utf16le(platform::fromCp1252(plain)));
  }
}

// A pass phrase of exactly 16 bytes in UTF-16LE (8 characters) is the key itself.
TEST(CryptUtils, AesEightCharacterPassPhraseIsTheKey) {
  const QByteArray plain = sampleText(21);
  const auto decoded = QByteArray::fromBase64Encoding(EncryptAES128String(plain, "achtZeic"));
  EXPECT_EQ(decipherByHand(decoded.decoded, utf16le(QStringLiteral("achtZeic"))),
            utf16le(platform::fromCp1252(plain)));
}

TEST(CryptUtils, AesEveryCodePageByteRoundTrips) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(char(b));  // record bodies are binary
  const QByteArray cipher = EncryptAES128String(all, DefaultAES128Key());
  EXPECT_EQ(DecryptAES128String(cipher, DefaultAES128Key()), all);
}

TEST(CryptUtils, AesNonceMakesEachCipherTextDifferent) {
  EXPECT_NE(EncryptAES128String("Passwort", "k"), EncryptAES128String("Passwort", "k"));
}

// Collects the protocol entries of the cipher through a private router.
class CryptEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = ProtocolManager;
    ProtocolManager = &manager;
    manager.OnSendProtocol = [this](TProtocolManager*, TProtocolClassPtr entry) {
      texts << QString::number(entry->ProtocolType) + u' ' + entry->Text;
    };
  }
  void TearDown() override { ProtocolManager = saved; }
  TProtocolManager manager;
  TProtocolManager* saved = nullptr;
  QStringList texts;
};

TEST_F(CryptEntries, AesEmptyInputs) {
  EXPECT_TRUE(EncryptAES128String("", "k").isEmpty());
  EXPECT_TRUE(EncryptAES128String("text", "").isEmpty());
  bool ok = false;
  EXPECT_TRUE(DecryptAES128String("", "k", &ok).isEmpty());
  EXPECT_TRUE(ok);
  EXPECT_EQ(DecryptAES128String("c29tZXRoaW5n", ""), QByteArray("c29tZXRoaW5n"));
  EXPECT_EQ(texts, QStringList({"5 EncryptAES128String... Source = empty!",
                                "5 EncryptAES128String... KeyAES = empty!",
                                "5 DecryptAES128String... KeyAES = empty!"}));
}

TEST(CryptUtils, AesMalformedCipherTextFails) {
  // Not Base64; shorter than nonce + one character; an odd number of text bytes.
  for (const QByteArray& bad :
       {QByteArray("not base64 !"), QByteArray("AAAA"), QByteArray("AAAAAAAAAAAAAAA=")}) {
    SCOPED_TRACE(bad.toStdString());
    bool ok = true;
    EXPECT_TRUE(DecryptAES128String(bad, "k", &ok).isEmpty());
    EXPECT_FALSE(ok);
  }
}

TEST(CryptUtils, AesWrongKeyDoesNotRevealText) {
  const QByteArray cipher = EncryptAES128String("Geheimes Passwort", "richtig");
  EXPECT_NE(DecryptAES128String(cipher, "falsch"), QByteArray("Geheimes Passwort"));
}

TEST(CryptUtils, DefaultAES128KeyIsStoredDeploymentSetting) {
  platform::resetDeploymentSettings();
  const QByteArray key = DefaultAES128Key();
  ASSERT_EQ(key.size(), 32);
  for (char c : key) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)));
  platform::resetDeploymentSettings();
  EXPECT_EQ(DefaultAES128Key(), key);
  QSettings ini(platform::dataRoot() + "/Velmora/Mail/Settings.ini", QSettings::IniFormat);
  EXPECT_EQ(ini.value("Deployment/DefaultAES128Key").toByteArray(), key);
}

// Stored values come from files and peers: arbitrary input must give a result, never a crash.
TEST(CryptUtils, ArbitraryInputNeverCrashes) {
  for (int n = 0; n < 300; ++n) {
    QByteArray bytes(n, '\0');
    for (int i = 0; i < n; ++i) bytes[i] = char((i * 131 + n * 7) & 0xFF);
    QByteArray body = bytes;
    CryptStream(body, "key", true);
    DecryptAES128String(bytes.toBase64(), "key");
    DecryptAES128String(bytes, "key");
  }
}

// Secrets compare by content whatever their length; where they differ does not matter.
TEST(CryptUtils, SameSecret) {
  struct Case {
    QByteArray A;
    QByteArray B;
    bool Same;
  };
  const Case cases[] = {
      {"Geheim-2026", "Geheim-2026", true},
      {"Geheim-2026", "Geheim-2027", false},
      {"Geheim-2026", "Xeheim-2026", false},
      {"Geheim-202", "Geheim-2026", false},
      {"", "", true},
      {"", "a", false},
      {QByteArray("a\0b", 3), QByteArray("a\0c", 3), false},
      {QByteArray("a\0b", 3), QByteArray("a", 1), false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameSecret(c.A, c.B), c.Same) << c.A.toHex().constData();
}
