#pragma once
// The decoder tool of the maker's machine: whatever is typed or pasted into the upper field is
// read as 8-bit text (Windows-1252) and decoded as a MIME header value, its RFC 2047 encoded
// words ("B" and "Q", every character set the mail parser knows) turned into text, which the
// lower field shows. Escape closes it.
#include <QPointer>

#include "FmxTypes.h"
#include "KitDialogForm.h"

class FmxLabel;
class FmxMemo;

class TfrmDecodeUTF8 : public KitDialogForm {
  Q_OBJECT
 public:
  explicit TfrmDecodeUTF8(QWidget* Owner = nullptr);

  FmxMemo* Memo1 = nullptr;
  FmxLabel* Label2 = nullptr;
  FmxMemo* Memo2 = nullptr;

  // The text of a header value with its encoded words decoded, as the lower field shows it.
  static QString DecodeText(const QString& Text);

  QWidget* DialogEdit() const override;

 protected:
  void FormKeyUp(quint16& Key, QChar& KeyChar, TShiftState Shift) override;

 private:
  void Memo1ChangeTracking();
};

// Shows the decoder modally and frees it again.
void ShowDecodeUTF8Form(TAlphaColor ButtonColor, QObject* Owner, QObject* Parent);

// The instance while the routine runs, else empty.
extern QPointer<TfrmDecodeUTF8> frmDecodeUTF8;
// True exactly while ShowDecodeUTF8Form runs.
extern bool DecodeUTF8FormOpen;
