// The dialog manager's boxes through the answering dialog service, and the Passwort dialog
// driven with keys as a user would, through its answerer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "ActionManager.h"
#include "ButtonsEx.h"
#include "DialogService.h"
#include "DialogUtils.h"
#include "LanguageClas.h"
#include "PasswordFrm.h"
#include "ProtocolCapture.h"
#include "SpeicherManagerUtils.h"

namespace {

// Installs an answering dialog service for the test's lifetime.
class AnsweringScope {
 public:
  // The raw pointer is kept because Install takes ownership; through it a test scripts answers
  // before a box opens and reads the questions afterwards.
  AnsweringScope() : Service(new AnsweringDialogService) {
    m_previous = DialogService::Install(std::unique_ptr<DialogService>(Service));
  }
  // Puts the earlier service back. Service must not be used after this, and nested scopes have to
  // end in reverse order, or the wrong service is restored.
  ~AnsweringScope() { DialogService::Install(std::move(m_previous)); }
  AnsweringDialogService* Service;

 private:
  std::unique_ptr<DialogService> m_previous;
};

// Answers every Passwort dialog with the given steps; counts the dialogs and keeps what was
// seen while they ran.
class PasswortAnswers {
 public:
  // The lambda captures this, so the object must stay where it was built while it is installed.
  // Shown is raised before the steps run, so inside the steps of the first dialog it already reads
  // 1.
  explicit PasswortAnswers(std::function<void(TfrmPassword&)> Steps) {
    TfrmPassword::SetModalAnswerer([this, Steps](TfrmPassword& Dialog) {
      ++Shown;
      Steps(Dialog);
    });
  }
  // The answerer refers to this object, so it has to be removed before the object goes away.
  ~PasswortAnswers() { TfrmPassword::SetModalAnswerer(nullptr); }
  int Shown = 0;
};

// Notes the Enter key presses that get past the edits to the dialog.
class EnterWatch : public QObject {
 public:
  int Reached = 0;

 protected:
  // Returning false lets the event through, so the dialog behaves as if unwatched. Installed on
  // the dialog, the filter sees a key pressed in an edit only if the edit leaves it unaccepted and
  // Qt passes it up to the parents.
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(Event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) ++Reached;
    }
    return false;
  }
};

// Looks a button up by its action, so tests depend on neither caption nor position; null when the
// dialog has no button for the action.
TBitBtnEx* barButton(TfrmPassword& Dialog, QAction* Action) {
  for (auto* b : Dialog.findChildren<TBitBtnEx*>())
    if (b->Action() == Action) return b;
  return nullptr;
}

}  // namespace

TEST(DialogManagerBoxes, JaNeinBoxAnswersSixAndSeven) {
  AnsweringScope answers;
  answers.Service->ScriptResult(mrYes);
  answers.Service->ScriptResult(mrNo);
  EXPECT_EQ(DialogManager->JaNeinBox(QStringLiteral("Eintrag wirklich löschen?"), TMsgDlgType::mtWarning), 6);
  EXPECT_EQ(DialogManager->JaNeinBox(QStringLiteral("Eintrag wirklich löschen?"), TMsgDlgType::mtWarning), 7);
  ASSERT_EQ(answers.Service->Questions().size(), 2);
  const DialogQuestion& q = answers.Service->Questions().first();
  EXPECT_EQ(q.Text, QStringLiteral("Eintrag wirklich löschen?"));
  EXPECT_EQ(q.Type, TMsgDlgType::mtWarning);
  EXPECT_EQ(q.Buttons, TMsgDlgButtons(mbYes) | mbNo);
}

TEST(DialogManagerBoxes, TheOtherBoxesAndTheirButtons) {
  AnsweringScope answers;
  answers.Service->ScriptResult(mrAll);
  answers.Service->ScriptResult(mrCancel);
  EXPECT_EQ(DialogManager->JaNeinAlleAbbrechenBox(QStringLiteral("Alle?"), TMsgDlgType::mtConfirmation),
            mrAll);
  EXPECT_EQ(DialogManager->AenderungenSpeichernDialog(true), mrCancel);
  DialogManager->ShowWarning(QStringLiteral("Achtung"));
  DialogManager->ShowNoDragAndDrop();
  // Queued only after the two message boxes, which run without a scripted answer, so that this one
  // is there for the first input query.
  answers.Service->Script({mrOk, true, QStringLiteral("neu"), {}, QFont()});
  QString text = QStringLiteral("alt");
  EXPECT_TRUE(DialogManager->InputQueryBox(QStringLiteral("Name"), QStringLiteral("Neuer Name:"), text));
  EXPECT_EQ(text, QStringLiteral("neu"));
  // The script is empty by now. The query then counts as cancelled and leaves text at the value
  // taken from the query before.
  EXPECT_FALSE(DialogManager->InputQueryBox(QStringLiteral("Name"), QStringLiteral("Neuer Name:"), text));
  EXPECT_EQ(text, QStringLiteral("neu"));

  const QList<DialogQuestion>& q = answers.Service->Questions();
  ASSERT_EQ(q.size(), 6);
  EXPECT_EQ(q[0].Buttons, TMsgDlgButtons(mbYes) | mbNo | mbAbort | mbAll);
  // The word list is absent in the client: its words read "Language-Error".
  EXPECT_EQ(q[1].Text, Gw(LibL, 517));
  EXPECT_EQ(q[1].Type, TMsgDlgType::mtWarning);
  EXPECT_EQ(q[1].Buttons, TMsgDlgButtons(mbYes) | mbNo | mbCancel);
  EXPECT_EQ(q[2].Text, QStringLiteral("Achtung"));
  EXPECT_EQ(q[2].Type, TMsgDlgType::mtWarning);
  EXPECT_EQ(q[2].Buttons, TMsgDlgButtons(mbOK));
  EXPECT_EQ(q[3].Text, Gw(LibL, 518));
  EXPECT_EQ(q[4].QuestionKind, DialogQuestion::Kind::Input);
  EXPECT_EQ(q[4].Initial, QStringLiteral("alt"));
}

// First reads the layout of a dialog that was built but not run, then runs the two-edit and the
// one-edit mode and cancels both, noting the sizes while each is on screen.
TEST(PasswortDialog, ResourceValuesAndTheTwoHeights) {
  TfrmPassword dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Passwort erforderlich"));
  EXPECT_EQ(dialog.font().family(), QStringLiteral("Verdana"));
  EXPECT_EQ(dialog.font().pixelSize(), 13);
  EXPECT_EQ(dialog.Label2->text(), QStringLiteral("Passwort wiederholen:"));
  EXPECT_EQ(dialog.Edit1->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog.Edit1->geometry(), QRect(8, 36, 311, 24));
  EXPECT_EQ(dialog.Edit2->geometry(), QRect(8, 100, 311, 24));
  // The bar moved the group box to the top and sits below it.
  EXPECT_EQ(dialog.GroupBox1->geometry(), QRect(12, 12, 321, 207 - 71));
  auto* bar = qobject_cast<QGroupBox*>(dialog.findChildren<TBitBtnEx*>().first()->parentWidget());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->geometry(), QRect(12, 207 - 51, 321, 41));
  // OK left of Cancel, both in the right run; the tab order follows.
  TBitBtnEx* ok = barButton(dialog, dialog.actTake);
  TBitBtnEx* cancel = barButton(dialog, dialog.actCancel);
  ASSERT_TRUE(ok && cancel);
  // QRect::right() is left plus width minus one, hence the extra 1. In the 321 wide bar with 8
  // left free, Cancel ends at 312.
  EXPECT_EQ(cancel->geometry().right(), 321 - 8 - 1);
  EXPECT_EQ(ok->geometry().right(), cancel->geometry().left() - 4 - 1);
  EXPECT_EQ(ok->nextInFocusChain(), cancel);
  EXPECT_FALSE(ok->text().isEmpty());
  EXPECT_FALSE(cancel->text().isEmpty());

  // One slot per dialog, indexed by n, so exactly two dialogs may run before the arrays are read.
  int heights[2] = {0, 0};
  bool secondVisible[2] = {false, false};
  int bars[2] = {0, 0};
  int n = 0;
  PasswortAnswers answers([&](TfrmPassword& d) {
    heights[n] = d.height();
    secondVisible[n] = d.Edit2->isVisible();
    bars[n] = d.findChildren<TBitBtnEx*>().first()->parentWidget()->geometry().bottom();
    ++n;
    d.actCancel->trigger();
  });
  QString entered;
  EXPECT_FALSE(DialogManager->GetPasswort(QString(), entered, QStringLiteral("Neues Passwort:")));
  EXPECT_FALSE(DialogManager->TryPasswort(entered, QStringLiteral("Passwort:")));
  ASSERT_EQ(answers.Shown, 2);
  // The window is 235 high with both edits and 177 with one: its client 28 less.
  EXPECT_EQ(heights[0], 207);
  EXPECT_EQ(heights[1], 149);
  EXPECT_TRUE(secondVisible[0]);
  EXPECT_FALSE(secondVisible[1]);
  // Top plus height minus one: 156 + 41 - 1 = 196 for the tall dialog and 98 + 41 - 1 = 138 for
  // the short one, so the bar keeps its distance from the lower edge.
  EXPECT_EQ(bars[0], 207 - 51 + 41 - 1);
  EXPECT_EQ(bars[1], 149 - 51 + 41 - 1);
}

// Two empty edits are a valid new Passwort, the exception to the minimum of eight characters, and
// Enter in the first edit accepts them.
TEST(PasswortDialog, NewPasswortBothEmptyIsAcceptedAndReturnedEmpty) {
  bool enabled = false;
  QString label;
  PasswortAnswers answers([&](TfrmPassword& d) {
    enabled = d.actTake->isEnabled();
    label = d.Label1->text();
    QTest::keyClick(d.Edit1, Qt::Key_Return);
  });
  // Starts non-empty, so the empty result at the end shows that the call wrote to it.
  QString entered = QStringLiteral("vorher");
  EXPECT_TRUE(DialogManager->GetPasswort(QString(), entered, QStringLiteral("Neues Passwort:")));
  EXPECT_TRUE(enabled);
  EXPECT_EQ(label, QStringLiteral("Neues Passwort:"));
  EXPECT_EQ(entered, QString());
}

TEST(PasswortDialog, NewPasswortOfSevenIsRefusedEightAccepted) {
  int beeps = 0;
  GuiServices->SystemBeep = [&beeps] { ++beeps; };
  struct Step {
    const char* First;
    const char* Second;
    bool Enabled;
  };
  const Step steps[] = {
      {"abcdefg", "abcdefg", false},   // 7 characters
      {"abcdefgh", "abcdefg", false},  // not alike
      {"abcdefgh", "abcdefgX", false},
      {"abcdefgh", "abcdefgh", true},  // 8 alike
  };
  QList<bool> seen;
  EnterWatch watch;
  int stillOpen = 0;
  PasswortAnswers answers([&](TfrmPassword& d) {
    d.installEventFilter(&watch);
    // Types the pairs one after another into the same dialog. The first three must leave OK
    // disabled; the fourth is valid and stays in the edits for the Enter after the loop.
    for (const Step& s : steps) {
      d.Edit1->clear();
      d.Edit2->clear();
      QTest::keyClicks(d.Edit1, QString::fromLatin1(s.First));
      QTest::keyClicks(d.Edit2, QString::fromLatin1(s.Second));
      seen << d.actTake->isEnabled();
      if (!s.Enabled) {
        // Enter while OK is disabled does nothing: no result, nothing reaches the dialog.
        QTest::keyClick(d.Edit2, Qt::Key_Return);
        QTest::keyClick(d.Edit1, Qt::Key_Enter);
        // The bool adds 1 for a refused pair that left the dialog open without a result, so three
        // refused pairs give 3.
        stillOpen += d.isVisible() && d.result() == mrNone;
      }
    }
    QTest::keyClick(d.Edit2, Qt::Key_Return);
  });
  QString entered;
  EXPECT_TRUE(DialogManager->GetPasswort(QString(), entered, QStringLiteral("Neues Passwort:")));
  EXPECT_EQ(seen, (QList<bool>{false, false, false, true}));
  EXPECT_EQ(stillOpen, 3);
  EXPECT_EQ(watch.Reached, 0);
  EXPECT_EQ(beeps, 0);
  EXPECT_EQ(entered, QStringLiteral("abcdefgh"));
}

// The prefilled value has ten characters and is the same in both edits, so OK can be clicked
// without typing anything.
TEST(PasswortDialog, ANewPasswortStartsWithTheExistingOneInBothEdits) {
  QString first;
  QString second;
  PasswortAnswers answers([&](TfrmPassword& d) {
    first = d.Edit1->text();
    second = d.Edit2->text();
    QTest::mouseClick(barButton(d, d.actTake), Qt::LeftButton);
  });
  QString entered;
  EXPECT_TRUE(
      DialogManager->GetPasswort(QStringLiteral("vorhanden1"), entered, QStringLiteral("Passwort ändern:")));
  EXPECT_EQ(first, QStringLiteral("vorhanden1"));
  EXPECT_EQ(second, QStringLiteral("vorhanden1"));
  EXPECT_EQ(entered, QStringLiteral("vorhanden1"));
}

TEST(PasswortDialog, CheckPasswortOfAnEmptyPasswortShowsNothing) {
  // Would cancel a dialog if one did open, so the test would then fail on the result instead of
  // waiting for input.
  PasswortAnswers answers([](TfrmPassword& d) { d.actCancel->trigger(); });
  EXPECT_TRUE(DialogManager->CheckPasswort(QString(), QStringLiteral("Passwort:")));
  EXPECT_EQ(answers.Shown, 0);
}

// Types a prefix, a wrong last character, the right one and one character too many, which gives
// false, false, true, false. The first dialog then takes back the extra character and accepts; the
// second is left with Esc.
TEST(PasswortDialog, CheckPasswortOffersOkOnlyForTheRightOneAndLogsNoPasswort) {
  testsupport::ProtocolCapture protocol;
  const QString stored = QStringLiteral("Geheim-2026");
  QList<bool> seen;
  QString edit1AtStart;
  bool secondVisible = true;
  PasswortAnswers answers([&](TfrmPassword& d) {
    edit1AtStart = d.Edit1->text();
    secondVisible = d.Edit2->isVisible();
    QTest::keyClicks(d.Edit1, QStringLiteral("Geheim-202"));
    seen << d.actTake->isEnabled();
    QTest::keyClicks(d.Edit1, QStringLiteral("7"));
    seen << d.actTake->isEnabled();
    QTest::keyClick(d.Edit1, Qt::Key_Backspace);
    QTest::keyClicks(d.Edit1, QStringLiteral("6"));
    seen << d.actTake->isEnabled();
    QTest::keyClicks(d.Edit1, QStringLiteral("6"));
    seen << d.actTake->isEnabled();
    if (answers.Shown == 1) {
      QTest::keyClick(d.Edit1, Qt::Key_Backspace);
      QTest::keyClick(d.Edit1, Qt::Key_Return);
    } else {
      QTest::keyClick(d.Edit1, Qt::Key_Escape);
    }
  });
  EXPECT_TRUE(DialogManager->CheckPasswort(stored, QStringLiteral("Passwort:")));
  // The stored Passwort is never put into the edit.
  EXPECT_TRUE(edit1AtStart.isEmpty());
  EXPECT_FALSE(secondVisible);
  EXPECT_EQ(seen, (QList<bool>{false, false, true, false}));
  seen.clear();
  // Esc cancels.
  EXPECT_FALSE(DialogManager->CheckPasswort(stored, QStringLiteral("Passwort:")));
  EXPECT_EQ(answers.Shown, 2);
  for (const auto& e : protocol.entries) {
    // Looks for the first part of the stored Passwort, so a logged partial entry would be found as
    // well.
    EXPECT_FALSE(e.text.contains(QStringLiteral("Geheim"))) << e.text.toStdString();
  }
}

// Seven characters keep OK disabled and Enter without effect, so the dialog is still open for the
// eighth, after which Enter accepts.
TEST(PasswortDialog, TryPasswortNeedsEightCharacters) {
  QList<bool> seen;
  PasswortAnswers answers([&](TfrmPassword& d) {
    QTest::keyClicks(d.Edit1, QStringLiteral("1234567"));
    seen << d.actTake->isEnabled();
    QTest::keyClick(d.Edit1, Qt::Key_Return);
    QTest::keyClicks(d.Edit1, QStringLiteral("8"));
    seen << d.actTake->isEnabled();
    QTest::keyClick(d.Edit1, Qt::Key_Return);
  });
  QString entered;
  EXPECT_TRUE(DialogManager->TryPasswort(entered, QStringLiteral("Passwort:")));
  EXPECT_EQ(seen, (QList<bool>{false, true}));
  EXPECT_EQ(entered, QStringLiteral("12345678"));
}

// The minimum counts characters as the user sees them: a character outside the BMP (two UTF-16
// units) counts once, in both modes that check the length.
TEST(PasswortDialog, TheMinimumCountsCharactersNotUtf16Units) {
  // U+1F511 (key), two UTF-16 units each.
  const QString key = QString::fromUcs4(U"\U0001F511");
  struct Case {
    QString Text;
    bool Enabled;
  };
  // The first row would pass if UTF-16 units were counted, having 8 of them. The last has 10 units
  // but 6 + 2 = 8 characters and is accepted.
  const Case cases[] = {
      {key.repeated(4), false},                 // 8 units, 4 characters
      {key.repeated(7), false},                 // 14 units, 7 characters
      {key.repeated(8), true},                  // 8 characters
      {QStringLiteral("abcdef") + key, false},  // 8 units, 7 characters
      {QStringLiteral("abcdef") + key.repeated(2), true},
  };
  for (const bool tryMode : {false, true}) {
    QList<bool> seen;
    PasswortAnswers answers([&](TfrmPassword& d) {
      for (const Case& c : cases) {
        // Both edits get the same text, so in the mode with two edits the comparison cannot refuse
        // it and the length alone decides.
        d.Edit1->setText(c.Text);
        d.Edit2->setText(c.Text);
        seen << d.actTake->isEnabled();
      }
      d.actCancel->trigger();
    });
    QString entered;
    if (tryMode)
      DialogManager->TryPasswort(entered, QStringLiteral("Passwort:"));
    else
      DialogManager->GetPasswort(QString(), entered, QStringLiteral("Neues Passwort:"));
    ASSERT_EQ(seen.size(), int(std::size(cases))) << "try mode " << tryMode;
    for (size_t i = 0; i < std::size(cases); ++i)
      EXPECT_EQ(seen[int(i)], cases[i].Enabled) << "try mode " << tryMode << ", case " << i;
  }
}
