#pragma once
// The kit's tab control: a row of flat tab buttons (kit buttons drawn as tabs) above a stack
// of pages, one page shown at a time. The sheets are a collection; their button, page and
// scroll box are built by InitialisizeTabButtons and freed by the sheet.
//
// Its two colours are program-wide variables of its own, which the design defaults set at
// start so that tab controls read the same values as everything else.
#include <QObject>
#include <QPointer>
#include <QString>

#include "ColorUtilsFMX.h"
#include "FontStylesFMX.h"
#include "NotifyEvent.h"
#include "StreamClasses.h"

class FmxControl;
class FmxRectangle;
class FmxScrollBox;
class TButtonControl;

namespace tabsheets {

// Fill of the tab buttons and pages.
extern TAlphaColor TabSheetColor;
// The selection mark of the tab buttons.
extern TAlphaColor TabLineColor;

}  // namespace tabsheets

enum TButtonAlign { ButtonAlignLeft, ButtonAlignRight };

class TTabSheets;

class TTabSheet : public TVisibleCollectionItem {
  VELMORA_CLASS(TTabSheet, TVisibleCollectionItem)
 public:
  explicit TTabSheet(TCollection* Collection);
  ~TTabSheet() override;

  // Builds the button (when the tab control has a button row), the page and, with the tab
  // control's WithScrollBox, the page's scroll box. A sheet without tab (TabVisible false)
  // gets its controls as well, with the button hidden, so that showing the tab later works.
  void CreateControls();
  void FreeControls();

  // Whether the sheet has a button in the row; writing shows or hides it and lays the row out.
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool Value);
  // The page's visibility.
  bool Visible() const;
  void SetVisible(bool Value);

  TTabSheets* Parent = nullptr;
  QString Caption;
  // Taken from the tab control when the sheet is added.
  float ButtonWidth = 0;
  // The x of the button, set when the row is laid out.
  float Position = 0;
  QPointer<TButtonControl> TabButton;
  // Cleared when freed.
  FmxRectangle* Page = nullptr;
  QPointer<FmxScrollBox> ScrollBox;
  // Free for the caller.
  QObject* ForeignObject = nullptr;
  QObject* ForeignObject2 = nullptr;
  QObject* aObject = nullptr;
  QObject* TagObject = nullptr;
  FmxControl* TagControl = nullptr;
  int Tag_ = 0;
  bool Initialisize = false;
  bool WantRefresh = false;

 private:
  friend class TTabSheets;
  void ButtonClick();

  bool FTabVisible = true;
};

class TTabSheets : public TVisibleCollection {
  VELMORA_CLASS(TTabSheets, TVisibleCollection)
 public:
  // aParent holds the pages; set TabButtonsParent, the row whose lower edge holds the buttons,
  // before the buttons are built.
  TTabSheets(QObject* aOwner, FmxControl* aParent);
  TTabSheets() : TTabSheets(nullptr, nullptr) {}
  ~TTabSheets() override;

  // Appends a sheet with the current ButtonWidth and makes it the ActiveTabSheet; it has no
  // controls until InitialisizeTabButtons.
  TTabSheet* Add() override;
  TTabSheet* GetItem(int Index) const { return static_cast<TTabSheet*>(Items(Index)); }
  void SetItem(int Index, const TTabSheet* Value) { GetItem(Index)->Assign(Value); }

  // Rebuilds the controls of every sheet, lays the buttons out from LeftDistance or
  // RightDistance and selects the first sheet (raising OnChange).
  void InitialisizeTabButtons();
  // Moves the buttons of the tab-visible sheets to their places again, with the fixed gaps
  // (1 from the left, 60 from the right), whatever LeftDistance and RightDistance hold.
  void AranageTabs();
  // The sheet at TabIndex; nullptr while it is negative.
  TTabSheet* SelectedTabSheet() const;
  // The last sheet whose TabVisible is true; nullptr when there is none.
  TTabSheet* LastVisibleTabSheet() const;

  int TabIndex() const { return FTabIndex; }
  // An index outside the sheets is ignored. Otherwise marks the selected button, shows its
  // page alone and raises OnChange.
  void SetTabIndex(int Value);
  // Whether the buttons are shown; the pages stay as they are.
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);

  QObject* Owner = nullptr;
  FmxControl* Parent = nullptr;
  FmxControl* TabButtonsParent = nullptr;
  // Not used for the buttons.
  QString Family;
  int Size = 0;
  TFontStyles Style;
  TButtonAlign ButtonAlign = ButtonAlignLeft;
  float ButtonWidth = 0;
  float ButtonHeight = 24.0f;
  float LeftDistance = 1.0f;
  float RightDistance = 60.0f;
  bool WithScrollBox = false;
  // The sheet added last, or the one whose button was clicked last.
  TTabSheet* ActiveTabSheet = nullptr;
  TNotifyEvent OnChange;

 private:
  friend class TTabSheet;
  // Places the buttons of the tab-visible sheets from the first x on; Build makes their
  // controls on the way.
  void LayOut(float LeftStart, float RightGap, bool Build);
  void Mark(TTabSheet* Sheet, bool Selected) const;
  void Select(TTabSheet* Sheet);

  int FTabIndex = -1;
  bool FVisible = true;
};
