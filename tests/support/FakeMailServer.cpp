/*
 * Plays a parsed transcript against a mail client in the same process, without sockets. The
 * transcript is split into connections at its X: lines, and each accepted connection gets a
 * Conversation, which checks what the client writes and queues the server's answers as pieces. Two
 * adapters hand those pieces out: FakeImapIo when the client calls read(), FakeTransport through
 * turns of the event loop. Adapters, factories and FakeMailServer share one State, so written
 * bytes, mismatches and progress can still be read after a client has dropped its connection.
 */
#include "FakeMailServer.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "TlsTransport.h"

namespace testsupport {

using Kind = Transcript::Kind;

// ---- Transcript ----

Transcript Transcript::fromText(const QByteArray& text, const QString& name) {
  Transcript t;
  t.name = name;
  QList<QByteArray> rows = text.split('\n');
  if (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();
  int number = 0;
  for (QByteArray row : rows) {
    ++number;
    if (row.endsWith('\r')) row.chop(1);
    // Transcripts may be indented (in a raw string of a test).
    qsizetype indent = 0;
    while (indent < row.size() && (row[indent] == ' ' || row[indent] == '\t')) ++indent;
    row.remove(0, indent);
    // The trimmed copy serves only this test. Blanks at the end of a row stay in its text and take
    // part in the comparison with the client's line.
    if (row.trimmed().isEmpty() || row.startsWith('#')) continue;
    // Removes exactly one blank after the mark, so "S:  x" sends " x" with its leading blank. A
    // row without that blank is still appended, but sets the error unless an earlier one is
    // already kept. Text behind X: is dropped.
    const auto take = [&](Kind kind, int prefix) {
      QByteArray rest = row.mid(prefix);
      if (!rest.isEmpty()) {
        if (rest.startsWith(' '))
          rest.remove(0, 1);
        else if (kind != Kind::Close && t.error.isEmpty())
          t.error = QStringLiteral("%1:%2: a blank must follow the line's mark").arg(name).arg(number);
      }
      if (kind == Kind::Client && rest == "<data>") kind = Kind::ClientData;
      if (kind == Kind::Client && rest == "<literal>") kind = Kind::ClientLiteral;
      t.lines.append({kind, kind == Kind::Close ? QByteArray() : rest, number});
    };
    if (row.startsWith("C:"))
      take(Kind::Client, 2);
    else if (row.startsWith("S+"))
      take(Kind::ServerPart, 2);
    else if (row.startsWith("S:"))
      take(Kind::Server, 2);
    else if (row.startsWith("R+"))
      take(Kind::RepeatPart, 2);
    else if (row.startsWith("R:"))
      take(Kind::Repeat, 2);
    else if (row.startsWith("X:"))
      take(Kind::Close, 2);
    else if (row.trimmed() == "--")
      t.lines.append({Kind::Break, QByteArray(), number});
    else if (t.error.isEmpty())
      t.error = QStringLiteral("%1:%2: not a transcript line: %3")
                    .arg(name)
                    .arg(number)
                    .arg(QString::fromUtf8(row));
  }
  return t;
}

// The join gives entry i of the list the line number i + 1 in messages. An empty list yields no
// lines and so no connections.
Transcript Transcript::fromLines(const QStringList& lines, const QString& name) {
  return fromText(lines.join(u'\n').toUtf8(), name);
}

Transcript Transcript::fromFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    // An unreadable file becomes a transcript with an error and no lines: clients are refused, and
    // problems() names the path.
    Transcript t;
    t.name = path;
    t.error = QStringLiteral("%1: cannot be read").arg(path);
    return t;
  }
  return fromText(f.readAll(), path);
}

// ---- the server's side of one connection ----

namespace {

// Declared ahead because State holds shared pointers to conversations, while Conversation itself
// needs the complete State.
class Conversation;

}  // namespace

struct FakeMailServer::State {
  QString name;
  QString formatError;
  QList<QList<Transcript::Line>> connections;  // the transcript, split after each X:
  // Index of the next connection to hand out. It also counts refused attempts, so it can exceed
  // connections.size().
  int opened = 0;
  QByteArray written;
  QList<QByteArray> dataBody;
  int tlsUpgrades = 0;
  QStringList mismatches;
  std::function<void()> onClientWaits;
  // Accepted connections only, kept after the client lets go of them so that finished() and
  // problems() can still inspect them.
  QList<std::shared_ptr<Conversation>> conversations;

  QString where(const Transcript::Line& line) const {
    return QStringLiteral("%1:%2").arg(name).arg(line.number);
  }
};

namespace {

// Between calls m_pos rests on a line the client has to fulfil or behind the last line, because
// serverTurn() consumes the server's lines at once.
class Conversation {
 public:
  Conversation(FakeMailServer::State* state, QList<Transcript::Line> lines) : m_state(state), m_lines(lines) {
    // Queues the greeting, if the transcript starts with server lines, before the client has
    // written anything.
    serverTurn();
  }

  void clientWrites(const QByteArray& bytes) {
    // Recorded before the silence check, so written() also holds what the client sends after a
    // mismatch.
    m_state->written += bytes;
    if (m_silent) return;
    m_pending += bytes;
    while (!m_silent) {
      // Literal bytes are counted, not split into lines, since they may contain CR LF themselves.
      // With 10 announced and 4 received, m_literalLeft becomes 6 and the loop waits for the next
      // write.
      if (m_literalLeft > 0) {
        const qsizetype n = qMin<qsizetype>(m_literalLeft, m_pending.size());
        m_literal += m_pending.left(n);
        m_pending.remove(0, n);
        m_literalLeft -= n;
        if (m_literalLeft > 0) break;
        // A literal ending in a line end leaves an empty last entry: "a\r\nb\r\n" becomes "a", "b"
        // and "".
        m_state->dataBody = m_literal.split('\n');
        for (QByteArray& l : m_state->dataBody)
          if (l.endsWith('\r')) l.chop(1);
        m_literal.clear();
        ++m_pos;
        serverTurn();
        continue;
      }
      // Only CR LF ends a line. An incomplete line stays in m_pending until a later write
      // completes it, so the client may split its writes anywhere.
      const qsizetype nl = m_pending.indexOf("\r\n");
      if (nl < 0) break;
      const QByteArray line = m_pending.left(nl);
      m_pending.remove(0, nl + 2);
      clientLine(line);
    }
  }

  bool hasPieces() const { return !m_pieces.isEmpty(); }
  // The next piece; a repeated text comes out a slice at a time, so that a stream of any
  // length never sits in memory.
  QByteArray takePiece() {
    // Needs a non-empty queue; callers ask hasPieces() first.
    Piece& p = m_pieces.first();
    if (p.unit.isEmpty()) return m_pieces.takeFirst().bytes;
    constexpr qint64 kSlice = 256 * 1024;
    // Whole units only: a unit of 3 bytes gives 87381 repeats, 262143 bytes. A unit larger than
    // the slice still goes out once per call.
    qint64 n = qMax<qint64>(1, kSlice / p.unit.size());
    if (p.left >= 0) n = qMin(n, p.left);
    const QByteArray out = p.unit.repeated(n);
    // An endless repeat (-1) is never removed, so pieces queued behind it do not come out and
    // closing() stays false.
    if (p.left >= 0 && (p.left -= n) == 0) m_pieces.removeFirst();
    return out;
  }
  // The server has closed once the pieces before its X: are delivered.
  bool closing() const { return m_closing && m_pieces.isEmpty(); }
  // Pieces the client has not read do not count here, but a mismatch does: a silent conversation
  // never reaches its end.
  bool atEnd() const {
    return m_pos >= m_lines.size() && m_pending.isEmpty() && !m_inData && m_literalLeft == 0 && !m_silent;
  }
  // What the transcript waits for, for the report of one that was not played to its end.
  QString stoppedAt() const {
    // An unfinished client line is reported first, as it explains why the transcript line at m_pos
    // was not reached.
    if (!m_pending.isEmpty())
      return QStringLiteral("the client sent '%1' without its line end").arg(QString::fromUtf8(m_pending));
    if (m_pos >= m_lines.size()) return QString();
    const Transcript::Line& l = m_lines[m_pos];
    return QStringLiteral("%1: not reached: %2").arg(m_state->where(l), QString::fromUtf8(l.text));
  }

 private:
  void clientLine(const QByteArray& line) {
    if (m_inData) {
      // A lone "." ends the body and is not stored. Dot-stuffed lines such as ".." are kept as
      // sent.
      if (line == ".") {
        m_inData = false;
        ++m_pos;
        serverTurn();
      } else {
        m_state->dataBody.append(line);
      }
      return;
    }
    // Reached when the client talks past the last line, which includes anything sent after X:, or
    // sends a line where a literal is due.
    if (m_pos >= m_lines.size() ||
        (m_lines[m_pos].kind != Kind::Client && m_lines[m_pos].kind != Kind::ClientData)) {
      const QString at = m_pos < m_lines.size() ? m_state->where(m_lines[m_pos])
                                                : QStringLiteral("%1: after the end").arg(m_state->name);
      mismatch(QStringLiteral("%1: the client sent '%2' where the transcript expects none")
                   .arg(at, QString::fromUtf8(line)));
      return;
    }
    const Transcript::Line& expected = m_lines[m_pos];
    if (expected.kind == Kind::ClientData) {
      // The line at hand is already the first of the body, so it goes through clientLine() again
      // with m_inData set. A body of just "." thus leaves dataBody empty.
      m_inData = true;
      m_state->dataBody.clear();
      clientLine(line);
      return;
    }
    if (!matches(expected.text, line)) {
      mismatch(QStringLiteral("%1: expected '%2', got '%3'")
                   .arg(m_state->where(expected), QString::fromUtf8(expected.text), QString::fromUtf8(line)));
      return;
    }
    ++m_pos;
    // The size is kept before the server's turn because a continuation answer may stand between
    // the announcing line and the literal: "C: ... {5}", "S: + go", "C: <literal>". Only after
    // that turn does m_pos show whether a literal follows.
    m_lastLiteral = literalSize(line);
    serverTurn();
    if (m_pos < m_lines.size() && m_lines[m_pos].kind == Kind::ClientLiteral) {
      if (m_lastLiteral < 0)
        mismatch(QStringLiteral("%1: the client's line before announces no literal")
                     .arg(m_state->where(m_lines[m_pos])));
      else if (m_lastLiteral == 0)
        ++m_pos;
      else
        m_literalLeft = m_lastLiteral;
    }
  }

  // "<*>" stands for any bytes.
  static bool matches(const QByteArray& pattern, const QByteArray& line) {
    if (!pattern.contains("<*>")) return pattern == line;
    QList<QByteArray> pieces;
    QByteArray rest = pattern;
    qsizetype at;
    while ((at = rest.indexOf("<*>")) >= 0) {
      pieces.append(rest.left(at));
      rest.remove(0, at + 3);
    }
    pieces.append(rest);
    // The size check keeps the first and last piece from sharing bytes: "ab<*>ba" must not match
    // "aba", which is 3 bytes long where 4 are needed.
    if (!line.startsWith(pieces.first()) || !line.endsWith(pieces.last()) ||
        line.size() < pieces.first().size() + pieces.last().size())
      return false;
    qsizetype pos = pieces.first().size();
    const qsizetype end = line.size() - pieces.last().size();
    // Taking the earliest hit for each middle piece leaves the most room for the next ones, so no
    // backtracking is needed. A hit must end before the last piece begins.
    for (int i = 1; i + 1 < pieces.size(); ++i) {
      pos = line.indexOf(pieces[i], pos);
      if (pos < 0 || pos + pieces[i].size() > end) return false;
      pos += pieces[i].size();
    }
    return true;
  }

  // The size of the literal that ends the line ("{42}" or "{42+}"), else -1.
  static qint64 literalSize(const QByteArray& line) {
    if (!line.endsWith('}')) return -1;
    const qsizetype open = line.lastIndexOf('{');
    if (open < 0) return -1;
    // For "x {42}" the brace is at 2 and the size is 6, so 2 characters are taken: "42". Empty,
    // negative or non-numeric content gives -1.
    QByteArray digits = line.mid(open + 1, line.size() - open - 2);
    if (digits.endsWith('+')) digits.chop(1);
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    return ok && n >= 0 ? n : -1;
  }

  // Silence stops further checking, so a conversation records at most one mismatch. Answers queued
  // earlier can still be read.
  void mismatch(const QString& text) {
    m_state->mismatches << text;
    m_silent = true;
    m_pending.clear();
  }

  // Gathers consecutive server lines into one piece and stops at the next client line. Runs at the
  // start and after each client step that is fulfilled.
  void serverTurn() {
    QByteArray piece;
    while (m_pos < m_lines.size()) {
      const Transcript::Line& l = m_lines[m_pos];
      if (l.kind == Kind::Server) {
        piece += l.text + "\r\n";
      } else if (l.kind == Kind::ServerPart) {
        piece += l.text;
      } else if (l.kind == Kind::Repeat || l.kind == Kind::RepeatPart) {
        // Bytes gathered so far must be queued ahead of the repeat, or they would arrive after it.
        if (!piece.isEmpty()) m_pieces.append(Piece{piece, {}, 0});
        piece.clear();
        const qsizetype blank = l.text.indexOf(' ');
        const QByteArray count = l.text.left(blank);
        Piece repeat;
        repeat.unit = l.text.mid(blank + 1) + (l.kind == Kind::Repeat ? "\r\n" : "");
        repeat.left = count == "*" ? -1 : count.toLongLong();
        // An empty unit must not be queued, since takePiece() takes it as the sign of a plain
        // piece. "3 ab" in an R: line gives the unit "ab" with CR LF and left = 3.
        if (repeat.left != 0 && !repeat.unit.isEmpty()) m_pieces.append(repeat);
      } else if (l.kind == Kind::Break) {
        if (!piece.isEmpty()) m_pieces.append(Piece{piece, {}, 0});
        piece.clear();
      } else if (l.kind == Kind::Close) {
        ++m_pos;
        m_closing = true;
        break;
      } else {
        break;
      }
      ++m_pos;
    }
    if (!piece.isEmpty()) m_pieces.append(Piece{piece, {}, 0});
  }

  // Bytes as they stand, or `unit` repeated `left` times (-1: without end).
  struct Piece {
    QByteArray bytes;
    QByteArray unit;
    qint64 left = 0;
  };

  // A plain pointer, because State owns the conversations and a shared one would form a cycle. The
  // adapters hold State alongside their conversation and so keep it alive.
  FakeMailServer::State* m_state;
  QList<Transcript::Line> m_lines;
  int m_pos = 0;
  QByteArray m_pending;
  QList<Piece> m_pieces;
  bool m_inData = false;
  qint64 m_lastLiteral = -1;
  qint64 m_literalLeft = 0;
  QByteArray m_literal;
  bool m_closing = false;
  bool m_silent = false;
};

// The next connection of the transcript; nullptr when the connection is refused.
std::shared_ptr<Conversation> openConnection(const std::shared_ptr<FakeMailServer::State>& state) {
  // Counted before the check, so that refused attempts show up in connections().
  const int index = state->opened++;
  if (index >= state->connections.size()) return nullptr;
  auto c = std::make_shared<Conversation>(state.get(), state->connections[index]);
  state->conversations.append(c);
  return c;
}

// The blocking byte pipe of the IMAP client.
class FakeImapIo : public platform::ImapIo {
 public:
  FakeImapIo(std::shared_ptr<FakeMailServer::State> state, std::shared_ptr<Conversation> c)
      : m_state(std::move(state)), m_conversation(std::move(c)) {}

  bool isOpen() const override { return m_open; }
  bool write(const QByteArray& bytes) override {
    if (!m_open) {
      m_error = QStringLiteral("Verbindung ist nicht offen");
      return false;
    }
    // The answers are worked out during this call but wait in the queue until read().
    m_conversation->clientWrites(bytes);
    return true;
  }
  QByteArray read(int, bool* ok) override {
    *ok = false;
    // Runs before the state is checked, so a close() made by the hook takes effect in this same
    // read.
    if (m_state->onClientWaits) m_state->onClientWaits();
    if (!m_open) {
      m_error = QStringLiteral("Verbindung ist nicht offen");
      return {};
    }
    if (m_conversation->hasPieces()) {
      *ok = true;
      return m_conversation->takePiece();
    }
    if (m_conversation->closing()) {
      m_open = false;
      m_error = QStringLiteral("Verbindung vom Server geschlossen");
      return {};
    }
    // The timeout argument is unused: a missing answer is reported at once instead of after a
    // wait, and the connection stays open.
    m_error = QStringLiteral("Zeitüberschreitung: keine Antwort vom Server");
    return {};
  }
  void close() override { m_open = false; }
  QString errorString() const override { return m_error; }

 private:
  std::shared_ptr<FakeMailServer::State> m_state;
  std::shared_ptr<Conversation> m_conversation;
  QString m_error;
  bool m_open = true;
};

// The event-driven transport of the POP3 and SMTP clients: every piece of the server
// arrives in a turn of the event loop of its own.
class FakeTransport : public QObject, public platform::MailTransport {
 public:
  FakeTransport(std::shared_ptr<FakeMailServer::State> state, std::shared_ptr<Conversation> c)
      : m_state(std::move(state)), m_conversation(std::move(c)) {}

  void connectToHost(const QString&, quint16, bool implicitTls) override {
    later([this, implicitTls] {
      // A refused connection has no conversation. The error comes from the event loop, not from
      // inside connectToHost(), and m_connected stays false, which keeps write() and deliver() off
      // the null pointer.
      if (!m_conversation) {
        if (onError) onError(platform::kErrConnectionRefused, QStringLiteral("Verbindung abgelehnt"));
        return;
      }
      // Set before the callback so that its handler can already write.
      m_connected = true;
      m_encrypted = implicitTls;
      if (onConnected) onConnected();
      deliver();
    });
  }
  void startTls() override {
    ++m_state->tlsUpgrades;
    later([this] {
      m_encrypted = true;
      if (onEncrypted) onEncrypted();
      deliver();
    });
  }
  void write(const QByteArray& data) override {
    if (!m_connected) return;
    m_conversation->clientWrites(data);
    // Deferred so that onData never runs inside the client's own write().
    later([this] { deliver(); });
  }
  void disconnectFromHost() override { m_connected = false; }
  bool isConnected() const override { return m_connected; }
  bool isEncrypted() const override { return m_encrypted; }

 private:
  template <typename F>
  void later(F f) {
    // With this as context, Qt drops the pending call when the transport is destroyed, so the
    // captured pointer is not used afterwards.
    QTimer::singleShot(0, this, f);
  }

  void deliver() {
    if (!m_connected) return;
    if (m_conversation->hasPieces()) {
      const QByteArray piece = m_conversation->takePiece();
      if (onData) onData(piece);
      // Further pieces and the close each get a turn of their own. Surplus turns find nothing to
      // do and return.
      if (m_conversation->hasPieces() || m_conversation->closing()) later([this] { deliver(); });
      return;
    }
    if (m_conversation->closing()) {
      // Cleared before the callback, so the handler sees a closed connection and onClosed is not
      // repeated.
      m_connected = false;
      if (onClosed) onClosed();
    }
  }

  std::shared_ptr<FakeMailServer::State> m_state;
  std::shared_ptr<Conversation> m_conversation;
  bool m_connected = false;
  bool m_encrypted = false;
};

}  // namespace

// ---- FakeMailServer ----

FakeMailServer::FakeMailServer(const Transcript& transcript) : m_state(std::make_shared<State>()) {
  m_state->name = transcript.name;
  m_state->formatError = transcript.error;
  QList<Transcript::Line> current;
  for (const Transcript::Line& l : transcript.lines) {
    current.append(l);
    if (l.kind == Kind::Close) {
      m_state->connections.append(current);
      current.clear();
    }
  }
  // Lines after the last X: form one more connection: "S: a", "X:", "C: b" gives two. A transcript
  // ending in X: adds no empty one.
  if (!current.isEmpty()) m_state->connections.append(current);
}

FakeMailServer::FakeMailServer(const QStringList& lines) : FakeMailServer(Transcript::fromLines(lines)) {}

FakeMailServer::~FakeMailServer() = default;

platform::MailClientBase::TransportFactory FakeMailServer::transportFactory() {
  // Captures the shared State, so the factory may outlive this object. The connection is taken
  // when the transport is created, not at connectToHost().
  return [state = m_state]() -> std::unique_ptr<platform::MailTransport> {
    return std::make_unique<FakeTransport>(state, openConnection(state));
  };
}

std::unique_ptr<platform::ImapIo> FakeMailServer::imapIo() {
  std::shared_ptr<Conversation> c = openConnection(m_state);
  if (!c) return nullptr;
  return std::make_unique<FakeImapIo>(m_state, std::move(c));
}

platform::ImapClient::IoFactory FakeMailServer::imapIoFactory() {
  // Host, port and TLS flag are ignored; the order of the calls alone decides which connection is
  // played.
  return [state = m_state](const QString&, quint16, bool) -> std::unique_ptr<platform::ImapIo> {
    std::shared_ptr<Conversation> c = openConnection(state);
    if (!c) return nullptr;
    return std::make_unique<FakeImapIo>(state, std::move(c));
  };
}

void FakeMailServer::setOnClientWaits(std::function<void()> hook) {
  m_state->onClientWaits = std::move(hook);
}

QByteArray FakeMailServer::written() const {
  return m_state->written;
}

QList<QByteArray> FakeMailServer::dataBody() const {
  return m_state->dataBody;
}

int FakeMailServer::tlsUpgrades() const {
  return m_state->tlsUpgrades;
}

int FakeMailServer::connections() const {
  return m_state->opened;
}

QStringList FakeMailServer::mismatches() const {
  return m_state->mismatches;
}

bool FakeMailServer::finished() const {
  // Compares accepted connections with those in the transcript, so refused extra attempts do not
  // matter here.
  if (m_state->conversations.size() < m_state->connections.size()) return false;
  for (const auto& c : m_state->conversations)
    if (!c->atEnd()) return false;
  return true;
}

QString FakeMailServer::problems() const {
  QStringList out;
  if (!m_state->formatError.isEmpty()) out << m_state->formatError;
  out << m_state->mismatches;
  // After a mismatch the lines left over are its consequence, so they are not listed as well.
  if (m_state->mismatches.isEmpty()) {
    for (const auto& c : m_state->conversations) {
      const QString at = c->stoppedAt();
      if (!at.isEmpty()) out << at;
    }
    if (m_state->conversations.size() < m_state->connections.size())
      out << QStringLiteral("%1: the client opened %2 of %3 connections")
                 .arg(m_state->name)
                 .arg(m_state->conversations.size())
                 .arg(m_state->connections.size());
  }
  return out.join(u'\n');
}

}  // namespace testsupport
