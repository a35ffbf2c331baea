// Screens for a look by eye (ctest -L screens): the protocol, service and IMAP-jobs views in the
// main form with fixture data, written as "protocol-view.png" (sorted by time), "service-view.png"
// and "imap-jobs-view.png" (the delete glyph on a row, a failed job's error line) into the
// build folder; they fail only when nothing is written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QTest>

#include "ApplicationUtils.h"
#include "DateUtils.h"
#include "Defines.h"
#include "FMXForm.h"
#include "FmxGrid.h"
#include "GlyphFolder.h"
#include "GlyphPainter.h"
#include "GuiServices.h"
#include "IMAPJobsUtils.h"
#include "InfoPanelsMultiList.h"
#include "LangUtils.h"
#include "MailKontenTblUtils.h"
#include "MyControlsImages.h"
#include "ProtocolUtils.h"
#include "ScreenShots.h"
#include "ServiceOptionsUtils.h"
#include "ServiceValuesUtils.h"
#include "TagesProtokollTbl.h"
#include "ViewIMAPJobsUtils.h"
#include "ViewInterfaces.h"
#include "ViewProtokollUtils.h"
#include "ViewServiceUtils.h"

namespace {

// The short wait runs the event loop so that pending layout and paint events are handled before
// the grab. EXPECT rather than ASSERT lets the test go on after a failed write, so the later views
// are still written and the clean-up at the end still runs.
void Save(QWidget* Form, const char* Name) {
  QTest::qWait(50);
  EXPECT_FALSE(SaveWindows({Form}, QLatin1String(Name)).isEmpty());
}

}  // namespace

TEST(ShellViewsScreens, WritesTheProtocolServiceAndIMAPJobsViews) {
  InstallGuiServices();
  // The program folder's glyphs: the copied ones (the printer of the tool bar) beside the painted.
  const QString savedImageFolder = ImageFolder;
  ImageFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Images");
  glyphs::writeMissingDrawnGlyphs(ImageFolder + QStringLiteral("/16x16"));
  ASSERT_TRUE(QFileInfo::exists(ImageFolder + QStringLiteral("/16x16/printer.png")));
  ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
  // Starts from an empty set of factories, put in place before the form below is built.
  ViewFactories() = TViewFactories();

  // The protocol, job and account lists outlive this test, so each is cleared before it is filled;
  // leftover rows would otherwise show up in the pictures.
  TProtocolItems& items = ProtocolManager->ProtocolItems();
  items.Clear();
  struct Entry {
    TProtocolType Type;
    int H, M, S;
    const char* Text;
  };
  // The order is deliberately not by time: the fourth entry, 07:59:59, is earlier than the first,
  // 08:00:12, so sorting visibly moves it. Its long text also shows how the row copes with more
  // than a short line.
  const Entry entries[] = {
      {ptInfo, 8, 0, 12, "Programm gestartet"},
      {ptSocket, 8, 0, 15, "Verbindung zum Dienst 127.0.0.1:14090 hergestellt"},
      {ptWarning, 9, 12, 40, "IMAP-Server imap.example.de antwortet langsam (12 s)"},
      {ptError, 7, 59, 59,
       "Anmeldung an smtp.example.de fehlgeschlagen: 535 5.7.8 Authentication credentials invalid — die "
       "Zugangsdaten des Kontos prüfen und die Sendung später noch einmal versuchen"},
      {ptException, 10, 5, 0, "TViewIMAPJobs.MultiItemRectangleOnPaint... Beispiel"},
  };
  for (const Entry& e : entries) {
    TProtocolItem* item = items.AddItem(e.Type, QString::fromUtf8(e.Text));
    // A fixed stamp, set after the item is added, keeps the picture the same whatever the time of
    // the run.
    item->TimeStamp = EncodeDate(2026, 12, 18) + EncodeTime(e.H, e.M, e.S, 0);
  }

  ServiceOptions->SetServiceIP("127.0.0.1");
  ServiceOptions->SetServicePort(14090);
  ServiceOptions->SetInternetIP("203.0.113.9");
  ServiceOptions->SetExePath("/opt/velmora/dienst");
  ServiceOptions->SetDatabasePath("/var/lib/velmora/Mail/Database");
  ServiceOptions->SetMaxConnections(10);
  // The LL makes the whole product 64-bit: 48 GiB is 51,539,607,552 bytes, beyond a 32-bit int.
  // The odd bytes on top make the total 51,663,064,341, no round number of GiB. The memory size
  // below, 196,083,712, fits 32 bits.
  ServiceValues->DiskSize = 48LL * 1024 * 1024 * 1024 + 123456789;
  ServiceValues->MemorySize = 187u * 1024 * 1024;
  ServiceValues->ClientsConnected = 2;
  TagesProtokoll->Text =
      "2026-12-18 08:00:01 (120);Info;Dienst gestartet\r\n"
      "2026-12-18 08:00:04 (733);Socket;Viewer [ARBEITSPLATZ-1] send GetServiceOptions [1000004711]\r\n"
      "2026-12-18 08:00:04 (734);Socket;Viewer [ARBEITSPLATZ-1] send GetServiceValues [1000004711]\r\n"
      "2026-12-18 08:05:00 (002);Info;Tabellen gespeichert\r\n";

  IMAPJobs->Clear();
  MailKonten->Clear();
  // The account comes before the jobs because each job refers to it by its ID.
  TMailKonto* konto = MailKonten->Add();
  konto->SetMailAdresse("anna@example.de");
  struct Job {
    TIMAPJobType Type;
    const char* Box;
    const char* Target;
    bool Ready;
    int Tries, Max;
    const char* Error;
  };
  // The cases differ on purpose: done at the first try, failed after three of five tries with an
  // error, not tried yet with a maximum of 0, and done with its only try used.
  const Job jobs[] = {{IMAPJobTypeSent, "Gesendet", "", true, 1, 3, ""},
                      {IMAPJobTypeMove, "INBOX", "Archiv/2026", false, 3, 5,
                       "IMAP-Server imap.example.de: NO [TRYCREATE] Mailbox existiert nicht"},
                      {IMAPJobTypeStoreFlags, "INBOX", "", false, 0, 0, ""},
                      {IMAPJobTypeNewMailBox, "Projekte", "", true, 1, 1, ""}};
  // Gives each job its own mail ID and minute, 09:10 to 09:13.
  int n = 0;
  for (const Job& j : jobs) {
    TIMAPJob* job = IMAPJobs->Add();
    job->IMAPJobType = j.Type;
    job->MailKontoID = konto->ID();
    job->MailID = QByteArray("3F2A") + QByteArray::number(n) + "C0DE-0000-4A1B-9C3D";
    job->MailBox = QString::fromUtf8(j.Box);
    job->TargetMailBox = QString::fromUtf8(j.Target);
    job->TimeStamp = EncodeDate(2026, 12, 18) + EncodeTime(9, 10 + n, 0, 0);
    job->JobIsReady = j.Ready;
    // Only finished jobs get an end time, four seconds after their start: the first runs from
    // 09:10:00 to 09:10:04.
    if (j.Ready) job->ReadyTimeStamp = job->TimeStamp + EncodeTime(0, 0, 4, 0);
    job->TryCount = j.Tries;
    job->MaxTrys = j.Max;
    job->Error = j.Error;
    ++n;
  }

  TFireMonkeyForm form;
  form.resize(1500, 720);
  form.move(20, 20);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.Initialisize();
  form.IsInitialisize = true;

  form.SwitchToView(QStringLiteral("Protokoll"));
  auto* protokoll = dynamic_cast<TViewProtokoll*>(ViewProtokoll);
  ASSERT_NE(protokoll, nullptr);
  QHeaderView* header = protokoll->Grid->horizontalHeader();
  // The click goes to the viewport, which is where a header takes its mouse events. Ten pixels
  // into section 1 keeps clear of its edge, where a press would start a resize instead of a sort.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
  // Handed to the view directly, not through the manager's list. At 06:30 it is earlier than all
  // the entries above, so the picture shows where a row added after the sort lands.
  TProtocolItem late;
  late.ProtocolType = ptInfo;
  late.TimeStamp = EncodeDate(2026, 12, 18) + EncodeTime(6, 30, 0, 0);
  late.Text = QStringLiteral("nach dem Sortieren angefügt");
  protokoll->AddItem(&late);
  Save(&form, "protocol-view.png");

  form.SwitchToView(QStringLiteral("Dienst"));
  ASSERT_NE(dynamic_cast<TViewService*>(ViewService), nullptr);
  Save(&form, "service-view.png");

  form.SwitchToView(QStringLiteral("IMAP-Jobs"));
  auto* jobsView = dynamic_cast<TViewIMAPJobs*>(ViewIMAPJobs);
  ASSERT_NE(jobsView, nullptr);
  TMultiItem* hovered = jobsView->MultiList->MultiItems->GetItem(1);
  // Calls the handler directly with a point 10 pixels inside the row's right edge, so no real
  // pointer is needed.
  jobsView->IMAPJobOnMouseMove(hovered, {}, hovered->Rectangle->Width() - 10, 20);
  // Full opacity is set by hand so that the glyph shows in the picture whatever its state after
  // the move.
  jobsView->DeleteImage->SetOpacity(1);
  Save(&form, "imap-jobs-view.png");

  form.SwitchToView(QStringLiteral("E-Mails"));
  // Objects released with deleteLater normally wait for the event loop; this deletes them now,
  // while the jobs and accounts they may refer to still exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  items.Clear();
  IMAPJobs->Clear();
  MailKonten->Clear();
  ImageFolder = savedImageFolder;
}
