/*
 * Asks the user things (messages, text, files, folders, fonts) through one replaceable service.
 * DialogService::Current hands out the installed service and makes the Qt one when there is none;
 * Install swaps it. QtDialogService shows real dialogs with German labels, while
 * AnsweringDialogService shows nothing, records each question and takes its answers from a script.
 * Both use the same rule for a message box closed without a button. The queries share one
 * contract: false means cancelled, and the caller's value is then left as it was.
 */
#include "DialogService.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

namespace {

std::unique_ptr<DialogService>& installed() {
  static std::unique_ptr<DialogService> service;
  return service;
}

// One row ties a VCL button to its label, the modal result callers get and the role by which Qt
// places it.
struct ButtonKind {
  TMsgDlgBtn Button;
  const char* Text;
  int Result;
  QMessageBox::ButtonRole Role;
};

// VCL's order of the buttons, their German texts and modal results.
constexpr ButtonKind kButtons[] = {
    {mbYes, "Ja", mrYes, QMessageBox::YesRole},
    {mbNo, "Nein", mrNo, QMessageBox::NoRole},
    {mbOK, "OK", mrOk, QMessageBox::AcceptRole},
    {mbCancel, "Abbrechen", mrCancel, QMessageBox::RejectRole},
    {mbAbort, "Abbrechen", mrAbort, QMessageBox::RejectRole},
    {mbRetry, "Wiederholen", mrRetry, QMessageBox::AcceptRole},
    {mbIgnore, "Ignorieren", mrIgnore, QMessageBox::AcceptRole},
    {mbAll, "Alle", mrAll, QMessageBox::AcceptRole},
    {mbNoToAll, "Alle nein", mrNoToAll, QMessageBox::NoRole},
    {mbYesToAll, "Alle ja", mrYesToAll, QMessageBox::YesRole},
    {mbHelp, "Hilfe", mrHelp, QMessageBox::HelpRole},
    {mbClose, "Schließen", mrClose, QMessageBox::RejectRole},
};

// What closing a box without a button answers: Cancel, else No, else the only button's result.
int escapeResult(TMsgDlgButtons Buttons) {
  if (Buttons.testFlag(mbCancel)) return mrCancel;
  if (Buttons.testFlag(mbNo)) return mrNo;
  if (Buttons.testFlag(mbOK)) return mrOk;
  // Table order decides here: Retry with Ignore answers mrRetry. An empty set falls through to
  // mrCancel, but the callers replace it by OK beforehand.
  for (const ButtonKind& b : kButtons)
    if (Buttons.testFlag(b.Button)) return b.Result;
  return mrCancel;
}

void germanLabels(QFileDialog& Dialog, bool Save) {
  // Comes first because Qt wants this option set before other properties of the dialog; the labels
  // are meant for Qt's own dialog, which a native one may not follow.
  Dialog.setOption(QFileDialog::DontUseNativeDialog);
  Dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Suchen in:"));
  Dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Dateiname:"));
  Dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Dateityp:"));
  Dialog.setLabelText(QFileDialog::Accept, Save ? QStringLiteral("Speichern") : QStringLiteral("Öffnen"));
  Dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Abbrechen"));
}

bool runFileDialog(QFileDialog& Dialog, QStringList& Chosen) {
  if (Dialog.exec() != QDialog::Accepted) return false;
  Chosen = Dialog.selectedFiles();
  // True promises at least one entry, which is why the callers can use first() without a test. On
  // cancel Chosen is not touched.
  return !Chosen.isEmpty();
}

}  // namespace

DialogService::~DialogService() = default;

DialogService& DialogService::Current() {
  auto& service = installed();
  // The default is made on first use, so a service installed earlier keeps it from being created.
  // The reference given out ends with the service, so fetch it anew rather than keeping it across
  // Install.
  if (!service) service = std::make_unique<QtDialogService>();
  return *service;
}

std::unique_ptr<DialogService> DialogService::Install(std::unique_ptr<DialogService> Service) {
  auto& service = installed();
  std::unique_ptr<DialogService> previous = std::move(service);
  // Null puts a fresh Qt service in place, so the slot is not left empty. The previous service may
  // be null when none was used yet; passing that back later works for the same reason.
  service = Service ? std::move(Service) : std::make_unique<QtDialogService>();
  return previous;
}

void DialogService::ShowMessage(const QString& Text, QWidget* Parent) {
  // Goes through MessageDlg, so a scripted service records it like any other message. mtCustom
  // gives the application's name as title and no icon.
  MessageDlg(Text, TMsgDlgType::mtCustom, mbOK, Parent);
}

QString DialogService::InputBox(const QString& Caption, const QString& Prompt, const QString& Default,
                                QWidget* Parent) {
  // The query works on a copy. The caller cannot tell a cancelled box from one confirmed
  // unchanged, as both answer Default; InputQuery makes the difference visible.
  QString value = Default;
  return InputQuery(Caption, Prompt, value, Parent) ? value : Default;
}

// --- Qt dialogs

QString QtDialogService::Caption(TMsgDlgType Type) {
  // There is no default label, so compilers can warn when a new type is added without a caption.
  // mtCustom leaves the switch and takes the application's name.
  switch (Type) {
    case TMsgDlgType::mtWarning:
      return QStringLiteral("Warnung");
    case TMsgDlgType::mtError:
      return QStringLiteral("Fehler");
    case TMsgDlgType::mtInformation:
      return QStringLiteral("Information");
    case TMsgDlgType::mtConfirmation:
      return QStringLiteral("Bestätigen");
    case TMsgDlgType::mtCustom:
      break;
  }
  return QCoreApplication::applicationName();
}

QString QtDialogService::QtFilter(const QString& VclFilter) {
  // VCL lists description and patterns in turn, parted by "|"; Qt wants "description (patterns)"
  // joined by ";;". "Text|*.txt;*.log|All (*.*)|*.*" becomes "Text (*.txt *.log);;All (*.*)".
  const QStringList parts = VclFilter.split(QLatin1Char('|'));
  QStringList filters;
  // Steps over whole pairs: a last description without patterns is dropped, and an empty filter
  // gives an empty text.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // A description that already names its patterns ("PNG Files (*.png)") keeps its own.
    const QString named = QStringLiteral("(%1)").arg(patterns);
    if (parts[i].trimmed().endsWith(named))
      filters << parts[i].trimmed();
    else
      filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
  }
  return filters.join(QStringLiteral(";;"));
}

// Builds the box without showing it, so it can be looked at without blocking; MessageDlg runs it.
// The caller owns the result.
std::unique_ptr<QMessageBox> QtDialogService::BuildMessageBox(const QString& Text, TMsgDlgType Type,
                                                              TMsgDlgButtons Buttons, QWidget* Parent) {
  auto box = std::make_unique<QMessageBox>(Parent);
  box->setWindowTitle(Caption(Type));
  box->setText(Text);
  switch (Type) {
    case TMsgDlgType::mtWarning:
      box->setIcon(QMessageBox::Warning);
      break;
    case TMsgDlgType::mtError:
      box->setIcon(QMessageBox::Critical);
      break;
    case TMsgDlgType::mtInformation:
      box->setIcon(QMessageBox::Information);
      break;
    case TMsgDlgType::mtConfirmation:
      box->setIcon(QMessageBox::Question);
      break;
    case TMsgDlgType::mtCustom:
      break;
  }
  // Without a button of ours Qt would add its own OK, which carries no modalResult, and MessageDlg
  // would answer 0.
  if (!Buttons) Buttons = mbOK;
  bool first = true;
  // Buttons are added in table order, whatever order the caller named them in. For No and Yes,
  // "Ja" comes first and is the default, and "Nein" is the one Escape presses.
  for (const ButtonKind& kind : kButtons) {
    if (!Buttons.testFlag(kind.Button)) continue;
    QPushButton* button = box->addButton(QString::fromUtf8(kind.Text), kind.Role);
    // The result travels on the button itself, because exec() gives no VCL result for buttons with
    // custom texts. It also keeps Cancel and Abort apart, which share the label "Abbrechen".
    button->setProperty("modalResult", kind.Result);
    // The first button is the default, as in VCL.
    if (first) box->setDefaultButton(button);
    if (kind.Result == escapeResult(Buttons)) box->setEscapeButton(button);
    first = false;
  }
  return box;
}

int QtDialogService::MessageDlg(const QString& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                                QWidget* Parent) {
  std::unique_ptr<QMessageBox> box = BuildMessageBox(Text, Type, Buttons, Parent);
  box->exec();
  // Escape or the window's close button counts as a click on the escape button. Null remains for a
  // box that was closed in another way, and then the same rule supplies the answer.
  QAbstractButton* clicked = box->clickedButton();
  return clicked ? clicked->property("modalResult").toInt()
                 : escapeResult(Buttons ? Buttons : TMsgDlgButtons(mbOK));
}

bool QtDialogService::InputQuery(const QString& Caption, const QString& Prompt, QString& Value,
                                 QWidget* Parent) {
  QInputDialog dialog(Parent);
  dialog.setWindowTitle(Caption);
  dialog.setLabelText(Prompt);
  dialog.setTextValue(Value);
  dialog.setOkButtonText(QStringLiteral("OK"));
  dialog.setCancelButtonText(QStringLiteral("Abbrechen"));
  // Value changes only on OK. An empty text confirmed with OK is an answer too and returns true.
  if (dialog.exec() != QDialog::Accepted) return false;
  Value = dialog.textValue();
  return true;
}

bool QtDialogService::OpenFile(const QString& Caption, const QString& Directory, const QString& Filter,
                               QString& FileName, QWidget* Parent) {
  QStringList files;
  QFileDialog dialog(Parent, Caption, Directory, QtFilter(Filter));
  germanLabels(dialog, false);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // FileName goes in as the proposal and comes out as the choice. A proposal with an absolute path
  // also moves the dialog to its folder, away from Directory.
  if (!FileName.isEmpty()) dialog.selectFile(FileName);
  if (!runFileDialog(dialog, files)) return false;
  FileName = files.first();
  return true;
}

bool QtDialogService::OpenFiles(const QString& Caption, const QString& Directory, const QString& Filter,
                                QStringList& FileNames, QWidget* Parent) {
  QFileDialog dialog(Parent, Caption, Directory, QtFilter(Filter));
  germanLabels(dialog, false);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  // The caller's list is handed over directly: its old entries are not preselected, and a choice
  // replaces them all.
  return runFileDialog(dialog, FileNames);
}

bool QtDialogService::SaveFile(const QString& Caption, const QString& Directory, const QString& Filter,
                               QString& FileName, QWidget* Parent) {
  QStringList files;
  QFileDialog dialog(Parent, Caption, Directory, QtFilter(Filter));
  germanLabels(dialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // AnyFile admits names that do not exist yet. For an existing one Qt asks before overwriting,
  // and as no default suffix is set, the name comes back without an added extension.
  dialog.setFileMode(QFileDialog::AnyFile);
  if (!FileName.isEmpty()) dialog.selectFile(FileName);
  if (!runFileDialog(dialog, files)) return false;
  FileName = files.first();
  return true;
}

bool QtDialogService::SelectFolder(const QString& Caption, const QString& Root, QString& Folder,
                                   QWidget* Parent) {
  QStringList folders;
  // The folder chosen last wins over Root. Root is just the starting point and does not keep the
  // user from moving above it.
  QFileDialog dialog(Parent, Caption, Folder.isEmpty() ? Root : Folder);
  germanLabels(dialog, false);
  // Must follow germanLabels, which has just set this label to "Öffnen".
  dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Auswählen"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (!runFileDialog(dialog, folders)) return false;
  Folder = folders.first();
  return true;
}

bool QtDialogService::SelectFont(QFont& Font, QWidget* Parent) {
  // The current font is preselected, and it is replaced only when the dialog is accepted.
  QFontDialog dialog(Font, Parent);
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  dialog.setWindowTitle(QStringLiteral("Schriftart"));
  if (dialog.exec() != QDialog::Accepted) return false;
  Font = dialog.selectedFont();
  return true;
}

bool QtDialogService::CanAsk() const {
  // Widgets need a QApplication; under a plain QCoreApplication no dialog can be made.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  const QString platform = QGuiApplication::platformName();
  // These platforms draw nothing on a screen, so a modal dialog would wait for a user who cannot
  // see it.
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// --- answering service

QStringList AnsweringDialogService::Texts() const {
  // Keeps the order of asking and includes questions the script had no answer for. For file and
  // folder questions the text is the starting directory.
  QStringList texts;
  for (const DialogQuestion& q : m_questions) texts << q.Text;
  return texts;
}

bool AnsweringDialogService::Next(const DialogQuestion& Question, Answer& A) {
  // Recorded before the script is consulted, so a question without an answer can still be found
  // afterwards.
  m_questions.append(Question);
  if (m_script.isEmpty()) {
    ++m_unanswered;
    return false;
  }
  // Answers are used up strictly in order, without a check that they fit the kind of question, so
  // a script needs one entry for every dialog on the way. With one answer and two questions the
  // second returns false and m_unanswered becomes 1.
  A = m_script.takeFirst();
  return true;
}

int AnsweringDialogService::MessageDlg(const QString& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                                       QWidget*) {
  DialogQuestion q;
  q.QuestionKind = DialogQuestion::Kind::Message;
  q.Caption = QtDialogService::Caption(Type);
  q.Text = Text;
  q.Type = Type;
  // Stores the set a real box would show, so a call without buttons is recorded as OK.
  q.Buttons = Buttons ? Buttons : TMsgDlgButtons(mbOK);
  Answer a;
  // With the script used up, the message behaves as if the user had closed it. A scripted Result
  // is passed on without a check that its button was offered.
  return Next(q, a) ? a.Result : escapeResult(q.Buttons);
}

bool AnsweringDialogService::InputQuery(const QString& Caption, const QString& Prompt, QString& Value,
                                        QWidget*) {
  DialogQuestion q;
  q.QuestionKind = DialogQuestion::Kind::Input;
  q.Caption = Caption;
  q.Text = Prompt;
  q.Initial = Value;
  Answer a;
  // A used-up script and an answer that is not Accepted both count as cancelling. Next must run
  // first, since it records the question and fills the answer.
  if (!Next(q, a) || !a.Accepted) return false;
  Value = a.Text;
  return true;
}

bool AnsweringDialogService::OpenFile(const QString& Caption, const QString& Directory, const QString& Filter,
                                      QString& FileName, QWidget*) {
  // Filled by position: kind, caption, text, type, buttons, initial value, filter. The directory
  // takes the place of the text, so the order here must follow the fields of DialogQuestion.
  DialogQuestion q{
      DialogQuestion::Kind::OpenFile, Caption, Directory, TMsgDlgType::mtCustom, {}, FileName, Filter};
  Answer a;
  if (!Next(q, a) || !a.Accepted) return false;
  FileName = a.Text;
  return true;
}

bool AnsweringDialogService::OpenFiles(const QString& Caption, const QString& Directory,
                                       const QString& Filter, QStringList& FileNames, QWidget*) {
  // The initial value stays empty even if FileNames has entries, as the Qt dialog does not
  // preselect them either.
  DialogQuestion q{
      DialogQuestion::Kind::OpenFiles, Caption, Directory, TMsgDlgType::mtCustom, {}, QString(), Filter};
  Answer a;
  if (!Next(q, a) || !a.Accepted) return false;
  FileNames = a.Files;
  return true;
}

bool AnsweringDialogService::SaveFile(const QString& Caption, const QString& Directory, const QString& Filter,
                                      QString& FileName, QWidget*) {
  DialogQuestion q{
      DialogQuestion::Kind::SaveFile, Caption, Directory, TMsgDlgType::mtCustom, {}, FileName, Filter};
  Answer a;
  if (!Next(q, a) || !a.Accepted) return false;
  // The scripted name is taken as it is; no overwrite question is asked or recorded.
  FileName = a.Text;
  return true;
}

bool AnsweringDialogService::SelectFolder(const QString& Caption, const QString& Root, QString& Folder,
                                          QWidget*) {
  // Root is recorded as the text and the current folder as the initial value, so a test can check
  // both.
  DialogQuestion q{DialogQuestion::Kind::Folder, Caption, Root, TMsgDlgType::mtCustom, {}, Folder, QString()};
  Answer a;
  if (!Next(q, a) || !a.Accepted) return false;
  Folder = a.Text;
  return true;
}

bool AnsweringDialogService::SelectFont(QFont& Font, QWidget*) {
  // Only the family is recorded as the initial value, not size or style. The caption is the title
  // the Qt font dialog uses.
  DialogQuestion q{DialogQuestion::Kind::Font,
                   QStringLiteral("Schriftart"),
                   QString(),
                   TMsgDlgType::mtCustom,
                   {},
                   Font.family(),
                   QString()};
  Answer a;
  if (!Next(q, a) || !a.Accepted) return false;
  Font = a.Font;
  return true;
}

std::function<void(const QString&)> ShowMessageFiller() {
  return [](const QString& Text) {
    // Looked up on every call, not when the function is made, so a service installed later is used
    // as well.
    DialogService& service = DialogService::Current();
    // Without a display nobody could close the box.
    if (!service.CanAsk()) {
      // The text goes to stderr so that it is not lost, and the program runs on instead of
      // waiting.
      std::fprintf(stderr, "%s\n", Text.toLocal8Bit().constData());
      return;
    }
    service.ShowMessage(Text);
  };
}
