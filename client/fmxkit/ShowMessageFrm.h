#pragma once
// The modal message of the FMX views with one button "Ok"; Enter and Escape close it too.
#include <QPointer>
#include <QString>

#include "FmxTypes.h"
#include "KitDialogForm.h"

class TButtonControl;

class TfrmShowMessage : public KitDialogForm {
  Q_OBJECT
 public:
  explicit TfrmShowMessage(QWidget* Owner = nullptr);

  TButtonControl* ButtonOk = nullptr;
  QString Text;

  QString DialogText() const override { return Text; }
  QList<QWidget*> DialogButtons() const override;

 protected:
  void FormShow() override;
  void FormKeyUp(quint16& Key, QChar& KeyChar, TShiftState Shift) override;
};

// Shows Text with the button in ButtonColor on top of the calling form until it is closed.
void ShowMessageForm(const QString& Text, TAlphaColor ButtonColor, QObject* Owner, QObject* Parent);

// The instance while the routine runs, else empty.
extern QPointer<TfrmShowMessage> frmShowMessage;
// True exactly while ShowMessageForm runs.
extern bool MessageFormOpen;
