#pragma once
// The open pop-up registry: at most one drop-down, pop-up menu, picker or hint of the kit is
// open at a time. Each pop-up kind registers its instance in its slot;
// UnvisibleFleyingControls closes everything registered and tells whether anything was open.
// Empty backgrounds close the pop-ups through HCHelpControl.
#include <QObject>
#include <QPointer>

#include "FmxTypes.h"

class FmxControl;

// What every pop-up kind offers the registry. A kind is also a QObject (a widget or a kit
// object), so that a slot empties itself when the instance is destroyed.
class IFmxPopup {
 public:
  virtual ~IFmxPopup() = default;
  // Whether the instance counts as open (each kind has its own rule).
  virtual bool PopupIsOpen() const = 0;
  // Closes the instance; its closing code clears its slot where the kind does so.
  virtual void ClosePopup() = 0;
};

// One slot of the registry: never refers to a destroyed instance.
class TPopupSlot {
 public:
  // Popup must be a QObject as well; nullptr empties the slot.
  void Set(IFmxPopup* Popup);
  void Clear() { FObject.clear(); }
  // The registered instance, or nullptr.
  IFmxPopup* Get() const;
  QObject* Object() const { return FObject.data(); }
  bool operator==(const TPopupSlot& Other) const { return FObject == Other.FObject; }

 private:
  QPointer<QObject> FObject;
};

// The slots, in the order in which UnvisibleFleyingControls visits them.
extern TPopupSlot FMXPopupMenuMain;
extern TPopupSlot FMXPopupMenuShadow;
extern TPopupSlot HintControl;
extern TPopupSlot ActiveComboPanel;
extern TPopupSlot ActiveComboRectangle;
extern TPopupSlot ActiveComboPanelFix;
extern TPopupSlot ActiveCalendarPopup;
extern TPopupSlot ActivePopupHelper;

// Closes every registered pop-up, slot by slot, and answers true when at least one counted
// as open. Sender is what the user clicked, or nullptr; no kind looks at it. A failure stops
// the walk with a ptException entry and answers what was found so far.
bool UnvisibleFleyingControls(QObject* Sender = nullptr);

// The view switch's close call; no control of this program fills the slot it looks at.
void CloseActivePopup(bool aAlways);

// The click and mouse-down handler of empty backgrounds: both close every pop-up.
class THCHelpControl {
 public:
  void Click(FmxControl* Sender);
  void MouseDown(FmxControl* Sender, TMouseButton Button, TShiftState Shift, float X, float Y);
};

extern THCHelpControl* HCHelpControl;
