/*
 * Forwards program-wide requests to callbacks that are installed from elsewhere. Every forwarder
 * tests its std::function first, so an empty one means that nothing happens, or that false or
 * nullptr comes back where there is a result. The counters work without any callback; only the
 * report of single objects depends on the spy flag. The three global pointers start as nullptr and
 * are used without a test, so the objects behind them must be in place before the first call.
 */
#include "SpeicherManagerUtils.h"

#include <QCoreApplication>

void TSpeicherManager::IncGlobalAllocCounter(const void* Sender) {
  // The count moves whether or not spying is on. When this is called from a base-class constructor
  // the object is not complete yet, so a listener may use the address only as an identity.
  ++FGlobalAllocCounter;
  if (FSpyPointer) AllocClass(Sender);
}

void TSpeicherManager::DecGlobalAllocCounter(const void* Sender) {
  --FGlobalAllocCounter;
  // Switching the spy flag while objects live gives the listener unpaired reports; the counter
  // itself stays balanced.
  if (FSpyPointer) FreeClass(Sender);
}

void TSpeicherManager::IncGlobalSpecialAllocCounter(const void*) {
  ++FGlobalSpecialAllocCounter;
}
void TSpeicherManager::DecGlobalSpecialAllocCounter(const void*) {
  --FGlobalSpecialAllocCounter;
}

void TSpeicherManager::AllocClass(const void* aObject) {
  if (OnAllocClass) OnAllocClass(aObject);
}

void TSpeicherManager::FreeClass(const void* aObject) {
  if (OnFreeClass) OnFreeClass(aObject);
}

TSpeicherManager* SpeicherManager = nullptr;

bool TEventHandler::ExecuteColorDialog(QObject* Sender, int aColor, int& ResultColor,
                                       TOnChangeFarbauswahl aOnChangeFarbauswahl) {
  if (!OnExecuteColorDialog) return false;
  return OnExecuteColorDialog(Sender, aColor, ResultColor, std::move(aOnChangeFarbauswahl));
}

bool TEventHandler::GetColor(int& aColor) {
  // The dialog gets its own result variable, seeded with the present colour: a refusal leaves
  // aColor untouched, and a handler that returns true without setting a result keeps the old
  // colour.
  int chosen = aColor;
  if (!ExecuteColorDialog(self(), aColor, chosen, nullptr)) return false;
  aColor = chosen;
  return true;
}

void TEventHandler::ExecuteTvAnsicht(QObject* TreeView, QObject* aZeitsprung) {
  if (OnExecuteTvAnsicht) OnExecuteTvAnsicht(self(), TreeView, aZeitsprung);
}

void TEventHandler::ExecuteTvBackground(QObject* TreeView) {
  if (OnExecuteTvBackground) OnExecuteTvBackground(self(), TreeView);
}

void TEventHandler::ExecuteTvExport(QObject* TreeView) {
  if (OnExecuteTvExport) OnExecuteTvExport(self(), TreeView);
}

void TEventHandler::ExecuteTvColumns(QObject* TreeView) {
  if (OnExecuteTvColumns) OnExecuteTvColumns(self(), TreeView);
}

void TEventHandler::ShowfrmOnlineUpdate(QObject* Sender) {
  if (OnShowfrmOnlineUpdate) OnShowfrmOnlineUpdate(Sender);
}

void TEventHandler::UpdatefrmOnlineUpdate(QObject* Sender, QObject* UpdateInfo) {
  if (OnUpdatefrmOnlineUpdate) OnUpdatefrmOnlineUpdate(Sender, UpdateInfo);
}

void TEventHandler::ClosefrmOnlineUpdate(QObject* Sender) {
  if (OnClosefrmOnlineUpdate) OnClosefrmOnlineUpdate(Sender);
}

bool TEventHandler::OpenfrmAutoFill(QObject* ParentForm, QObject* UserForm, QObject* aWinControl,
                                    QObject* aUserBaseObj, bool IsCell, int aCellType,
                                    const QString& aCellText) {
  if (!OnOpenfrmAutoFill) return false;
  return OnOpenfrmAutoFill(ParentForm, UserForm, aWinControl, aUserBaseObj, IsCell, aCellType, aCellText);
}

void TEventHandler::FillSyntaxParser(QObject* Sender, QObject* SynGeneralSynEx) {
  if (OnFillSyntaxParser) OnFillSyntaxParser(Sender, SynGeneralSynEx);
}

void TEventHandler::SynCompletionProposalOnBeforeDropDown(QObject* Sender, QObject* SynEditControl,
                                                          QObject* SynCompletionProposal,
                                                          const QString& PreviousToken) {
  if (OnSynCompletionProposalOnBeforeDropDown)
    OnSynCompletionProposalOnBeforeDropDown(Sender, SynEditControl, SynCompletionProposal, PreviousToken);
}

TEventHandler* EventHandler = nullptr;
TGuiServices* GuiServices = nullptr;

void WaitCursor() {
  if (GuiServices->WaitCursor) GuiServices->WaitCursor();
}

void RestoreCursor() {
  if (GuiServices->RestoreCursor) GuiServices->RestoreCursor();
}

bool GetCursorPosEx(QPoint& P) {
  if (!GuiServices->GetCursorPos) return false;
  return GuiServices->GetCursorPos(P);
}

void DoProcessMessages() {
  // Pending handlers run before this returns, so a caller must expect its objects to have changed
  // across the call.
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

QString IIf(bool Condition, const QString& A, const QString& B) {
  // Both texts are evaluated before the call, unlike with the ?: operator, so neither may rely on
  // Condition, as a pointer access guarded by it would.
  return Condition ? A : B;
}
int IIf(bool Condition, int A, int B) {
  return Condition ? A : B;
}
double IIf(bool Condition, double A, double B) {
  return Condition ? A : B;
}

void SystemBeep() {
  if (GuiServices->SystemBeep) GuiServices->SystemBeep();
}

void DoNothing() {}

QObject* AddShadowEffect(QObject* AOwner, QObject* Control, bool OnlyWhenFocused) {
  if (!GuiServices->AddShadowEffect) return nullptr;
  return GuiServices->AddShadowEffect(AOwner, Control, OnlyWhenFocused);
}
