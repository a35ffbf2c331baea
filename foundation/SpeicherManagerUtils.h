#pragma once
// Program-wide odds and ends: live-object counters with the flag that stops all record
// saving, the late-bound callbacks through which base units reach GUI dialogs, and a few
// one-line services.
#include <QObject>
#include <QPoint>
#include <QString>
#include <atomic>
#include <functional>

// Objects of any class report themselves; the counters never dereference them.
using TOnAllocClass = std::function<void(const void* aObject)>;
using TOnFreeClass = std::function<void(const void* aObject)>;

class TSpeicherManager {
 public:
  void IncGlobalAllocCounter(const void* Sender);
  void DecGlobalAllocCounter(const void* Sender);
  void IncGlobalSpecialAllocCounter(const void* Sender);
  void DecGlobalSpecialAllocCounter(const void* Sender);
  void AllocClass(const void* aObject);
  void FreeClass(const void* aObject);

  int GlobalAllocCounter() const { return FGlobalAllocCounter.load(); }
  int GlobalSpecialAllocCounter() const { return FGlobalSpecialAllocCounter.load(); }

  // While set, every record, item and collection save is refused.
  bool GlobalApplicationError() const { return FGlobalApplicationError.load(); }
  void SetGlobalApplicationError(bool Value) { FGlobalApplicationError.store(Value); }

  bool SpyPointer() const { return FSpyPointer; }
  void SetSpyPointer(bool Value) { FSpyPointer = Value; }

  TOnAllocClass OnAllocClass;
  TOnFreeClass OnFreeClass;

 private:
  // Objects are created on worker threads too (socket readers, the service thread).
  std::atomic<int> FGlobalAllocCounter{0};
  std::atomic<int> FGlobalSpecialAllocCounter{0};
  std::atomic<bool> FGlobalApplicationError{false};
  bool FSpyPointer = false;
};

extern TSpeicherManager* SpeicherManager;

enum TDrawPosition {
  dpLeftTop,
  dpCenterTop,
  dpRightTop,
  dpRightCenter,
  dpRightBottom,
  dpCenterBottom,
  dpLeftBottom,
  dpLeftCenter,
  dpCenter,
};

// Stored as a 4-byte value in the list views' remembered states.
enum TSortDirection : qint32 { SortDirectionAscending = 0, SortDirectionDescending = 1 };

using TOnChangeFarbauswahl = std::function<void(QObject* Sender, int Color)>;

// Callbacks that only the GUI layer can fill. An unassigned event does nothing and a
// function event then returns false.
// A QObject only so that it can pass itself as the Sender of its callbacks.
class TEventHandler : public QObject {
 public:
  std::function<bool(QObject* Sender, int aColor, int& ResultColor,
                     TOnChangeFarbauswahl aOnChangeFarbauswahl)>
      OnExecuteColorDialog;
  std::function<void(QObject* Sender, QObject* TreeView, QObject* aZeitsprung)> OnExecuteTvAnsicht;
  std::function<void(QObject* Sender, QObject* TreeView)> OnExecuteTvBackground;
  std::function<void(QObject* Sender, QObject* TreeView)> OnExecuteTvExport;
  std::function<void(QObject* Sender, QObject* TreeView)> OnExecuteTvColumns;
  std::function<void(QObject* Sender)> OnShowfrmOnlineUpdate;
  std::function<void(QObject* Sender, QObject* UpdateInfo)> OnUpdatefrmOnlineUpdate;
  std::function<void(QObject* Sender)> OnClosefrmOnlineUpdate;
  std::function<bool(QObject* ParentForm, QObject* UserForm, QObject* aWinControl, QObject* aUserBaseObj,
                     bool IsCell, int aCellType, const QString& aCellText)>
      OnOpenfrmAutoFill;
  std::function<void(QObject* Sender, QObject* SynGeneralSynEx)> OnFillSyntaxParser;
  std::function<void(QObject* Sender, QObject* SynEditControl, QObject* SynCompletionProposal,
                     const QString& PreviousToken)>
      OnSynCompletionProposalOnBeforeDropDown;

  bool ExecuteColorDialog(QObject* Sender, int aColor, int& ResultColor,
                          TOnChangeFarbauswahl aOnChangeFarbauswahl);
  // Asks for a colour; on success the chosen one is written back into aColor.
  bool GetColor(int& aColor);
  void ExecuteTvAnsicht(QObject* TreeView, QObject* aZeitsprung);
  void ExecuteTvBackground(QObject* TreeView);
  void ExecuteTvExport(QObject* TreeView);
  void ExecuteTvColumns(QObject* TreeView);
  void ShowfrmOnlineUpdate(QObject* Sender);
  void UpdatefrmOnlineUpdate(QObject* Sender, QObject* UpdateInfo);
  void ClosefrmOnlineUpdate(QObject* Sender);
  bool OpenfrmAutoFill(QObject* ParentForm, QObject* UserForm, QObject* aWinControl, QObject* aUserBaseObj,
                       bool IsCell, int aCellType, const QString& aCellText);
  void FillSyntaxParser(QObject* Sender, QObject* SynGeneralSynEx);
  void SynCompletionProposalOnBeforeDropDown(QObject* Sender, QObject* SynEditControl,
                                             QObject* SynCompletionProposal, const QString& PreviousToken);

 private:
  QObject* self() { return this; }
};

extern TEventHandler* EventHandler;

// Cursor, pointer position, beep and shadow effect belong to the GUI. The headless
// libraries call these; a GUI program installs the real actions in GuiServices, without
// them they do nothing (GetCursorPosEx then reports false).
struct TGuiServices {
  std::function<void()> WaitCursor;
  std::function<void()> RestoreCursor;
  std::function<bool(QPoint& P)> GetCursorPos;
  std::function<void()> SystemBeep;
  std::function<QObject*(QObject* AOwner, QObject* Control, bool OnlyWhenFocused)> AddShadowEffect;
};
extern TGuiServices* GuiServices;

void WaitCursor();
void RestoreCursor();
bool GetCursorPosEx(QPoint& P);
// Runs the pending events once when an application object exists.
void DoProcessMessages();
QString IIf(bool Condition, const QString& A, const QString& B);
int IIf(bool Condition, int A, int B);
double IIf(bool Condition, double A, double B);
void SystemBeep();
void DoNothing();
// Shadow of distance 3 and opacity 0.2; returns the effect, or nullptr without a GUI.
QObject* AddShadowEffect(QObject* AOwner, QObject* Control, bool OnlyWhenFocused);
