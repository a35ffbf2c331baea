#pragma once
// The window kinds of the FMX side: the FMX form (a plain widget with a base rectangle, the
// focused control and the style book), pop-up forms, flying drop-down windows, frameless
// windows shaped to a rounded rectangle, and the base of the modal FMX dialogs.
//
// A form owned by another form but without a parent is a top-level window with the owner as
// its Qt parent: it dies with its owner. Windows are opaque: without a compositing manager
// transparent pixels show black, so rounded windows are shaped with a mask instead.
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>

#include "DialogTypes.h"
#include "FmxControl.h"

class FmxRectangle;
class FmxForm;

namespace Fmx {

// The platform's active FMX form: the FMX modal dialog that is the active modal widget, else
// the FMX form of the active window (the window itself or its central FMX form).
FmxForm* activeForm();
// The FMX form that Widget lies in (the widget itself when it is one), or nullptr.
FmxForm* parentForm(QWidget* Widget);

// Keeps Window frameless and shaped to a rectangle with rounded corners of the given radius,
// following every resize. The window stays opaque.
void setRoundedShape(QWidget* Window, float Radius);
// The mask setRoundedShape uses for a window of the given size.
QRegion roundedMask(const QSize& Size, float Radius);

}  // namespace Fmx

class FmxForm : public QWidget {
  Q_OBJECT
 public:
  // Without a parent the form is a window of its own and enters the form registry.
  explicit FmxForm(QWidget* Parent = nullptr, Qt::WindowFlags Flags = {});
  ~FmxForm() override;

  // The form's background, a rectangle that covers the whole form; FMX parts that belong to
  // the form as a whole (overlays, the view frames) are its children.
  FmxRectangle* BaseRectangle() const { return m_base; }
  // The FMX control that has the focus inside this form, or nullptr.
  FmxControl* Focused() const;
  // The form's style book: the StyleLookup names its controls may use (FmxStyleBook's).
  QStringList StyleBookNames() const;

  std::function<void(FmxForm* Sender)> OnShow;
  std::function<void(FmxForm* Sender)> OnResize;
  // Runs when the form is asked to close; setting CanClose to false keeps it open.
  std::function<void(FmxForm* Sender, bool& CanClose)> OnCloseQuery;
  // Runs when the form closes (before a form that is deleted on close goes).
  std::function<void(FmxForm* Sender)> OnClose;

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  FmxRectangle* m_base;
};

// A pop-up form (date, colour and combo pop-ups, pop-up helpers, the side bar's menu): closes
// on a click outside, when its anchor is destroyed and by Close(); it is deleted when it
// closes, after its close handler has run.
class FmxPopupForm : public FmxForm {
  Q_OBJECT
 public:
  // Owner: the window the pop-up belongs to (its Qt parent); it dies with it.
  explicit FmxPopupForm(QWidget* Owner);

  // Places the pop-up at the anchor's global bottom-left plus Offset and watches the anchor:
  // the pop-up closes when the anchor is destroyed.
  void PlaceAt(QWidget* Anchor, const QPointF& Offset = QPointF());
  QWidget* Anchor() const { return m_anchor; }
  // Shows the pop-up at its place.
  void Popup();

 private:
  QPointer<QWidget> m_anchor;
  QMetaObject::Connection m_anchorWatch;
};

// The flying drop-down window: a tool window that stays on top, has no taskbar entry and never
// takes the focus, so typing stays in the edit that opened it. A height of 0 hides it.
class FmxFlyingForm : public FmxForm {
  Q_OBJECT
 public:
  explicit FmxFlyingForm(QWidget* Owner);

  // Top-left at the anchor's global bottom-left moved up one pixel, the anchor's width.
  void PlaceBelow(QWidget* Anchor);
  // The height of the open list; 0 hides the window, any other height shows it.
  int FormHeight() const { return m_formHeight; }
  void SetFormHeight(int Value);
  // Moves an open window along with the window it belongs to.
  void MoveFormBy(const QPoint& Delta);

 private:
  int m_formHeight = 0;
};

class FmxModalDialog;

namespace Fmx {
// One process-wide answerer of the modal FMX dialogs (for tests): when set, every modal dialog
// calls it with itself once it is shown and modal; the answerer acts as a user would or sets
// a modal result. Without one (the program) nothing changes. An exception that leaves the
// answerer ends the dialog, and ShowModal throws it on once the dialog's loop has ended.
void setModalAnswerer(std::function<void(FmxModalDialog&)> Answerer);
}  // namespace Fmx

// The base of the modal FMX dialogs: a frameless dialog, centred on the screen when shown,
// whose ShowModal answers the modal result.
class FmxModalDialog : public QDialog {
  Q_OBJECT
 public:
  explicit FmxModalDialog(QWidget* Parent = nullptr);
  ~FmxModalDialog() override;

  // The dialog's FMX content, covering the whole dialog.
  FmxForm* Form() const { return m_form; }
  // Runs the dialog and answers its modal result (mrNone when it was closed otherwise, also
  // when it was destroyed meanwhile with its owner). An exception raised inside the dialog
  // (FailWith) is thrown on from here.
  int ShowModal();
  int ModalResult() const { return result(); }
  // Ends a running dialog with the result; mrNone does nothing.
  void SetModalResult(int Value);

  // What an answerer reads of the dialog: its kind (the dialog's class name, "TfrmYesNo", ...),
  // the text it shows, the default it offers, the buttons it made (the widgets to click, in
  // the order they were made) and its edit. Empty where a kind of dialog has none.
  QString DialogKind() const;
  virtual QString DialogText() const { return QString(); }
  virtual QString DialogDefault() const { return QString(); }
  virtual QList<QWidget*> DialogButtons() const { return {}; }
  virtual QWidget* DialogEdit() const { return nullptr; }

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  // Ends the dialog because of an exception raised inside it (in a handler of its own, while
  // it is shown, or by the answerer); ShowModal throws it once the dialog's loop has ended.
  // The end is posted, so that it also works before the loop has started.
  void FailWith(std::exception_ptr Error);

 private:
  void CenterOnScreen();

  FmxForm* m_form;
  bool m_answered = false;
  std::exception_ptr m_error;
};
