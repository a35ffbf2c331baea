// The list of services with its state texts, and the table of known peers.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ServicesUtils.h"

TEST(ServicesUtils, StateAndTypeTexts) {
  TServicesManager manager;
  struct Row {
    quint32 Status, Type;
    const char* Line;
  } rows[] = {
      {1, 16, "A;a;gestoppt;eigener Prozess\r\n"},
      {2, 32, "A;a;wird gestartet;teilt Prozess\r\n"},
      {3, 1, "A;a;wird gestoppt;Ger\xE4tetreiber\r\n"},
      {4, 2, "A;a;gestartet;Dateitreiber\r\n"},
      {5, 16, "A;a;wird fortgesetzt;eigener Prozess\r\n"},
      {6, 16, "A;a;;eigener Prozess\r\n"},
      {7, 8, "A;a;pausiert;\r\n"},
  };
  for (const Row& r : rows) {
    manager.ServiceItems()->Clear();
    TServiceItem* item = manager.ServiceItems()->AddItem("A", "a");
    item->SetStatus(r.Status);
    item->SetServiceType(r.Type);
    EXPECT_EQ(manager.DisplayItems(), QByteArray(r.Line)) << r.Status;
  }
}

TEST(ServicesUtils, LocalServiceExistIgnoresCase) {
  TServicesManager manager;
  manager.ServiceItems()->AddItem("Velmora-Mail Service", "VelmoraMailService");
  EXPECT_TRUE(manager.LocalServiceExist("velmoramailSERVICE"));
  EXPECT_FALSE(manager.LocalServiceExist("VelmoraMail"));
}

TEST(ServicesUtils, SocketsLookupAndMerge) {
  TSockets sockets;
  TSocket* a = sockets.Add();
  EXPECT_FALSE(a->Changed);
  EXPECT_GT(a->Created(), 0.0);
  a->SetID("A1");
  a->SetEmailAdresse("Anna@Example.org");
  a->SetRemoteIP("127.0.0.1");
  a->SetRemotePort(4000);
  EXPECT_TRUE(a->Changed);
  EXPECT_EQ(a->Parent, &sockets);

  EXPECT_EQ(sockets.SocketOfEmailAdresse("anna@example.ORG"), a);
  EXPECT_EQ(sockets.SocketOfEmailAdresse(""), nullptr);
  EXPECT_EQ(sockets.SocketOfPeerAddrAndPort("127.0.0.1", 4000), a);
  EXPECT_EQ(sockets.SocketOfPeerAddrAndPort("127.0.0.1", 4001), nullptr);
  EXPECT_EQ(sockets.SocketOfPeerAddrAndPort("", 4000), nullptr);
  EXPECT_EQ(sockets.SocketOfID("a1"), a);
  EXPECT_EQ(a->DisplayString(), QByteArray("Anna@Example.org"));

  TSockets other;
  TSocket* copy = other.Add();
  copy->SetID("A1");
  copy->SetEmailName("Anna");
  bool added = true;
  ASSERT_TRUE(sockets.MergeBytes(copy->SaveToString(), added));
  EXPECT_FALSE(added);
  EXPECT_EQ(a->EmailName(), QByteArray("Anna"));
  copy->SetID("B2");
  ASSERT_TRUE(sockets.MergeBytes(copy->SaveToString(), added));
  EXPECT_TRUE(added);
  EXPECT_EQ(sockets.Count(), 2);
  EXPECT_FALSE(sockets.MergeBytes("\x05", added));
}

namespace {

// A stand-in for the service manager: lists three units and keeps each unit's state in a
// file beside itself.
QString writeFakeSystemCtl(const QString& Folder) {
  const QString path = Folder + QStringLiteral("/systemctl");
  const QByteArray script =
      "#!/bin/sh\n"
      "dir=$(dirname \"$0\")\n"
      "[ \"$1\" = --user ] || exit 9\n"
      "shift\n"
      "case \"$1\" in\n"
      "list-units)\n"
      "  printf 'velmora.service loaded active running Velmora-Mail Service\\n'\n"
      "  printf 'zeta.service loaded inactive dead Zeta\\n'\n"
      "  printf 'beta.service loaded activating start Beta Dienst\\n'\n"
      "  printf 'x.socket loaded active listening X\\n' ;;\n"
      "show)\n"
      "  unit=$4\n"
      "  if [ -f \"$dir/$unit\" ]; then printf 'LoadState=loaded\\nActiveState=%s\\n' \"$(cat "
      "\"$dir/$unit\")\";\n"
      "  else printf 'LoadState=not-found\\nActiveState=inactive\\n'; fi ;;\n"
      "start)\n"
      "  [ \"$2\" = broken.service ] && { echo 'Job failed' >&2; exit 1; }\n"
      "  echo active > \"$dir/$2\" ;;\n"
      "stop) echo inactive > \"$dir/$2\" ;;\n"
      "*) exit 2 ;;\n"
      "esac\n";
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QString();
  file.write(script);
  file.close();
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return path;
}

}  // namespace

TEST(ServicesUtils, ServiceManagerThroughSystemCtl) {
  QTemporaryDir dir;
  TServicesManager manager;
  manager.SystemCtl = writeFakeSystemCtl(dir.path());
  ASSERT_FALSE(manager.SystemCtl.isEmpty());

  EXPECT_EQ(manager.EnumServices(QString()),
            (QStringList{QStringLiteral("Beta Dienst;beta"), QStringLiteral("Velmora-Mail Service;velmora"),
                         QStringLiteral("Zeta;zeta")}));
  EXPECT_TRUE(manager.EnumServices(QStringLiteral("other-host")).isEmpty());
  EXPECT_EQ(manager.DisplayServicesList(QString()),
            QByteArray("Velmora-Mail Service;velmora;gestartet;eigener Prozess\r\n"
                       "Zeta;zeta;gestoppt;eigener Prozess\r\n"
                       "Beta Dienst;beta;wird gestartet;eigener Prozess\r\n"));
  EXPECT_TRUE(manager.ServiceExist(QString(), QStringLiteral("VELMORA")));
  EXPECT_FALSE(manager.ServiceExist(QString(), QStringLiteral("x")));

  EXPECT_EQ(manager.GetStatus(QString(), QStringLiteral("neu")), 0u);
  EXPECT_TRUE(manager.Start(QString(), QStringLiteral("neu")));
  EXPECT_TRUE(manager.IsRunning(QString(), QStringLiteral("neu")));
  EXPECT_TRUE(manager.Stop(QString(), QStringLiteral("neu")));
  EXPECT_EQ(manager.GetStatus(QString(), QStringLiteral("neu")), quint32(ServiceStateStopped));
  EXPECT_FALSE(manager.Start(QString(), QStringLiteral("broken")));
  // A name that could pass for an option never reaches the service manager.
  EXPECT_FALSE(manager.Start(QString(), QStringLiteral("--now")));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("--now.service"))));
}

namespace {

// A stand-in that only records its arguments, one call per line.
QString writeRecordingSystemCtl(const QString& Folder) {
  const QString path = Folder + QStringLiteral("/systemctl-rec");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QString();
  file.write(
      "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/calls.txt\"\n"
      "[ \"$2\" = list-units ] && printf 'mailsrv.service loaded inactive dead Velmora Dienst\\n'\n"
      "exit 0\n");
  file.close();
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return path;
}

QByteArray readAll(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(ServicesUtils, InstallConfigureAndUninstallAUserUnit) {
  QTemporaryDir dir;
  TServicesManager manager;
  manager.SystemCtl = writeRecordingSystemCtl(dir.path());
  manager.UnitFolder = dir.filePath(QStringLiteral("units"));
  const QString unit = manager.UnitFolder + QStringLiteral("/mailsrv.service");

  ASSERT_TRUE(manager.InstallLocalService(QStringLiteral("/opt/velmora 1/VelmoraMailSrv%x"),
                                          QStringLiteral("mailsrv"), QStringLiteral("Velmora Dienst")));
  // The path is quoted and its specifier characters are escaped, so systemd runs it as written.
  EXPECT_EQ(readAll(unit), QByteArray("[Unit]\nDescription=Velmora Dienst\n\n[Service]\n"
                                      "ExecStart=\"/opt/velmora 1/VelmoraMailSrv%%x\"\n\n"
                                      "[Install]\nWantedBy=default.target\n"));
  EXPECT_TRUE(manager.LocalServiceExist("mailsrv"));
  EXPECT_TRUE(manager.ChangeServiceConfig(QString(), QStringLiteral("mailsrv")));
  EXPECT_TRUE(manager.ChangeServiceConfig2(QString(), QStringLiteral("mailsrv")));
  EXPECT_TRUE(
      readAll(unit + QStringLiteral(".d/restart.conf")).contains("Restart=on-failure\nRestartSec=5\n"));
  EXPECT_TRUE(manager.UninstallLocalService(QStringLiteral("mailsrv")));
  EXPECT_FALSE(QFileInfo::exists(unit));
  EXPECT_FALSE(QFileInfo::exists(unit + QStringLiteral(".d")));
  EXPECT_FALSE(manager.UninstallLocalService(QStringLiteral("mailsrv")));

  const QByteArray calls = readAll(dir.filePath(QStringLiteral("calls.txt")));
  EXPECT_TRUE(calls.startsWith("--user daemon-reload\n--user enable mailsrv.service\n")) << calls.constData();
  EXPECT_TRUE(calls.contains("--user disable mailsrv.service\n"));

  // Names and paths that could change what the unit file or the command says are refused.
  struct Case {
    const char* file;
    const char* name;
    const char* display;
  };
  const Case refused[] = {{"/bin/true", "--now", "x"},
                          {"relative/path", "ok", "x"},
                          {"/bin/true\nExecStartPre=/bin/evil", "ok", "x"},
                          {"/bin/true", "ok", "Name\n[Service]"}};
  for (const Case& c : refused)
    EXPECT_FALSE(manager.RegisterService(QString(), QString::fromUtf8(c.file), QString::fromUtf8(c.name),
                                         QString::fromUtf8(c.display)))
        << c.file << " " << c.name;
  EXPECT_FALSE(manager.RegisterService(QStringLiteral("other-host"), QStringLiteral("/bin/true"),
                                       QStringLiteral("ok"), QString()));
}
