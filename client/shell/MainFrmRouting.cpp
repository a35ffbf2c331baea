// What the main window does with input and window messages before the FMX form or a dialog
// host sees them: the keyboard routing of the whole application, the protocol entries, the
// window's moves and the application's deactivation.
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <vector>

#include "DialogHosts.h"
#include "FMXForm.h"
#include "FmxTypes.h"
#include "MainFrm.h"
#include "ProtocolUtils.h"
#include "VclUtils.h"

namespace {

// The protocol list is emptied when it already holds more than this many entries.
constexpr int kMaxProtocolItems = 5000;
// Presses routed at their ShortcutOverride and not yet seen as KeyPress; a press whose
// shortcut ran never arrives, so the list is bounded.
constexpr size_t kMaxMarks = 16;

// The dialog hosts that keep their keys; the first five have keyboard commands of their own.
const char* const kKeyHosts[] = {
    dialoghosts::EditMailMessage,  dialoghosts::EditMailServerProtocol, dialoghosts::ExportDateItems,
    dialoghosts::OrdnerAbonnieren, dialoghosts::ImportDateItems,
};
const char* const kQuietHosts[] = {
    dialoghosts::EditKontakt,  dialoghosts::Erinnerung,   dialoghosts::EditTermin, dialoghosts::ShowMail,
    dialoghosts::EditJunkItem, dialoghosts::AnswhereMail, dialoghosts::ShowVCard,
};

template <size_t N>
bool inheritsAny(const QObject* Object, const char* const (&Kinds)[N]) {
  for (const char* kind : Kinds)
    if (Object->inherits(kind)) return true;
  return false;
}

// The shift state at the time of routing: the press's own modifiers and the keyboard state.
TShiftState shiftStateOf(const QKeyEvent* Event) {
  TShiftState shift = Fmx::shiftState(Event->modifiers());
  if (IsKeyDown(Fmx::vk::Shift)) shift |= ssShift;
  if (IsKeyDown(Fmx::vk::Control)) shift |= ssCtrl;
  if (IsKeyDown(Fmx::vk::Menu)) shift |= ssAlt;
  return shift;
}

// The application's event filter. Qt sends each key press first as ShortcutOverride to the
// focus object, then tries the shortcuts, then delivers KeyPress; both also travel up to the
// parents. The press is routed once, at the ShortcutOverride that reaches the focus object
// (at its KeyPress when there was none), and marked so its KeyPress passes unrouted.
class TMessageRouter : public QObject {
 public:
  // Owned by the window as a member (no parent), so it goes before the window's widgets.
  explicit TMessageRouter(TfrmMain* Window) : FWindow(Window) {}
  ~TMessageRouter() override {
    // The entries go into the list directly again once the window is gone.
    if (FProtocolRoute && ProtocolManager) ProtocolManager->MainForm = nullptr;
  }
  bool FProtocolRoute = false;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::ApplicationDeactivate:
        if (Watched == QCoreApplication::instance()) FWindow->AppOnDeactivate();
        break;
      case QEvent::ShortcutOverride:
        if (Watched == QGuiApplication::focusObject()) return routeOverride(static_cast<QKeyEvent*>(Event));
        break;
      case QEvent::KeyPress:
        if (Watched == QGuiApplication::focusObject()) return routePress(static_cast<QKeyEvent*>(Event));
        break;
      default:
        break;
    }
    return false;
  }

 private:
  struct Mark {
    int Key;
    quint64 Time;
    bool Handled;
  };

  bool route(QKeyEvent* Event) {
    const quint16 key = Fmx::virtualKey(Event->key(), Event->modifiers());
    if (key == 0) return false;
    return FWindow->AppOnMessage(key, shiftStateOf(Event));
  }

  bool routeOverride(QKeyEvent* Event) {
    if (FMarks.size() >= kMaxMarks) FMarks.erase(FMarks.begin());
    // Marked before routing: a handler may run a modal loop that routes presses of its own.
    FMarks.push_back({Event->key(), Event->timestamp(), false});
    const bool handled = route(Event);
    if (handled) {
      for (size_t i = FMarks.size(); i-- > 0;)
        if (FMarks[i].Key == Event->key() && FMarks[i].Time == Event->timestamp()) {
          FMarks[i].Handled = true;
          break;
        }
      // Accepted: no shortcut runs; the KeyPress that follows is swallowed.
      Event->accept();
    }
    return handled;
  }

  bool routePress(QKeyEvent* Event) {
    for (size_t i = FMarks.size(); i-- > 0;)
      if (FMarks[i].Key == Event->key() && FMarks[i].Time == Event->timestamp()) {
        const bool handled = FMarks[i].Handled;
        FMarks.erase(FMarks.begin() + qsizetype(i));
        if (handled) Event->accept();
        return handled;
      }
    if (!route(Event)) return false;
    Event->accept();
    return true;
  }

  TfrmMain* FWindow;
  std::vector<Mark> FMarks;
};

}  // namespace

void TfrmMain::BindMessageRouting() {
  if (FMessageRouter) return;
  auto* router = new TMessageRouter(this);
  FMessageRouter.reset(router);
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(router);
  // Message 2024 of the protocol manager: a queued call on the main thread.
  if (ProtocolManager) {
    QPointer<TfrmMain> self(this);
    ProtocolManager->MainForm = [self](TProtocolClassPtr Entry) {
      if (self) self->WMProtocol(std::move(Entry));
    };
    router->FProtocolRoute = true;
  }
}

bool TfrmMain::AppOnMessage(quint16 Key, TShiftState Shift) {
  TFireMonkeyForm* form = FFireMonkeyForm;
  if (Key == Fmx::vk::Tab)
    return form && form->TabIsPressed(Shift.testFlag(ssCtrl), Shift.testFlag(ssShift), Shift.testFlag(ssAlt));

  QWidget* active = QApplication::activeWindow();
  if (active && (inheritsAny(active, kKeyHosts) || inheritsAny(active, kQuietHosts))) {
    if (inheritsAny(active, kKeyHosts))
      if (auto* host = qobject_cast<TDialogHostWindow*>(active)) host->HandleKey(Key, Shift);
    return false;
  }
  if (!form) return false;
  if (active &&
      (active->inherits(dialoghosts::EditSignatur) || active->inherits(dialoghosts::MailViewerTechnisch)))
    return false;
  if (active && active->inherits(dialoghosts::ColorPicker)) {
    if (auto* picker = qobject_cast<TDialogHostWindow*>(active)) picker->FormKeyDown(this, Key, Shift);
    return false;
  }
  form->WM_KEYDOWN(Key, Shift);
  return false;
}

void TfrmMain::AppOnDeactivate() {
  if (FFireMonkeyForm) FFireMonkeyForm->ApplicationOnDeactivate();
}

void TfrmMain::WMProtocol(TProtocolClassPtr Entry) {
  try {
    if (!FFireMonkeyForm || !Entry || !ProtocolManager) return;
    // The protocol view copies what it shows, so no row refers to an entry of the list.
    if (ProtocolManager->ProtocolItems().Count() > kMaxProtocolItems)
      ProtocolManager->ProtocolItems().Clear();
    if (TProtocolItem* item = ProtocolManager->AddItem(Entry)) FFireMonkeyForm->AddProtocol(item);
  } catch (const std::exception& E) {
    ProtocolManager->SendToMainThread(ptException,
                                      QStringLiteral("WndProc... ") + QString::fromUtf8(E.what()));
  }
}
