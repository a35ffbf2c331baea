#pragma once
// The stand-ins of views that have no factory yet: an empty frame in the view background
// colour that fills the main form's client area below its top area. Each implements its
// view's interface and does nothing but note the calls it gets, oldest first, as the
// operation's name followed by its arguments ("HandleKey 65", "Drucken 1").
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "ViewInterfaces.h"

class TViewStandIn : public QObject {
  Q_OBJECT
 public:
  // Name: the view's name in the main form's table ("E-Mails", ...).
  TViewStandIn(const TViewArgs& Args, const QString& Name);
  // Frees the frame.
  ~TViewStandIn() override;

  const QString& Name() const { return FName; }
  const QStringList& Calls() const { return FCalls; }
  QWidget* FrameWidget() const { return FFrame.data(); }

 protected:
  void Record(const QString& Call) { FCalls << Call; }
  void ShowFrame(bool Visible);

 private:
  QString FName;
  QStringList FCalls;
  QPointer<QWidget> FFrame;
};

template <class Interface>
class TViewStandInOf : public TViewStandIn, public Interface {
 public:
  using TViewStandIn::TViewStandIn;
  QObject* AsObject() override { return this; }
  QWidget* Frame() const override { return FrameWidget(); }
  void SetVisible(bool Visible) override {
    Record(QStringLiteral("SetVisible ") + QString::number(int(Visible)));
    ShowFrame(Visible);
  }
};

class TViewMailsStandIn final : public TViewStandInOf<IViewMails> {
 public:
  explicit TViewMailsStandIn(const TViewArgs& Args);
  void UpdateView() override;
  void RefreshLater() override;
  void SwapMailVorschau() override;
  void OnNewMail(TSender Sender, TMailKonto* MailKonto, TMail* Mail) override;
  void OnDoSendMail(TSender Sender, TMailKonto* MailKonto, TMail* Mail) override;
  void OnDoMoveMail(TSender Sender, TMailKonto* MailKonto, TMail* Mail, TIMAPJob* IMAPJob) override;
  void OnDoDeleteMail(TSender Sender, TMailKonto* MailKonto, TMail* Mail) override;
  void OnDoRenameMailBox(TSender Sender, TMailKonto* MailKonto, const QString& MailBox,
                         const QString& TargetMailBox) override;
  void OnDoDeleteMailBox(TSender Sender, TMailKonto* MailKonto, const QString& MailBox) override;
  void OnReadySMTP(TMail* Mail) override;
  void OnUpdateMailStateInView(TSender Sender, TMail* Mail, const QByteArray& LocalFolderID, bool New,
                               bool Update, bool Delete) override;
  void Drucken(bool Liste) override;
  void HandleKey(quint16& Key, TShiftState Shift) override;
  void OnResize(TSender Sender) override;
  void SetMultiListSelectedColor(TAlphaColor Color) override;
  void RepaintMultiList() override;
};

class TViewKalenderStandIn final : public TViewStandInOf<IViewKalender> {
 public:
  explicit TViewKalenderStandIn(const TViewArgs& Args);
  void UpdateView() override;
  void OnEditTerminFrmIsClose(TSender Sender, TObject* DateItem) override;
  void OnRefreshTermin(TSender Sender, TObject* DateItem) override;
  void Drucken(TFilterRecords* FilterRecords) override;
  void HandleKey(quint16& Key, TShiftState Shift) override;
};

class TViewEinstellungenStandIn final : public TViewStandInOf<IViewEinstellungen> {
 public:
  explicit TViewEinstellungenStandIn(const TViewArgs& Args);
  void UpdateView() override;
  void RepaintJunkEmails() override;
  void HandleKey(quint16& Key, TShiftState Shift) override;
  void Drucken() override;
};

class TViewKontakteStandIn final : public TViewStandInOf<IViewKontakte> {
 public:
  explicit TViewKontakteStandIn(const TViewArgs& Args);
  void RefreshView(TSender Sender) override;
  void Drucken() override;
  void HandleKey(quint16& Key, TShiftState Shift) override;
};

// The list printers while none is registered: nothing is written, every answer is empty.
class TPrintManagerStandIn final : public IPrintManager {
 public:
  QString PrintMails(TFilterRecords*, const QString&) override { return {}; }
  QString PrintKontakte(TFilterRecords*, const QString&) override { return {}; }
  QString PrintTermine(TFilterRecords*) override { return {}; }
  QString PrintEinstellungen() override { return {}; }
  QString PrintJunkItems() override { return {}; }
};

// The composer's Tab handling while no composer exists: nothing happens.
class TComposerTabStandIn final : public IComposerTab {
 public:
  void TabIsPressed(bool, bool, bool) override {}
};
