#pragma once
// The dialog host windows the main window opens (the mail reader, the composer, the editors of
// contacts, appointments and the other records): what the main window knows of them and the
// factories that make them.
//
// The shell never includes a dialog's own header: the program's main() registers one factory per
// kind, and an opener whose kind has no factory writes one debug-log line and opens nothing. Open
// hosts are not kept in lists of their own: the main window finds one in the form list (creation
// order) by its class name and the kind's key fields.
#include <QList>
#include <QWidget>
#include <functional>

#include "FmxTypes.h"
#include "MyEventHandlerUtils.h"

class TDateItem;
class TJunkItem;
class TKontakt;
class TMail;
class TMailKonto;
class TMailMessage;
class TMailServer;
class TVCardItem;
class TvCard;

// The class names of the host kinds. A host class carries its kind's name (Q_OBJECT, the class
// named so) or derives from a class that does.
namespace dialoghosts {
inline constexpr const char* ShowMail = "TfrmShowMail";
inline constexpr const char* AnswhereMail = "TfrmAnswhereMail";
inline constexpr const char* MailViewerTechnisch = "TfrmMailViewerTechnisch";
inline constexpr const char* SearchManager = "TfrmSearchManager";
inline constexpr const char* EditSignatur = "TfrmEditSignatur";
inline constexpr const char* EditKontakt = "TfrmEditKontakt";
inline constexpr const char* EditFoto = "TfrmEditFoto";
inline constexpr const char* EditTermin = "TfrmEditTermin";
inline constexpr const char* Erinnerung = "TfrmErinnerung";
inline constexpr const char* ImportDateItems = "TfrmImportDateItems";
inline constexpr const char* ExportDateItems = "TfrmExportDateItems";
inline constexpr const char* EditMailServerProtocol = "TfrmEditMailServerProtocol";
inline constexpr const char* EditMailMessage = "TfrmEditMailMessage";
inline constexpr const char* EditJunkItem = "TfrmEditJunkItem";
inline constexpr const char* OrdnerAbonnieren = "TfrmOrdnerAbonnieren";
inline constexpr const char* EditHTMLTable = "TfrmEditHTMLTable";
inline constexpr const char* EditHTMLLinie = "TfrmEditHTMLLinie";
inline constexpr const char* EditHTMLBild = "TfrmEditHTMLBild";
inline constexpr const char* ShowVCard = "TfrmShowVCard";
inline constexpr const char* SelectKontakt = "TfrmSelectKontakt";
inline constexpr const char* EditVisitenKarte = "TfrmEditVisitenKarte";
inline constexpr const char* ShowInfo = "TfrmShowInfo";
inline constexpr const char* ColorPicker = "TfrmColorPicker";
}  // namespace dialoghosts

// A dialog host: a top-level window with the main window as its Qt parent (it goes with it), in
// the form list from its construction, freed when it has closed. The key fields answer the
// object the host was made for (null where its kind has none); the operations do nothing unless
// the kind has them.
class TDialogHostWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TDialogHostWindow(QWidget* ParentForm);
  ~TDialogHostWindow() override;

  // Closed (and about to be freed): no longer an open host.
  bool IsClosed() const { return FClosed; }

  virtual TMail* Mail() const { return nullptr; }
  virtual TMailKonto* MailKonto() const { return nullptr; }
  virtual TKontakt* Kontakt() const { return nullptr; }
  virtual TVCardItem* VCardItem() const { return nullptr; }
  virtual TDateItem* DateItem() const { return nullptr; }
  virtual TMailServer* MailServer() const { return nullptr; }
  virtual TMailMessage* MailMessage() const { return nullptr; }
  virtual TJunkItem* JunkItem() const { return nullptr; }
  virtual TvCard* vCard() const { return nullptr; }
  virtual QObject* HTMLEditor() const { return nullptr; }
  virtual QObject* Element() const { return nullptr; }

  // The reader prints its mail.
  virtual void DoPrint() {}
  virtual void SwapMailKontoOrKontakt(TMailKonto* /*MailKonto*/, TKontakt* /*Kontakt*/) {}
  virtual void SwapKontakt(TKontakt* /*Kontakt*/) {}
  virtual void SwapJunkItem(TJunkItem* /*JunkItem*/) {}
  virtual void SwapColor(TPersistent* /*Sender*/, quint32 /*aColor*/, const TOnClickColor& /*OnClickColor*/) {
  }
  virtual void UpdateCropImage() {}
  virtual void UpdateVisitenKarten() {}
  virtual void UpdateFoto() {}
  // The host's own keyboard commands (the message, link-protocol, import, export and
  // subscription hosts).
  virtual void HandleKey(quint16& /*Key*/, TShiftState /*Shift*/) {}
  // The colour picker's key-down handler; the main window hands it the keys while the picker is
  // the active window, with itself as Sender.
  virtual void FormKeyDown(QObject* /*Sender*/, quint16& /*Key*/, TShiftState /*Shift*/) {}

  // Shows the window (again, when it was minimised), raises and activates it.
  virtual void BringToFront();
  // Shows the window modally and returns when it has closed.
  virtual void ShowModal();

 signals:
  // The window has closed.
  void Closed();

 protected:
  bool event(QEvent* Event) override;

 private:
  bool FClosed = false;
};

// The hosts' factories, one per kind, with the constructor's arguments after the parent form in
// the kind's order. An empty one: the kind has no host yet. main() fills them before the main
// window is made; tests set and reset them.
struct TDialogHostFactories {
  template <class... A>
  using F = std::function<TDialogHostWindow*(QWidget* ParentForm, A...)>;
  F<TMail* /*Mail*/, TFormState /*FormState*/, bool /*WantPrint*/> ShowMail;
  F<TMail* /*Mail*/, TFormState /*FormState*/, int /*TerminAntwort*/> AnswhereMail;
  F<TMail* /*Mail*/, const QString& /*TempFolder*/> MailViewerTechnisch;
  F<> SearchManager;
  F<TMailKonto*, TKontakt*> EditSignatur;
  F<TKontakt*> EditKontakt;
  F<TKontakt*, TVCardItem*> EditFoto;
  F<TDateItem*, bool /*IsNew*/> EditTermin;
  F<TDateItem*> Erinnerung;
  F<const QString& /*FileName*/> ImportDateItems;
  F<> ExportDateItems;
  F<TMailServer*> EditMailServerProtocol;
  F<TMail*, TMailMessage*> EditMailMessage;
  F<TJunkItem*> EditJunkItem;
  F<TMailKonto*> OrdnerAbonnieren;
  F<QObject* /*HTMLEditor*/, QObject* /*Element*/> EditHTMLTable;
  F<QObject*, QObject*> EditHTMLLinie;
  F<QObject*, QObject*> EditHTMLBild;
  F<TMail*, const QString& /*FileName*/> ShowVCard;
  F<TvCard*, bool /*MultiSelect*/> SelectKontakt;
  F<TKontakt*, TVCardItem*, bool /*IsNew*/> EditVisitenKarte;
  F<> ShowInfo;
  F<quint32 /*aColor*/, const TOnClickColor& /*OnClickColor*/> ColorPicker;
};
TDialogHostFactories& DialogHostFactories();

// The open hosts of a class (ClassName a name of dialoghosts), in the form list's order.
QList<TDialogHostWindow*> OpenDialogHosts(const char* ClassName);
// The first open host of the class that Match accepts (any, without Match); null when none.
TDialogHostWindow* FindDialogHost(const char* ClassName,
                                  const std::function<bool(TDialogHostWindow*)>& Match = nullptr);
