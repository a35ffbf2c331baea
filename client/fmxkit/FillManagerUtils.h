#pragma once
// The fill manager: the one filler of the drop-down fields' value lists. A drop-down keeps no
// item list of its own; each call clears its whole list and rebuilds it with the rows the
// field offers, then picks or marks the row of the current value and shows that value in the
// drop-down's edit. Record lists (accounts, link servers, contacts and groups, categories,
// calendars, fonts) come from the data model's tables; fixed lists (periods, hours,
// repetitions, reminders, states, ...) from the values below.
//
// Every filling holds the list's painting, sets ItemHeight to 24 (the account-type and
// mail-period lists leave it), clears the list, adds the rows and arranges them. An error while
// rows are added ends the adding and keeps the rows so far; the operations documented as
// passing errors on throw them on after the list was arranged.
//
// Words: to choose a row is the drop-down's own selection (the edit takes the row's caption);
// to mark a row only sets its Selected; to show a text sets the edit's text without change
// events. Record rows carry their record in ForeignObject (records are no QObjects); a row's
// check box carries the row's body in its TagObject (the body's TagItem is the row) or, for
// the recipient and address rows, the drop-down.
//
// The texts that pass through the translation table are marked "translated".
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "NotifyEvent.h"
#include "StreamClasses.h"
#include "TermineTblUtils.h"

class TAutoItems;
class TComboPanel;
class TComboPopup;
class TComboRectangle;
class TDateItemsGroup;
class TEMailAddressList;
class TJunkItem;
class TKontakt;
class TKontaktGruppe;
class TListPanel;
class TMailKonto;

class TFillManager : public TStreamableClass {
  VELMORA_CLASS(TFillManager, TStreamableClass)
 public:
  TFillManager() = default;

  // --- Record lists

  // Accounts, labelled with name and address and filtered on that text; the account whose
  // MailAdresse equals From (ignoring case) is marked.
  void UpdateMailkontenInComboPanel(TComboPanel* ComboPanel, const QByteArray& From, bool FullList);
  void FillMailkonten(TComboRectangle* ComboRectangle, const QByteArray& From, bool FullList);
  // Every account, unfiltered; the one whose ID equals aID is marked.
  void UpdateMailkontenInComboPanelEx(TComboPanel* ComboPanel, const QByteArray& aID);

  // Link servers: unfiltered an empty row first (EmptyItem), then the active servers (with a
  // password only, OnlyWithPassword); filtered every active server whose name matches. The
  // row whose ID equals aID is marked; with FullList the edit shows its name. A row's label
  // is also its TagObject3.
  void UpdateMailServerInComboPanel(TComboPanel* ComboPanel, const QByteArray& aID, bool EmptyItem,
                                    bool OnlyWithPassword, bool FullList);
  void FillMailServer(TComboRectangle* ComboRectangle, const QByteArray& aID, bool EmptyItem,
                      bool OnlyWithPassword, bool FullList);
  // Recolours the filled server rows: blue ($FF0000FF) where a recipient's contact last used
  // that server, black otherwise.
  void UpdateMailServerUsed(TComboPanel* ComboPanel, const TEMailAddressList* EmailAddressList);
  void FillMailServerUsed(TComboRectangle* ComboRectangle, const TEMailAddressList* EmailAddressList);

  // Every contact, labelled with name and address, filtered; nothing marked.
  void UpdateKontakteInComboPanel(TComboPanel* ComboPanel, bool FullList);
  // Recipients with check boxes: the groups (bold, disabled when no contact uses them), then
  // the contacts not suppressed in pick lists, checked when their address is in ExistList.
  // The filter is the edit's part after its last ";" without spaces.
  void UpdateKontakteInComboPanelEx(TComboPanel* ComboPanel, const TEMailAddressList* ExistList,
                                    const TNotifyEvent& OnChecked, bool FullList);
  void FillKontakte(TComboRectangle* ComboRectangle, const TEMailAddressList* ExistList,
                    const TNotifyEvent& OnChecked, bool FullList);
  // Every contact's address with a check box, checked when it is in ExistList, filtered by
  // the pop-up's search edit.
  void UpdateKontakteInComboPopupEx(TComboPopup* ComboPopup, const TNotifyEvent& OnChecked, bool FullList,
                                    const TAutoItems* ExistList);
  // The addresses of the group's members.
  void UpdateKontakteAusKontaktGruppeInComboPopup(TComboPopup* ComboPopup,
                                                  const TKontaktGruppe* KontaktGruppe);
  // The accounts, then the contacts not suppressed in pick lists, filtered; the row whose ID
  // equals SelectedID is marked.
  void UpdateKontakteUndMailKontenInComboPanel(TComboPanel* ComboPanel, const QByteArray& SelectedID,
                                               bool FullList);
  // Every contact group with a check box, checked when the contact uses it; the group is the
  // row's ForeignObject. Errors reach the caller.
  void UpdateKontaktGruppenInListPanel(TListPanel* ListPanel, const TKontakt* Kontakt,
                                       const TNotifyEvent& ListPanelOnChange);

  // The row "keine" (translated, empty ID), then every category with its colour square.
  void UpdateKategorienFilterInComboPanel(TComboPanel* ComboPanel, const QByteArray& SelectedID);
  void FillKategorienFilter(TComboRectangle* ComboRectangle, const QByteArray& SelectedID);

  // Every calendar; DateItemsGroup's row is marked and its name shown.
  void UpdateTerminGruppenInComboPanel(TComboPanel* ComboPanel, const TDateItemsGroup* DateItemsGroup);
  // Every calendar with a check box from its Checked; the edit shows the checked names
  // joined by ";".
  void UpdateTerminGruppenWithCheckedInComboPanel(TComboPanel* ComboPanel,
                                                  const TNotifyEvent& CheckBoxOnChange);

  // Font names, filtered; SelectedFont (ignoring case) is marked.
  void UpdateFontsInComboPanel(TComboPanel* ComboPanel, const QStringList& FontNames,
                               const QString& SelectedFont, bool FullList);
  void FillFonts(TComboRectangle* ComboRectangle, const QStringList& FontNames, const QString& SelectedFont,
                 bool FullList);

  // --- Fixed lists

  // "Pop3" (ID "0") and "IMAP" (ID "1"); the account's type is chosen.
  void UpdateMailKontoTypInComboPanel(TComboPanel* ComboPanel, TMailKonto* MailKonto);
  // The periods (translated); the option ActiveMailTimeFilter is chosen, else the first row.
  void UpdateMailZeitraumFilterInComboPanel(TComboPanel* ComboPanel);
  void FillMailZeitraumFilter(TComboRectangle* ComboRectangle);
  // "niedrig" (0) and "hoch" (1), translated; other values mark nothing and keep the edit.
  void UpdatePrioritätInComboPanel(TComboPanel* ComboPanel, int Priorität);
  void FillPriorität(TComboRectangle* ComboRectangle, int Priorität);
  // The font sizes from 7 to 72; SelectedNumber is marked, the edit is left alone.
  void UpdateFontSizeInComboPanel(TComboPanel* ComboPanel, const QString& SelectedNumber);
  void FillFontSize(TComboRectangle* ComboRectangle, const QString& SelectedNumber);
  // The 96 quarter hours; aTime (a day fraction) is shown, its row chosen and scrolled to the
  // list's top when it is a quarter hour to the second.
  void UpdateStundenInComboPanel(TComboPanel* ComboPanel, double aTime);
  void FillStunden(TComboRectangle* ComboRectangle, double aTime);
  void UpdateWiederholungsTypenInComboPanel(TComboPanel* ComboPanel,
                                            TDateWiederholungstyp aDateWiederholungsTyp);
  // Monday (1) to Sunday (7), translated.
  void UpdateWochentageInComboPanel(TComboPanel* ComboPanel, int WeekDayWoechentlich);
  // Every week, every 2nd to 12th week.
  void UpdateWochenNummernInComboPanel(TComboPanel* ComboPanel, int JedeXteWoche);
  void UpdateBeiSonnUndFeiertagenInComboPanel(TComboPanel* ComboPanel, TFeiertagsModus FeiertagsModus);
  // Every month, every 2nd to 12th month.
  void UpdateMonateInComboPanel(TComboPanel* ComboPanel, int JedenXtenMonat);
  // The days 1 to 31 and, as 32, the month's last day.
  void UpdateMonatsTageInComboPanel(TComboPanel* ComboPanel, int JedenXtenMonatAm);
  void UpdateErinnerungVorgabeInComboPanel(TComboPanel* ComboPanel, TErinnerungsVorgabe Vorgabe);
  void UpdateErinnerungVorgabeErneutInComboPanel(TComboPanel* ComboPanel,
                                                 TErinnerungsVorgabeErneut VorgabeErneut);
  // The 16 German states with check boxes from the calendar manager's switches; the edit shows
  // the selected ones joined by "/". A row's caption is its state's name.
  void UpdateBundesländerInComboPanel(TComboPanel* ComboPanel, const TNotifyEvent& CheckBoxOnChange);
  // Every 5, 10, 20, 30 minutes (Tag2: milliseconds); shows the option Pop3DownloadInterval's
  // text, or none.
  void UpdateAbrufDerMailsInComboPanel(TComboPanel* ComboPanel);
  // 1 to 14 days; shows the value's text, or none.
  void UpdateExpiryDateInComboPanel(TComboPanel* ComboPanel, int MailMessageExpiryDateDates);
  // "HTML" and "Nur Text" (Tag2: the option's value); the option TextFormat is marked.
  void UpdateTextFormatInComboPanel(TComboPanel* ComboPanel);
  // The four search masks; the option Suchmaske is marked.
  void UpdateSuchtextErgänzenInComboPanel(TComboPanel* ComboPanel);
  // The junk rule types; the rule's type is marked.
  void UpdateJunkItemTypInComboPanel(TComboPanel* ComboPanel, const TJunkItem* JunkItem);
  // One row per letter colour: the letter (TagObject) and "Textfarbe" (TagObject2) in its
  // colour.
  void UpdateBetreffColorsInComboPanel(TComboPanel* ComboPanel);
  // "Linksbündig", "Rechtsbündig", "Eingebettet"; aImageAlign is marked.
  void UpdateImageAlignInComboPanel(TComboPanel* ComboPanel, const QString& aImageAlign);
  void FillImageAlign(TComboRectangle* ComboRectangle, const QString& aImageAlign);
};

// The program's fill manager.
extern TFillManager* FillManager;

// Called before each row a filling adds; never set in the program. Tests throw from it to see
// which fillings keep the rows so far and which pass the error on.
extern std::function<void()> FillManagerBeforeRow;
