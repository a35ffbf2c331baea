#include "IMAPJobsUtils.h"

#include <iterator>

#include "DateUtils.h"

// clang-format off
VELMORA_PROPERTIES(TIMAPJob,
    published<&Self::TimeStamp>("TimeStamp"),
    published<&Self::IMAPJobType>("IMAPJobType"),
    published<&Self::MailKontoID>("MailKontoID"),
    published<&Self::MailID>("MailID"),
    published<&Self::MailUID>("MailUID"),
    published<&Self::MailBox>("MailBox"),
    published<&Self::TargetMailBox>("TargetMailBox"),
    published<&Self::EventAfterJob>("EventAfterJob"),
    published<&Self::JobIsReady>("JobIsReady"),
    published<&Self::ReadyTimeStamp>("ReadyTimeStamp"),
    published<&Self::Info>("Info"),
    published<&Self::Error>("Error"),
    published<&Self::TryCount>("TryCount"),
    published<&Self::MaxTrys>("MaxTrys"),
    published<&Self::DeleteTotal>("DeleteTotal"),
    published<&Self::MailMessageID>("MailMessageID"),
    published<&Self::UseMessageID>("UseMessageID"))
VELMORA_PROPERTIES(TIMAPJobs)
// clang-format on

TIMAPJobs* IMAPJobs = nullptr;

QString IMAPJobTypeToString(qint32 IMAPJobType) {
  static const char* const names[] = {"none",           "Sent",       "Synchronisieren", "Delete",
                                      "TryDelete",      "Move",       "New MailBox",     "Rename MailBox",
                                      "Delete MailBox", "Store Flags"};
  static_assert(std::size(names) == IMAPJobTypeCount, "every IMAP job type has a name");
  if (IMAPJobType < 0 || IMAPJobType >= IMAPJobTypeCount) return QStringLiteral("unknown");
  return QString::fromLatin1(names[IMAPJobType]);
}

TIMAPJob::TIMAPJob(TCollection* Collection) : TVisibleCollectionItem(Collection), TimeStamp(Now()) {
  Changed = false;
}

bool TIMAPJob::CanRun() const {
  if (IMAPJobType == IMAPJobTypeNone || IMAPJobType == IMAPJobTypeSynchronisieren) return false;
  if (JobIsReady) return false;
  return MaxTrys <= 0 || TryCount <= MaxTrys;
}

void TIMAPJob::BeginTry() {
  ++TryCount;
  Change();
}

void TIMAPJob::SetReady(double aReadyTimeStamp) {
  JobIsReady = true;
  ReadyTimeStamp = aReadyTimeStamp;
  Change();
}

TIMAPJob* TIMAPJobs::IMAPJobOfID(const QByteArray& aID) const {
  const int i = IndexOfID(aID);
  return i < 0 ? nullptr : GetItem(i);
}

TIMAPJob* TIMAPJobs::NextJob() const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->CanRun()) return GetItem(i);
  return nullptr;
}
