#pragma once
// Replays a literal server transcript to a protocol client. Script lines:
//   "S: text"  the server sends text + CR LF (consecutive S lines arrive as one chunk)
//   "C: text"  the client must send exactly this line
//   "C: <data>" the client sends a message body: every line up to the "." line is kept
//   "X:"       the server closes the connection
// Mismatches are collected in `mismatches`; the script stops there.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "TlsTransport.h"

// What the fake saw; it outlives the transport, which the client deletes when done.
struct FakeRecord {
  QByteArray written;
  QList<QByteArray> dataBody;  // lines of the last message body, dot-stuffed as sent
  QStringList mismatches;
  int tlsUpgrades = 0;
  bool finished = false;
};

class FakeMailTransport : public QObject, public platform::MailTransport {
 public:
  FakeMailTransport(const QStringList& script, std::shared_ptr<FakeRecord> record)
      : rec(std::move(record)), script_(script) {}

  void connectToHost(const QString& h, quint16 p, bool implicitTls) override {
    host = h;
    port = p;
    encrypted_ = implicitTls;
    connected_ = true;
    later([this] {
      if (onConnected) onConnected();
      serverTurn();
    });
  }
  void startTls() override {
    ++rec->tlsUpgrades;
    later([this] {
      encrypted_ = true;
      if (onEncrypted) onEncrypted();
      serverTurn();
    });
  }
  void write(const QByteArray& data) override {
    rec->written += data;
    pending_ += data;
    qsizetype nl;
    while ((nl = pending_.indexOf("\r\n")) >= 0) {
      const QByteArray line = pending_.left(nl);
      pending_.remove(0, nl + 2);
      clientLine(line);
    }
  }
  void disconnectFromHost() override { connected_ = false; }
  bool isConnected() const override { return connected_; }
  bool isEncrypted() const override { return encrypted_; }

  QString host;
  quint16 port = 0;
  std::shared_ptr<FakeRecord> rec;

 private:
  template <typename F>
  void later(F f) {
    QTimer::singleShot(0, this, f);
  }

  void clientLine(const QByteArray& line) {
    if (inData_) {
      if (line == ".")
        inData_ = false, ++pos_, later([this] { serverTurn(); });
      else
        rec->dataBody.append(line);
      return;
    }
    if (pos_ >= script_.size() || !script_[pos_].startsWith(QLatin1String("C: "))) {
      rec->mismatches << QStringLiteral("unexpected client line: ") + QString::fromUtf8(line);
      return;
    }
    const QString expected = script_[pos_].mid(3);
    if (expected == QLatin1String("<data>")) {
      inData_ = true;
      rec->dataBody.clear();
      clientLine(line);
      return;
    }
    if (expected != QString::fromUtf8(line)) {
      rec->mismatches << QStringLiteral("expected '%1', got '%2'").arg(expected, QString::fromUtf8(line));
      pos_ = script_.size();
      return;
    }
    ++pos_;
    rec->finished = pos_ >= script_.size();
    later([this] { serverTurn(); });
  }

  void serverTurn() {
    rec->finished = pos_ >= script_.size();
    QByteArray chunk;
    while (pos_ < script_.size() && script_[pos_].startsWith(QLatin1String("S: ")))
      chunk += script_[pos_++].mid(3).toUtf8() + "\r\n";
    if (!chunk.isEmpty() && onData) onData(chunk);
    if (pos_ < script_.size() && script_[pos_] == QLatin1String("X:")) {
      ++pos_;
      connected_ = false;
      rec->finished = pos_ >= script_.size();
      if (onClosed) onClosed();
      return;
    }
    rec->finished = pos_ >= script_.size();
  }

  QStringList script_;
  int pos_ = 0;
  QByteArray pending_;
  bool inData_ = false;
  bool connected_ = false;
  bool encrypted_ = false;
};
