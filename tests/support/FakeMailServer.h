#pragma once
// An in-process mail server (IMAP, POP3 or SMTP) that replays a literal transcript to a
// protocol client, so that every path of a client, including answers a real server never
// gives, can be tested without one. What the client sends is compared line by line.
//
// Transcript lines (in a QStringList or a file, UTF-8):
//   C: text     the client must send exactly this line (CR LF is implied); "C:" alone is
//               an empty line
//               "<*>" in the text stands for any bytes (a literal's size, a date)
//   C: <data>   the client sends a message body: every line up to and including the "."
//               line is taken (and kept in dataBody())
//   C: <literal> the client sends the bytes of the literal ({n}) that ended its line
//               before (kept in dataBody()); the line's rest follows as a C: line
//   S: text     the server sends this line and CR LF; "S:" alone sends an empty line
//   S+ text     the server sends text without a line end (a literal that ends early, or a
//               line split across two reads)
//   R: n text   the server sends "text" and CR LF n times, streamed in pieces as the client
//               reads them (a message of 150 MB); n "*" repeats without end (until the
//               client closes)
//   R+ n text   the same without the line ends (one line of 10 MB: "R+ 10485760 x", "S:")
//   --          piece break: the server's bytes before it reach the client in one read,
//               those after it in the next (without breaks all lines of one answer arrive
//               together)
//   X:          the server closes the connection; lines after it belong to the next
//               connection the client opens
//   # text      comment; empty lines are skipped
// Lines may be indented; the text of a line starts after the one blank behind its mark.
// An empty transcript refuses every connection.
// The server answers as soon as the client's line before its answer has matched. When the
// client sends something else, the mismatch is recorded and the server falls silent (the
// client then sees what it would see from a server that does not answer).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "ImapClient.h"
#include "MailClientBase.h"

namespace testsupport {

struct Transcript {
  enum class Kind { Client, ClientData, ClientLiteral, Server, ServerPart, Repeat, RepeatPart, Break, Close };
  struct Line {
    Kind kind;
    QByteArray text;
    int number;  // in the source, from 1
  };
  // Where the lines came from (a file name), for messages.
  QString name;
  QList<Line> lines;
  // A line that is not of the format (the server reports it as a problem).
  QString error;

  static Transcript fromLines(const QStringList& lines, const QString& name = QStringLiteral("transcript"));
  static Transcript fromText(const QByteArray& text, const QString& name);
  static Transcript fromFile(const QString& path);
};

class FakeMailServer {
 public:
  explicit FakeMailServer(const Transcript& transcript);
  explicit FakeMailServer(const QStringList& lines);
  ~FakeMailServer();
  FakeMailServer(const FakeMailServer&) = delete;
  FakeMailServer& operator=(const FakeMailServer&) = delete;

  // Each call opens the next connection of the transcript. When none is left the
  // connection is refused.
  platform::MailClientBase::TransportFactory transportFactory();
  platform::ImapClient::IoFactory imapIoFactory();
  std::unique_ptr<platform::ImapIo> imapIo();

  // Every byte the client sent, over all connections.
  QByteArray written() const;
  // Lines of the last message body sent at a "C: <data>" line (dot-stuffed as sent) or a
  // "C: <literal>" line.
  QList<QByteArray> dataBody() const;
  int tlsUpgrades() const;
  // Connections the client opened (refused ones included).
  int connections() const;
  QStringList mismatches() const;
  // Every line of the transcript was played.
  bool finished() const;
  // Empty when the client sent exactly what the transcript expects and the whole transcript
  // was played; otherwise what went wrong, naming the transcript line.
  QString problems() const;

  // Runs whenever a blocking client waits for the server (as pending events would run).
  void setOnClientWaits(std::function<void()> hook);

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

}  // namespace testsupport
