// Flag jobs of the IMAP queue: queued only for IMAP mails whose mark really changes.
#include <gtest/gtest.h>

#include "IMAPJobsUtils.h"
#include "MailEngineGlobals.h"
#include "MailKontenTblUtils.h"
#include "MailManagerUtils.h"
#include "WindowsUtils.h"

namespace {

TEST(MailManagerFlagJobs, QueuedOnlyForIMAPMailsWhoseMarkChanges) {
  MyApplicationManager->CheckFolder();
  IMAPJobs->Clear();
  InitMailEngine(false);
  TMailKonto* pop = MailKonten->Add();
  pop->SetMailKontoTyp(MailKontoTypPop3);
  TMailKonto* imap = MailKonten->Add();
  imap->SetMailKontoTyp(MailKontoTypIMAP);
  TMail* popMail = pop->Mails()->Add();
  TMail* mail = imap->Mails()->Add();
  mail->SetIMAPMailBox(QStringLiteral("INBOX"));
  mail->SetMessageID("<a@b>");  // no UID yet: the job goes by Message-ID
  MailManager->CheckIMAPGelesenUngelesen(popMail, true);
  MailManager->CheckIMAPGelesenUngelesen(mail, false);  // unchanged
  EXPECT_EQ(IMAPJobs->Count(), 0);
  MailManager->CheckIMAPGelesenUngelesen(mail, true);
  ASSERT_EQ(IMAPJobs->Count(), 1);
  EXPECT_TRUE(mail->IMAPFlags().Contains(mfSeen));
  const TIMAPJob* job = IMAPJobs->GetItem(0);
  EXPECT_TRUE(job->UseMessageID);
  EXPECT_EQ(job->MailMessageID, QStringLiteral("<a@b>"));
  EXPECT_EQ(job->MailKontoID, imap->ID());
  EXPECT_EQ(job->MailID, mail->ID());
  mail->SetReaded(true);
  MailManager->CheckIMAPGelesenUngelesen(mail, false);
  EXPECT_FALSE(mail->IMAPFlags().Contains(mfSeen));
  MailManager->CheckIMAPGeantwortet(mail);
  MailManager->CheckIMAPGeantwortet(mail);  // already answered
  EXPECT_EQ(IMAPJobs->Count(), 3);
  EXPECT_TRUE(mail->IMAPFlags().Contains(mfAnswered));
  EXPECT_FALSE(mail->Answhered());
  IMAPJobs->Clear();
  MailKonten->Clear();
  FreeMailEngine();
}

}  // namespace
