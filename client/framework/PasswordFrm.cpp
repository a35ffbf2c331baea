/*
 * Builds a modal password dialog in code, without a designer form, and decides when its OK action
 * may be used. Callers set the mode, the texts and the known password first and then call
 * ShowModal, which lays the dialog out for the mode and runs it. From then on each text change
 * goes through CheckOk, which copies the entry into ReturnPassword and enables or disables
 * actTake. Both ways to accept, the action and the Enter key caught by the event filter, depend on
 * that enabled state, so the rules for an acceptable entry stand in one place.
 */
#include "PasswordFrm.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <utility>

#include "ActionManager.h"
#include "CryptUtils.h"
#include "DialogTypes.h"
#include "FmxTypes.h"
#include "FormManagerUtils.h"
#include "FormRegistry.h"
#include "ImageManagerUtils.h"
#include "LangUtils.h"
#include "VclControls.h"

namespace {

// A local static is built on first use, so the answerer can be set at any time; an empty function
// counts as none.
std::function<void(TfrmPassword&)>& modalAnswerer() {
  static std::function<void(TfrmPassword&)> answerer;
  return answerer;
}

constexpr int MinimumPasswordLength = 8;

// The length as the user sees it: a character outside the BMP is one, not two UTF-16 units.
qsizetype characterCount(const QString& Text) {
  // UTF-16 stores an emoji as two units; four of them give size() 8 but count as 4 here and stay
  // below the minimum.
  return Text.toUcs4().size();
}

QLineEdit* passwordEdit(QWidget* Parent, int Top) {
  auto* edit = new QLineEdit(Parent);
  edit->setGeometry(8, Top, 311, 24);
  edit->setEchoMode(QLineEdit::Password);
  // The masking character is "*", not the style's bullet.
  edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
  SetVclAnchors(edit, TAnchors(akLeft) | akTop | akRight);
  return edit;
}

}  // namespace

TfrmPassword::TfrmPassword(QWidget* AOwner) : QDialog(AOwner) {
  FormRegistry::Register(this);
  setObjectName(QStringLiteral("frmPassword"));
  setWindowTitle(QStringLiteral("Passwort erforderlich"));
  SetFormBorderStyle(this, TFormBorderStyle::bsDialog);
  setFont(Fmx::vclFont(QStringLiteral("Verdana"), -13));
  resize(DesignedClientWidth, DesignedClientHeight);

  GroupBox1 = new QGroupBox(this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(8, 8, 327, 139);
  SetVclAnchors(GroupBox1, TAnchors(akLeft) | akTop | akRight | akBottom);
  Label1 = new QLabel(QStringLiteral("Bitte Passwort eingeben:"), GroupBox1);
  Label1->move(8, 16);
  Edit1 = passwordEdit(GroupBox1, 36);
  Label2 = new QLabel(QStringLiteral("Passwort wiederholen:"), GroupBox1);
  Label2->move(8, 80);
  Edit2 = passwordEdit(GroupBox1, 100);
  // Either edit can make the pair equal or unequal, so both feed CheckOk.
  for (QLineEdit* edit : {Edit1, Edit2}) {
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textChanged, this, &TfrmPassword::CheckOk);
  }

  ActionList1 = new TActionList(this);
  ActionList1->Images = SharedImageList;
  actCancel = ActionManager->CreateCancelAction(
      this, ActionList1, [this](QObject*) { done(mrCancel); }, QString(), false, -1);
  actTake = ActionManager->CreateTakeAction(
      this, ActionList1, [this](QObject*) { done(mrOk); }, QString(), false, -1);
  // The standard captions stay empty in the client; blank buttons would leave the user to
  // guess which one is OK. Tag 99 keeps them in the bar's right run as standard actions.
  const std::pair<TActionEx*, const char*> captions[] = {{actCancel, "Abbrechen"}, {actTake, "OK"}};
  // A caption that the action manager has already supplied is kept, and its Tag too.
  for (const auto& [action, caption] : captions) {
    if (!action->text().isEmpty()) continue;
    action->setText(LangText(QString::fromUtf8(caption)));
    action->setProperty("Tag", 99);
  }
  FormManager->CreateFormControlCenterGroupBox(this, {actCancel, actTake}, GroupBox1, nullptr, nullptr,
                                               false);
}

TfrmPassword::~TfrmPassword() = default;

void TfrmPassword::SetModalAnswerer(std::function<void(TfrmPassword&)> Answerer) {
  modalAnswerer() = std::move(Answerer);
}

// FormShow sets the final size, so it must run before the centring. Clearing m_answered lets the
// answerer act again when the same dialog is run a second time.
int TfrmPassword::ShowModal() {
  FormShow();
  FormManager->CenterFormFromScreen(this, 0, 0);
  setResult(mrNone);
  m_answered = false;
  return exec();
}

void TfrmPassword::FormShow() {
  if (WritePassword) {
    Edit1->setText(ExistPassword);
    Edit2->setText(ExistPassword);
  }
  Label1->setText(Description);
  Label1->adjustSize();
  const bool twice = PasswordMode == TPasswordMode::PasswordModeNew;
  Label2->setVisible(twice);
  Edit2->setVisible(twice);
  // The window heights include the frame: 235 - 28 leaves 207 for two edits, 177 - 28 leaves 149
  // for one.
  resize(DesignedClientWidth, (twice ? 235 : 177) - FrameHeight);
  RealignVclAnchors(this);
  // Setting an unchanged text emits no signal, and the mode may differ from the last run, so the
  // check is made explicitly.
  CheckOk();
}

void TfrmPassword::CheckOk() {
  // Taken over on every change, acceptable or not; the caller must look at the modal result before
  // using it.
  ReturnPassword = Edit1->text();
  bool ok = false;
  switch (PasswordMode) {
    case TPasswordMode::PasswordModeNew:
      // Two empty edits pass, which allows an empty new password; seven equal characters do not.
      ok = Edit1->text() == Edit2->text() &&
           (Edit1->text().isEmpty() || characterCount(Edit1->text()) >= MinimumPasswordLength);
      break;
    case TPasswordMode::PasswordModeExist:
      ok = SameSecret(Edit1->text().toUtf8(), ExistPassword.toUtf8());
      break;
    case TPasswordMode::PasswordModeTry:
      ok = characterCount(Edit1->text()) >= MinimumPasswordLength;
      break;
  }
  actTake->setEnabled(ok);
}

void TfrmPassword::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  if (m_answered || !modalAnswerer()) return;
  // Set before the timer fires, so a further show event in the same run queues no second answer.
  m_answered = true;
  // The answerer acts once the dialog runs its own event loop, as a user would.
  QTimer::singleShot(0, this, [this] {
    // Checked again because the dialog may have closed, or the answerer may have been removed,
    // before the timer fired.
    if (isVisible() && modalAnswerer()) modalAnswerer()(*this);
  });
}

bool TfrmPassword::eventFilter(QObject* Watched, QEvent* Event) {
  if ((Watched == Edit1 || Watched == Edit2) && Event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Swallowed, so neither the dialog nor the desktop answers it with a default or a beep.
      if (actTake->isEnabled()) done(mrOk);
      // Also swallowed while OK is disabled: the key then does nothing and the dialog stays open.
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}
