/*
 * Shows the state of the service (addresses, port, folders, free disk space, memory, connections)
 * with its daily log, and offers to restart it. UpdateView draws everything from the globals
 * ServiceOptions, ServiceValues and TagesProtokoll, throwing away the previous controls each time.
 * The constructor draws once with what is there and then requests all three through
 * MyEventHandler. TimerRefresh leads to the same rebuild 100 ms after it is started. No control
 * inside the scroll box survives a rebuild, so keep no pointer to one across UpdateView.
 */
#include "ViewServiceUtils.h"

#include <QTimer>

#include "Cp1252.h"
#include "Defines.h"
#include "FileUtils.h"
#include "FmxContainers.h"
#include "FmxForms.h"
#include "FmxShapes.h"
#include "HCControlsUtils.h"
#include "MyControlsUtils.h"
#include "MyEventHandlerUtils.h"
#include "ServiceOptionsUtils.h"
#include "ServiceValuesUtils.h"
#include "TagesProtokollTbl.h"
#include "YesNoFrm.h"

namespace {

constexpr int kYes = 6;
constexpr float kCaptionWidth = 200;
// A value stands 10 units right of its caption.
constexpr float kValueOffset = kCaptionWidth + 10;

// The records' 8-bit texts (paths, addresses, the log) are in the system code page.
QString Text8(const QByteArray& Text) {
  return platform::fromCp1252(Text);
}

QString SizeText(qint64 Size) {
  return DisplayFileSize(FileSizeNamesShort, FileSizeBaseNormal, Size);
}

}  // namespace

TViewService::TViewService(QObject* aOwner, FmxStyleBook* aStyleBook, FmxRectangle* aBaseRectangle,
                           FmxForm* aForm)
    : QObject(aOwner), Owner(aOwner), Form(aForm), BaseRectangle(aBaseRectangle), StyleBook(aStyleBook) {
  // Uses the client area if there is one, else the form's base rectangle; with neither, the frame
  // has no parent.
  FmxControl* host = ClientAreaRectangle
                         ? static_cast<FmxControl*>(ClientAreaRectangle)
                         : (aForm ? static_cast<FmxControl*>(aForm->BaseRectangle()) : nullptr);
  FrameRectangle = FmxRectangle::Create(host ? host->Widget() : nullptr);
  FFrameWidget = FrameRectangle->Widget();
  FFrameWidget->setObjectName(QStringLiteral("ViewService"));
  FrameRectangle->SetFillKind(TBrushKind::Solid);
  FrameRectangle->SetFillColor(0xFFFFFFFF);
  FrameRectangle->SetStrokeKind(TBrushKind::None);
  FrameRectangle->SetAlign(TAlignLayout::Client);
  FrameRectangle->OnClick = [](TSender Sender) {
    if (HCHelpControl) HCHelpControl->Click(Sender);
  };

  ScrollBox = CreateScrollBox(Owner, FrameRectangle, 0, 0, FrameRectangle->Width(), FrameRectangle->Height(),
                              [](TSender Sender, TMouseButton Button, TShiftState Shift, float X, float Y) {
                                if (HCHelpControl) HCHelpControl->MouseDown(Sender, Button, Shift, X, Y);
                              });
  ScrollBox->SetAlign(TAlignLayout::Client);
  ScrollBox->SetMargins(float(ViewLeftMargin), 0, 80, 50);

  // The timer repeats by its setting, but TimerRefreshTimer stops it at the first timeout, so one
  // start gives one rebuild. Starting it again while it runs begins the 100 ms anew.
  TimerRefresh = new QTimer(this);
  TimerRefresh->setInterval(100);
  TimerRefresh->setSingleShot(false);
  connect(TimerRefresh, &QTimer::timeout, this, [this] { TimerRefreshTimer(); });

  // What the client has now; the replies rebuild it as they arrive.
  UpdateView();
  // Without an event handler the view keeps showing what the first UpdateView found.
  if (MyEventHandler) {
    MyEventHandler->GetServiceOptions(this);
    MyEventHandler->GetServiceValues(this);
    MyEventHandler->GetTagesProtokoll(this);
  }
}

TViewService::~TViewService() {
  // The timer goes first, so no timeout can call UpdateView while the controls are being taken
  // down.
  delete TimerRefresh;
  TimerRefresh = nullptr;
  delete ButtonServiceNeuStarten;
  ButtonServiceNeuStarten = nullptr;
  // The frame holds every control of the view; it may have gone with the form already.
  delete FFrameWidget.data();
  FrameRectangle = nullptr;
  ScrollBox = nullptr;
  MemoProtokoll = nullptr;
}

void TViewService::SetVisible(bool Visible) {
  if (FFrameWidget) FrameRectangle->SetVisible(Visible);
}

void TViewService::TimerRefreshTimer() {
  TimerRefresh->stop();
  UpdateView();
}

// Replaces the whole content of the scroll box. The order matters: old controls are let go and
// their pointers cleared first, then the new ones are made and stored in the same members. After
// the destructor has cleared ScrollBox it does nothing.
void TViewService::UpdateView() {
  if (!ScrollBox) return;
  FmxControl* body = ScrollBox->Content();
  ScrollBox->BeginUpdate();
  try {
    // A reply may arrive while the restart question of the old button is open: the old body
    // goes when control returns to the loop, never under a running handler.
    if (ButtonServiceNeuStarten) ButtonServiceNeuStarten->deleteLater();
    // Cleared at once, although the old button lives until the event loop runs: the destructor or
    // another rebuild must not delete it a second time.
    ButtonServiceNeuStarten = nullptr;
    MemoProtokoll = nullptr;
    for (FmxControl* child : body->Controls()) {
      if (QWidget* widget = child->Widget()) {
        // The old widgets still exist until the event loop deletes them; hidden, they do not show
        // among the new ones at the same places.
        widget->hide();
        widget->deleteLater();
      }
    }

    auto label = [this, body](float X, float Y, float Width, const QString& Text) {
      CreateLabel(Owner, body, Text, X, Y, Width, QStringLiteral("Verdana"), 14, GrayTextColor, {},
                  TTextAlign::Leading, false, 0, 0);
    };
    auto line = [&label](float X, float Y, const QString& Caption, const QString& Value, float ValueWidth) {
      label(X, Y, kCaptionWidth, Caption);
      // In the left column a value starts at 210, in the right one, whose captions start at 400,
      // at 610.
      label(X + kValueOffset, Y, ValueWidth, Value);
    };
    // Either may be null before its reply has come. The texts are then empty and the numbers and
    // sizes are shown as 0, so a 0 can also mean not known yet.
    const TServiceOptions* options = ServiceOptions;
    const TServiceValues* values = ServiceValues;
    line(0, 20, QStringLiteral("IP-Adresse:"), options ? Text8(options->ServiceIP()) : QString(), 200);
    line(0, 44, QStringLiteral("Port:"), QString::number(options ? options->ServicePort() : 0), 200);
    line(0, 68, QStringLiteral("IP-Adresse im Internet:"), options ? Text8(options->InternetIP()) : QString(),
         200);
    line(0, 92, QStringLiteral("Freier Festplatten-Speicher:"), SizeText(values ? values->DiskSize : 0), 420);
    line(0, 116, QStringLiteral("Aloz. RAM-Speicher:"), SizeText(values ? values->MemorySize : 0), 420);
    label(0, 162, kCaptionWidth, QStringLiteral("Tagesprotokoll:"));
    line(400, 20, QStringLiteral("Verzeichnis des Dienstes:"),
         options ? Text8(options->ExePath()) : QString(), 500);
    line(400, 44, QStringLiteral("Verzeichnis der Datenbank:"),
         options ? Text8(options->DatabasePath()) : QString(), 500);
    line(400, 68, QStringLiteral("Max. Verbindungen:"),
         QString::number(options ? options->MaxConnections() : 0), 130);
    line(400, 92, QStringLiteral("Verbundene Arbeitsplätze:"),
         QString::number(values ? values->ClientsConnected : 0), 130);

    // The right edge, 1330 + 170 = 1500, is that of the log below, and the bottom edge, 142 + 32 =
    // 174, leaves 12 units above it. Change these numbers together with those of the memo.
    ButtonServiceNeuStarten = new TButtonControl(
        Owner, body, 1330, 142, 170, 32, QStringLiteral("Dienst neu starten"), AccentColor, AccentOverColor,
        0xFFFFFFFF, QStringLiteral("Verdana"), 13, {}, TTextAlign::Center,
        [this](TSender Sender) { ButtonServiceNeuStartenOnClick(Sender); }, false, QString());

    MemoProtokoll = CreateMemo(Owner, body, QString(), 0, 186, 1500, 600, QStringLiteral("Verdana"), 14,
                               0xFF000000, {}, false, nullptr, nullptr, false, 0, true, false, false);
    // The log is for reading; text typed here would be lost at the next rebuild.
    MemoProtokoll->SetReadOnly(true);
    MemoProtokoll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoProtokoll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  } catch (...) {
    // BeginUpdate needs its EndUpdate on this path too, or the scroll box would stay in its update
    // state after an exception.
    ScrollBox->EndUpdate();
    throw;
  }
  ScrollBox->EndUpdate();
  // The memo is new after each rebuild, so the log is set in full every time.
  if (MemoProtokoll) MemoProtokoll->setPlainText(TagesProtokoll ? Text8(TagesProtokoll->Text) : QString());
  // Each rebuild takes the user back to the top left corner, wherever he had scrolled to.
  ScrollBox->SetViewportPosition(QPointF(0, 0));
}

// The view may be freed while the question is open, so no member is used after it. The request
// goes out all the same once the user agrees, with a null pointer in place of the view.
void TViewService::ButtonServiceNeuStartenOnClick(TSender Sender) {
  Q_UNUSED(Sender);
  QPointer<TViewService> alive(this);
  const int answer = ShowYesNo(QStringLiteral("Dienst jetzt neu starten?"), AccentColor, Owner, Form);
  if (answer != kYes) return;
  if (MyEventHandler) MyEventHandler->RestartService(alive.data());
}

// The constructor takes its arguments in another order than Args lists them for the protocol view,
// and Args.ID is not used.
IViewService* CreateViewService(const TViewArgs& Args) {
  return new TViewService(Args.Owner, Args.StyleBook, Args.BaseRectangle, Args.Form);
}
