#pragma once
// Helpers shared by every test executable.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A throw-away data root; VELMORA_DATA points at it for the life of the test process.
QString dataRoot();

// Reads a whole file (empty when missing).
QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& data);

// Bytes from a hex string such as "01 00 00 00" (spaces ignored).
QByteArray hex(const char* text);
// Bytes of a golden fixture file kept as hex text: "#" starts a comment that runs to the end
// of the line; blanks and line breaks are ignored. A missing file fails the test.
QByteArray hexFile(const QString& path);

// A free TCP port on 127.0.0.1 (the port is released again before returning).
quint16 freePort();

// Runs pending events until cond() is true or timeoutMs passes; true when cond() held.
bool waitFor(const std::function<bool()>& cond, int timeoutMs);

}  // namespace testsupport
