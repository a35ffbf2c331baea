// The dialog service: the answering service for tests, the German buttons and VCL results of
// the Qt message box, and the filler of the foundation's message hook.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>

#include "DialogService.h"
#include "ShellUtils.h"

namespace {

// Installs a service for one test and puts the Qt one back afterwards.
template <class Service>
struct Installed {
  // Points to the service that Install was given ownership of. It is valid only while that service
  // stays installed and must not be deleted here.
  Service* Instance;
  Installed() : Instance(new Service) { DialogService::Install(std::unique_ptr<DialogService>(Instance)); }
  // Being in the destructor, this also runs when a failed ASSERT leaves the test early, so the
  // scripted service does not carry over into later tests.
  ~Installed() { DialogService::Install(nullptr); }
};

// Keyed by button text, so the order of the buttons does not matter. Two buttons with the same
// text would collapse into one entry, and a button without the property counts as 0.
QMap<QString, int> ButtonResults(QMessageBox& Box) {
  QMap<QString, int> result;
  for (QAbstractButton* b : Box.buttons()) result.insert(b->text(), b->property("modalResult").toInt());
  return result;
}

}  // namespace

TEST(DialogService, AnsweringServiceReturnsTheScriptAndRecordsTheQuestions) {
  Installed<AnsweringDialogService> answering;
  AnsweringDialogService& service = *answering.Instance;
  // The answers are used up in the order they are queued, one per question. These five serve the
  // two message boxes, InputQuery, InputBox and OpenFile, so reordering the calls below would hand
  // a text answer to a message box.
  service.ScriptResult(mrYes);
  service.ScriptResult(mrNo);
  service.Script({mrOk, true, QStringLiteral("Entwürfe"), {}, QFont()});
  // The second field is false, which declines the question. InputBox has no success flag, so the
  // refusal shows only in the unchanged default "Alt".
  service.Script({mrOk, false, QString(), {}, QFont()});
  service.Script({mrOk, true, QStringLiteral("/tmp/a.txt"), {}, QFont()});

  DialogService& current = DialogService::Current();
  EXPECT_EQ(&current, &service);
  EXPECT_EQ(
      current.MessageDlg(QStringLiteral("Änderungen speichern?"), TMsgDlgType::mtConfirmation, mbYes | mbNo),
      mrYes);
  EXPECT_EQ(current.MessageDlg(QStringLiteral("Wirklich löschen?"), TMsgDlgType::mtWarning, mbYes | mbNo),
            mrNo);
  // The starting value is recorded as the question's Initial, and the accepted answer then
  // overwrites the variable.
  QString value = QStringLiteral("Neu");
  EXPECT_TRUE(current.InputQuery(QStringLiteral("Ordner"), QStringLiteral("Name:"), value));
  EXPECT_EQ(value, QStringLiteral("Entwürfe"));
  EXPECT_EQ(current.InputBox(QStringLiteral("Ordner"), QStringLiteral("Name:"), QStringLiteral("Alt")),
            QStringLiteral("Alt"));
  QString file;
  EXPECT_TRUE(current.OpenFile(QStringLiteral("Öffnen"), QStringLiteral("/tmp"), QString(), file));
  EXPECT_EQ(file, QStringLiteral("/tmp/a.txt"));
  // Past the script every question is cancelled.
  EXPECT_EQ(
      current.MessageDlg(QStringLiteral("Noch eine?"), TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel),
      mrCancel);
  // Without a Cancel button among the choices the fallback is mrNo, while the question before it,
  // which offers Cancel, yields mrCancel.
  EXPECT_EQ(current.MessageDlg(QStringLiteral("Ja oder nein?"), TMsgDlgType::mtConfirmation, mbYes | mbNo),
            mrNo);
  // Preset so that the check below can tell that a cancelled selection leaves the caller's
  // variable alone.
  QString folder = QStringLiteral("/tmp");
  EXPECT_FALSE(current.SelectFolder(QStringLiteral("Verzeichnis auswählen"), QString(), folder));
  EXPECT_EQ(folder, QStringLiteral("/tmp"));
  // Eight questions against five scripted answers leave three: the last two message boxes and the
  // folder selection.
  EXPECT_EQ(service.Unanswered(), 3);

  // An assertion, because the indexed reads below need the entries to exist.
  ASSERT_EQ(service.Questions().size(), 8);
  EXPECT_EQ(service.Questions()[0].Caption, QStringLiteral("Bestätigen"));
  EXPECT_EQ(service.Questions()[1].Caption, QStringLiteral("Warnung"));
  EXPECT_EQ(service.Questions()[1].Buttons, mbYes | mbNo);
  EXPECT_EQ(service.Questions()[2].Initial, QStringLiteral("Neu"));
  // For an input question the recorded text is the prompt "Name:", not the window caption
  // "Ordner".
  EXPECT_EQ(service.Texts().mid(0, 3),
            (QStringList{QStringLiteral("Änderungen speichern?"), QStringLiteral("Wirklich löschen?"),
                         QStringLiteral("Name:")}));
}

TEST(DialogService, TheMessageHookGoesThroughTheService) {
  Installed<AnsweringDialogService> answering;
  ShellManager->OnShowMessage = ShowMessageFiller();
  ShellManager->OnShowMessage(QStringLiteral("Diese Applikation kann nur einmal gestartet werden!"));
  // The hook has no result to inspect, so the recorded question is the evidence that the message
  // reached the installed service.
  ASSERT_EQ(answering.Instance->Questions().size(), 1);
  const DialogQuestion& q = answering.Instance->Questions()[0];
  EXPECT_EQ(q.Text, QStringLiteral("Diese Applikation kann nur einmal gestartet werden!"));
  // The explicit conversion turns the single flag into a set, the type that the question stores.
  EXPECT_EQ(q.Buttons, TMsgDlgButtons(mbOK));
}

TEST(DialogService, WithoutADisplayTheMessageGoesToTheErrorOutput) {
  // Offscreen nobody could close a box: the Qt service does not ask.
  ASSERT_FALSE(DialogService::Current().CanAsk());
  // Capturing has to begin before the filler runs. The check then searches for the message as a
  // part of the output, so other text around it does no harm.
  testing::internal::CaptureStderr();
  ShowMessageFiller()(QStringLiteral("Bitte starten Sie die Applikation neu!"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Bitte starten Sie die Applikation neu!"),
            std::string::npos);
}

TEST(DialogService, QtMessageBoxShowsGermanButtonsWithTheVclResults) {
  struct Case {
    TMsgDlgButtons Buttons;
    QMap<QString, int> Expected;
  };
  // The last case passes no buttons at all and still expects an OK button, so that a box can
  // always be answered.
  const Case cases[] = {
      {mbYes | mbNo, {{"Ja", mrYes}, {"Nein", mrNo}}},
      {mbYes | mbNo | mbCancel, {{"Ja", mrYes}, {"Nein", mrNo}, {"Abbrechen", mrCancel}}},
      {mbOK | mbCancel, {{"OK", mrOk}, {"Abbrechen", mrCancel}}},
      {mbOK, {{"OK", mrOk}}},
      {{}, {{"OK", mrOk}}},
  };
  for (const Case& c : cases) {
    // The box is only built and never executed, so its buttons can be examined without a display
    // or a user.
    auto box =
        QtDialogService::BuildMessageBox(QStringLiteral("Text"), TMsgDlgType::mtConfirmation, c.Buttons);
    // Whole maps are compared, so a surplus button fails as well as a missing one. On failure the
    // set is printed as its number.
    EXPECT_EQ(ButtonResults(*box), c.Expected) << int(c.Buttons);
  }
  auto box = QtDialogService::BuildMessageBox(QStringLiteral("Speichern?"), TMsgDlgType::mtConfirmation,
                                              mbYes | mbNo | mbCancel);
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Bestätigen"));
  EXPECT_EQ(box->text(), QStringLiteral("Speichern?"));
  // Enter presses the default button and Escape the escape button, so these checks fix which
  // answer each key gives. Both may be null, hence the assertions before the texts are read.
  ASSERT_NE(box->defaultButton(), nullptr);
  EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Ja"));
  ASSERT_NE(box->escapeButton(), nullptr);
  EXPECT_EQ(box->escapeButton()->text(), QStringLiteral("Abbrechen"));
  EXPECT_EQ(QtDialogService::Caption(TMsgDlgType::mtError), QStringLiteral("Fehler"));
}

TEST(DialogService, VclFiltersBecomeQtFilters) {
  // The input alternates description and patterns between bars. Each pair becomes one Qt entry
  // with spaces for semicolons, and double semicolons join the entries: "Bilder|*.png;*.jpg" turns
  // into "Bilder (*.png *.jpg)".
  EXPECT_EQ(QtDialogService::QtFilter(QStringLiteral("Texte|*.txt|Bilder|*.png;*.jpg|Alle|*.*")),
            QStringLiteral("Texte (*.txt);;Bilder (*.png *.jpg);;Alle (*.*)"));
  EXPECT_EQ(QtDialogService::QtFilter(QString()), QString());
  // Descriptions that already name their patterns keep them once.
  EXPECT_EQ(QtDialogService::QtFilter(
                QStringLiteral("All Files (*.*)|*.*|PNG Files (*.png)|*.png|Alt (*.gif)|*.bmp")),
            QStringLiteral("All Files (*.*);;PNG Files (*.png);;Alt (*.gif) (*.bmp)"));
}
