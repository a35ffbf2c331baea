#include "MyEventHandlerServiceUtils.h"

void TMyEventHandlerService::Checkbombardement(TPersistent* Sender) {
  if (OnCheckbombardement) OnCheckbombardement(Sender);
}

void TMyEventHandlerService::CheckMailMessages(TPersistent* Sender) {
  if (OnCheckMailMessages) OnCheckMailMessages(Sender);
}

void TMyEventHandlerService::ChangeWatchManagerOptions(TPersistent* Sender) {
  if (OnChangeWatchManagerOptions) OnChangeWatchManagerOptions(Sender);
}

void TMyEventHandlerService::ReBuildIndex(TPersistent* Sender, const QByteArray& MailKontoID,
                                          const QByteArray& MailID) {
  if (OnReBuildIndex) OnReBuildIndex(Sender, MailKontoID, MailID);
}

void TMyEventHandlerService::ReadBytesStart(TSocketRW* Sender, quint32& BufferSize) {
  if (OnReadBytesStart) OnReadBytesStart(Sender, BufferSize);
}

void TMyEventHandlerService::ReadBytesRead(TSocketRW* Sender, quint32& Position) {
  if (OnReadBytesRead) OnReadBytesRead(Sender, Position);
}

void TMyEventHandlerService::ReadBytesEnd(TPersistent* Sender) {
  if (OnReadBytesEnd) OnReadBytesEnd(Sender);
}

void TMyEventHandlerService::RestartService(TPersistent* Sender) {
  (void)Sender;
  if (OnRestartService) OnRestartService(this);
}

TMyEventHandlerService* MyEventHandlerService = nullptr;
