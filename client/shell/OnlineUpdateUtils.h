#pragma once
// The checks of the online update that need no window: comparing version texts, the update
// settings of "Settings.ini" and the signature an installer must carry before it may run.
#include <QByteArray>
#include <QString>

namespace OnlineUpdate {

// The files of an update: in the folder "Downloads" and below the server's address.
inline constexpr const char* VersionFileName = "velmoramailinstall.txt";
inline constexpr const char* InstallerFileName = "velmoramailinstall.exe";
inline constexpr const char* SignatureSuffix = ".sig";
inline constexpr const char* RemoteFolder = "/downloads/";

// A version text read as dotted numbers: "2.15.1", "2,16" ("," counts as "."), surrounding
// blanks ignored. Anything else (letters, empty parts, no digits) is no version and counts
// as 0. Returns <0, 0 or >0 as A is older than, equal to or newer than B; missing parts
// count as 0, so "2.15" equals "2.15.0".
int CompareVersions(const QString& A, const QString& B);
bool IsVersionText(const QString& Text);

// The address of the update server ("UpdateServerURL", empty by default: the feature is off),
// without a trailing "/".
QString ServerURL();
// The public key that signs installers ("UpdatePublicKey", empty by default): a PEM public
// key (SubjectPublicKeyInfo) written on one line, or its Base64 alone.
QByteArray PublicKeyText();
// The largest installer taken ("UpdateMaxInstallerBytes", 256 MiB by default).
qint64 MaxInstallerBytes();

// True when Signature is a valid signature of exactly Data under the PEM public key: Ed25519
// (64 raw bytes), or RSA of at least 3072 bits with RSA-PSS, SHA-256, MGF1 with SHA-256 and a
// 32-byte salt. Any other key kind, a shorter RSA key, an empty or unreadable key and a wrong
// signature give false and Reason says why (a German text for the user).
bool VerifySignature(const QByteArray& Data, const QByteArray& Signature, const QByteArray& PublicKey,
                     QString& Reason);

}  // namespace OnlineUpdate
