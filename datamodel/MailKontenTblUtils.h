#pragma once
// Mails, their bodies and the mail accounts. The account table holds every account with its
// mails and folder tree; a mail's body lives in a body file of its own and is loaded only on
// demand, so the account table stays small.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "ColorUtilsFMX.h"
#include "EMailAddressListUtils.h"
#include "KategorienUtils.h"
#include "LocalFolderUtils.h"
#include "MailPartsUtils.h"
#include "StreamClasses.h"

class TMail;
class TMails;
class TMailKonto;
class TMailKonten;
class TIndyIMAPManager;

enum TMailState : qint32 {
  MailStateNone = 0,
  MailStateReceived = 1,
  MailStateDelete = 2,
  MailStateEntwurf = 3,
  MailStatePostausgang = 4,
  MailStateSended = 5,
  MailStateSendedError = 6,
  MailStateJunk = 7,
};
enum TTransportDirection : qint32 { TransportDirectionReceive = 0, TransportDirectionSend = 1 };
enum TTerminAntwort : qint32 {
  tiNone = 0,
  tiZugesagt = 1,
  tiAbgelehnt = 2,
  tiUnterVorbehalt = 3,
  tiAndereZeit = 4
};
enum TIdMessageFlag : qint32 {
  mfAnswered = 0,
  mfFlagged = 1,
  mfDeleted = 2,
  mfDraft = 3,
  mfSeen = 4,
  mfRecent = 5
};
using TIdMessageFlags = TSet<TIdMessageFlag>;
enum TMailKontoTyp : qint32 { MailKontoTypPop3 = 0, MailKontoTypIMAP = 1 };

// What the data model needs from the mail engine and the program host. The mail engine and
// the programs fill these at start; unset, each gives its neutral value.
struct TMailDataHooks {
  // The mail-date parser and writer of the SMTP side ("Date" header texts).
  std::function<double(const QString& MailDate)> ConvertMailDateToDate;
  std::function<QString(double DateTime)> ConvertDateToMailDate;
  // HTML to plain text (the preview line of HTML mails).
  std::function<QString(const QString& Html)> HtmlToText;
  // True inside the service: no preview lines are computed there.
  std::function<bool()> RunningAsService;
  // Disconnects and frees an account's IMAP connection (its client first).
  std::function<void(TIndyIMAPManager* Manager)> FreeIMAPManager;
};
TMailDataHooks& MailDataHooks();

class TMailBlob : public TStreamableClass {
  VELMORA_CLASS(TMailBlob, TStreamableClass)
 public:
  explicit TMailBlob(TMail* aMail = nullptr);
  ~TMailBlob() override;

  TMail* Mail = nullptr;

  THeaderLines* HeaderLines() const { return FHeaderLines.get(); }
  TPartInfos* PartInfos() const { return FPartInfos.get(); }
  VELMORA_STORED(QByteArray, RawText)
  VELMORA_STORED(QByteArray, PlainText)
  VELMORA_STORED(QByteArray, HTMLText)

 public:
  // Refreshes the mail's derived fields from the loaded body.
  void ResetPartInfos();
  // The preview line; empty unless the mail's body is loaded.
  QByteArray ParseErsteTextZeile();

 private:
  friend class TMail;
  std::unique_ptr<THeaderLines> FHeaderLines;
  std::unique_ptr<TPartInfos> FPartInfos;
};

class TMail : public TVisibleCollectionItem {
  VELMORA_CLASS(TMail, TVisibleCollectionItem)
 public:
  explicit TMail(TCollection* Collection);
  ~TMail() override;

  VELMORA_STORED(QByteArray, CreatedAt)
  VELMORA_STORED_VALUE(TTransportDirection, TransportDirection, TransportDirectionReceive)
  VELMORA_STORED(QString, From)
  VELMORA_STORED(QString, Dest)
  VELMORA_STORED(QString, CC)
  VELMORA_STORED(QString, BCC)
  VELMORA_STORED(QString, Subject)
  VELMORA_STORED(QByteArray, UIDL)
  VELMORA_STORED(QString, FileName)
  VELMORA_STORED(QByteArray, HeaderCharset)
  VELMORA_STORED_VALUE(bool, SkipBlankParts, false)
  VELMORA_STORED(QByteArray, Partname)
  VELMORA_STORED(QString, PartFilename)
  VELMORA_STORED(QString, ReturnPath)
  VELMORA_STORED(QByteArray, ContentType)
  VELMORA_STORED(QByteArray, Encoding)
  VELMORA_STORED(QByteArray, Charset)
  VELMORA_STORED_VALUE(qint32, Priority, 0)
  VELMORA_STORED_VALUE(bool, Answhered, false)
  VELMORA_STORED_VALUE(bool, Readed, false)
  VELMORA_STORED_VALUE(double, ReadedAt, 0)
  VELMORA_STORED_VALUE(bool, LocalDeleted_, false)
  VELMORA_STORED(QString, ErsteTextZeile)
  VELMORA_STORED_VALUE(qint32, SizeTotal, 0)
  VELMORA_STORED_VALUE(qint32, AttachmentsCount, 0)
  VELMORA_STORED_VALUE(double, SendedAt, 0)
  VELMORA_STORED_VALUE(bool, Entwurf, false)
  VELMORA_STORED_VALUE(bool, Postausgang, false)
  VELMORA_STORED_VALUE(double, InternCreated, 0)
  VELMORA_STORED(QByteArray, AnswheredMailID)

 public:
  TEMailAddressList* Froms() const { return FFroms.get(); }
  TEMailAddressList* Receivers() const { return FReceivers.get(); }
  TEMailAddressList* CCs() const { return FCCs.get(); }
  TEMailAddressList* BCCs() const { return FBCCs.get(); }

  VELMORA_STORED_VALUE(TMailState, MailState, MailStateNone)
  VELMORA_STORED(QString, SMTPAttachmentNames)

 public:
  TUseKategorien* UseKategorien() const { return FUseKategorien.get(); }

  VELMORA_STORED_VALUE(bool, HasCalendar, false)
  VELMORA_STORED_VALUE(qint32, Importance, 0)
  VELMORA_STORED(QByteArray, DateItemID)
  VELMORA_STORED_VALUE(TTerminAntwort, TerminAntwort, tiNone)
  VELMORA_STORED(QByteArray, MailServerID)
  VELMORA_STORED(QByteArray, MailMessageID)
  VELMORA_STORED_VALUE(bool, IsMailMessage, false)
  VELMORA_STORED_VALUE(double, AufMailMessageGeprüft, 0)
  VELMORA_STORED(QByteArray, LocalFolderID)
  VELMORA_STORED_VALUE(bool, HasDocumentsScan, false)
  VELMORA_STORED(QByteArray, IndexError)
  VELMORA_STORED(QByteArray, ReceivedSPF)
  VELMORA_STORED_VALUE(TAlphaColor, WarningColor, 0)
  VELMORA_STORED_VALUE(bool, JunkMail, false)
  VELMORA_STORED(QByteArray, MessageID)
  VELMORA_STORED_VALUE(double, IndyDate, 0)
  VELMORA_STORED_VALUE(bool, BinIchEingeladen, false)
  VELMORA_STORED(QString, IMAPMailBox)
  VELMORA_STORED(QString, IMAPUID)
  VELMORA_STORED_VALUE(bool, IMAPWaitOfReadyJob, false)
  VELMORA_STORED_VALUE(bool, AufIMAPServerExist, false)
  VELMORA_STORED_VALUE(bool, IMAPLocalDeleteIfDownload_weg, false)
  VELMORA_STORED(TIdMessageFlags, IMAPFlags)
  VELMORA_STORED_VALUE(bool, WeblinksGeladen_doch_nich, false)
  VELMORA_STORED_VALUE(qint32, ErsteTextZeileLadeCounter, 0)

 public:
  // Not stored.
  TMailBlob* MailBlob() const { return FMailBlob.get(); }
  bool Loaded = false;
  double memDateTime = 0;
  bool HasEdit = false;
  quint32 BetreffColor = 0;

  TMails* Mails() const;
  TMailKonto* MailKonto() const;

  bool LoadBlob();
  bool SaveBlob();
  bool UnloadBlob();
  bool ClearBlob();
  bool DeleteBlob();
  // Body file by the state rule; empty for a state without folder or a mail ID that is not
  // a GUID.
  QString GetBlobFileName() const;

  double DateTimeDouble();
  double FloatDate() { return DateTimeDouble(); }

  void ParseEMailAddresses();
  void ParseReceiversOverEdit(const QString& aEditText);
  void ParseCCsOverEdit(const QString& aEditText);
  void ParseBCCsOverEdit(const QString& aEditText);
  static void ParseEMailAddress(const QString& Source, TEMailAddressList* EMailAddressList);

  QString GetFromClean() const;
  QString GetDestClean() const;
  QString GetFromCleanName() const;

  void ClearAttachments();

  // Files derived from the mail; empty when the mail ID is not a GUID.
  QString CreateSMTPFileName() const;
  QString CreateSMTPHTMLFileName() const;
  QString CreateIMAPSendFileName() const;
  static QString CreateSMTPMailMessageFileName(const QByteArray& MessageID);
  QString GetVCalendarFileNameIntern() const;
  QString GetVCalendarFileNameExtern() const;

  // Sets the count without a change notification (refreshed at every unload).
  void SetAttachmentsCountDirect(qint32 Value) { FAttachmentsCount = Value; }
  void IncErsteTextZeileLadeCounter() { ++FErsteTextZeileLadeCounter; }

 private:
  friend class TMailBlob;
  QString accountFolderFile(const QString& folder, const QString& extension) const;

  std::unique_ptr<TEMailAddressList> FFroms;
  std::unique_ptr<TEMailAddressList> FReceivers;
  std::unique_ptr<TEMailAddressList> FCCs;
  std::unique_ptr<TEMailAddressList> FBCCs;
  std::unique_ptr<TUseKategorien> FUseKategorien;
  std::unique_ptr<TMailBlob> FMailBlob;
};

class TMails : public TVisibleCollection {
  VELMORA_CLASS(TMails, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TMail)
 public:
  TMails() : TVisibleCollection(ItemClassOf<TMail>()) {}

  TMailKonto* MailKonto() const;
};

class TMailKonto : public TVisibleCollectionItem {
  VELMORA_CLASS(TMailKonto, TVisibleCollectionItem)
 public:
  explicit TMailKonto(TCollection* Collection);
  ~TMailKonto() override;

  VELMORA_STORED_VALUE(bool, Active, false)
  VELMORA_STORED(QByteArray, Description)
  VELMORA_STORED(QByteArray, UserName)
  // Enciphered (see PasswordPlain); never logged.
  VELMORA_STORED(QByteArray, Password)
  VELMORA_STORED(QByteArray, MailAdresse)
  VELMORA_STORED(QByteArray, DisplayName)
  VELMORA_STORED(QByteArray, SMTPServer)
  VELMORA_STORED_VALUE(qint32, SMTPPort, 465)
  VELMORA_STORED(QByteArray, POP3Server)
  VELMORA_STORED_VALUE(qint32, POP3Port, 995)
  VELMORA_STORED_VALUE(bool, UseSSL, true)
  VELMORA_STORED_VALUE(bool, Authentification, false)

 public:
  TMails* Mails() const { return FMails.get(); }

  VELMORA_STORED_VALUE(TMailKontoTyp, MailKontoTyp, MailKontoTypIMAP)
  VELMORA_STORED_VALUE(bool, WantDeleteAfterPop3, false)
  VELMORA_STORED_VALUE(bool, TreeViewExpanded, false)
  VELMORA_STORED_VALUE(bool, DefaultKonto, false)
  VELMORA_STORED(QString, SignaturPlainText)
  VELMORA_STORED(QString, SignaturHTML)
  VELMORA_STORED_VALUE(qint32, MailsOfPop3Server, 0)

 public:
  TLocalFolders* LocalFolders() const { return FLocalFolders.get(); }

  VELMORA_STORED(QByteArray, IMAPServer)
  VELMORA_STORED_VALUE(qint32, IMAPPort, 993)

 public:
  // Not stored: the account's IMAP connection, created by the mail engine, owned here.
  TIndyIMAPManager* IndyIMAPManager = nullptr;

  TMailKonten* ParentKonten() const;

  // The login secret: enciphered with the key setting DefaultAES128Key into Password, and
  // deciphered right before a login.
  void SetPasswordPlain(const QByteArray& aPlain);
  QByteArray PasswordPlain() const;

  QByteArray DisplayString() const;
  QByteArray DisplayNameAndEmailAddress(bool WithSpitzeKlammenOrHTML) const;
  QByteArray CleanEmailAddress() const;
  QByteArray CleanEmailName() const;
  bool SameEmailAddresses(const QString& ForeignEmailAddress) const;

  TMail* MailOfID(const QByteArray& aID) const;
  TMail* MailOfUIDL(const QString& aUIDL) const;
  TMail* MailOfIMAPUID(const QString& aMailBox, const QString& aUID) const;
  TMail* MailOfStammdaten(TMail* Mail) const;
  qint32 CalcUngelesen(const TLocalFolder* LocalFolder) const;
  qint32 OutBoxCount() const;
  TMail* GetFirstOutBoxMail() const;
  bool IsPop3Konto() const { return FMailKontoTyp == MailKontoTypPop3; }
  bool IsIMAPKonto() const { return FMailKontoTyp == MailKontoTypIMAP; }
  QString Domaine() const;
  QString CreateIMAPMessageID(const TMail* Mail) const;
  void ResetIMAPMailsExist();
  void DeleteDoubleGesendete();
  void FreeBlobs();

  void CheckLocalFolderArchitektur();
  void ResetLocalFolderIMAPServerExist(TLocalFolders* aLocalFolders);
  void CheckLocalFolderIMAPServerExist(const QStringList* T);

 private:
  std::unique_ptr<TMails> FMails;
  std::unique_ptr<TLocalFolders> FLocalFolders;
};

class TMailKonten : public TVisibleCollection {
  VELMORA_CLASS(TMailKonten, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TMailKonto)
 public:
  TMailKonten() : TVisibleCollection(ItemClassOf<TMailKonto>()) {}
  ~TMailKonten() override;

  TMailKonto* AddFirstIMAPKonto();
  TMailKonto* MailKontoOfID(const QByteArray& aID) const;
  TMailKonto* MailKontoOfUsername(const QByteArray& aUsername) const;
  TMailKonto* MailKontoOfEmailAddress(const QByteArray& aEmailAddress) const;
  QByteArray DisplayMailKontoOfID(const QByteArray& aID) const;
  TMail* MailOfID(const QByteArray& aID) const;
  TMail* MailOfStammdaten(TMail* Mail) const;
  static QByteArray ExtractMailAddress(const QByteArray& MailAddress);
  void SetDefaultKonto(TMailKonto* MailKonto, bool IsDefault);
  QByteArray FirstEmailAddress() const;
  QByteArray FirstEmailName() const;
  int ActiveKonten() const;
  int IMAPCount() const;
  int OutBoxCount() const;
  bool KeinOderEinUnvollständigesKonto() const;
  // Mails over all accounts that reference the category.
  qint32 KategorieInUse(const TKategorie* Kategorie) const;
  void DeleteKategorie(const QByteArray& KategorieID);
  TMail* DoNewMail(TMailKonto* SelectedMailKonto, const QByteArray& aDateItemID);
  void CloseIMAPConnections();
  void CheckPop3Folder();
  void FreeBlobs();
};

extern TMailKonten* MailKonten;
