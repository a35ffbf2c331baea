#pragma once
// Keyboard state and synthetic mouse input, and the VCL manager: releasing windows, the text
// form of a widget tree, unique component names, focus tricks, timers and page controls.
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class QMetaObject;
class QTabWidget;
class QTextEdit;
class QWidget;

// True while the key (a Windows virtual-key code) is held down: from the key-state table of
// the application's event filter, and for Shift, Ctrl and Alt also from the keyboard's
// modifiers.
bool IsKeyDown(int VirtualKey);
// Starts the key-state table (the VCL manager does it when it is made).
void InstallKeyStateFilter();
// Moves the pointer to the screen point and posts a press and a release of the left (or
// right) button to our own widget under it; input never reaches another program.
void MouseClickAt(int X, int Y, bool Left);
// Moves the pointer to the screen point and posts a move to our own widget under it.
void MouseMoveTo(int X, int Y);

class TVCLManager {
 public:
  TVCLManager();

  // A window is released and freed at once; the variable is cleared.
  void ReleaseAndNil(QWidget*& Obj);
  template <class T>
  void ReleaseAndNil(T*& Obj) {
    QWidget* w = Obj;
    ReleaseAndNil(w);
    if (!w) Obj = nullptr;
  }

  // The object's designable Q_PROPERTYs that differ from a new object of its class, and its
  // children of known classes, in the layout of the form text ("object Name: Class",
  // "Prop = Value", "end").
  QString ComponentToString(const QObject* Component) const;
  // A new object tree (without parent) from that text; nullptr for text that does not read
  // or names a class that is not known.
  QObject* StringToComponent(const QString& Value) const;
  // Classes the text form can create: the common Qt widgets and QTimer are known; classes
  // with an invokable constructor need no factory.
  static void RegisterComponentClass(const QMetaObject* Class, std::function<QObject*()> Factory = nullptr);

  void NextFocusControl(QWidget* aForm, bool Shift);
  // The control's origin in the coordinates of its parent widget.
  QPoint GetScreenClient(const QWidget* Control) const;
  void DeadFocus();
  void ReFocus(QWidget* CurrentForm);
  void ReFocusEx(QWidget* CurrentForm);
  QString MakeNewComponentIncName(const QWidget* aForm, const QString& Name) const;
  QString CreateObjectName(const QWidget* aForm, const QString& ComponentName) const;
  // False, after the message "Dieser Name ist bereits vergeben!", when the form already has
  // a component of that name.
  bool IsNewComponentNameOk(QWidget* aForm, const QString& ComponentName) const;
  // The rich text's HTML; empty without an edit.
  QString CopyRichEditTextToString(const QTextEdit* aRichEdit) const;
  // The registered window (creation order) under the pointer and the control of it there.
  bool GetVclFormAndControlOfPoint(QWidget*& aForm, QWidget*& aControl) const;
  int ObjectCount(const QObject* C) const;
  void SetPageControlActivePageIndex(QTabWidget* aPageControl, int ActivePageIndex) const;
  void ChangeListItem(QStringList* ItemList, int Index, const QString& Value) const;
  void DisableAllTimer(QWidget* aForm) const;

 private:
  void reFocus(QWidget* CurrentForm, bool GiveBack);
};

extern TVCLManager* VCLManager;
