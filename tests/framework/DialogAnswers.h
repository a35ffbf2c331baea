#pragma once
// Answers the framework's questions in tests without the dialog service's header (its FMX
// types share names with the stored records').
#include <QFont>
#include <QStringList>
#include <memory>

class DialogAnswers {
 public:
  DialogAnswers();
  ~DialogAnswers();
  // The next font question is answered with Font (Accepted) or cancelled.
  void AnswerFont(const QFont& Font, bool Accepted);
  // The next message box is answered with OK.
  void AnswerOk();
  // "Font" or the message text of each question asked, in order.
  QStringList Asked() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
