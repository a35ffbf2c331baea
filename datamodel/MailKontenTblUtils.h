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
  // Index of an icon file in the client's image list; the client sets it when it loads the
  // icons. Unset (the service) every folder gets -1.
  std::function<int(const QString& IconFile)> LocalFolderIconIndex;
  // Plays a sound file without waiting; unset: the platform's player.
  std::function<void(const QString& FileName)> PlaySound;
};
extern TMailDataHooks* MailDataHooks;

class TMailBlob : public TStreamableClass {
  VELMORA_CLASS(TMailBlob, TStreamableClass)
 public:
  explicit TMailBlob(TMail* aMail = nullptr);
  ~TMailBlob() override;

  TMail* Mail = nullptr;

  VELMORA_FIELD_CHILD(THeaderLines, HeaderLines)
  VELMORA_FIELD_CHILD(TPartInfos, PartInfos)
  VELMORA_FIELD(QByteArray, RawText)
  VELMORA_FIELD(QByteArray, PlainText)
  VELMORA_FIELD(QByteArray, HTMLText)

  // Refreshes the mail's derived fields from the loaded body.
  void ResetPartInfos();
  // The preview line; empty unless the mail's body is loaded.
  QByteArray ParseErsteTextZeile();

 private:
  friend class TMail;
};

class TMail : public TVisibleCollectionItem {
  VELMORA_CLASS(TMail, TVisibleCollectionItem)
 public:
  explicit TMail(TCollection* Collection);
  ~TMail() override;
  // Mails come and go by the hundred thousand with every load of a table: they have an
  // allocator of their own.
  static void* operator new(size_t Size);
  static void operator delete(void* Mail, size_t Size);

  // Declared by size, texts first, so that a mail takes no more room than its fields: the
  // stored order is the property table's (see the source file).
  VELMORA_FIELD(QByteArray, CreatedAt)
  VELMORA_FIELD(QString, From)
  VELMORA_FIELD(QString, Dest)
  VELMORA_FIELD(QString, CC)
  VELMORA_FIELD(QString, BCC)
  VELMORA_FIELD(QString, Subject)
  VELMORA_FIELD(QByteArray, UIDL)
  VELMORA_FIELD(QString, FileName)
  VELMORA_FIELD(QByteArray, HeaderCharset)
  VELMORA_FIELD(QByteArray, Partname)
  VELMORA_FIELD(QString, PartFilename)
  VELMORA_FIELD(QString, ReturnPath)
  VELMORA_FIELD(QByteArray, ContentType)
  VELMORA_FIELD(QByteArray, Encoding)
  VELMORA_FIELD(QByteArray, Charset)
  VELMORA_FIELD(QString, ErsteTextZeile)
  VELMORA_FIELD(QByteArray, AnswheredMailID)
  VELMORA_FIELD(QString, SMTPAttachmentNames)
  VELMORA_FIELD(QByteArray, DateItemID)
  VELMORA_FIELD(QByteArray, MailServerID)
  VELMORA_FIELD(QByteArray, MailMessageID)
  VELMORA_FIELD(QByteArray, LocalFolderID)
  VELMORA_FIELD(QByteArray, IndexError)
  VELMORA_FIELD(QByteArray, ReceivedSPF)
  VELMORA_FIELD(QByteArray, MessageID)
  VELMORA_FIELD(QString, IMAPMailBox)
  VELMORA_FIELD(QString, IMAPUID)
  VELMORA_FIELD(double, ReadedAt)
  VELMORA_FIELD(double, SendedAt)
  VELMORA_FIELD(double, InternCreated)
  VELMORA_FIELD(double, AufMailMessageGeprüft)
  VELMORA_FIELD(double, IndyDate)
  // Not stored.
  double memDateTime = 0;

  // The lists are made when first asked for: most mails of a large table have no CC, BCC or
  // categories, and a stored list is kept as its bytes until then.
  VELMORA_FIELD_CHILD_ON_DEMAND(TEMailAddressList, Froms)
  VELMORA_FIELD_CHILD_ON_DEMAND(TEMailAddressList, Receivers)
  VELMORA_FIELD_CHILD_ON_DEMAND(TEMailAddressList, CCs)
  VELMORA_FIELD_CHILD_ON_DEMAND(TEMailAddressList, BCCs)
  VELMORA_FIELD_CHILD_ON_DEMAND(TUseKategorien, UseKategorien)

  VELMORA_FIELD(TTransportDirection, TransportDirection, TransportDirectionReceive)
  VELMORA_FIELD(qint32, Priority)
  VELMORA_FIELD(qint32, SizeTotal)
  VELMORA_FIELD(qint32, AttachmentsCount)
  // Setting the state moves an existing body file into the new state's folder.
  VELMORA_FIELD_OWN_SETTER(TMailState, MailState, MailStateNone)
  void SetMailState(TMailState Value);
  VELMORA_FIELD(qint32, Importance)
  VELMORA_FIELD(TTerminAntwort, TerminAntwort, tiNone)
  VELMORA_FIELD(TAlphaColor, WarningColor)
  VELMORA_FIELD(TIdMessageFlags, IMAPFlags)
  VELMORA_FIELD(qint32, ErsteTextZeileLadeCounter)
  // Not stored.
  quint32 BetreffColor = 0;
  VELMORA_FIELD(bool, SkipBlankParts)
  VELMORA_FIELD(bool, Answhered)
  VELMORA_FIELD(bool, Readed)
  VELMORA_FIELD(bool, LocalDeleted_)
  VELMORA_FIELD(bool, Entwurf)
  VELMORA_FIELD(bool, Postausgang)
  VELMORA_FIELD(bool, HasCalendar)
  VELMORA_FIELD(bool, IsMailMessage)
  VELMORA_FIELD(bool, HasDocumentsScan)
  VELMORA_FIELD(bool, JunkMail)
  VELMORA_FIELD(bool, BinIchEingeladen)
  VELMORA_FIELD(bool, IMAPWaitOfReadyJob)
  VELMORA_FIELD(bool, AufIMAPServerExist)
  VELMORA_FIELD(bool, IMAPLocalDeleteIfDownload_weg)
  VELMORA_FIELD(bool, WeblinksGeladen_doch_nich)

  // Not stored; made when first asked for (most mails never have their body loaded).
  TMailBlob* MailBlob() const;
  bool Loaded = false;
  // The body file could not be read: what is in memory is not the whole body, so SaveBlob
  // refuses to write it over the file. Cleared when the body is unloaded or deleted.
  bool BlobDamaged = false;
  bool HasEdit = false;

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
  // Wires a list made on demand to this mail.
  void ChildCreated(TStreamableCollection* Child) const;

  mutable std::unique_ptr<TMailBlob> FMailBlob;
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

  VELMORA_FIELD(bool, Active)
  VELMORA_FIELD(QByteArray, Description)
  VELMORA_FIELD(QByteArray, UserName)
  // Enciphered (see PasswordPlain); never logged.
  VELMORA_FIELD(QByteArray, Password)
  VELMORA_FIELD(QByteArray, MailAdresse)
  VELMORA_FIELD(QByteArray, DisplayName)
  VELMORA_FIELD(QByteArray, SMTPServer)
  VELMORA_FIELD(qint32, SMTPPort, 465)
  VELMORA_FIELD(QByteArray, POP3Server)
  VELMORA_FIELD(qint32, POP3Port, 995)
  VELMORA_FIELD(bool, UseSSL, true)
  VELMORA_FIELD(bool, Authentification)

  VELMORA_FIELD_CHILD(TMails, Mails)

  VELMORA_FIELD(TMailKontoTyp, MailKontoTyp, MailKontoTypIMAP)
  VELMORA_FIELD(bool, WantDeleteAfterPop3)
  VELMORA_FIELD(bool, TreeViewExpanded)
  VELMORA_FIELD(bool, DefaultKonto)
  VELMORA_FIELD(QString, SignaturPlainText)
  VELMORA_FIELD(QString, SignaturHTML)
  VELMORA_FIELD(qint32, MailsOfPop3Server)

  VELMORA_FIELD_CHILD(TLocalFolders, LocalFolders)

  VELMORA_FIELD(QByteArray, IMAPServer)
  VELMORA_FIELD(qint32, IMAPPort, 993)

  // Not stored: the account's IMAP connection, created by the mail engine, owned here.
  TIndyIMAPManager* IndyIMAPManager = nullptr;

  TMailKonten* ParentKonten() const;
  // Moves the account to position Value of its table and marks the table changed; a position
  // outside the table, or the account's own, changes nothing.
  void SetIndex(int Value);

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
