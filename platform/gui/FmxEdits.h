#pragma once
// Text fields and the check box of the FMX stand-ins. OnChangeTracking follows every change
// of the text, typed or set by code; OnChange reports a text that differs from the last one
// reported: at Enter, when the field is left, and at once for a change by code.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "FmxControl.h"

class FmxEdit : public FmxWidget<QLineEdit> {
  Q_OBJECT
 public:
  explicit FmxEdit(QWidget* Parent = nullptr);
  ~FmxEdit() override { FireFree(); }

  QString Text() const { return text(); }
  void SetText(const QString& Value);
  QString TextPrompt() const { return placeholderText(); }
  void SetTextPrompt(const QString& Value) { setPlaceholderText(Value); }
  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool Value) { setReadOnly(Value); }
  int MaxLength() const { return maxLength(); }
  void SetMaxLength(int Value) { setMaxLength(Value > 0 ? Value : 32767); }

  TNotifyEvent OnChange;
  TNotifyEvent OnChangeTracking;

 private:
  void ReportChange();

  QString m_reported;
};

class FmxMemo : public FmxWidget<QPlainTextEdit> {
  Q_OBJECT
 public:
  explicit FmxMemo(QWidget* Parent = nullptr);
  ~FmxMemo() override { FireFree(); }

  QString Text() const { return toPlainText(); }
  void SetText(const QString& Value);
  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool Value) { setReadOnly(Value); }

  TNotifyEvent OnChange;
  TNotifyEvent OnChangeTracking;

 protected:
  void focusOutEvent(QFocusEvent* Event) override;

 private:
  void ReportChange();

  QString m_reported;
};

// The check box interface; list rows get an item form of it.
class FmxCheckBox : public virtual FmxControl {
 public:
  static FmxCheckBox* Create(QWidget* Parent);

  virtual bool IsChecked() const = 0;
  virtual void SetIsChecked(bool Value) = 0;
  virtual QString Text() const = 0;
  virtual void SetText(const QString& Value) = 0;

  // Runs when IsChecked changes, by a click or by code.
  TNotifyEvent OnChange;

 protected:
  FmxCheckBox() = default;
};

class FmxCheckBoxWidget final : public FmxWidget<QCheckBox>, public FmxCheckBox {
  Q_OBJECT
 public:
  explicit FmxCheckBoxWidget(QWidget* Parent = nullptr);
  ~FmxCheckBoxWidget() override { FireFree(); }

  bool IsChecked() const override { return isChecked(); }
  void SetIsChecked(bool Value) override { setChecked(Value); }
  QString Text() const override { return text(); }
  void SetText(const QString& Value) override { setText(Value); }
};
