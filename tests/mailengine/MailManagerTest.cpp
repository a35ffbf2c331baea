// The mail engine without a server: its timers and hooks, a cycle without an active
// account, the service that may not download, and mails opened from a file (the SPF warning,
// junk marks, nested parts within the bounds).
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include "JunkItemsUtils.h"
#include "MailEngineGlobals.h"
#include "MailKontenTblUtils.h"
#include "MailManagerTestSupport.h"
#include "MailManagerUtils.h"
#include "MyEventHandlerUtils.h"
#include "OptionsUtils.h"
#include "ProtocolCapture.h"
#include "ReceivedMailParts.h"
#include "TestMails.h"
#include "TestSupport.h"
#include "WindowsUtils.h"

namespace {

using namespace testmails;

class MailManagerLocal : public ::testing::Test {
 protected:
  void SetUp() override {
    MyApplicationManager->CheckFolder();
    QDir().mkpath(MyApplicationManager->ArchivMailsPop3Folder);
    InitMailEngine(false);
    MyEventHandler->OnShowMail = [this](TPersistent*, TMail* Mail, TFormState State) {
      shown = Mail;
      shownState = State;
    };
    JunkItems->Clear();
  }
  void TearDown() override {
    MyEventHandler->OnShowMail = nullptr;
    MyEventHandler->OnReadyDownloadMails = nullptr;
    JunkItems->Clear();
    MailKonten->Clear();
    FreeMailEngine();
  }
  TMail* open(const QByteArray& raw) {
    const QString file = dir.filePath(QStringLiteral("mail.eml"));
    testsupport::writeFile(file, raw);
    shown = nullptr;
    MailManager->OpenExternMail(file);
    return shown;
  }

  QTemporaryDir dir;
  TMail* shown = nullptr;
  TFormState shownState = fsNeu;
};

TEST_F(MailManagerLocal, EngineTimersAndHooksAfterStart) {
  EXPECT_EQ(MailManager->TimerDownloadNextKonto->interval(), 2000);
  EXPECT_FALSE(MailManager->TimerDownloadNextKonto->isActive());
  EXPECT_EQ(MailManager->TimerCheckSMTPOrder->interval(), 10000);
  EXPECT_TRUE(MailManager->TimerCheckSMTPOrder->isActive());
  EXPECT_EQ(MailManager->TimerIMAPJobs->interval(), 8000);
  EXPECT_TRUE(MailManager->TimerIMAPJobs->isActive());
  EXPECT_EQ(MailManager->MailKontoDownloadCounter, -1);
  EXPECT_EQ(MailManager->SortColumn_(), 3);
  const QString date = QStringLiteral("Tue, 15 Dec 2026 10:11:12 +0100");
  ASSERT_TRUE(MailDataHooks->ConvertMailDateToDate);
  EXPECT_EQ(MailDataHooks->ConvertMailDateToDate(date), mailmanagertest::mailDate(date));
  ASSERT_TRUE(MailDataHooks->ConvertDateToMailDate);
  EXPECT_EQ(MailDataHooks->ConvertDateToMailDate(46000.5), mailmanagertest::mailDateText(46000.5));
  ASSERT_TRUE(MailDataHooks->FreeIMAPManager);
  ASSERT_TRUE(MailDataHooks->RunningAsService);
  EXPECT_FALSE(MailDataHooks->RunningAsService());
}

TEST_F(MailManagerLocal, CycleWithoutActiveAccountStillEndsAndReArms) {
  int ready = 0;
  MyEventHandler->OnReadyDownloadMails = [&](TPersistent*) { ++ready; };
  MailKonten->Add()->SetActive(false);
  EXPECT_TRUE(MailManager->StartDownloadMails());
  EXPECT_EQ(ready, 1);
  EXPECT_FALSE(MailManager->DownLoading);
}

TEST_F(MailManagerLocal, ServiceWithUseServiceOffDoesNotDownload) {
  FreeMailEngine();
  InitMailEngine(true);
  EXPECT_TRUE(MailDataHooks->RunningAsService());
  int ready = 0;
  MyEventHandler->OnReadyDownloadMails = [&](TPersistent*) { ++ready; };
  MailKonten->Add()->SetActive(false);
  Options->SetUseService(false);
  MailManager->StartDownloadMails();
  Options->SetUseService(true);
  EXPECT_EQ(ready, 0);
  MailManager->StartDownloadMails();
  EXPECT_EQ(ready, 1);
}

TEST_F(MailManagerLocal, SPFResultGivesTheWarningColour) {
  struct Case {
    const char* spf;
    quint32 colour;
  } cases[] = {
      {"softfail (example.test: 192.0.2.1 is not permitted)", SPFWarningColor},
      {"fail (example.test: domain does not designate 192.0.2.1)", SPFWarningColor},
      {"Fail (mailfrom) identity=mailfrom", SPFWarningColor},
      {"pass (example.test: domain of failover@example.test designates 192.0.2.1)", 0},
      {"neutral", 0},
      {nullptr, 0},
  };
  for (const Case& c : cases) {
    const QByteArray header = c.spf ? QByteArray("Received-SPF: ") + c.spf + "\r\n" : QByteArray();
    TMail* mail = open(message("Bob <bob@example.test>", "SPF", header));
    ASSERT_TRUE(mail) << (c.spf ? c.spf : "none");
    EXPECT_EQ(mail->WarningColor(), c.colour) << (c.spf ? c.spf : "none");
    EXPECT_EQ(mail->ReceivedSPF(), QByteArray(c.spf ? c.spf : ""));
  }
}

TEST_F(MailManagerLocal, ExternMailIsMarkedAndShownAsNewOrAsTheKnownMail) {
  TJunkItem* rule = JunkItems->Add();
  rule->SetJunkItemType(JunkItemTypeEmailaddress);
  rule->SetEintrag(QStringLiteral("BOB@example.test"));
  const QByteArray raw = message("Bob <bob@example.test>", "Extern", "X-Info: MailMessage-1\r\n");
  TMail* first = open(raw);
  ASSERT_TRUE(first);
  EXPECT_EQ(shownState, fsExtern);
  EXPECT_TRUE(first->JunkMail());
  EXPECT_TRUE(first->IsMailMessage());
  EXPECT_EQ(first->Subject(), QStringLiteral("Extern"));
  EXPECT_EQ(first->MailKonto(), MailManager->ExternMailKonten()->GetItem(0));
  TMail* second = open(raw);
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_EQ(shownState, fsExtern);

  // The accounts hold the same mail: that one is shown.
  TMailKonto* konto = MailKonten->Add();
  TMail* held = konto->Mails()->Add();
  held->SetFrom(first->From());
  held->SetSubject(first->Subject());
  held->SetDest(first->Dest());
  held->ParseEMailAddresses();
  EXPECT_EQ(open(raw), held);
  EXPECT_EQ(shownState, fsÖffnen);

  shown = nullptr;
  MailManager->OpenExternMail(dir.filePath(QStringLiteral("fehlt.eml")));
  EXPECT_EQ(shown, nullptr);
}

TEST_F(MailManagerLocal, ExternMailFileKeepsEveryPartOfANestedMailWithinTheBounds) {
  // Eleven attachments, alternative text with an inline image, an enclosed mail and two more
  // attachments one level down: 17 parts, more than the POP3 reader's ten.
  QList<QByteArray> parts{multipart(
      "alternative", "A",
      {textPart("text/plain", "Viele Teile"),
       multipart("related", "R",
                 {textPart("text/html", "<p><img src=\"cid:logo@x\"></p>"),
                  "Content-ID: <logo@x>\r\n" + attachment("image/png", "logo.png", 90, "inline")})})};
  for (int i = 1; i <= 11; ++i)
    parts << attachment("application/pdf", "Beleg-" + QByteArray::number(i) + ".pdf", 40 * i + 3,
                        "attachment", i == 7 ? "Der siebte Beleg" : QByteArray());
  parts << "Content-Type: message/rfc822\r\n\r\n" + message("Carl <carl@example.test>", "Innen");
  parts << multipart(
      "mixed", "U",
      {attachment("text/calendar", "Termin.ics", 33), attachment("application/zip", "Alles.zip", 500)});
  testsupport::ProtocolCapture capture;
  TMail* mail = open(mimeMail("Extern viele Teile", multipart("mixed", "M", parts)));
  ASSERT_TRUE(mail);
  EXPECT_EQ(shownState, fsExtern);
  EXPECT_EQ(mail->From(), QStringLiteral("bob@example.test"));
  ASSERT_TRUE(mail->LoadBlob());
  const TPartInfos* infos = mail->MailBlob()->PartInfos();
  ASSERT_EQ(infos->Count(), 17);
  QMap<QString, qint32> named;
  for (int i = 0; i < infos->Count(); ++i) {
    const TPartInfo* p = infos->GetItem(i);
    EXPECT_FALSE(p->ContentType().startsWith("multipart/")) << p->ContentType().constData();
    EXPECT_EQ(p->GetSize(), p->Bytes().size()) << i;
    if (!p->FileName().isEmpty()) named.insert(p->FileName(), p->GetSize());
  }
  EXPECT_EQ(infos->GetItem(0)->ContentType(), "text/plain");
  EXPECT_EQ(infos->GetItem(1)->ContentType(), "text/html");
  EXPECT_EQ(infos->GetItem(2)->ContentId(), "<logo@x>");
  EXPECT_EQ(infos->GetItem(9)->Description(), QStringLiteral("Der siebte Beleg"));
  EXPECT_EQ(infos->GetItem(14)->ContentType(), "message/rfc822");
  EXPECT_TRUE(infos->GetItem(14)->Bytes().contains("Text von Innen"));
  ASSERT_EQ(named.size(), 14);
  for (int i = 1; i <= 11; ++i)
    EXPECT_EQ(named.value(QStringLiteral("Beleg-%1.pdf").arg(i)), 40 * i + 3) << i;
  EXPECT_EQ(named.value(QStringLiteral("logo.png")), 90);
  EXPECT_EQ(named.value(QStringLiteral("Termin.ics")), 33);
  EXPECT_EQ(named.value(QStringLiteral("Alles.zip")), 500);
  mail->UnloadBlob();
  EXPECT_EQ(capture.count(ptError, QStringLiteral("nur teilweise gelesen")), 0);

  // 120 levels, one attachment on each: the levels beyond the bound are cut, with one line.
  QByteArray deep = textPart("text/plain", "Ganz unten");
  for (int level = 120; level >= 1; --level)
    deep = multipart(
        "mixed", "E" + QByteArray::number(level),
        {attachment("application/octet-stream", "Ebene-" + QByteArray::number(level) + ".bin", level), deep});
  TMail* tief = open(mimeMail("Extern tief", deep));
  ASSERT_TRUE(tief);
  ASSERT_TRUE(tief->LoadBlob());
  QMap<QString, qint32> levels;
  for (int i = 0; i < tief->MailBlob()->PartInfos()->Count(); ++i) {
    const TPartInfo* p = tief->MailBlob()->PartInfos()->GetItem(i);
    EXPECT_FALSE(p->ContentType().startsWith("multipart/")) << p->ContentType().constData();
    if (!p->FileName().isEmpty()) levels.insert(p->FileName(), p->GetSize());
  }
  tief->UnloadBlob();
  ASSERT_EQ(levels.size(), MaxReceivedMailDepth);
  for (int level = 1; level <= MaxReceivedMailDepth; ++level)
    EXPECT_EQ(levels.value(QStringLiteral("Ebene-%1.bin").arg(level)), level) << level;
  for (int level = MaxReceivedMailDepth + 1; level <= 120; ++level)
    EXPECT_FALSE(levels.contains(QStringLiteral("Ebene-%1.bin").arg(level))) << level;
  EXPECT_EQ(capture.count(ptError, QStringLiteral("nur teilweise gelesen")), 1);
  EXPECT_EQ(capture.count(ptError, QStringLiteral("Ebenen")), 1);
}

}  // namespace
