// The service's program-wide objects come and go through its own globals unit: created and
// freed twice in one process, with the service started and stopped in between each time, so
// that an object freed while something still points at it, or one never freed, shows under
// the address and leak sanitizers.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <vector>

#include "ApplicationUtils.h"
#include "FileHandlerUtils.h"
#include "MailKontenTblUtils.h"
#include "MailManagerUtils.h"
#include "MailModule.h"
#include "MessageHandlerUtils.h"
#include "ScopedGlobals.h"
#include "ServiceGlobals.h"
#include "ServiceOptionsUtils.h"
#include "TestSupport.h"
#include "WindowsUtils.h"

namespace {

TServiceIntervals shortIntervals() {
  TServiceIntervals i;
  i.IniApplication = 1;
  return i;
}

// Starts the service as main() does, lets it load its tables and open its listener, and
// stops it again (which saves the tables). Returns the addresses of the accounts it had
// loaded.
QStringList runService(const QString& ProgramFolder, quint16 Port) {
  TVelmoraMailService service(shortIntervals());
  service.ProgramFolder = ProgramFolder;
  service.Backend = ProgramServiceBackend();
  auto handler = std::make_unique<TMessageHandler>();
  TMessageHandler* listener = handler.get();
  handler->LoadClasses = [&service] { return service.ReloadAfterViewer(); };
  service.MessageHandler = std::move(handler);
  service.ServiceCreate();
  service.ServiceStart();
  EXPECT_TRUE(testsupport::waitFor([&] { return service.Initialised(); }, 10000));
  EXPECT_TRUE(listener->Listening());
  EXPECT_EQ(ServiceOptions->ServicePort(), Port);
  QStringList addresses;
  for (int i = 0; i < MailKonten->Count(); ++i)
    addresses << QString::fromLatin1(MailKonten->GetItem(i)->MailAdresse());
  if (addresses.isEmpty()) {
    TMailKonto* konto = MailKonten->Add();
    konto->SetMailAdresse("erste@example.test");
  }
  service.ServiceStop();
  return addresses;
}

}  // namespace

TEST(ServiceGlobals, CreatedAndFreedTwiceInOneProcess) {
  TProgramGlobalsList list;
  ServiceGlobals.List(list);
  std::vector<void*> own;
  for (const TProgramObject& o : list.Objects) own.push_back(o.Get());

  QTemporaryDir programFolder;
  ASSERT_TRUE(programFolder.isValid());
  const quint16 port = testsupport::freePort();
  ASSERT_TRUE(
      testsupport::writeFile(programFolder.filePath(QStringLiteral("VelmoraMailSrv.ini")),
                             "[ServiceSocket]\nIP=127.0.0.1\nPort=" + QByteArray::number(port) + "\n"));

  // The data root is shared by the tests of this program: what an earlier one left is gone.
  QFile::remove(testsupport::dataRoot() + QStringLiteral("/Velmora/Mail/Database/MailKonten.bin"));
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    testsupport::ScopedGlobals globals(ServiceGlobals);
    for (const TProgramObject& o : list.Objects) {
      // The service host names the module only while it runs.
      if (QLatin1String(o.Name) == QLatin1String("VelmoraMailService"))
        EXPECT_FALSE(o.Get()) << o.Name;
      else
        EXPECT_TRUE(o.Get()) << o.Name;
    }
    EXPECT_TRUE(MailManager->RunningAsService);
    EXPECT_EQ(DatabaseFolder, QLatin1String(FolderPlaceholder));
    const QStringList loaded = runService(programFolder.path(), port);
    // What the first run saved at its stop, the second loads at its start.
    EXPECT_EQ(loaded, round == 1 ? QStringList() : QStringList{QStringLiteral("erste@example.test")});
    EXPECT_TRUE(QFileInfo::exists(FileHandler->GetMailKontenBinFile()));
    // The unit frees every object it made and clears every value it set.
    EXPECT_EQ(globals.Finish(), QStringList());
  }

  // The test's own objects are back, untouched.
  for (size_t i = 0; i < list.Objects.size(); ++i)
    EXPECT_EQ(list.Objects[i].Get(), own[i]) << list.Objects[i].Name;
  EXPECT_EQ(DatabaseFolder, QLatin1String(FolderPlaceholder));
}
