// What the IMAP client makes of a server's answers, on top of the tokenizer: the input is the
// server's side of a session (in random pieces) and the client runs one session against it:
// greeting, LOGIN, CAPABILITY, LIST, SELECT, STATUS, UID SEARCH, UID FETCH of every item
// (flags, size, INTERNALDATE, ENVELOPE, header, message), APPEND with its APPENDUID, UID
// EXPUNGE and LOGOUT. The client's tags run V0001, V0002, ... in that order. Nothing may
// crash or hang; what the client hands on must keep its rules (UIDs above 0, decoded mailbox
// names that encode and decode to themselves, no more messages than bytes).
#include <QTimeZone>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "ImapClient.h"
#include "ImapUtf7.h"

namespace {

// The server's side, handed out a piece per read; after the last piece the link is closed.
class ScriptIo : public platform::ImapIo {
 public:
  explicit ScriptIo(QList<QByteArray> pieces) : m_pieces(std::move(pieces)) {}
  bool isOpen() const override { return m_open; }
  bool write(const QByteArray&) override { return m_open; }
  QByteArray read(int, bool* ok) override {
    if (!m_open || m_next >= m_pieces.size()) {
      m_open = false;
      *ok = false;
      return {};
    }
    *ok = true;
    return m_pieces[m_next++];
  }
  void close() override { m_open = false; }
  QString errorString() const override { return QStringLiteral("closed"); }

 private:
  QList<QByteArray> m_pieces;
  qsizetype m_next = 0;
  bool m_open = true;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::init(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform;
  const QByteArray whole(reinterpret_cast<const char*>(data), qsizetype(size));
  ImapClient client(std::make_unique<ScriptIo>(fuzz::splitStream(whole)));
  ImapLimits limits;
  limits.maxLineLength = 8192;
  limits.maxLiteralSize = 32768;
  limits.maxResponseSize = 65536;
  limits.maxDepth = 16;
  client.setLimits(limits);
  client.setTimeout(10);
  if (!client.start()) return 0;
  if (client.state() == ImapState::NotAuthenticated)
    client.login(QStringLiteral("anna"), QStringLiteral("geheim"));
  client.capability();
  (void)client.hasCapability("UIDPLUS");

  QList<ImapMailboxInfo> boxes;
  if (client.list(QString(), QStringLiteral("*"), &boxes)) {
    if (boxes.size() > whole.size()) abort();
    for (const ImapMailboxInfo& box : boxes) {
      (void)box.hasAttribute("\\Noselect");
      bool ok = false;
      if (decodeImapUtf7(encodeImapUtf7(box.name), &ok) != box.name || !ok) abort();
    }
  }
  ImapSelectInfo selected;
  client.select(QStringLiteral("INBOX"), &selected);
  ImapStatusInfo status;
  client.status(QStringLiteral("Entwürfe"), &status);
  QList<quint32> uids;
  if (client.uidSearch(ImapArgs().atom("ALL"), &uids)) {
    for (quint32 uid : uids)
      if (uid == 0) abort();
  }
  QList<ImapMessage> messages;
  const quint32 all = ImapFetchFlags | ImapFetchSize | ImapFetchInternalDate | ImapFetchEnvelope |
                      ImapFetchHeaders | ImapFetchMessage;
  if (client.uidFetch("1:*", all, &messages)) {
    if (messages.size() > whole.size()) abort();
    for (const ImapMessage& m : messages) {
      if (m.uid == 0) abort();
      (void)m.internalDate.toSecsSinceEpoch();
      for (const auto* list : {&m.envelope.from, &m.envelope.to, &m.envelope.cc})
        for (const ImapAddress& a : *list) (void)a.address();
    }
  }
  quint32 appended = 0;
  client.append(QStringLiteral("Gesendet"), QByteArray("Subject: x\r\n\r\nx\r\n"), ImapFlagSeen,
                QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone(7200)), &appended);
  client.uidExpunge("1,3:5");
  client.logout();
  fuzz::drainEvents();
  return 0;
}
