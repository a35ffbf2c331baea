#pragma once
// The modal yes/no question of the FMX views: "Ja" answers 6, "Nein" 7; Enter, space, "j" and
// "J" answer yes, Escape, "n" and "N" no.
#include <QPointer>
#include <QString>

#include "FmxTypes.h"
#include "KitDialogForm.h"

class TButtonControl;

class TfrmYesNo : public KitDialogForm {
  Q_OBJECT
 public:
  explicit TfrmYesNo(QWidget* Owner = nullptr);

  TButtonControl* ButtonYes = nullptr;
  TButtonControl* ButtonNo = nullptr;
  QString Text;

  QString DialogText() const override { return Text; }
  QList<QWidget*> DialogButtons() const override;

 protected:
  void FormShow() override;
  void FormKeyDown(quint16& Key, QChar& KeyChar, TShiftState Shift) override;
};

// Asks Text with the buttons in ButtonColor on top of the calling form; answers the modal
// result (6 yes, 7 no).
int ShowYesNo(const QString& Text, TAlphaColor ButtonColor, QObject* Owner, QObject* Parent);

// The instance while the routine runs, else empty.
extern QPointer<TfrmYesNo> frmYesNo;
// True exactly while ShowYesNo runs.
extern bool YesNoFormOpen;
