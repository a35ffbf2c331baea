#pragma once
// The queue of IMAP changes that the client's mail engine works off on its timer and that
// survives restarts.
#include <QByteArray>
#include <QString>

#include "StreamClasses.h"

enum TIMAPJobType : qint32 {
  IMAPJobTypeNone = 0,
  IMAPJobTypeSent = 1,
  IMAPJobTypeSynchronisieren = 2,
  IMAPJobTypeDelete = 3,
  IMAPJobTypeTryDelete = 4,
  IMAPJobTypeMove = 5,
  IMAPJobTypeNewMailBox = 6,
  IMAPJobTypeRenameMailBox = 7,
  IMAPJobTypeDeleteMailBox = 8,
  IMAPJobTypeStoreFlags = 9,
  // Not a type: one past the last one. A new type goes before it, and its name into the
  // table of IMAPJobTypeToString, which fails to build without it.
  IMAPJobTypeCount
};

QString IMAPJobTypeToString(qint32 IMAPJobType);

class TIMAPJob : public TVisibleCollectionItem {
  VELMORA_CLASS(TIMAPJob, TVisibleCollectionItem)
 public:
  explicit TIMAPJob(TCollection* Collection);

  VELMORA_FIELD_PUBLIC(double, TimeStamp)
  VELMORA_FIELD_PUBLIC(TIMAPJobType, IMAPJobType, IMAPJobTypeNone)
  VELMORA_FIELD_PUBLIC(QByteArray, MailKontoID)
  VELMORA_FIELD_PUBLIC(QByteArray, MailID)
  VELMORA_FIELD_PUBLIC(QString, MailUID)
  VELMORA_FIELD_PUBLIC(QString, MailBox)
  VELMORA_FIELD_PUBLIC(QString, TargetMailBox)
  VELMORA_FIELD_PUBLIC(bool, EventAfterJob)
  VELMORA_FIELD_PUBLIC(bool, JobIsReady)
  VELMORA_FIELD_PUBLIC(double, ReadyTimeStamp)
  VELMORA_FIELD_PUBLIC(QByteArray, Info)
  VELMORA_FIELD_PUBLIC(QByteArray, Error)
  VELMORA_FIELD_PUBLIC(qint32, TryCount)
  VELMORA_FIELD_PUBLIC(qint32, MaxTrys, 1)
  VELMORA_FIELD_PUBLIC(bool, DeleteTotal)
  VELMORA_FIELD_PUBLIC(QString, MailMessageID)
  VELMORA_FIELD_PUBLIC(bool, UseMessageID)

  // Whether the engine may try the job now: a kind that runs, not ready, and tries left
  // (MaxTrys 0 or below: unlimited; else TryCount at most MaxTrys).
  bool CanRun() const;
  // Starts a try: TryCount + 1 (the engine calls it before each try).
  void BeginTry();
  // Marks the job finished at the given time.
  void SetReady(double aReadyTimeStamp);
};

class TIMAPJobs : public TVisibleCollection {
  VELMORA_CLASS(TIMAPJobs, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TIMAPJob)
 public:
  TIMAPJobs() : TVisibleCollection(ItemClassOf<TIMAPJob>()) {}

  // Runtime switch, not stored: only the client's engine works off the queue.
  bool Enabled = false;

  TIMAPJob* IMAPJobOfID(const QByteArray& aID) const;
  // The first job in queue order that may run now; nullptr when none.
  TIMAPJob* NextJob() const;
};

extern TIMAPJobs* IMAPJobs;
