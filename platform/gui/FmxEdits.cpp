/*
 * Connects Qt's text and toggle signals to the OnChange and OnChangeTracking handlers. In the edit
 * and the memo, ReportChange compares the text with the last reported one, so leaving the field
 * after SetText has reported adds no second OnChange.
 */
#include "FmxEdits.h"

FmxEdit::FmxEdit(QWidget* Parent) : FmxWidget<QLineEdit>(Parent) {
  SetSize(100, 22);
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (OnChangeTracking) OnChangeTracking(this);
  });
  // Enter and leaving the field.
  connect(this, &QLineEdit::editingFinished, this, [this] { ReportChange(); });
}

void FmxEdit::SetText(const QString& Value) {
  if (Value == text()) return;
  setText(Value);
  ReportChange();
}

void FmxEdit::ReportChange() {
  if (text() == m_reported) return;
  // Stored before the handler runs, so a handler that calls SetText is compared with the text just
  // reported.
  m_reported = text();
  if (OnChange) OnChange(this);
}

FmxMemo::FmxMemo(QWidget* Parent) : FmxWidget<QPlainTextEdit>(Parent) {
  SetSize(200, 100);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (OnChangeTracking) OnChangeTracking(this);
  });
}

void FmxMemo::SetText(const QString& Value) {
  if (Value == toPlainText()) return;
  setPlainText(Value);
  ReportChange();
}

void FmxMemo::focusOutEvent(QFocusEvent* Event) {
  FmxWidget<QPlainTextEdit>::focusOutEvent(Event);
  // QPlainTextEdit has no editingFinished signal, so losing the focus marks the end of typing.
  ReportChange();
}

void FmxMemo::ReportChange() {
  const QString current = toPlainText();
  if (current == m_reported) return;
  m_reported = current;
  if (OnChange) OnChange(this);
}

FmxCheckBox* FmxCheckBox::Create(QWidget* Parent) {
  return new FmxCheckBoxWidget(Parent);
}

FmxCheckBoxWidget::FmxCheckBoxWidget(QWidget* Parent) : FmxWidget<QCheckBox>(Parent) {
  SetSize(120, 19);
  connect(this, &QCheckBox::toggled, this, [this] {
    if (OnChange) OnChange(this);
  });
}
