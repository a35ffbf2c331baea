#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QThread>

namespace testsupport {

QString dataRoot() {
  static QTemporaryDir dir;
  static const bool once = [] {
    qputenv("VELMORA_DATA", dir.path().toUtf8());
    return true;
  }();
  (void)once;
  return dir.path();
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

bool writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(data) == data.size();
}

QByteArray hex(const char* text) {
  QByteArray digits(text);
  digits.replace(' ', "").replace('\n', "");
  return QByteArray::fromHex(digits);
}

QByteArray hexFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "missing fixture " << path.toStdString();
    return {};
  }
  QByteArray digits;
  for (const QByteArray& line : f.readAll().split('\n')) {
    const qsizetype hash = line.indexOf('#');
    digits += (hash < 0 ? line : line.left(hash)).simplified().replace(' ', "");
  }
  return QByteArray::fromHex(digits);
}

quint16 freePort() {
  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHost, 0)) return 0;
  return server.serverPort();
}

bool waitFor(const std::function<bool()>& cond, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!cond()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace testsupport
