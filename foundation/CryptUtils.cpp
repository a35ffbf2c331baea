// Single-DES is only reachable through the low-level API (or the legacy provider) in
// OpenSSL 3; the stored record files need it, so the deprecation is accepted here.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "CryptUtils.h"

#include <openssl/crypto.h>
#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <QtEndian>
#include <array>
#include <cstring>

#include "Cp1252.h"
#include "DataRoot.h"
#include "ProtocolUtils.h"

namespace {

constexpr int kDesBlock = 8;
constexpr int kAesBlock = 16;
constexpr int kNonceSize = 8;

using Block = std::array<unsigned char, kAesBlock>;

// One AES-128 key, used block by block: the codec's chaining (CBC with its own ciphertext
// stealing, CFB-8 for short texts) is built on single-block operations.
class Aes128 {
 public:
  explicit Aes128(const unsigned char* key) {
    enc_ = EVP_CIPHER_CTX_new();
    dec_ = EVP_CIPHER_CTX_new();
    // Padding is switched off on both contexts because run() hands over exactly one block. With
    // padding on, OpenSSL would hold back the deciphered block for a final call and len would come
    // back as 0. The && chain also keeps a failed allocation from reaching the init calls.
    ok_ = enc_ && dec_ && EVP_EncryptInit_ex(enc_, EVP_aes_128_ecb(), nullptr, key, nullptr) == 1 &&
          EVP_DecryptInit_ex(dec_, EVP_aes_128_ecb(), nullptr, key, nullptr) == 1 &&
          EVP_CIPHER_CTX_set_padding(enc_, 0) == 1 && EVP_CIPHER_CTX_set_padding(dec_, 0) == 1;
  }
  ~Aes128() {
    EVP_CIPHER_CTX_free(enc_);
    EVP_CIPHER_CTX_free(dec_);
  }
  // A copy would free the same two contexts a second time in its destructor.
  Aes128(const Aes128&) = delete;
  Aes128& operator=(const Aes128&) = delete;

  bool ok() const { return ok_; }
  Block encrypt(const Block& in) { return run(enc_, in); }
  Block decrypt(const Block& in) { return run(dec_, in); }

 private:
  // The direction was fixed when the context was set up, so one call serves both ways. A failure
  // clears ok_ for good; callers carry on and look at ok() once, after their last block.
  Block run(EVP_CIPHER_CTX* ctx, const Block& in) {
    Block out{};
    int len = 0;
    if (EVP_CipherUpdate(ctx, out.data(), &len, in.data(), kAesBlock) != 1 || len != kAesBlock) ok_ = false;
    return out;
  }
  EVP_CIPHER_CTX* enc_ = nullptr;
  EVP_CIPHER_CTX* dec_ = nullptr;
  bool ok_ = false;
};

// Reads 16 bytes without a bounds check: the caller must make sure that pos + 16 does not pass the
// end of data.
Block blockAt(const QByteArray& data, qsizetype pos) {
  Block b{};
  std::memcpy(b.data(), data.constData() + pos, kAesBlock);
  return b;
}

Block xorBlocks(const Block& a, const Block& b) {
  Block r{};
  for (int i = 0; i < kAesBlock; ++i) r[i] = a[i] ^ b[i];
  return r;
}

void append(QByteArray& out, const Block& b, int count = kAesBlock) {
  out.append(reinterpret_cast<const char*>(b.data()), count);
}

// Writes the low byte first whatever the byte order of the machine, since both the derived key and
// the cipher text depend on these exact bytes.
QByteArray utf16le(const QString& text) {
  QByteArray out(text.size() * 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i)
    qToLittleEndian<quint16>(text.at(i).unicode(), out.data() + 2 * i);
  return out;
}

// The division drops an odd last byte; DecryptAES128String turns such input away before it gets
// here.
QString fromUtf16le(const QByteArray& bytes) {
  QString out(bytes.size() / 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < out.size(); ++i)
    out[i] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * i));
  return out;
}

// The codec's key from a pass phrase: the UTF-16LE bytes themselves when they are exactly
// one key long, else the first 16 bytes of their SHA-1 digest.
Block aesKeyFromPassPhrase(const QByteArray& KeyAES) {
  const QByteArray phrase = utf16le(platform::fromCp1252(KeyAES));
  Block key{};
  // Sixteen bytes mean a phrase of eight characters. A key text of 32 hexadecimal digits makes 64
  // bytes and so takes the SHA-1 branch, which keeps 16 of the 20 digest bytes.
  if (phrase.size() == kAesBlock) {
    std::memcpy(key.data(), phrase.constData(), kAesBlock);
  } else {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(phrase.constData()), size_t(phrase.size()), digest);
    std::memcpy(key.data(), digest, kAesBlock);
  }
  return key;
}

// CFB with 8-bit feedback, used for texts shorter than one block.
QByteArray cfb8(Aes128& aes, Block iv, const QByteArray& in, bool decipher) {
  // iv is passed by value and serves as the shift register, so the caller's copy stays as it was.
  // The result is exactly as long as the input.
  QByteArray out(in.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < in.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    // The register is enciphered in both directions; only the first byte of the result masks the
    // text, so each byte costs one AES call.
    const unsigned char o = c ^ aes.encrypt(iv)[0];
    out[i] = char(o);
    std::memmove(iv.data(), iv.data() + 1, kAesBlock - 1);
    // The register must take in the cipher byte on both sides: that is the input when deciphering
    // and the output when enciphering. Feeding back the plain byte would make the two sides drift
    // apart after the first byte.
    iv[kAesBlock - 1] = decipher ? c : o;
  }
  return out;
}

// Cipher text layout (after Base64 decoding):
//   nonce (8 bytes, in the clear) | body
// IV = nonce followed by 8 zero bytes. Body, for a plain text of n bytes:
//   n < 16:          CFB-8 over the n bytes.
//   n mod 16 == 0:   plain CBC.
//   otherwise:       CBC up to the last full block P; then, with the chaining value V that
//                    P would be chained with and r = n mod 16 tail bytes T:
//                      E  = AES(P xor V)
//                      C' = AES((T | E[r..16)) xor V)
//                    and the body ends with C' followed by E[0..r).
QByteArray aesEncrypt(const QByteArray& plain, const Block& key, const Block& nonce8, bool* ok) {
  Aes128 aes(key.data());
  Block iv{};
  std::memcpy(iv.data(), nonce8.data(), kNonceSize);
  QByteArray out(reinterpret_cast<const char*>(nonce8.data()), kNonceSize);
  const qsizetype n = plain.size();
  if (n < kAesBlock) {
    out += cfb8(aes, iv, plain, false);
  } else {
    const qsizetype full = n / kAesBlock;
    const int r = int(n % kAesBlock);
    // With a tail, the last full block is kept out of the plain chain and handled together with
    // it. For n = 40: full = 2, r = 8, plainBlocks = 1, and the output is 8 + 16 + 16 + 8 = 48
    // bytes.
    const qsizetype plainBlocks = r ? full - 1 : full;
    Block cv = iv;
    for (qsizetype b = 0; b < plainBlocks; ++b) {
      cv = aes.encrypt(xorBlocks(blockAt(plain, b * kAesBlock), cv));
      append(out, cv);
    }
    if (r) {
      const Block e = aes.encrypt(xorBlocks(blockAt(plain, plainBlocks * kAesBlock), cv));
      Block x = e;
      // The tail replaces the first r bytes of E; the bytes that stay let the decipherer rebuild E
      // in full. cv is still the value from before E, and both AES calls of this branch use it.
      std::memcpy(x.data(), plain.constData() + full * kAesBlock, size_t(r));
      append(out, aes.encrypt(xorBlocks(x, cv)));
      append(out, e, r);
    }
  }
  *ok = aes.ok();
  return out;
}

QByteArray aesDecrypt(const QByteArray& data, const Block& key, bool* ok) {
  Aes128 aes(key.data());
  Block iv{};
  // Needs at least 8 bytes in data, which the caller has checked. The other half of the IV stays
  // zero, as in aesEncrypt.
  std::memcpy(iv.data(), data.constData(), kNonceSize);
  const QByteArray body = data.mid(kNonceSize);
  const qsizetype n = body.size();
  QByteArray out;
  if (n < kAesBlock) {
    out = cfb8(aes, iv, body, true);
  } else {
    const qsizetype full = n / kAesBlock;
    const int r = int(n % kAesBlock);
    const qsizetype plainBlocks = r ? full - 1 : full;
    Block cv = iv;
    for (qsizetype b = 0; b < plainBlocks; ++b) {
      const Block c = blockAt(body, b * kAesBlock);
      append(out, xorBlocks(aes.decrypt(c), cv));
      // The chain goes on with the cipher block, not with the deciphered one.
      cv = c;
    }
    if (r) {
      // Undoes the second AES call first: x is the tail T followed by E[r..16).
      const Block x = xorBlocks(aes.decrypt(blockAt(body, plainBlocks * kAesBlock)), cv);
      Block e = x;
      // The r bytes at the end of the body are the missing start of E. With them E is whole again
      // and deciphers to the last full block, which has to be appended before the tail.
      std::memcpy(e.data(), body.constData() + full * kAesBlock, size_t(r));
      append(out, xorBlocks(aes.decrypt(e), cv));
      append(out, x, r);
    }
  }
  *ok = aes.ok();
  return out;
}

}  // namespace

QByteArray Str2Key64(const QByteArray& Key) {
  QByteArray k = Key.left(kDesBlock);
  while (k.size() < kDesBlock) k.append(' ');
  return k;
}

bool CryptStream(QByteArray& Stream, const QByteArray& Key, bool Decipher, QString* error) {
  DES_cblock keyBlock;
  std::memcpy(keyBlock, Str2Key64(Key).constData(), kDesBlock);
  DES_key_schedule schedule;
  // The unchecked variant takes any 8 bytes, without a test for parity or weak keys, so every key
  // text gives a schedule.
  DES_set_key_unchecked(&keyBlock, &schedule);

  auto crypt = [&](const char* in, char* out, int mode) {
    const_DES_cblock inBlock;
    DES_cblock outBlock;
    std::memcpy(inBlock, in, kDesBlock);
    DES_ecb_encrypt(&inBlock, &outBlock, &schedule, mode);
    std::memcpy(out, outBlock, kDesBlock);
  };

  if (!Decipher) {
    const qsizetype n = Stream.size();
    const qsizetype full = n / kDesBlock;
    // There is one block more than the full ones, even when nothing remains: 20 bytes become 24
    // with a count of 4, and 16 bytes also become 24 with a count of 0.
    QByteArray out((full + 1) * kDesBlock, '\0');
    for (qsizetype b = 0; b < full; ++b)
      crypt(Stream.constData() + b * kDesBlock, out.data() + b * kDesBlock, DES_ENCRYPT);
    char last[kDesBlock] = {};
    const int rest = int(n % kDesBlock);
    std::memcpy(last, Stream.constData() + full * kDesBlock, size_t(rest));
    // rest is at most 7, so the count byte cannot overwrite a data byte.
    last[kDesBlock - 1] = char(rest);
    crypt(last, out.data() + full * kDesBlock, DES_ENCRYPT);
    Stream = out;
    return true;
  }

  const qsizetype blocks = Stream.size() / kDesBlock;
  if (blocks < 1) {
    if (error) *error = QStringLiteral("Invalid file format");
    return false;
  }
  char last[kDesBlock];
  // The last block is deciphered first, because its count gives the size of the result and can
  // still reject the input before anything is changed.
  crypt(Stream.constData() + (blocks - 1) * kDesBlock, last, DES_DECRYPT);
  const int rest = static_cast<unsigned char>(last[kDesBlock - 1]);
  if (rest > kDesBlock - 1) {
    if (error) *error = QStringLiteral("Invalid file format");
    return false;
  }
  // For 24 enciphered bytes with a count of 4 this is 2 * 8 + 4 = 20 bytes.
  QByteArray out((blocks - 1) * kDesBlock + rest, Qt::Uninitialized);
  for (qsizetype b = 0; b + 1 < blocks; ++b)
    crypt(Stream.constData() + b * kDesBlock, out.data() + b * kDesBlock, DES_DECRYPT);
  std::memcpy(out.data() + (blocks - 1) * kDesBlock, last, size_t(rest));
  // Assigned only at the end: crypt reads from Stream up to here, and the failing paths must leave
  // it unchanged.
  Stream = out;
  return true;
}

QByteArray EncryptAES128String(const QByteArray& Source, const QByteArray& KeyAES) {
  if (Source.isEmpty()) {
    ProtocolManager->SendToMainThread(ptError, QStringLiteral("EncryptAES128String... Source = empty!"));
    return {};
  }
  if (KeyAES.isEmpty()) {
    ProtocolManager->SendToMainThread(ptError, QStringLiteral("EncryptAES128String... KeyAES = empty!"));
    return {};
  }
  Block nonce{};
  // A new nonce for each call makes equal texts encipher differently. Only the first 8 bytes of
  // the block are filled and used.
  if (RAND_bytes(nonce.data(), kNonceSize) != 1) {
    ProtocolManager->SendToMainThread(ptError, QStringLiteral("EncryptAES128String... no random source!"));
    return {};
  }
  bool ok = false;
  const QByteArray cipher =
      aesEncrypt(utf16le(platform::fromCp1252(Source)), aesKeyFromPassPhrase(KeyAES), nonce, &ok);
  if (!ok) {
    ProtocolManager->SendToMainThread(ptError, QStringLiteral("EncryptAES128String... cipher failed!"));
    return {};
  }
  return cipher.toBase64();
}

QByteArray DecryptAES128String(const QByteArray& Source, const QByteArray& KeyAES, bool* ok) {
  if (ok) *ok = true;
  if (Source.isEmpty()) return {};
  if (KeyAES.isEmpty()) {
    ProtocolManager->SendToMainThread(ptError, QStringLiteral("DecryptAES128String... KeyAES = empty!"));
    // *ok stays true on this path, so a caller cannot tell from it that the text was not
    // deciphered.
    return Source;
  }
  auto fail = [&]() {
    if (ok) *ok = false;
    ProtocolManager->SendToMainThread(ptError, QStringLiteral("DecryptAES128String... invalid cipher text!"));
    return QByteArray();
  };
  // Decoding stops at the first character that is not Base64 instead of skipping it, so damaged
  // text is reported rather than deciphered in part.
  const auto decoded = QByteArray::fromBase64Encoding(Source, QByteArray::AbortOnBase64DecodingErrors);
  // The shortest stored value is the nonce plus one UTF-16 character.
  if (!decoded || decoded.decoded.size() < kNonceSize + 2) return fail();
  bool cipherOk = false;
  const QByteArray plain = aesDecrypt(decoded.decoded, aesKeyFromPassPhrase(KeyAES), &cipherOk);
  // The plain text is as long as the body, so an odd size means that the stored value cannot be
  // enciphered UTF-16 text.
  if (!cipherOk || plain.size() % 2) return fail();
  return platform::toCp1252(fromUtf16le(plain));
}

QByteArray DefaultAES128Key() {
  return platform::deploymentSetting(QStringLiteral("DefaultAES128Key"), QString(), true).toLatin1();
}

bool SameSecret(const QByteArray& A, const QByteArray& B) {
  unsigned char a[SHA256_DIGEST_LENGTH];
  unsigned char b[SHA256_DIGEST_LENGTH];
  // Hashing brings both sides to 32 bytes, so secrets of different length need no separate test
  // before the comparison.
  SHA256(reinterpret_cast<const unsigned char*>(A.constData()), size_t(A.size()), a);
  SHA256(reinterpret_cast<const unsigned char*>(B.constData()), size_t(B.size()), b);
  return CRYPTO_memcmp(a, b, sizeof a) == 0;
}
