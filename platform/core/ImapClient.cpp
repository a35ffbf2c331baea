#include "ImapClient.h"

#include <QMap>
#include <QTimeZone>

#include "ImapUtf7.h"

namespace platform {

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Our own words: no blank, no quote, no parenthesis, no brace, no control or 8-bit byte.
bool isSafeAtom(const QByteArray& word) {
  if (word.isEmpty()) return false;
  for (char c : word) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f || c == '(' || c == ')' || c == '{' || c == '"' || c == '%') return false;
  }
  return true;
}

bool isUidSet(const QByteArray& set) {
  if (set.isEmpty()) return false;
  for (char c : set)
    if (!((c >= '0' && c <= '9') || c == ':' || c == ',' || c == '*')) return false;
  return true;
}

class BusyGuard {
 public:
  explicit BusyGuard(bool& flag) : m_flag(flag) { m_flag = true; }
  ~BusyGuard() { m_flag = false; }

 private:
  bool& m_flag;
};

QList<QByteArray> atomsOf(const ImapValue& list) {
  QList<QByteArray> out;
  for (const ImapValue& v : list.items)
    if (v.isAtom() || v.isString()) out.append(v.data);
  return out;
}

QList<ImapAddress> addressesOf(const ImapValue& v) {
  QList<ImapAddress> out;
  if (!v.isList()) return out;
  for (const ImapValue& a : v.items) {
    if (!a.isList() || a.items.size() < 4) continue;
    out.append({a.items[0].text(), a.items[1].text(), a.items[2].text(), a.items[3].text()});
  }
  return out;
}

ImapEnvelope envelopeOf(const ImapValue& v) {
  ImapEnvelope e;
  if (!v.isList() || v.items.size() < 10) return e;
  const auto& f = v.items;
  e.date = f[0].text();
  e.subject = f[1].text();
  e.from = addressesOf(f[2]);
  e.sender = addressesOf(f[3]);
  e.replyTo = addressesOf(f[4]);
  e.to = addressesOf(f[5]);
  e.cc = addressesOf(f[6]);
  e.bcc = addressesOf(f[7]);
  e.inReplyTo = f[8].text();
  e.messageId = f[9].text();
  return e;
}

// "17-Jul-1996 02:44:25 -0700" (the day may be padded with a blank).
QDateTime internalDateOf(const QByteArray& text) {
  const QList<QByteArray> parts = text.trimmed().split(' ');
  if (parts.size() != 3) return {};
  const QList<QByteArray> dmy = parts[0].split('-');
  const QList<QByteArray> hms = parts[1].split(':');
  if (dmy.size() != 3 || hms.size() != 3 || parts[2].size() != 5) return {};
  int month = 0;
  for (int i = 0; i < 12; ++i)
    if (dmy[1].compare(kMonths[i], Qt::CaseInsensitive) == 0) month = i + 1;
  const QDate date(dmy[2].toInt(), month, dmy[0].toInt());
  const QTime time(hms[0].toInt(), hms[1].toInt(), hms[2].toInt());
  const QByteArray& zone = parts[2];
  bool ok = false;
  const int hhmm = zone.mid(1).toInt(&ok);
  if (!date.isValid() || !time.isValid() || !ok || (zone[0] != '+' && zone[0] != '-')) return {};
  const int offset = (zone[0] == '-' ? -1 : 1) * ((hhmm / 100) * 3600 + (hhmm % 100) * 60);
  return QDateTime(date, time, QTimeZone(offset));
}

QByteArray internalDateText(const QDateTime& when) {
  const int offset = when.offsetFromUtc();
  const int minutes = std::abs(offset) / 60;
  return QStringLiteral("%1-%2-%3 %4 %5%6%7")
      .arg(when.date().day(), 2, 10, QChar('0'))
      .arg(QLatin1String(kMonths[when.date().month() - 1]))
      .arg(when.date().year(), 4, 10, QChar('0'))
      .arg(when.time().toString(QStringLiteral("HH:mm:ss")))
      .arg(offset < 0 ? '-' : '+')
      .arg(minutes / 60, 2, 10, QChar('0'))
      .arg(minutes % 60, 2, 10, QChar('0'))
      .toLatin1();
}

}  // namespace

ImapFlags imapFlagsFromAtoms(const QList<QByteArray>& atoms) {
  static const char* const names[] = {"\\Answered", "\\Flagged", "\\Deleted",
                                      "\\Draft",    "\\Seen",    "\\Recent"};
  ImapFlags flags = 0;
  for (const QByteArray& a : atoms)
    for (int i = 0; i < 6; ++i)
      if (a.compare(names[i], Qt::CaseInsensitive) == 0) flags |= 1u << i;
  return flags;
}

QList<QByteArray> imapFlagAtoms(ImapFlags flags) {
  static const char* const names[] = {"\\Answered", "\\Flagged", "\\Deleted", "\\Draft", "\\Seen"};
  QList<QByteArray> out;
  for (int i = 0; i < 5; ++i)
    if (flags & (1u << i)) out.append(names[i]);
  return out;
}

QByteArray imapUidSet(const QList<quint32>& uids) {
  QList<quint32> sorted = uids;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  QByteArray out;
  for (qsizetype i = 0; i < sorted.size();) {
    qsizetype j = i;
    while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
    if (!out.isEmpty()) out.append(',');
    out.append(QByteArray::number(sorted[i]));
    if (j > i) out.append(':').append(QByteArray::number(sorted[j]));
    i = j + 1;
  }
  return out;
}

// ---- ImapArgs ----

void ImapArgs::appendText(const QByteArray& text) {
  m_parts.append({text, false});
}

ImapArgs& ImapArgs::atom(const QByteArray& word) {
  if (!isSafeAtom(word)) m_valid = false;
  appendText(word);
  return *this;
}

ImapArgs& ImapArgs::number(quint64 n) {
  appendText(QByteArray::number(n));
  return *this;
}

ImapArgs& ImapArgs::string(const QByteArray& bytes) {
  bool quotable = true;
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u == 0) m_valid = false;  // not even a literal may carry NUL
    if (u < 0x20 || u >= 0x7f) quotable = false;
  }
  if (!quotable || bytes.size() > 1024) return literal(bytes);
  QByteArray q;
  q.reserve(bytes.size() + 2);
  q.append('"');
  for (char c : bytes) {
    if (c == '"' || c == '\\') q.append('\\');
    q.append(c);
  }
  q.append('"');
  appendText(q);
  return *this;
}

ImapArgs& ImapArgs::mailbox(const QString& name) {
  return string(encodeImapUtf7(name));
}

ImapArgs& ImapArgs::list(const QList<QByteArray>& atoms) {
  for (const QByteArray& a : atoms)
    if (!isSafeAtom(a)) m_valid = false;
  appendText('(' + atoms.join(' ') + ')');
  return *this;
}

ImapArgs& ImapArgs::literal(const QByteArray& bytes) {
  m_parts.append({bytes, true});
  return *this;
}

ImapArgs& ImapArgs::raw(const ImapArgs& other) {
  m_parts += other.m_parts;
  m_valid = m_valid && other.m_valid;
  return *this;
}

// ---- info records ----

bool ImapMailboxInfo::hasAttribute(const char* attr) const {
  for (const QByteArray& a : attributes)
    if (a.compare(attr, Qt::CaseInsensitive) == 0) return true;
  return false;
}

QByteArray ImapAddress::address() const {
  if (host.isEmpty()) return mailbox;
  return mailbox + '@' + host;
}

// ---- ImapClient ----

ImapClient::ImapClient() : m_parser(m_limits) {}

ImapClient::ImapClient(std::unique_ptr<ImapIo> io) : m_io(std::move(io)), m_parser(m_limits) {}

ImapClient::~ImapClient() {
  if (m_io) m_io->close();
}

bool ImapClient::isConnected() const {
  return m_state != ImapState::Disconnected && m_io && m_io->isOpen();
}

bool ImapClient::hasCapability(const QByteArray& name) const {
  return m_capabilities.contains(QString::fromLatin1(name), Qt::CaseInsensitive);
}

void ImapClient::fail(const QString& error) {
  m_lastError = error;
}

void ImapClient::linkDown(const QString& error) {
  m_lastError = error;
  const bool wasUp = m_state != ImapState::Disconnected;
  m_state = ImapState::Disconnected;
  m_selected.clear();
  if (m_io) m_io->close();
  if (wasUp && onDisconnected) onDisconnected();
}

bool ImapClient::open(const QString& host, quint16 port, bool useTls,
                      const std::function<bool(ImapSslIo&)>& connect) {
  if (m_busy) {
    fail(QStringLiteral("IMAP-Verbindung ist belegt"));
    return false;
  }
  {
    BusyGuard guard(m_busy);
    if (m_io) m_io->close();
    m_state = ImapState::Disconnected;
    m_sslIo = nullptr;
    if (m_ioFactory) {
      m_io = m_ioFactory(host, port, useTls);
      if (!m_io) {
        fail(QStringLiteral("Verbindung zu %1:%2 abgelehnt").arg(host).arg(port));
        return false;
      }
    } else {
      auto io = std::make_unique<ImapSslIo>();
      io->onStatus = [this](const QString& text) {
        if (onStatus) onStatus(text);
      };
      io->onTlsError = [this](int code, const QString& text) {
        if (onTlsError) onTlsError(code, text);
      };
      m_sslIo = io.get();
      m_io = std::move(io);
      if (!connect(*m_sslIo)) {
        fail(m_sslIo->errorString());
        return false;
      }
    }
  }
  return start();
}

bool ImapClient::connectToServer(const QString& host, quint16 port, bool useTls, const ImapTlsOptions& tls) {
  return open(host, port, useTls,
              [&](ImapSslIo& io) { return io.open(host, port, useTls, tls, m_timeoutMs); });
}

bool ImapClient::connectToServer(const QString& host, quint16 port, bool useTls,
                                 const QSslConfiguration& tls) {
  return open(host, port, useTls,
              [&](ImapSslIo& io) { return io.open(host, port, useTls, tls, m_timeoutMs); });
}

bool ImapClient::start() {
  if (m_busy) {
    fail(QStringLiteral("IMAP-Verbindung ist belegt"));
    return false;
  }
  BusyGuard guard(m_busy);
  m_parser = ImapParser(m_limits);
  m_capabilities.clear();
  m_selected.clear();
  m_selectInfo = ImapSelectInfo();
  // The state stays Disconnected until the greeting is in: a link that never came up is
  // not reported as going down.
  m_state = ImapState::Disconnected;
  ImapResponse greeting;
  if (!readResponse(greeting)) return false;
  handleCommonUntagged(greeting);
  if (greeting.type != ImapResponse::Untagged ||
      (greeting.status != ImapResponse::Ok && greeting.status != ImapResponse::PreAuth)) {
    linkDown(QStringLiteral("IMAP-Server verweigert die Verbindung: ") + QString::fromUtf8(greeting.text));
    return false;
  }
  m_state = greeting.status == ImapResponse::PreAuth ? ImapState::Authenticated : ImapState::NotAuthenticated;
  return true;
}

bool ImapClient::readResponse(ImapResponse& r) {
  while (true) {
    if (m_parser.next(r)) return true;
    if (m_parser.hasError()) {
      linkDown(m_parser.errorString());
      return false;
    }
    if (!m_io) {
      linkDown(QStringLiteral("Verbindung ist nicht offen"));
      return false;
    }
    bool ok = false;
    const QByteArray bytes = m_io->read(m_timeoutMs, &ok);
    if (!ok) {
      linkDown(m_io->errorString());
      return false;
    }
    m_parser.feed(bytes);
  }
}

void ImapClient::handleCommonUntagged(const ImapResponse& r) {
  if (r.status != ImapResponse::NoStatus) {
    if (r.code == "ALERT" && onAlert) onAlert(QString::fromUtf8(r.text));
    if (r.code == "CAPABILITY") {
      m_capabilities.clear();
      for (const ImapValue& v : r.codeArgs) m_capabilities.append(QString::fromLatin1(v.text()));
    }
    if (r.type == ImapResponse::Untagged) {
      bool ok = false;
      const qint64 n = r.codeArgs.isEmpty() ? 0 : r.codeArgs.first().number(&ok);
      if (r.code == "UIDVALIDITY" && ok) m_selectInfo.uidValidity = n;
      if (r.code == "UIDNEXT" && ok) m_selectInfo.uidNext = n;
      if (r.code == "UNSEEN" && ok) m_selectInfo.unseen = n;
      if (r.code == "PERMANENTFLAGS" && !r.codeArgs.isEmpty())
        m_selectInfo.permanentFlags = atomsOf(r.codeArgs.first());
    }
    return;
  }
  if (r.type != ImapResponse::Untagged || r.malformed) return;
  if (r.name == "CAPABILITY") {
    m_capabilities.clear();
    for (const ImapValue& v : r.values) m_capabilities.append(QString::fromLatin1(v.text()));
  } else if (r.hasNumber && r.name == "EXISTS") {
    m_selectInfo.exists = r.number;
  } else if (r.hasNumber && r.name == "RECENT") {
    m_selectInfo.recent = r.number;
  } else if (r.hasNumber && r.name == "EXPUNGE") {
    if (m_selectInfo.exists > 0) --m_selectInfo.exists;
  } else if (r.name == "FLAGS" && !r.values.isEmpty()) {
    m_selectInfo.flags = atomsOf(r.values.first());
  }
}

bool ImapClient::sendAll(const QList<ImapArgs::Part>& parts, const QByteArray& tag) {
  QByteArray line = tag;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const ImapArgs::Part& part = parts[i];
    line.append(' ');
    if (!part.literal) {
      line.append(part.text);
      continue;
    }
    line.append('{').append(QByteArray::number(part.text.size())).append("}\r\n");
    if (!m_io->write(line)) {
      linkDown(m_io->errorString());
      return false;
    }
    line.clear();
    // A synchronising literal: the server must say "+" before the bytes may follow.
    while (true) {
      ImapResponse r;
      if (!readResponse(r)) return false;
      if (r.type == ImapResponse::Continuation) break;
      if (r.type == ImapResponse::Tagged && r.tag == tag) {
        fail(QString::fromUtf8(r.text.isEmpty() ? QByteArray("Literal abgelehnt") : r.text));
        return false;
      }
      handleCommonUntagged(r);
    }
    if (!m_io->write(part.text)) {
      linkDown(m_io->errorString());
      return false;
    }
  }
  line.append("\r\n");
  if (!m_io->write(line)) {
    linkDown(m_io->errorString());
    return false;
  }
  return true;
}

bool ImapClient::run(const QByteArray& name, const ImapArgs& args,
                     const std::function<void(const ImapResponse&)>& untagged, ImapResponse* tagged) {
  if (m_busy) {
    fail(QStringLiteral("IMAP-Verbindung ist belegt"));
    return false;
  }
  if (!args.valid()) {
    fail(QStringLiteral("Ungültiges Argument für ") + QString::fromLatin1(name));
    return false;
  }
  if (!isConnected()) {
    fail(QStringLiteral("IMAP-Server ist nicht verbunden"));
    return false;
  }
  BusyGuard guard(m_busy);
  const QByteArray tag = QByteArray("V") + QByteArray::number(++m_tagCounter).rightJustified(4, '0');
  QList<ImapArgs::Part> parts;
  parts.append({name, false});
  parts += args.parts();
  if (!sendAll(parts, tag)) return false;
  while (true) {
    ImapResponse r;
    if (!readResponse(r)) return false;
    if (r.type == ImapResponse::Continuation) continue;
    if (r.type == ImapResponse::Tagged) {
      if (r.tag != tag) continue;
      handleCommonUntagged(r);
      if (tagged) *tagged = r;
      if (r.status == ImapResponse::Ok) return true;
      fail(QString::fromLatin1(name) + QStringLiteral(": ") +
           QString::fromUtf8(r.text.isEmpty() ? QByteArray("Fehler") : r.text));
      return false;
    }
    handleCommonUntagged(r);
    if (r.status == ImapResponse::Bye && name != "LOGOUT") {
      linkDown(QStringLiteral("IMAP-Server beendet die Verbindung: ") + QString::fromUtf8(r.text));
      return false;
    }
    if (untagged && !r.malformed) untagged(r);
  }
}

bool ImapClient::login(const QString& user, const QString& password) {
  if (m_state != ImapState::NotAuthenticated) {
    fail(QStringLiteral("LOGIN im falschen Zustand"));
    return false;
  }
  if (!run("LOGIN", ImapArgs().string(user.toUtf8()).string(password.toUtf8()), nullptr)) return false;
  m_state = ImapState::Authenticated;
  return true;
}

bool ImapClient::capability(QStringList* out) {
  if (!run("CAPABILITY", ImapArgs(), nullptr)) return false;
  if (out) *out = m_capabilities;
  return true;
}

bool ImapClient::listOrLsub(const QByteArray& command, const QString& reference, const QString& pattern,
                            QList<ImapMailboxInfo>* out) {
  QList<ImapMailboxInfo> found;
  const bool ok = run(command, ImapArgs().mailbox(reference).mailbox(pattern), [&](const ImapResponse& r) {
    if (r.name != command || r.values.size() < 3 || !r.values[0].isList()) return;
    ImapMailboxInfo info;
    info.attributes = atomsOf(r.values[0]);
    info.delimiter = QString::fromUtf8(r.values[1].text());
    info.rawName = r.values[2].text();
    info.name = decodeImapUtf7(info.rawName);
    found.append(info);
  });
  if (ok && out) *out = found;
  return ok;
}

bool ImapClient::list(const QString& reference, const QString& pattern, QList<ImapMailboxInfo>* out) {
  return listOrLsub("LIST", reference, pattern, out);
}

bool ImapClient::lsub(const QString& reference, const QString& pattern, QList<ImapMailboxInfo>* out) {
  return listOrLsub("LSUB", reference, pattern, out);
}

bool ImapClient::subscribe(const QString& mailbox) {
  return run("SUBSCRIBE", ImapArgs().mailbox(mailbox), nullptr);
}

bool ImapClient::unsubscribe(const QString& mailbox) {
  return run("UNSUBSCRIBE", ImapArgs().mailbox(mailbox), nullptr);
}

bool ImapClient::create(const QString& mailbox) {
  return run("CREATE", ImapArgs().mailbox(mailbox), nullptr);
}

bool ImapClient::deleteMailbox(const QString& mailbox) {
  return run("DELETE", ImapArgs().mailbox(mailbox), nullptr);
}

bool ImapClient::rename(const QString& from, const QString& to) {
  return run("RENAME", ImapArgs().mailbox(from).mailbox(to), nullptr);
}

bool ImapClient::selectOrExamine(const QByteArray& command, const QString& mailbox, ImapSelectInfo* out) {
  if (m_state == ImapState::Disconnected || m_state == ImapState::NotAuthenticated) {
    fail(QStringLiteral("Nicht angemeldet"));
    return false;
  }
  const ImapSelectInfo before = m_selectInfo;
  m_selectInfo = ImapSelectInfo();
  ImapResponse tagged;
  if (!run(command, ImapArgs().mailbox(mailbox), nullptr, &tagged)) {
    // A failed SELECT leaves no mailbox selected (RFC 3501, 6.3.1), unless it never ran.
    if (tagged.status != ImapResponse::NoStatus) {
      m_selected.clear();
      if (m_state == ImapState::Selected) m_state = ImapState::Authenticated;
    } else {
      m_selectInfo = before;
    }
    return false;
  }
  m_selectInfo.readOnly = tagged.code == "READ-ONLY" || command == "EXAMINE";
  m_selected = mailbox;
  m_state = ImapState::Selected;
  if (out) *out = m_selectInfo;
  return true;
}

bool ImapClient::select(const QString& mailbox, ImapSelectInfo* out) {
  return selectOrExamine("SELECT", mailbox, out);
}

bool ImapClient::examine(const QString& mailbox, ImapSelectInfo* out) {
  return selectOrExamine("EXAMINE", mailbox, out);
}

bool ImapClient::status(const QString& mailbox, ImapStatusInfo* out) {
  ImapStatusInfo info;
  const bool ok = run(
      "STATUS", ImapArgs().mailbox(mailbox).list({"MESSAGES", "RECENT", "UIDNEXT", "UIDVALIDITY", "UNSEEN"}),
      [&](const ImapResponse& r) {
        if (r.name != "STATUS" || r.values.size() < 2 || !r.values.last().isList()) return;
        const auto& items = r.values.last().items;
        for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
          bool good = false;
          const qint64 n = items[i + 1].number(&good);
          if (!good) continue;
          if (items[i].is("MESSAGES")) info.messages = n;
          if (items[i].is("RECENT")) info.recent = n;
          if (items[i].is("UIDNEXT")) info.uidNext = n;
          if (items[i].is("UIDVALIDITY")) info.uidValidity = n;
          if (items[i].is("UNSEEN")) info.unseen = n;
        }
      });
  if (ok && out) *out = info;
  return ok;
}

bool ImapClient::canAddressMessages(const QByteArray* uidSet) {
  if (m_state != ImapState::Selected) {
    fail(QStringLiteral("Keine Mailbox ausgewählt"));
    return false;
  }
  if (uidSet && !isUidSet(*uidSet)) {
    fail(QStringLiteral("Ungültige UID-Menge"));
    return false;
  }
  return true;
}

bool ImapClient::uidSearch(const ImapArgs& criteria, QList<quint32>* uids) {
  if (!canAddressMessages()) return false;
  QList<quint32> found;
  const bool ok = run("UID", ImapArgs().atom("SEARCH").raw(criteria), [&](const ImapResponse& r) {
    if (r.name != "SEARCH") return;
    for (const ImapValue& v : r.values) {
      bool good = false;
      const qint64 n = v.number(&good);
      if (good && n > 0 && n <= 0xffffffffLL) found.append(quint32(n));
    }
  });
  if (ok && uids) *uids = found;
  return ok;
}

bool ImapClient::uidFetch(const QByteArray& uidSet, quint32 items, QList<ImapMessage>* out) {
  if (!canAddressMessages(&uidSet)) return false;
  QList<QByteArray> names{"UID"};
  if (items & ImapFetchFlags) names.append("FLAGS");
  if (items & ImapFetchSize) names.append("RFC822.SIZE");
  if (items & ImapFetchInternalDate) names.append("INTERNALDATE");
  if (items & ImapFetchEnvelope) names.append("ENVELOPE");
  if (items & ImapFetchHeaders) names.append("BODY.PEEK[HEADER]");
  if (items & ImapFetchMessage) names.append("BODY.PEEK[]");

  QList<ImapMessage> found;
  QMap<quint32, qsizetype> byUid;
  const bool ok = run("UID", ImapArgs().atom("FETCH").atom(uidSet).list(names), [&](const ImapResponse& r) {
    if (r.name == "EXPUNGE" && r.hasNumber) {
      // Another session removed a message meanwhile: it is gone, the ones behind it move up.
      QList<ImapMessage> kept;
      byUid.clear();
      for (ImapMessage& m : found) {
        if (m.sequence == r.number) continue;
        if (m.sequence > r.number) --m.sequence;
        byUid.insert(m.uid, kept.size());
        kept.append(std::move(m));
      }
      found = std::move(kept);
      return;
    }
    if (r.name != "FETCH" || !r.hasNumber || r.values.isEmpty() || !r.values.first().isList()) return;
    const auto& kv = r.values.first().items;
    ImapMessage m;
    m.sequence = r.number;
    bool hasUid = false;
    bool hasFlags = false;
    for (qsizetype i = 0; i + 1 < kv.size(); i += 2) {
      const ImapValue& key = kv[i];
      const ImapValue& v = kv[i + 1];
      if (key.is("UID")) {
        bool good = false;
        const qint64 n = v.number(&good);
        if (good && n > 0 && n <= 0xffffffffLL) {
          m.uid = quint32(n);
          hasUid = true;
        }
      } else if (key.is("FLAGS") && v.isList()) {
        hasFlags = true;
        m.flagAtoms = atomsOf(v);
        m.flags = imapFlagsFromAtoms(m.flagAtoms);
      } else if (key.is("RFC822.SIZE")) {
        m.size = v.number();
      } else if (key.is("INTERNALDATE")) {
        m.internalDate = internalDateOf(v.text());
      } else if (key.is("ENVELOPE") && v.isList()) {
        m.envelope = envelopeOf(v);
        m.hasEnvelope = true;
      } else if (key.is("BODY[HEADER]")) {
        m.headers = v.text();
      } else if (key.is("BODY[]")) {
        m.message = v.text();
      }
    }
    // Unsolicited FETCH responses without a UID are flag news for some other message.
    if (!hasUid) return;
    const auto it = byUid.constFind(m.uid);
    if (it == byUid.constEnd()) {
      byUid.insert(m.uid, found.size());
      found.append(std::move(m));
      return;
    }
    ImapMessage& old = found[*it];
    // A later FETCH for the same message (flag news, or the items split over responses).
    if (hasFlags) {
      old.flagAtoms = m.flagAtoms;
      old.flags = m.flags;
    }
    if (m.size >= 0) old.size = m.size;
    if (m.internalDate.isValid()) old.internalDate = m.internalDate;
    if (m.hasEnvelope) {
      old.envelope = m.envelope;
      old.hasEnvelope = true;
    }
    if (!m.headers.isEmpty()) old.headers = m.headers;
    if (!m.message.isEmpty()) old.message = m.message;
  });
  if (ok && out) *out = found;
  return ok;
}

bool ImapClient::uidStore(const QByteArray& uidSet, ImapStoreMode mode, ImapFlags flags) {
  if (!canAddressMessages(&uidSet)) return false;
  const char* item = mode == ImapStoreMode::Replace ? "FLAGS.SILENT"
                     : mode == ImapStoreMode::Add   ? "+FLAGS.SILENT"
                                                    : "-FLAGS.SILENT";
  return run("UID", ImapArgs().atom("STORE").atom(uidSet).atom(item).list(imapFlagAtoms(flags)), nullptr);
}

bool ImapClient::uidCopy(const QByteArray& uidSet, const QString& mailbox) {
  if (!canAddressMessages(&uidSet)) return false;
  return run("UID", ImapArgs().atom("COPY").atom(uidSet).mailbox(mailbox), nullptr);
}

bool ImapClient::append(const QString& mailbox, const QByteArray& message, ImapFlags flags,
                        const QDateTime& internalDate, quint32* appendedUid) {
  ImapArgs args;
  args.mailbox(mailbox);
  const QList<QByteArray> atoms = imapFlagAtoms(flags);
  if (!atoms.isEmpty()) args.list(atoms);
  if (internalDate.isValid()) args.string(internalDateText(internalDate));
  args.literal(message);
  ImapResponse tagged;
  if (!run("APPEND", args, nullptr, &tagged)) return false;
  if (appendedUid && tagged.code == "APPENDUID" && tagged.codeArgs.size() >= 2) {
    bool good = false;
    const qint64 uid = tagged.codeArgs[1].number(&good);
    if (good && uid > 0 && uid <= 0xffffffffLL) *appendedUid = quint32(uid);
  }
  return true;
}

bool ImapClient::expunge() {
  if (!canAddressMessages()) return false;
  return run("EXPUNGE", ImapArgs(), nullptr);
}

bool ImapClient::uidExpunge(const QByteArray& uidSet) {
  if (!hasCapability("UIDPLUS")) return expunge();
  if (!canAddressMessages(&uidSet)) return false;
  return run("UID", ImapArgs().atom("EXPUNGE").atom(uidSet), nullptr);
}

bool ImapClient::noop() {
  return run("NOOP", ImapArgs(), nullptr);
}

bool ImapClient::logout() {
  const bool ok = run("LOGOUT", ImapArgs(), nullptr);
  if (m_state != ImapState::Disconnected) linkDown(ok ? QString() : m_lastError);
  return ok;
}

void ImapClient::disconnectFromServer() {
  if (m_state == ImapState::Disconnected && !(m_io && m_io->isOpen())) return;
  linkDown(QString());
}

}  // namespace platform
