#pragma once
// The VCL Passwort dialog: one edit for a Passwort, a second one to repeat a new Passwort,
// and the bottom bar with OK and Cancel. OK is offered only while the entry is acceptable:
// a new Passwort typed twice alike and empty or at least 8 characters long; an existing one
// equal to the stored one (compared in constant time); a Passwort to try of at least 8
// characters. Enter in an edit closes with OK only then. Nothing entered is ever logged.
#include <QDialog>
#include <QString>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class TActionEx;
class TActionList;

enum class TPasswordMode { PasswordModeNew, PasswordModeExist, PasswordModeTry };

class TfrmPassword : public QDialog {
  Q_OBJECT
 public:
  // The designed client size; the window is 235 high with both edits and 177 with one, and
  // its frame takes the difference between the designed height and the client height.
  static constexpr int DesignedClientWidth = 345;
  static constexpr int DesignedClientHeight = 207;
  static constexpr int FrameHeight = 235 - DesignedClientHeight;

  // AOwner: the window active when the dialog is made.
  explicit TfrmPassword(QWidget* AOwner = nullptr);
  ~TfrmPassword() override;

  QGroupBox* GroupBox1;
  QLabel* Label1;
  QLineEdit* Edit1;
  QLabel* Label2;
  QLineEdit* Edit2;
  TActionList* ActionList1;
  TActionEx* actTake;
  TActionEx* actCancel;

  TPasswordMode PasswordMode = TPasswordMode::PasswordModeNew;
  QString Description;
  QString ExistPassword;
  QString ReturnPassword;
  // Pre-fills both edits with ExistPassword.
  bool WritePassword = false;

  // Prepares the dialog for its mode, runs it and answers the modal result.
  int ShowModal();

  // For tests: called with the dialog once it is shown and modal; the answerer acts as a user
  // would. Without one (the program) nothing changes.
  static void SetModalAnswerer(std::function<void(TfrmPassword&)> Answerer);

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FormShow();
  void CheckOk();

  bool m_answered = false;
};
