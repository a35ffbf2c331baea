// The client/service link with an account of 100,000 mails: the client's connector pushes
// changed mail records over TLS on 127.0.0.1 to the service's real listener
// (TMessageHandler) in a second process, which merges each record into the account by its
// ID. Timed from the first push to the answer to a request sent after the last one (the
// service handles one connection's messages in order).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "ApplicationUtils.h"
#include "BenchMails.h"
#include "FileHandlerUtils.h"
#include "MailKontenTblUtils.h"
#include "MessageHandlerUtils.h"
#include "ServiceGlobals.h"
// The client's connector, built in as the far end (this program links the service library).
#include "../../client/shell/ServiceConnectorUtils.cpp"

namespace {

constexpr int kMails = 100000;
const char* const kServiceMode = "--link-service";

// Sleeps in the event loop until Done holds: a loop that polled without waiting would take
// the processor from the service it waits for.
bool waitUntil(const std::function<bool()>& Done, int TimeoutMs) {
  QElapsedTimer t;
  t.start();
  QTimer tick;
  tick.start(5);
  while (!Done()) {
    if (t.elapsed() > TimeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// The service's side: the saved table loaded, the listener open; runs until it is killed.
int runService(quint16 Port) {
  if (!MailKonten->LoadFromFile(FileHandler->GetMailKontenBinFile())) return 2;
  TMessageHandler handler;
  handler.LoadClasses = [] { return true; };
  handler.InitialisizeServerSocket();
  if (!handler.ActivateSocketServer("127.0.0.1", Port)) return 3;
  std::printf("ready\n");
  std::fflush(stdout);
  return QCoreApplication::exec();
}

// The CPU time a process has used so far (user and system), from /proc.
double cpuSeconds(qint64 Pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(Pid));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray stat = f.readAll();
  // The fields after the command name (which may hold blanks) in brackets.
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return 0;
  return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

void BM_LinkMailPush(benchmark::State& state) {
  const int pushes = int(state.range(0));
  TMailKonten konten;
  bench::fillMailKonten(konten, kMails);
  if (!konten.SaveToFile(FileHandler->GetMailKontenBinFile())) {
    state.SkipWithError("the table was not saved");
    return;
  }
  const quint16 port = freePort();
  QProcess service;
  service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  service.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kServiceMode), QString::number(port)});
  if (!service.waitForStarted(10000) ||
      !waitUntil([&] { return service.canReadLine() || service.state() == QProcess::NotRunning; }, 120000) ||
      !service.readLine().startsWith("ready")) {
    state.SkipWithError("the service did not start");
    service.kill();
    service.waitForFinished(10000);
    return;
  }
  TServiceConnector viewer;
  int answers = 0;
  viewer.OnDatasAvailable = [&](TServiceConnector*, TSocketMessage& m) {
    if (m.Command == msTakeServiceValues) ++answers;
  };
  viewer.DoConnect("127.0.0.1", port);
  if (!waitUntil([&] { return viewer.LoggedIn(); }, 30000)) {
    state.SkipWithError("the viewer did not log in");
  } else {
    TMailKonto* konto = konten.GetItem(0);
    TMails* mails = konto->Mails();
    // Changed mails (read or unread in turn), spread over the account; true once the
    // service has answered the request sent after the last one.
    auto pushRound = [&](int round) {
      const int before = answers;
      for (int i = 0; i < pushes; ++i) {
        TMail* m = mails->GetItem(int((qint64(i) * 7919 + round) % kMails));
        m->SetReaded(!m->Readed());
        viewer.UpdateMail(konto, m, false);
      }
      viewer.GetServiceValues();
      return waitUntil([&] { return answers > before || !viewer.Connected(); }, 300000) && answers > before;
    };
    // Not timed: the service's first look-up by ID builds its hash of the account once.
    int round = 0;
    bool ok = pushRound(round++);
    double serviceCpu = 0;
    for (auto _ : state) {
      if (!ok) break;
      const double serviceCpu0 = cpuSeconds(service.processId());
      QElapsedTimer t;
      t.start();
      ok = pushRound(round++);
      state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
      serviceCpu += cpuSeconds(service.processId()) - serviceCpu0;
    }
    if (!ok) state.SkipWithError("no answer from the service");
    // The service's processor time per round beside the viewer's (the CPU column): on a busy
    // machine the wall time also holds the waits for a processor.
    state.counters["service_cpu_ms"] =
        benchmark::Counter(serviceCpu * 1000 / double(qMax<qint64>(1, state.iterations())));
    state.SetItemsProcessed(state.iterations() * pushes);
    viewer.DoDisconnect();
  }
  service.kill();
  service.waitForFinished(10000);
}
BENCHMARK(BM_LinkMailPush)->Arg(20000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Both processes share one throw-away data root: the service's table file and its link
  // certificate, which the viewer trusts.
  const bool serviceSide = argc == 3 && std::strcmp(argv[1], kServiceMode) == 0;
  std::unique_ptr<QTemporaryDir> root;
  if (!serviceSide) {
    root = std::make_unique<QTemporaryDir>();
    qputenv("VELMORA_DATA", root->path().toLocal8Bit());
  }
  QCoreApplication app(argc, argv);
  CreateServiceGlobals();
  MyApplicationManager->CheckFolder();
  int result = 0;
  if (serviceSide) {
    result = runService(quint16(std::atoi(argv[2])));
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  FreeServiceGlobals();
  return result;
}
