// The IMAP client against a running Dovecot on 127.0.0.1 (plain IMAP on loopback), each
// iteration a whole session: connect, LOGIN, SELECT INBOX, one UID FETCH 1:*, LOGOUT.
//  - BM_ImapListingDovecot: the mailbox listing (UID FLAGS RFC822.SIZE INTERNALDATE
//    ENVELOPE) parsed into message records.
//  - BM_ImapPullDovecot: every whole message (BODY.PEEK[]), each written to its own file
//    in a fresh folder, as a mail pull does.
// They run only when VELMORA_BENCH_IMAP="port user password count" is set (bench/run
// starts the server, fills the mailbox and measures Python's imaplib and mbsync on it).
// This file's main() runs every benchmark of the program (the listing replay included).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "ImapClient.h"

namespace {

struct Target {
  quint16 port = 0;
  QString user, password;
  int count = 0;
};

Target target() {
  const QList<QByteArray> f = qgetenv("VELMORA_BENCH_IMAP").split(' ');
  Target t;
  if (f.size() != 4) return t;
  t.port = quint16(f[0].toUInt());
  t.user = QString::fromUtf8(f[1]);
  t.password = QString::fromUtf8(f[2]);
  t.count = f[3].toInt();
  return t;
}

// One session; false with the client's error in *error.
bool session(const Target& t, quint32 items, QList<platform::ImapMessage>* messages, QString* error) {
  platform::ImapClient c;
  c.setTimeout(60000);
  if (!c.connectToServer(QStringLiteral("127.0.0.1"), t.port, false, platform::ImapTlsOptions()) ||
      !c.login(t.user, t.password) || !c.select(QStringLiteral("INBOX")) ||
      !c.uidFetch("1:*", items, messages)) {
    *error = c.lastError();
    return false;
  }
  c.logout();
  return true;
}

void BM_ImapListingDovecot(benchmark::State& state, Target t) {
  for (auto _ : state) {
    QList<platform::ImapMessage> messages;
    QString error;
    if (!session(t,
                 platform::ImapFetchFlags | platform::ImapFetchSize | platform::ImapFetchInternalDate |
                     platform::ImapFetchEnvelope,
                 &messages, &error) ||
        messages.size() != t.count || !messages.last().hasEnvelope) {
      state.SkipWithError(qPrintable(QStringLiteral("listing failed: ") + error));
      break;
    }
    benchmark::DoNotOptimize(messages);
  }
  state.SetItemsProcessed(state.iterations() * t.count);
}

void BM_ImapPullDovecot(benchmark::State& state, Target t) {
  qint64 bytes = 0;
  double sessionSeconds = 0;
  for (auto _ : state) {
    QTemporaryDir folder;
    QList<platform::ImapMessage> messages;
    QString error;
    QElapsedTimer timer;
    timer.start();
    if (!session(t, platform::ImapFetchMessage, &messages, &error) || messages.size() != t.count) {
      state.SkipWithError(qPrintable(QStringLiteral("pull failed: ") + error));
      break;
    }
    sessionSeconds += double(timer.nsecsElapsed()) / 1e9;
    bytes = 0;
    for (const platform::ImapMessage& m : messages) {
      QFile f(folder.filePath(QString::number(m.uid) + QStringLiteral(".eml")));
      if (!f.open(QIODevice::WriteOnly) || f.write(m.message) != m.message.size()) {
        state.SkipWithError("message not written");
        break;
      }
      bytes += m.message.size();
    }
  }
  state.SetItemsProcessed(state.iterations() * t.count);
  state.counters["MB"] = double(bytes) / 1e6;
  // The session alone (the rest of the time writes the files).
  state.counters["session_ms"] = sessionSeconds / double(std::max<qint64>(1, state.iterations())) * 1e3;
}

void registerDovecotBenchmarks() {
  const Target t = target();
  if (t.port == 0 || t.count <= 0) return;
  // Whole sessions against a server: wall-clock time, a fixed number of rounds.
  benchmark::RegisterBenchmark("BM_ImapListingDovecot", BM_ImapListingDovecot, t)
      ->Iterations(5)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_ImapPullDovecot", BM_ImapPullDovecot, t)
      ->Iterations(3)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  registerDovecotBenchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
