#pragma once
// The routines the VCL windows of the client use to place and style themselves: centring,
// Ctrl+Tab between pages or stay-on-top windows, the stay-on-top and MDI styles (an MDI
// child is a plain window here), stretching controls to the window's width, the program's
// standard fonts, and the bottom button bar of a dialog built from its actions.
//
// The screen's form list is the form registry in creation order; the main form is its first
// window, as the first form an application makes is its main form.
#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include "ActionManager.h"
#include "MenuManager.h"
#include "VclControls.h"

class QGroupBox;
class QWidget;

class TFormManager {
 public:
  // Layout values of the bottom bar.
  static constexpr int BarBorder = 12;
  static constexpr int BarEndSpace = 8;
  static constexpr int BarButtonGap = 4;
  static constexpr int BarDefaultButtonWidth = 96;
  // The bar's height and its distance from the window's bottom edge.
  static constexpr int BarHeight = 41;
  static constexpr int BarBottom = 51;

  // Placing. The offsets are not applied (every caller passes 0); a form larger than the
  // screen gets a negative edge.
  void CenterFormFromScreen(QWidget* aForm, int XOffset, int YOffset);
  void CenterForm(QWidget* aForm, int XOffset, int YOffset);
  void CenterFormFromMainForm(QWidget* aForm, int XOffset, int YOffset);
  void StretchControls(const QList<QWidget*>& ControlArray, int DefaulLeftBorder);
  void StretchGraficControls(const QList<QWidget*>& ControlArray, int DefaulLeftBorder);

  // Window styles.
  // Stay-on-top when the Boolean "StayOnTop" of the window's settings file (IniFileName, else
  // the form's name) is set; any failure leaves the window as it is.
  void CheckStayOnTopMode(QWidget* aForm, bool Local, const QString& IniFileName);
  void CheckStayOnTopModeEx(QWidget* aForm, bool StayOnTop, bool ElseMDI);
  void ToggleWindowFormStyle(QWidget* aForm);
  // There is no MDI frame, so every MDI child gets AlternateFormStyle.
  void CheckCanMDI(QWidget* aForm, TFormStyle AlternateFormStyle);
  void SetMDIMainFormColor(QWidget* aForm, const QColor& aColor);

  // Ctrl+Tab: the next page (previous with Shift) of the page control around the focused
  // control, wrapping; else, in a stay-on-top window, the next (previous) visible window.
  void HandleStrgTab(bool& Handled);

  // Fonts of the application fonts record: labels, group boxes and check boxes the label
  // font, bitmap buttons the button font, every other control with a font the edit font.
  void SetDefaultFormDesign(QWidget* aForm);
  // Bold for every edit, combo box, rich edit and date-time field.
  void SetControlsBold(QWidget* aForm);

  void CreateQuickHelpAction(QObject* Sender, TActionList* ActionList, TActionEvent OnExecute);
  // The first open form of the class or a subclass, in creation order.
  QWidget* FindForm(const QMetaObject& FormClass) const;
  template <class T>
  T* FindForm() const {
    return static_cast<T*>(FindForm(T::staticMetaObject));
  }
  bool IsModal(const QWidget* aForm) const;

  // Builds the bottom button bar of aForm from the actions (nullptr entries leave a gap) and
  // answers it: the actions that are none of the standard OK, take, close and cancel
  // actions run from the left, the others from the right.
  QGroupBox* CreateFormControlCenterGroupBox(QWidget* aForm, const QList<TActionEx*>& ActionList,
                                             QWidget* MoveTopComponent, QGroupBox* ExistParent,
                                             TMenuNotifyEvent OnPopupMenuBottomBarPopup,
                                             bool ShowDefaultButtons);

  // The quick-help action, made once.
  QPointer<TActionEx> actQuickHelp;
};

extern TFormManager* FormManager;
