#pragma once
// Two further combos beside the flying drop-downs:
// - TComboPanelFix: the list opens in place, in a rectangle on the combo's own parent that
//   grows downwards under the edit (the calendar view's pickers of year, month, week and row
//   height). It keeps its list for its whole life; opening and closing only animate the
//   rectangle's height. It registers in the pop-up registry's slot ActiveComboPanelFix.
// - TComboPopup: the list opens in a pop-up form with a search edit of its own at its top
//   (the settings view's contact pickers). Pop-up form, list and search edit are made anew at
//   each opening and go when the pop-up closes; the owner fills the list from OnFillListPanel.
//   The pop-up registry does not know it: the pop-up closes on a click outside it.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "ComboPanelsUtils.h"
#include "FmxAnimations.h"
#include "FmxContainers.h"
#include "FmxShapes.h"
#include "FontStylesFMX.h"
#include "HCControlsUtils.h"
#include "InfoPanelsUtils.h"
#include "NotifyEvent.h"

class FmxPopupForm;
class TDartControlEx;
class TEditEx;
class TNonBorderRectangle;
class TComboPanelFix;
class TComboPopup;

using TOnClickInfoItemFix = std::function<void(TComboPanelFix* Sender, TInfoItem* InfoItem)>;
using TOnClickInfoItemPopup = std::function<void(TComboPopup* Sender, TInfoItem* InfoItem)>;

class TComboPanelFix : public TBaseCombo, public IFmxPopup {
  Q_OBJECT
 public:
  // aGlobalParent is kept in GlobalParent and not used; aRoundBorder gives Rounded. The owner
  // is also the combo's Qt parent.
  TComboPanelFix(QObject* aOwner, FmxControl* aParent, FmxControl* aGlobalParent, float aLeft, float aTop,
                 float aWidth, float aHeight, float aEditHeight, const QString& aFamily, float aSize,
                 TAlphaColor aColor, TFontStyles aStyle, const TOnClickInfoItemFix& aOnClickInfoItemFix,
                 const TNotifyEvent& aOnChangeEdit, TAlphaColor aStartColor, TAlphaColor aStopColor,
                 TAlphaColor aSelectedColor, bool aRoundBorder);
  ~TComboPanelFix() override;

  // A row of the list, enabled, whose clicks go to the combo; the caller adds its labels.
  TInfoItem* AddItem(float aHeight, bool TopLine, bool BottomLine, const QByteArray& aID);
  // A row with a label showing aSelectedValue ("Calibri" 14, black); a selected one puts
  // aSelectedValue into the edit without change events.
  TInfoItem* AddItemEx(float aHeight, float aLabelX, float aLabelY, float aLabelWidth, bool aSelected,
                       const QString& aCaption, const QString& aSelectedValue, const QByteArray& aID,
                       int aTag);
  QByteArray GetID() const;
  // Selects the row with that id and shows its caption without change events, then enables
  // or disables the edit, the rectangle and the list's box.
  void SetID(const QByteArray& aID, bool aEnabled);
  // The edit's text, without change events.
  void SetText(const QString& aText);
  TInfoItem* Selected() const;
  // Selects a row of this list and shows its caption without change events.
  void SetSelected(TInfoItem* Value);
  // Whether the list is open: while the rectangle is higher than 0 (it stays shown at 0).
  bool Visible() const;
  // True closes every pop-up of the kit, then grows the rectangle to Height and registers the
  // combo; false shrinks it to 0 and gives the registration up.
  void SetVisible(bool Value);
  // The rectangle's.
  bool Enabled() const;
  void SetEnabled(bool Value);

  bool PopupIsOpen() const override { return Visible(); }
  void ClosePopup() override { SetVisible(false); }

  // The rows' click handler: only with OnClickInfoItemFix the caption goes into the edit, the
  // event is raised and the list closes.
  void OwnOnClick(TSender Sender);

  // Cleared when freed with the owner.
  FmxRectangle* Rectangle = nullptr;
  TListPanel* ListPanel = nullptr;
  QPointer<FmxFloatAnimation> FloatAnimation;
  TAlphaColor StartColor = 0;
  TAlphaColor StopColor = 0;
  TAlphaColor SelectedColor = 0;

  TOnClickInfoItemFix OnClickInfoItemFix;
  // Stored; never raised.
  TNotifyEvent OnChangeEdit;
  // Enter was pressed in the edit; the list closes after it.
  TNotifyEvent OnEnterEdit;

 private:
  void EditKeyDown(quint16& Key, QChar& KeyChar);
  void SetEditText(const QString& Text);

  // The edit (TBaseCombo::Edit), cleared when freed with the owner.
  QPointer<TEditEx> FEdit;
};

class TComboPopup : public QObject, public TPersistent {
  Q_OBJECT
 public:
  // aWithShaddow is stored and not read; aOhneRahmen puts the edit into a borderless inner
  // area with the prompt "Suchen"; aRoundBorder gives radius 5. aOwner also owns this object
  // (Qt parent); aForm is the window the pop-up belongs to; aStyleBook is not needed: the
  // kit's styles are known to every form.
  TComboPopup(QObject* aOwner, QWidget* aForm, FmxControl* aParent, QObject* aStyleBook, float aLeft,
              float aTop, float aWidth, float aHeight, float aEditHeight, const QString& aFamily, float aSize,
              TAlphaColor aColor, TFontStyles aStyle, const TOnClickInfoItemPopup& aOnClickInfoItemPopup,
              const TNotifyEvent& aOnChangeFormEdit, const TNotifyEvent& aOnChangePopupEdit, bool aOhneRahmen,
              bool aWithShaddow, TAlphaColor aStartColor, TAlphaColor aStopColor, TAlphaColor aSelectedColor,
              bool aRoundBorder, bool aAddTabControl);
  ~TComboPopup() override;

  // Only while the pop-up is open; otherwise nothing is added and the answer is nullptr.
  TInfoItem* AddItem(float aHeight, bool TopLine, bool BottomLine, const QByteArray& aID);
  TInfoItem* AddItemEx(float aHeight, float aLabelX, float aLabelY, float aLabelWidth, bool aSelected,
                       const QString& aCaption, const QString& aSelectedValue, const QByteArray& aID,
                       int aTag);
  // The list's id while open, else empty.
  QByteArray GetID() const;
  // While open selects the row with that id and shows its caption; then enables or disables
  // the edit, the frame, the arrow and (while open) the list's box.
  void SetID(const QByteArray& aID, bool aEnabled);
  // The combo field's text, without change events.
  void SetText(const QString& aText);
  // The list's selected row while open, else nullptr.
  TInfoItem* Selected() const;
  // Selects the row (while open) and puts its caption into the field without change events.
  void SetSelected(TInfoItem* Value);
  bool Expanded() const { return FExpanded; }
  // A different value is stored and opens or closes 100 ms later. False leaves an open pop-up
  // open: it closes itself when the user clicks elsewhere.
  void SetExpanded(bool Value);
  // The edit's state; writing sets the edit and the arrow.
  bool Enabled() const;
  void SetEnabled(bool Value);
  // The edit's visibility (false without edit); there is nothing to write.
  bool Visible_() const;

  // The rows' click handler: only with OnClickInfoItemPopup; a read-only field keeps its text.
  void OwnOnClick(TSender Sender);

  QObject* Owner = nullptr;
  QWidget* Form = nullptr;
  FmxControl* Parent = nullptr;
  QObject* StyleBook = nullptr;
  QString Family;
  float Size = 0;
  TAlphaColor Color = 0;
  TAlphaColor ColorOver = 0;
  TFontStyles Style;
  int Tag = 0;
  QObject* TagObject = nullptr;
  QObject* TagObject2 = nullptr;
  FmxControl* TagControl = nullptr;
  FmxControl* TagControl2 = nullptr;
  QByteArray TagString;
  QByteArray TagString2;
  float Left = 0;
  float Top = 0;
  float Width = 0;
  float EditHeight = 0;
  // Of the pop-up.
  float Height = 0;
  float ItemHeight = 20;
  bool OhneRahmen = false;
  // Stored; nothing reads them.
  bool WithShaddow = false;
  bool ExpandOnlyBottom = false;
  bool Rounded = false;
  bool AddTabControl = false;
  // The field; cleared when freed.
  FmxRectangle* RectangleEdit = nullptr;
  TNonBorderRectangle* NonBorderRectangle = nullptr;
  QPointer<TEditEx> FormEdit;
  TDartControlEx* DartControlEx = nullptr;
  // Only while open.
  QPointer<FmxPopupForm> PopupForm;
  TListPanel* ListPanel = nullptr;
  QPointer<TEditEx> PopupEdit;
  FmxTimer* TimerExpanded = nullptr;
  TAlphaColor StartColor = 0;
  TAlphaColor StopColor = 0;
  TAlphaColor SelectedColor = 0;

  TOnClickInfoItemPopup OnClickInfoItemPopup;
  // The field's edit changed (at Enter, when left, or by code).
  TNotifyEvent OnChangeFormEdit;
  // The search edit changed: at every typed character and by code.
  TNotifyEvent OnChangePopupEdit;
  // The pop-up was shown: its list is to be filled.
  TNotifyEvent OnFillListPanel;

 private:
  void ExpandedTimer();
  void BuildPopup();
  void PopupClosed();
  void PopupShown();
  void PopupEditKeyDown(quint16& Key, QChar& KeyChar);
  void SetEditText(const QString& Text);

  bool FExpanded = false;
};
