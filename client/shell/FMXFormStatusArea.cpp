// The status area of the FMX main form, the dialogs it shows on behalf of the main window and
// the window services it offers.
#include <QFileInfo>
#include <QImageReader>
#include <QWidget>

#include "ComboPanelsUtils.h"
#include "ControlCheckerUtils.h"
#include "Cp1252.h"
#include "Defines.h"
#include "FMXForm.h"
#include "FlyingFrm.h"
#include "FmxShapes.h"
#include "GlyphFolder.h"
#include "HCControlsUtils.h"
#include "InputFrm.h"
#include "LangUtils.h"
#include "MailServerSocketUtils.h"
#include "MailServerTblUtils.h"
#include "MyControlsImages.h"
#include "MyControlsProgress.h"
#include "MyControlsUtils.h"
#include "MyEventHandlerUtils.h"
#include "ShowMessageFrm.h"
#include "TokenizerUtils.h"
#include "ViewInterfaces.h"
#include "YesNoFrm.h"

namespace {

constexpr TAlphaColor kBlack = 0xFF000000;
constexpr TAlphaColor kRed = 0xFFFF0000;

// Label and pattern alternate, separated by bars, so each entry needs both parts. The compiler
// joins the two literals, which is why the first one ends in a blank: "GIF Files " and "(*.gif)"
// become one label.
constexpr char kPictureFilter[] =
    "All Files (*.*)|*.*|PNG Files (*.png)|*.png|BMP Files (*.bmp)|*.bmp|JPG Files (*.jpg)|*.jpg|GIF Files "
    "(*.gif)|*.gif";

// Loads the glyph into the image when its file exists and can be read; otherwise the image
// keeps the picture it had.
void LoadLamp(FmxImage* Image, const QString& Glyph) {
  const QString file = GlyphFile(Glyph);
  if (!QFileInfo(file).isFile()) return;
  const QImage picture = QImageReader(file).read();
  if (!picture.isNull()) Image->SetBitmap(picture);
}

// The lamp a socket entry holds, or nullptr.
FmxImage* LampOf(const TMailServerSocket* Entry) {
  // An entry stores its lamp as a widget, so the widget is mapped back to its control here. A
  // control that is not an image gives nullptr, which the caller treats as no lamp yet.
  return dynamic_cast<FmxImage*>(fmxControl(Entry->FMXImage.data()));
}

// The server table an entry's links serve.
TMailServers* ServersOf(const TMailServerSocket* Entry) {
  // The entry's own collection goes first; the global table serves only entries outside a
  // TMailServerSockets. Either may be null, so callers check the result before looking up a
  // server.
  if (auto* table = dynamic_cast<TMailServerSockets*>(Entry->Collection())) return table->Servers();
  return MailServers;
}

// All status texts share one label. The colour is set with each text, otherwise a normal message
// after an error would stay red.
void ShowBottomText(const QString& Text, TAlphaColor Color) {
  if (!BottomLabel) return;
  BottomLabel->SetFontColor(Color);
  BottomLabel->SetText(Text);
}

// Moves the open list of the registered combo panel and then of the registered combo
// rectangle by the window's move. With OnlyOnForm set, a registered combo that lies on another
// form ends the walk.
void MoveRegisteredCombos(FmxForm* OnlyOnForm, int Left, int Top, int LastLeft, int LastTop) {
  // The cast gives nullptr both when nothing is registered and when the registered object has
  // another type; either way the walk goes on to the rectangle.
  if (auto* panel = dynamic_cast<TComboPanel*>(ActiveComboPanel.Get())) {
    if (OnlyOnForm && GetParentForm(panel->RectangleEdit.data()) != OnlyOnForm) return;
    if (panel->frmFlying && panel->Expanded()) MoveFormBy(panel->frmFlying, Left, Top, LastLeft, LastTop);
  }
  if (auto* rectangle = dynamic_cast<TComboRectangle*>(ActiveComboRectangle.Get())) {
    if (OnlyOnForm && GetParentForm(rectangle) != OnlyOnForm) return;
    if (rectangle->frmFlying && rectangle->Expanded())
      MoveFormBy(rectangle->frmFlying, Left, Top, LastLeft, LastTop);
  }
}

// Both file questions: the form's one open dialog keeps its folder from question to question.
QString AskFileName(TFireMonkeyForm* Form, const QString& Filter, const QString& ExistFileName,
                    QObject* aEdit, const QString& DefaultDirectory) {
  // The dialog is created at the first question and then owned by the form.
  if (!Form->OpenDialog) Form->OpenDialog = std::make_unique<TOpenDialog>();
  TOpenDialog& dialog = *Form->OpenDialog;
  // Set for each question, because the shared dialog would otherwise still carry the picture
  // filter when any file may be chosen.
  dialog.Filter = Filter;
  // An empty default leaves the folder from the earlier question in place.
  if (!DefaultDirectory.isEmpty()) dialog.InitialDir = DefaultDirectory;
  dialog.FileName = ExistFileName;
  // A cancelled dialog returns an empty string and leaves the edit untouched, so callers must take
  // empty as "no choice".
  if (!dialog.Execute(Form)) return QString();
  // The edit is optional: with null or an object of another class the name is only returned.
  if (auto* edit = qobject_cast<FmxEdit*>(aEdit)) SetEditTextWithoutChange(edit, dialog.FileName, true);
  return dialog.FileName;
}

}  // namespace

// --- Creating the progress bar and the service lamp

void TFireMonkeyForm::CreateStatusAreaControls() {
  // Panel and lamp are tested separately, so a repeated call adds only what is missing. The panel
  // must come first because its rectangle is the parent of the service lamp and of the server
  // lamps.
  if (!ProgressPanel) {
    ProgressPanel = new TProgressPanel(this, BottomRectangle, 1000, 4, 200, 14, BottomRectangle->FillColor(),
                                       AccentColor);
    if (ProgressPanel->Rectangle) {
      ProgressPanel->Rectangle->SetMargins(0, 3, 10, 3);
      ProgressPanel->Rectangle->SetAlign(TAlignLayout::Right);
    }
    // A provisional range of 0 to 100; OnReadBytesStart replaces the maximum with the size of the
    // transfer.
    ProgressPanel->SetMin(0);
    ProgressPanel->SetMax(100);
    ProgressPanel->SetProgress(0);
  }
  FmxControl* bar = ProgressPanel->Rectangle.data();
  if (!ImageServiceConnected && bar) {
    // On a bar 200 wide the image starts at 180; the right alignment set below then decides its
    // place.
    ImageServiceConnected = CreateImage(this, bar, QString(), bar->Width() - 20, 0, 16, 16, 1);
    LoadLamp(ImageServiceConnected, QStringLiteral("bullet_ball_glass_red.png"));
    ImageServiceConnected->SetMargins(0, 0, 1, 0);
    ImageServiceConnected->SetAlign(TAlignLayout::Right);
    // FMX shows a control's hint through its parent's setting; here each lamp shows its own.
    ImageServiceConnected->SetShowHint(true);
    ImageServiceConnected->SetHint(LangText(QStringLiteral("keine Verbindung zum Dienst")));
    ImageServiceConnected->SetVisible(true);
  }
}

// --- Status text

void TFireMonkeyForm::OnShowUrl(TSender, const QString& URL) {
  ShowBottomText(URL, kBlack);
}

void TFireMonkeyForm::OnShowBottomText(TSender, const QString& Text) {
  ShowBottomText(Text, kBlack);
}

// The error stays in red until another text replaces it or OnCleanErrorDisplay empties the label.
void TFireMonkeyForm::OnIndyIMAPManagerOnError(TSender, const QString& aError) {
  ShowBottomText(aError, kRed);
}

void TFireMonkeyForm::OnCleanErrorDisplay(TSender) {
  ShowBottomText(QString(), kBlack);
}

// --- Progress

void TFireMonkeyForm::OnReadBytesStart(quint32 BufferSize) {
  if (!ProgressPanel) return;
  // The position goes back to 0 before the maximum changes, so an old position cannot lie beyond a
  // smaller new maximum.
  ProgressPanel->SetProgress(0);
  // The scale is in bytes, so positions need no conversion: with a buffer of 4096, position 1024
  // is a quarter of the bar.
  ProgressPanel->SetMax(BufferSize);
  ProgressPanel->SetVisible(true);
}

void TFireMonkeyForm::OnReadBytesRead(quint32 Position) {
  if (!ProgressPanel) return;
  ProgressPanel->SetProgress(Position);
}

// Only the position is reset. The panel stays visible and keeps its last maximum; the lamps sit on
// its rectangle.
void TFireMonkeyForm::OnReadBytesEnd() {
  if (!ProgressPanel) return;
  ProgressPanel->SetProgress(0);
}

void TFireMonkeyForm::ShowProgressBar() {
  if (!ProgressPanel) return;
  ProgressPanel->SetVisible(true);
}

// --- Lamps

void TFireMonkeyForm::UpdateServiceConnected(bool Connected) {
  if (!ImageServiceConnected) return;
  ImageServiceConnected->SetVisible(true);
  try {
    // If a glyph file is missing, LoadLamp keeps the old picture but the hint still changes, so
    // the text gives the current state.
    if (Connected) {
      LoadLamp(ImageServiceConnected, QStringLiteral("bullet_ball_green.png"));
      ImageServiceConnected->SetHint(LangText(QStringLiteral("mit Dienst verbunden")));
    } else {
      LoadLamp(ImageServiceConnected, QStringLiteral("bullet_ball_red.png"));
      ImageServiceConnected->SetHint(LangText(QStringLiteral("keine Verbindung zum Dienst")));
    }
  } catch (...) {
    // The lamp is decoration: a failure leaves it as it was.
  }
}

// Creates the entry's lamp at the first call and afterwards only repaints it, so callers need not
// know whether a lamp exists.
void TFireMonkeyForm::SetMailServerSocketAmpel(TMailServerSocket* MailServerSocket, bool Connected) {
  if (!MailServerSocket) return;
  FmxImage* lamp = LampOf(MailServerSocket);
  if (!lamp) {
    FmxControl* bar = ProgressPanel ? ProgressPanel->Rectangle.data() : nullptr;
    // Without a bar there is no parent for the lamp. FMXImage stays unset, so a later call tries
    // again.
    if (!bar) return;
    TMailServers* servers = ServersOf(MailServerSocket);
    MailServerSocket->MailServer =
        servers ? servers->MailServerOfID(MailServerSocket->MailServerID()) : nullptr;
    lamp = CreateImage(this, bar, QString(), bar->Width() - 20, 0, 16, 16, 1);
    lamp->SetMargins(0, 0, 1, 0);
    lamp->SetAlign(TAlignLayout::Right);
    lamp->SetShowHint(true);
    lamp->SetVisible(true);
    // This widget is the link between entry and lamp: LampOf finds the lamp through it, and the
    // double click finds the entry.
    MailServerSocket->FMXImage = lamp->Widget();
  }
  lamp->OnDblClick = [this](TSender Sender) { MailServerSocketImageOnDblClick(Sender); };

  const QString name = platform::fromCp1252(MailServerSocket->DisplayString());
  // The two halves are translated separately and the name is put between them untranslated.
  // Untranslated, a server shown as "mx1" gives "mit Server mx1 verbunden".
  auto hint = [&name](const char* Before, const char* After) {
    return LangText(QString::fromUtf8(Before)) + u' ' + name + u' ' + LangText(QString::fromUtf8(After));
  };
  // Connected is tested first, so an entry still marked as rejected shows green once it is
  // connected; the mark only decides between yellow and grey.
  if (Connected) {
    LoadLamp(lamp, QStringLiteral("bullet_ball_glass_green.png"));
    lamp->SetHint(hint("mit Server", "verbunden"));
  } else if (MailServerSocket->VomServerAbgelehnt) {
    LoadLamp(lamp, QStringLiteral("bullet_ball_glass_yellow.png"));
    lamp->SetHint(hint("Der Server", "hat die Verbindung abgelehnt"));
  } else {
    LoadLamp(lamp, QStringLiteral("bullet_ball_glass_grey.png"));
    lamp->SetHint(hint("Verbindung zum Server", "ist getrennt"));
  }
  FormResize(nullptr);
}

void TFireMonkeyForm::UpdateMailServerConnectionState(TMailServerSocket* MailServerSocket, bool Connected) {
  SetMailServerSocketAmpel(MailServerSocket, Connected);
}

void TFireMonkeyForm::UpdateMailServerConnectionStates(TSender) {
  if (!MailServerSockets) return;
  for (int i = 0; i < MailServerSockets->Count(); ++i) {
    TMailServerSocket* entry = MailServerSockets->GetItem(i);
    TMailServers* servers = ServersOf(entry);
    // The server is looked up anew on each pass, so the entry follows changes in the table; an ID
    // without a server gives nullptr.
    entry->MailServer = servers ? servers->MailServerOfID(entry->MailServerID()) : nullptr;
    // Only a completed handshake counts as connected; any other state shows yellow or grey.
    SetMailServerSocketAmpel(entry, entry->HandshakeState() == HandshakeStateOk);
  }
}

void TFireMonkeyForm::UpdateMailServerToMuchParticipants(const QByteArray& MailServerSocketID,
                                                         const QByteArray&) {
  if (!MailServerSockets) return;
  TMailServerSocket* entry = MailServerSockets->MailServerSocketOfID(MailServerSocketID);
  if (!entry) return;
  // Must be set before the lamp is updated, which reads it to choose yellow instead of grey.
  entry->VomServerAbgelehnt = true;
  SetMailServerSocketAmpel(entry, false);
}

void TFireMonkeyForm::MailServerSocketImageOnDblClick(TSender Sender) {
  // The cast is unchecked, so this handler may only be attached to FMX controls.
  auto* lamp = static_cast<FmxControl*>(Sender);
  if (!lamp || !lamp->Widget() || !MailServerSockets) return;
  // The lamp's entry: lamps go with their entries, so a lamp that takes a click has one.
  for (int i = 0; i < MailServerSockets->Count(); ++i) {
    TMailServerSocket* entry = MailServerSockets->GetItem(i);
    if (entry->FMXImage != lamp->Widget()) continue;
    // A second chance for an entry whose server was not found earlier. If it is still unknown, the
    // double click does nothing.
    if (!entry->MailServer) {
      TMailServers* servers = ServersOf(entry);
      entry->MailServer = servers ? servers->MailServerOfID(entry->MailServerID()) : nullptr;
    }
    if (entry->MailServer && MyEventHandler)
      MyEventHandler->EditMailServerProtocol(nullptr, entry->MailServer);
    return;
  }
}

// --- Dialogs on behalf of the main window

void TFireMonkeyForm::ShowInfo(const QByteArray& Text) {
  ShowMessageForm(platform::fromCp1252(Text), AccentColor, this, this);
}

bool TFireMonkeyForm::CanInstallUpdate(const QByteArray& Version) {
  const QString text =
      LangText(QStringLiteral("Es ist ein neues Update für Velmora-Mail vorhanden.")) +
      QStringLiteral("\r\n") + LangText(QStringLiteral("Möchten Sie jetzt die Installation durchführen?")) +
      QStringLiteral("\r\n") + LangText(QStringLiteral("Version")) + u' ' + platform::fromCp1252(Version);
  // Any answer other than mrYes counts as a refusal.
  return ShowYesNo(text, AccentColor, this, this) == mrYes;
}

void TFireMonkeyForm::OnAfterDeletePop3(TSender, int DeleteCount) {
  // Noun and verb are passed together because German changes both: "E-Mail wurde" for one,
  // "E-Mails wurden" for several.
  const QString text = CountWithNoun(DeleteCount, LangText(QStringLiteral("E-Mail wurde")),
                                     LangText(QStringLiteral("E-Mails wurden"))) +
                       u' ' + LangText(QStringLiteral("gelöscht"));
  ShowMessageForm(text, AccentColor, this, this);
}

QString TFireMonkeyForm::OnGetFileName(const QString& ExistFileName, QObject* aEdit,
                                       const QString& DefaultDirectory) {
  return AskFileName(this, QString(), ExistFileName, aEdit, DefaultDirectory);
}

QString TFireMonkeyForm::OnGetGraficFileName(const QString& ExistFileName, QObject* aEdit,
                                             const QString& DefaultDirectory) {
  return AskFileName(this, QString::fromLatin1(kPictureFilter), ExistFileName, aEdit, DefaultDirectory);
}

// --- Window services

bool TFireMonkeyForm::IsModalFormOpen() {
  // Climbs from the active form through its parents. The first modal dialog met decides: one of
  // the three listed kinds gives true, any other modal dialog gives false without looking further
  // up.
  for (QWidget* w = Fmx::activeForm(); w; w = w->parentWidget())
    if (qobject_cast<FmxModalDialog*>(w))
      return qobject_cast<TfrmYesNo*>(w) || qobject_cast<TfrmShowMessage*>(w) || qobject_cast<TfrmInput*>(w);
  return false;
}

void TFireMonkeyForm::CheckFMXModal() {
  // The order matters when both are open: the yes/no form is raised last and so ends up in front
  // of the message.
  if (MessageFormOpen && frmShowMessage) kitdialogs::BringToFront(frmShowMessage);
  if (YesNoFormOpen && frmYesNo) kitdialogs::BringToFront(frmYesNo);
}

bool TFireMonkeyForm::IsComboPanelExpanded() {
  // Registration alone decides; combo rectangles are not considered.
  return ActiveComboPanel.Get() != nullptr;
}

void TFireMonkeyForm::OnWM_WINDOWPOSCHANGING(TSender, int Left, int Top, int LastLeft, int LastTop) {
  // Passing no form lifts the restriction, so combos on other forms move too.
  MoveRegisteredCombos(nullptr, Left, Top, LastLeft, LastTop);
}

void TFireMonkeyForm::WM_WINDOWPOSCHANGINGOnlyMainForm(TSender, int Left, int Top, int LastLeft,
                                                       int LastTop) {
  MoveRegisteredCombos(this, Left, Top, LastLeft, LastTop);
}

void TFireMonkeyForm::ApplicationOnDeactivate() {
  UnvisibleFleyingControls(nullptr);
}

int TFireMonkeyForm::GetControlsCount() {
  if (!ControlChecker) return 0;
  // Handed over before each count, so the checker works on this form's controls whatever parent it
  // had before.
  ControlChecker->ParentFMX = BaseRectangle()->Widget();
  return ControlChecker->GetControlsCount();
}

void TFireMonkeyForm::OnClickColor(TSender, quint32 aColor) {
  if (ViewMails) ViewMails->SetMultiListSelectedColor(aColor);
}
