/*
 * Turns bytes into upper-case hexadecimal digests, builds random passwords and draws random
 * numbers. Both digest methods go through one helper, which returns an empty array when the
 * library call fails. GeneratePassword draws from OpenSSL through a helper that reports failure as
 * -1, while the free functions read the kernel's source and end the program if it fails.
 */
#include "SecurityUtils.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/random.h>
#include <unistd.h>

#include <QtGlobal>
#include <cerrno>

namespace {

QByteArray digestHex(const EVP_MD* md, const QByteArray& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.constData(), size_t(data.size()), out, &len, md, nullptr) != 1) return {};
  return QByteArray(reinterpret_cast<const char*>(out), int(len)).toHex().toUpper();
}

// A uniform number in 0..n-1 from the cryptographic source (rejection sampling, no bias).
int randomBelow(int n) {
  // Bytes from limit upwards are drawn again. For n = 26 the limit is 256 - 22 = 234, so each
  // letter has exactly 9 byte values. n must lie in 1..256.
  const unsigned limit = 256u - 256u % unsigned(n);
  for (;;) {
    unsigned char b = 0;
    if (RAND_bytes(&b, 1) != 1) return -1;
    if (b < limit) return int(b % unsigned(n));
  }
}

}  // namespace

QByteArray TSecurityManager::CreateIndyHash(const QByteArray& Source) const {
  QByteArray ascii = Source;
  for (char& c : ascii)
    if (static_cast<unsigned char>(c) > 0x7F) c = '?';
  return digestHex(EVP_md5(), ascii);
}

QByteArray TSecurityManager::CreateLockBox2Hash(const QByteArray& Source) const {
  return digestHex(EVP_sha1(), Source);
}

QString TSecurityManager::GeneratePassword(int ALength, TPasswordModes Mode) const {
  static const QByteArray kLower("abcdefghijklmnopqrstuvwxyz");
  static const QByteArray kUpper("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  static const QByteArray kDigits("0123456789");
  QString result;
  // Appends a random character of `set`; false when the random source fails.
  auto append = [&result](const QByteArray& set) {
    const int i = randomBelow(int(set.size()));
    if (i < 0) return false;
    result += QLatin1Char(set.at(i));
    return true;
  };
  bool ok = true;
  while (ok && result.size() < ALength && !Mode.isEmpty()) {
    // Each round picks one of the four kinds; a kind not in Mode adds nothing and the loop draws
    // again. Mode is a by-value copy, so removing used kinds doesn't reach the caller.
    const int k = randomBelow(4);
    if (k < 0) break;
    if (k == pmLower && Mode.contains(pmLower)) {
      ok = append(kLower);
    } else if (k == pmUpper && Mode.contains(pmUpper)) {
      ok = append(kUpper);
      Mode.remove(pmUpper);
    } else if (k == pmNumbers && Mode.contains(pmNumbers)) {
      ok = append(kDigits);
    } else if (k == pmExtra && Mode.contains(pmExtra)) {
      result += u'!';
      Mode.remove(pmExtra);
    }
  }
  return result;
}

TSecurityManager* SecurityManager = nullptr;

void SystemRandomBytes(void* Buffer, size_t Count) {
  auto* out = static_cast<unsigned char*>(Buffer);
  size_t done = 0;
  while (done < Count) {
    const ssize_t n = ::getrandom(out + done, Count - done, 0);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  if (done == Count) return;
  // Kernels without the system call still have the device.
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  while (fd >= 0 && done < Count) {
    const ssize_t n = ::read(fd, out + done, Count - done);
    if (n > 0)
      done += size_t(n);
    else if (!(n < 0 && errno == EINTR))
      break;
  }
  if (fd >= 0) ::close(fd);
  if (done != Count) qFatal("The system's random source failed");
}

quint32 SystemRandomBelow(quint32 Bound) {
  if (Bound <= 1) return 0;
  // Rejection sampling: values in the incomplete last band would favour the low numbers.
  const quint32 limit = quint32(0x100000000ULL - 0x100000000ULL % Bound);
  for (;;) {
    quint32 value = 0;
    SystemRandomBytes(&value, sizeof value);
    if (limit == 0 || value < limit) return value % Bound;
  }
}
