/*
 * Keeps one slot for each kind of pop-up and closes what is registered there when an empty
 * background is clicked. A slot stores the pop-up as a guarded QObject pointer and casts it back
 * to the pop-up interface at each read, so a destroyed instance reads as an empty slot. Both mouse
 * handlers lead to the same closing walk, which turns an exception into a protocol entry.
 */
#include "HCControlsUtils.h"

#include <exception>

#include "FmxControl.h"
#include "ProtocolUtils.h"

void TPopupSlot::Set(IFmxPopup* Popup) {
  FObject = Popup ? dynamic_cast<QObject*>(Popup) : nullptr;
  Q_ASSERT(!Popup || FObject);
}

IFmxPopup* TPopupSlot::Get() const {
  // While the instance is being destroyed its interface part is gone before the QObject
  // part clears the pointer; the cast then gives nullptr.
  return FObject ? dynamic_cast<IFmxPopup*>(FObject.data()) : nullptr;
}

TPopupSlot FMXPopupMenuMain;
TPopupSlot FMXPopupMenuShadow;
TPopupSlot HintControl;
TPopupSlot ActiveComboPanel;
TPopupSlot ActiveComboRectangle;
TPopupSlot ActiveComboPanelFix;
TPopupSlot ActiveCalendarPopup;
TPopupSlot ActivePopupHelper;

bool UnvisibleFleyingControls(QObject*) {
  TPopupSlot* const registry[] = {&FMXPopupMenuMain,    &FMXPopupMenuShadow,   &HintControl,
                                  &ActiveComboPanel,    &ActiveComboRectangle, &ActiveComboPanelFix,
                                  &ActiveCalendarPopup, &ActivePopupHelper};
  bool result = false;
  try {
    for (TPopupSlot* slot : registry) {
      // Each slot is read when its turn comes, so a pop-up destroyed by an earlier close is
      // skipped.
      IFmxPopup* popup = slot->Get();
      if (!popup) continue;
      // Asked before ClosePopup, which may change the answer.
      if (popup->PopupIsOpen()) result = true;
      popup->ClosePopup();
    }
  } catch (const std::exception& e) {
    ProtocolManager->SendToMainThread(
        ptException, QStringLiteral("UnvisibleFleyingControls... ") + QString::fromUtf8(e.what()));
  } catch (...) {
    ProtocolManager->SendToMainThread(ptException, QStringLiteral("UnvisibleFleyingControls... "));
  }
  return result;
}

void CloseActivePopup(bool) {}

void THCHelpControl::Click(FmxControl* Sender) {
  UnvisibleFleyingControls(Sender ? Sender->Widget() : nullptr);
}

void THCHelpControl::MouseDown(FmxControl* Sender, TMouseButton, TShiftState, float, float) {
  UnvisibleFleyingControls(Sender ? Sender->Widget() : nullptr);
}

THCHelpControl* HCHelpControl = nullptr;
