#pragma once
// Every message box, input box and file, folder or font question of the VCL side goes through
// one replaceable service: the program shows Qt dialogs with German buttons and answers with
// the VCL modal results; tests install an answering service that records each question and
// answers it from a script, so no test waits for a dialog with a timer.
#include <QFlags>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "DialogTypes.h"

class QMessageBox;
class QWidget;

// One question put to the user, as the answering service records it.
struct DialogQuestion {
  enum class Kind { Message, Input, OpenFile, OpenFiles, SaveFile, Folder, Font };
  Kind QuestionKind = Kind::Message;
  QString Caption;
  // The message, or the input box's prompt.
  QString Text;
  TMsgDlgType Type = TMsgDlgType::mtCustom;
  TMsgDlgButtons Buttons;
  // The value, file name, folder or font name the question started with.
  QString Initial;
  // The filter of a file question, in the VCL form.
  QString Filter;
};

class DialogService {
 public:
  virtual ~DialogService();

  // The installed service; the Qt one unless another was installed.
  static DialogService& Current();
  // Installs a service and hands back the one it replaces; nullptr installs the Qt one.
  static std::unique_ptr<DialogService> Install(std::unique_ptr<DialogService> Service);

  // A message box: its caption follows the type; answers the modal result of the button
  // chosen (mrYes 6, mrNo 7, mrOk 1, mrCancel 2, ...).
  virtual int MessageDlg(const QString& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                         QWidget* Parent = nullptr) = 0;
  // The text with an OK button.
  void ShowMessage(const QString& Text, QWidget* Parent = nullptr);
  // A one-line input: true on OK, with Value changed.
  virtual bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value,
                          QWidget* Parent = nullptr) = 0;
  // The entered text on OK, else Default.
  QString InputBox(const QString& Caption, const QString& Prompt, const QString& Default,
                   QWidget* Parent = nullptr);
  // File questions; Filter in the VCL form ("Texte|*.txt|Alle|*.*"). True on a choice.
  virtual bool OpenFile(const QString& Caption, const QString& Directory, const QString& Filter,
                        QString& FileName, QWidget* Parent = nullptr) = 0;
  virtual bool OpenFiles(const QString& Caption, const QString& Directory, const QString& Filter,
                         QStringList& FileNames, QWidget* Parent = nullptr) = 0;
  virtual bool SaveFile(const QString& Caption, const QString& Directory, const QString& Filter,
                        QString& FileName, QWidget* Parent = nullptr) = 0;
  virtual bool SelectFolder(const QString& Caption, const QString& Root, QString& Folder,
                            QWidget* Parent = nullptr) = 0;
  virtual bool SelectFont(QFont& Font, QWidget* Parent = nullptr) = 0;
  // Whether a question can reach a user at all (a display is there).
  virtual bool CanAsk() const = 0;
};

// The program's service: Qt's dialogs (never the desktop's own), German buttons.
class QtDialogService : public DialogService {
 public:
  int MessageDlg(const QString& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                 QWidget* Parent = nullptr) override;
  bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value,
                  QWidget* Parent = nullptr) override;
  bool OpenFile(const QString& Caption, const QString& Directory, const QString& Filter, QString& FileName,
                QWidget* Parent = nullptr) override;
  bool OpenFiles(const QString& Caption, const QString& Directory, const QString& Filter,
                 QStringList& FileNames, QWidget* Parent = nullptr) override;
  bool SaveFile(const QString& Caption, const QString& Directory, const QString& Filter, QString& FileName,
                QWidget* Parent = nullptr) override;
  bool SelectFolder(const QString& Caption, const QString& Root, QString& Folder,
                    QWidget* Parent = nullptr) override;
  bool SelectFont(QFont& Font, QWidget* Parent = nullptr) override;
  bool CanAsk() const override;

  // The box MessageDlg shows; each button carries its modal result in the property "modalResult".
  static std::unique_ptr<QMessageBox> BuildMessageBox(const QString& Text, TMsgDlgType Type,
                                                      TMsgDlgButtons Buttons, QWidget* Parent = nullptr);
  // The German caption of a box of the type.
  static QString Caption(TMsgDlgType Type);
  // "Texte|*.txt|Alle|*.*" as Qt's "Texte (*.txt);;Alle (*.*)".
  static QString QtFilter(const QString& VclFilter);
};

// For tests: records every question and answers from a script, in order. When the script has
// run out, a question is cancelled (mrCancel for a box with Cancel, else its first button).
class AnsweringDialogService : public DialogService {
 public:
  struct Answer {
    // The modal result of a message box.
    int Result = mrOk;
    // False cancels an input, file, folder or font question.
    bool Accepted = true;
    // The entered text, file name or folder.
    QString Text;
    QStringList Files;
    QFont Font;
  };

  void Script(const Answer& A) { m_script.append(A); }
  void ScriptResult(int Result) { Script(Answer{Result, true, QString(), {}, QFont()}); }
  const QList<DialogQuestion>& Questions() const { return m_questions; }
  QStringList Texts() const;
  int Unanswered() const { return m_unanswered; }

  int MessageDlg(const QString& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                 QWidget* Parent = nullptr) override;
  bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value,
                  QWidget* Parent = nullptr) override;
  bool OpenFile(const QString& Caption, const QString& Directory, const QString& Filter, QString& FileName,
                QWidget* Parent = nullptr) override;
  bool OpenFiles(const QString& Caption, const QString& Directory, const QString& Filter,
                 QStringList& FileNames, QWidget* Parent = nullptr) override;
  bool SaveFile(const QString& Caption, const QString& Directory, const QString& Filter, QString& FileName,
                QWidget* Parent = nullptr) override;
  bool SelectFolder(const QString& Caption, const QString& Root, QString& Folder,
                    QWidget* Parent = nullptr) override;
  bool SelectFont(QFont& Font, QWidget* Parent = nullptr) override;
  bool CanAsk() const override { return true; }

 private:
  bool Next(const DialogQuestion& Question, Answer& A);

  QList<Answer> m_script;
  QList<DialogQuestion> m_questions;
  int m_unanswered = 0;
};

// The filler of the foundation's hook ShellManager->OnShowMessage (the single-instance text
// among others): the text in the current service's message box; where no user can be asked
// (no display), on the error output.
std::function<void(const QString&)> ShowMessageFiller();
