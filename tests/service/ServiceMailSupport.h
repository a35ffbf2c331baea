#pragma once
// Received mails with a stored body for the service module's tests.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <memory>

#include "MailKontenTblUtils.h"
#include "MailServerTblUtils.h"
#include "OptionsUtils.h"
#include "WindowsUtils.h"

class TDateItem;

namespace servicetest {

// An all-day appointment on one day. Made in a unit of its own: the calendar's headers and
// the mail engine's cannot share one unit.
using ReminderPtr = std::unique_ptr<TDateItem, void (*)(TDateItem*)>;
ReminderPtr allDayReminder(const QByteArray& ID, const QString& Name, double Day);

// A record ID of 32 hexadecimal digits.
inline QByteArray guid(int n) {
  return QByteArray::number(n).rightJustified(32, '0');
}

struct Part {
  QByteArray ContentType;
  QByteArray Charset;
  QString FileName;
  QByteArray Bytes;
};

// A received mail of the account whose body, holding the parts, is stored in its body file
// and unloaded again, as the engine leaves every mail it files.
inline TMail* addReceivedMail(TMailKonto* Konto, int Number, const QList<Part>& Parts) {
  TMail* mail = Konto->Mails()->Add();
  mail->SetID(guid(Number));
  mail->SetTransportDirection(TransportDirectionReceive);
  mail->SetMailState(MailStateReceived);
  mail->LoadBlob();
  for (const Part& p : Parts) {
    TPartInfo* part = mail->MailBlob()->PartInfos()->Add();
    part->SetContentType(p.ContentType);
    part->SetCharset(p.Charset);
    part->SetFileName(p.FileName);
    part->SetBytes(p.Bytes);
  }
  mail->Changed = true;
  mail->UnloadBlob();
  return mail;
}

// Fresh body folders below the test's data root.
inline void resetBodyFolders() {
  MyApplicationManager->CheckFolder();
  for (const QString& f :
       {MyApplicationManager->ArchivMailsPop3Folder, MyApplicationManager->ArchivMailsSMTPFolder,
        MyApplicationManager->QuillonFolder}) {
    QDir(f).removeRecursively();
    QDir().mkpath(f);
  }
}

// The service's side of mail-server messages: fresh body folders, the hooks of the service
// and its use switched on, no mail servers and one POP3 account; all put back afterwards.
class ServiceMailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetBodyFolders();
    FSavedHooks = *MailDataHooks;
    MailDataHooks->RunningAsService = [] { return true; };
    FSavedUseService = Options->UseService();
    Options->SetUseService(true);
    MailServers->Clear();
    MailKonten->Clear();
    Konto = MailKonten->Add();
    Konto->SetMailKontoTyp(MailKontoTypPop3);
  }
  void TearDown() override {
    MailKonten->Clear();
    MailServers->Clear();
    Options->SetUseService(FSavedUseService);
    *MailDataHooks = FSavedHooks;
  }

  TMailKonto* Konto = nullptr;
  TMailDataHooks FSavedHooks;
  bool FSavedUseService = true;
};

}  // namespace servicetest
