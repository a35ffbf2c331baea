#pragma once
// The ciphers of enciphered record files and of stored log-in secrets.
//
//  - CryptStream: DES (ECB) over a whole record body in the block layout of the old stream
//    cipher: n div 8 full blocks, then one block with the n mod 8 remaining bytes, zero
//    filled, whose last byte holds that count. The enciphered body is 8 * (n div 8 + 1)
//    bytes long. Key = Str2Key64(key text).
//  - EncryptAES128String / DecryptAES128String: AES-128 in the layout of the codec the
//    stored values were written with (see CryptUtils.cpp for the exact layout). Result and
//    input are Base64 text.
//
// None of these throws. Failures are reported through the return value (and, where the
// stored format asks for it, a protocol entry).
#include <QByteArray>
#include <QString>

// The 8-byte DES key of a key text: its first 8 bytes, or the text padded with blanks
// (0x20) to 8 bytes. Parity bits are ignored by the cipher.
QByteArray Str2Key64(const QByteArray& Key);

// Replaces `Stream` by its DES-enciphered form (Decipher false) or by its deciphered form
// (Decipher true). Deciphering a body shorter than 8 bytes, or one whose last block gives a
// count above 7, fails: `Stream` is left unchanged, *error (when given) becomes
// "Invalid file format" and the result is false. Bytes after the last whole block are
// ignored when deciphering.
bool CryptStream(QByteArray& Stream, const QByteArray& Key, bool Decipher, QString* error = nullptr);

// AES-128 string cipher of stored secrets. Source is an 8-bit text in the system code page
// (Windows-1252); it is enciphered as UTF-16LE text, and so is KeyAES used as pass phrase.
// Empty Source or empty KeyAES: ptError entry and an empty result.
QByteArray EncryptAES128String(const QByteArray& Source, const QByteArray& KeyAES);

// The inverse. Empty Source: empty result, no entry. Empty KeyAES: ptError entry and Source
// returned unchanged. A Source that is not Base64 text of a well-formed cipher text gives a
// ptError entry and an empty result, and *ok false. A wrong key cannot be detected: it gives
// garbage (*ok stays true).
QByteArray DecryptAES128String(const QByteArray& Source, const QByteArray& KeyAES, bool* ok = nullptr);

// The key text with which every program enciphers the log-in secrets of mail accounts:
// the deployment setting "DefaultAES128Key" (created once from a cryptographic random
// source, 32 hexadecimal digits, shared by client, service and tray).
QByteArray DefaultAES128Key();

// Whether two secrets (pass words, login values) are equal, in a time that does not depend on
// where they differ: both are hashed and the digests compared in constant time.
bool SameSecret(const QByteArray& A, const QByteArray& B);
