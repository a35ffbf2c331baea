#pragma once
// The shared behaviour of the VCL tree lists: header clicks with multi-column sub-sorting,
// the header's pop-up menu with stored sort subsets, key commands, incremental search,
// direct input and alternating row colours, and a few shared operations.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "VirtualStringTree.h"

class QWidget;
class TPopupMenu;

using TSimpleEvent = std::function<void()>;
using TOnDragUpDownNode = std::function<void(TVirtualStringTree* Sender, PVirtualNode Node, bool Up)>;
// Events of the column menu; Sender is the menu.
using TTvColumnEvent = std::function<void(QObject* Sender, TVirtualStringTree* Tv, int Column)>;
using TTvCanColumnEvent = std::function<bool(QObject* Sender, TVirtualStringTree* Tv, int Column)>;
using TTvCanEvent = std::function<bool(QObject* Sender, TVirtualStringTree* Tv)>;

// Tags of the column menu's commands.
namespace tvmenu {
constexpr int Columns = 815, Group = -1, SaveSubset = 81, ApplySubset = 82, DeleteSubset = 182;
// Sub-entries beyond this many are shown but do nothing.
constexpr int MaxSubsets = 100;
}  // namespace tvmenu

// The header pop-up menu of the tree lists: one instance for the process, rebuilt at every
// opening.
class TTvColumnsMenu : public QObject {
  Q_OBJECT
 public:
  TTvCanColumnEvent OnCanOfferColumn;
  TTvCanEvent OnCanSwitchVisible;
  TTvColumnEvent OnSwitchVisible;
  TTvColumnEvent OnGroupColumnClick;
  TTvCanColumnEvent OnCanGroupClickColumn;
  TTvCanEvent OnCanShowSortSubsets;
  QPointer<TVirtualStringTree> Tv;
  // The column under the click that opened the menu.
  int RightMouseClickColumn = -1;
  TPopupMenu* PopupMenu() const { return FPopupMenu; }

  // The instance, made at its first use; nullptr before.
  static TTvColumnsMenu* Instance() { return FInstance; }
  static void FreeInstance();
  // Opens the menu for the tree at the tree-relative point (X, Y), taking the column there.
  static void Execute(TVirtualStringTree* aTv, TTvCanColumnEvent aOnCanOfferColumn,
                      TTvCanEvent aOnCanSwitchVisible, TTvColumnEvent aOnSwitchVisible,
                      TTvColumnEvent aOnGroupColumnClick, TTvCanColumnEvent aOnCanGroupClickColumn,
                      TTvCanEvent aOnCanShowSortSubsets, int X, int Y);
  // "Datum aufsteigend, Betreff absteigend": the main column with its direction, then each
  // entry's column with its direction; empty for an empty subset.
  static QString GetSortSubsetString(const TVirtualStringTree* Tv, const TSubSortColumns& SubSortColumns);
  QString GetSortSubsetString(const TSubSortColumns& SubSortColumns) const;

 private:
  TTvColumnsMenu();
  ~TTvColumnsMenu() override;
  void build();
  void saveSubset();
  void applySubset(int Index);
  void deleteSubset(int Index);

  static TTvColumnsMenu* FInstance;
  TPopupMenu* FPopupMenu;
};

class TTVGlobalEventHandler {
 public:
  ~TTVGlobalEventHandler();

  // Stores the owner's events in the tree and installs each handler whose Want flag is
  // set; nothing without a tree.
  void SetDefaultEvents(TVirtualStringTree* Tv, TSimpleEvent OnSetActions,
                        std::function<void(QObject*)> OnactEdit, bool WantOnAdvancedHeaderDraw,
                        bool WantOnBeforeItemErase, bool WantOnDblClick, bool WantOnFocusChanged,
                        bool WantOnHeaderClick, bool WantOnHeaderDrawQueryElements,
                        bool WantOnHeaderMouseDown, bool WantOnIncrementalSearch, bool WantOnKeyAction,
                        bool WantOnKeyDown, bool WantOnKeyPress, bool WantOnKeyUp, bool WantOnMouseUp,
                        TOnDragUpDownNode OnDragUpDownNode);

  void DoSetActions(QObject* Sender);
  void DoactEdit(QObject* Sender);
  void DoDragUpDownNode(TVirtualStringTree* Sender, PVirtualNode Node, bool Up);

  // The handlers.
  void OnFocusChanged(TVirtualStringTree* Sender, PVirtualNode Node, int Column);
  void OnKeyAction(TVirtualStringTree* Sender, quint16& CharCode, TShiftState& Shift, bool& DoDefault);
  void OnKeyUp(QObject* Sender, quint16& Key, TShiftState Shift);
  void OnMouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void OnDblClick(QObject* Sender);
  void OnAdvancedHeaderDraw(TVTHeader* Sender, QPainter* Canvas, int Column, const QRect& Rect);
  void OnBeforeItemErase(TVirtualStringTree* Sender, QPainter* Canvas, PVirtualNode Node,
                         const QRect& ItemRect, QColor& ItemColor, TItemEraseAction& EraseAction);
  void OnHeaderClick(TVTHeader* Sender, const TVTHeaderHitInfo& HitInfo);
  void OnHeaderDrawQueryElements(TVTHeader* Sender, int Column, bool& ShowSortGlyph);
  void OnHeaderMouseDown(TVTHeader* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void OnIncrementalSearch(TVirtualStringTree* Sender, PVirtualNode Node, const QString& SearchText,
                           int& Result);
  void OnKeyDown(QObject* Sender, quint16& Key, TShiftState Shift);
  void OnKeyPress(QObject* Sender, QChar& Key);
  bool OnCanShowSortSubsets(QObject* Sender, TVirtualStringTree* Tv);
  bool OnCanSwitchVisible(QObject* Sender, TVirtualStringTree* Tv);
  void OnGroupColumnClick(QObject* Sender, TVirtualStringTree* Tv, int Column);

  // The header click with its modifiers.
  void DoTvHeaderClickEx(TVTHeader* Sender, int Column, TMouseButton Button, TShiftState Shift, int X, int Y);
  // The key commands; a handled key becomes 0. NodeHeightChanged hears of every node whose
  // height a command changed.
  void HandleKeyDown(TVirtualStringTree* Tv, quint16& Key, TShiftState Shift,
                     const std::function<void(PVirtualNode)>& NodeHeightChanged = nullptr);

 private:
  void plainToggle(TVirtualStringTree* Tv, int Column, TShiftState Shift);
};

// The caption of a word of the framework's word list that the program supplies itself
// while the list is absent: 101 and 493 to 502.
QString TvWord(int Number);

// With no form given, the active window: when its focused control is the cell editor of a
// tree that is editing, cancels the edit, focuses the tree and answers true.
bool CancelTreeEditing(QWidget* Form = nullptr);
// Sorts again by the sort column, or by the stored subset last applied.
void ResortTree(TVirtualStringTree* Tv);
// Stores FixedColumn; fixed, the first visible column gets coFixed, unfixed, every column
// loses it. Nothing without a tree.
void SetFixedColumn(bool Fixed, TVirtualStringTree* Tv);

extern TTVGlobalEventHandler* TVGlobalEventHandler;
