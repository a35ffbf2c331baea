#pragma once
// Digests for login values and a generator of random passwords.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <initializer_list>

enum TPasswordMode : quint8 { pmLower = 0, pmUpper = 1, pmNumbers = 2, pmExtra = 3 };

// A set of password modes, one bit each.
class TPasswordModes {
 public:
  constexpr TPasswordModes() = default;
  constexpr TPasswordModes(std::initializer_list<TPasswordMode> modes) {
    for (auto m : modes) insert(m);
  }
  constexpr bool contains(TPasswordMode m) const { return (FBits & bit(m)) != 0; }
  constexpr bool isEmpty() const { return FBits == 0; }
  constexpr void insert(TPasswordMode m) { FBits |= bit(m); }
  constexpr void remove(TPasswordMode m) { FBits &= quint8(~bit(m)); }

 private:
  constexpr static quint8 bit(TPasswordMode m) { return quint8(1u << m); }
  quint8 FBits = 0;
};

class TSecurityManager {
 public:
  // MD5 of Source as 32 upper-case hexadecimal digits. Source is taken as ASCII text: bytes
  // above 0x7F count as '?', as the login values stored so far were made that way.
  QByteArray CreateIndyHash(const QByteArray& Source) const;
  // SHA-1 of Source's bytes as 40 upper-case hexadecimal digits.
  QByteArray CreateLockBox2Hash(const QByteArray& Source) const;
  // A random password of ALength characters: lower-case letters and digits as Mode allows,
  // at most one upper-case letter and at most one "!". The characters are drawn from a
  // cryptographic random source. When Mode allows no further character (for example only
  // pmUpper, already used), the password ends early instead of looping for ever.
  QString GeneratePassword(int ALength, TPasswordModes Mode) const;
};

extern TSecurityManager* SecurityManager;

// Fills Buffer with Count bytes from the operating system's cryptographic random source
// (getrandom). Identifiers and keys are drawn from it, never from a seeded generator, so
// that no program state decides them. Ends the program when the source fails: there is no
// safe substitute.
void SystemRandomBytes(void* Buffer, size_t Count);
// A uniform number in 0..Bound-1 from that source (Bound > 0).
quint32 SystemRandomBelow(quint32 Bound);
