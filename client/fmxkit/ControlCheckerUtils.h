#pragma once
// The control checker of the FMX side: it moves the keyboard focus between the input controls
// of a form when the user presses Tab (the forms are built in code, so the platform's own
// focus order means nothing), counts the FMX objects below a root, and, while Active, writes
// the listing of that tree to "Controls.txt" in the program's "Temp" folder every three
// seconds. Nothing in the program switches the dump on.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "StreamClasses.h"

class FmxForm;
class QObject;
class QTimer;

class TControlChecker : public TStreamableClass {
  VELMORA_CLASS(TControlChecker, TStreamableClass)
 public:
  explicit TControlChecker(TPersistent* AOwner = nullptr);
  ~TControlChecker() override;

  // True: the dump runs (a timer of 3000 ms, the save folder made when missing); false stops
  // and frees the timer.
  VELMORA_FIELD_OWN_SETTER(bool, Active)
  void SetActive(bool Value);

  // Root of the counted and listed tree; set by the caller before counting.
  QPointer<QObject> ParentFMX;
  // The lines of the last listing; Objects holds the FMX object of each line.
  QStringList List;
  QList<QPointer<QObject>> Objects;
  // The program folder followed by "Temp".
  QString SaveFolder;

  // The dump's timer; exists only while Active.
  QTimer* Timer() const { return FTimer.get(); }

  // Lists the tree below ParentFMX again and answers the number of objects below it.
  int GetControlsCount();
  void Clear();
  // Moves the focus of aForm on (backwards with Ctrl; nothing with Ctrl and Shift). Alt is
  // not used.
  void DoTabKey(FmxForm* aForm, bool bVK_CONTROL, bool bVK_SHIFT, bool bVK_MENU);
  // One tick of the dump: counts, then writes "Controls.txt" into SaveFolder when that folder
  // exists. A failing write is reported, never fatal.
  void Dump();

 private:
  std::unique_ptr<QTimer> FTimer;
};

extern TControlChecker* ControlChecker;
