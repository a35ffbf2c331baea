/*
 * Builds a dialog with two memos and decodes the upper one into the lower at each change. The text
 * goes from Memo1 through DecodeText to Memo2, which is replaced as a whole each time.
 * ShowDecodeUTF8Form runs the dialog and returns no result.
 */
#include "DecodeUTF8Frm.h"

#include "Cp1252.h"
#include "FmxEdits.h"
#include "FmxShapes.h"
#include "MimeHeader.h"

TfrmDecodeUTF8::TfrmDecodeUTF8(QWidget* Owner) : KitDialogForm(Owner, 710, 388) {
  Label1->SetText(QStringLiteral("UTF-8"));
  Label1->SetBounds(35, 40, 118, 25);
  Label1->SetWordWrap(false);

  Memo1 = new FmxMemo(Rectangle1->Widget());
  Memo1->SetBounds(32, 58, 641, 111);

  Label2 = FmxLabel::Create(Rectangle1->Widget());
  Label2->SetText(QStringLiteral("UNICODE"));
  Label2->SetBounds(35, 192, 118, 25);
  Label2->SetFont(Label1->Font());
  Label2->SetHorzAlign(TTextAlign::Center);
  Label2->SetVertAlign(TTextAlign::Leading);

  Memo2 = new FmxMemo(Rectangle1->Widget());
  Memo2->SetBounds(32, 210, 641, 111);

  // The handler writes to Memo2, so it is attached once both memos exist.
  Memo1->OnChangeTracking = [this](FmxControl*) { Guarded([this] { Memo1ChangeTracking(); }); };
}

QString TfrmDecodeUTF8::DecodeText(const QString& Text) {
  // The decoder works on bytes, so the text is first turned back into 8-bit form.
  // "=?UTF-8?Q?gr=C3=BCn?=" becomes "grün", the bytes C3 BC being one character in UTF-8.
  return platform::mime::decodeHeaderText(platform::toCp1252(Text));
}

QWidget* TfrmDecodeUTF8::DialogEdit() const {
  return Memo1;
}

void TfrmDecodeUTF8::Memo1ChangeTracking() {
  Memo2->SetText(DecodeText(Memo1->Text()));
}

void TfrmDecodeUTF8::FormKeyUp(quint16& Key, QChar&, TShiftState) {
  if (Key == Fmx::vk::Escape) SetModalResult(mrOk);
}

void ShowDecodeUTF8Form(TAlphaColor ButtonColor, QObject* Owner, QObject* Parent) {
  RunKitDialog<TfrmDecodeUTF8>(frmDecodeUTF8, DecodeUTF8FormOpen, Owner, Parent, mrNone,
                               [&](TfrmDecodeUTF8& Form) { Form.ButtonColor = ButtonColor; });
}

QPointer<TfrmDecodeUTF8> frmDecodeUTF8;
bool DecodeUTF8FormOpen = false;
