/*
 * Swaps in a scripted dialog service for the lifetime of one object and puts the earlier one back
 * afterwards; answers are queued before the tested code asks, and the recorded questions are read
 * after it.
 */
#include "DialogAnswers.h"

#include "DialogService.h"

struct DialogAnswers::Impl {
  // Not owned here: Install takes the service over, so the pointer is good only while that service
  // is installed.
  AnsweringDialogService* Service = nullptr;
  std::unique_ptr<DialogService> Previous;
};

DialogAnswers::DialogAnswers() : d(std::make_unique<Impl>()) {
  d->Service = new AnsweringDialogService;
  d->Previous = DialogService::Install(std::unique_ptr<DialogService>(d->Service));
}

DialogAnswers::~DialogAnswers() {
  DialogService::Install(std::move(d->Previous));
}

void DialogAnswers::AnswerFont(const QFont& Font, bool Accepted) {
  d->Service->Script({Accepted ? mrOk : mrCancel, Accepted, QString(), {}, Font});
}

void DialogAnswers::AnswerOk() {
  d->Service->ScriptResult(mrOk);
}

QStringList DialogAnswers::Asked() const {
  QStringList asked;
  for (const DialogQuestion& q : d->Service->Questions())
    asked << (q.QuestionKind == DialogQuestion::Kind::Font ? QStringLiteral("Font") : q.Text);
  return asked;
}
