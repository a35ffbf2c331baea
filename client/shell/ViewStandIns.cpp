/*
 * Gives four views of the main form an empty coloured panel and a written trace of the calls made
 * to them. The base constructor builds the panel, and the interface overrides turn each call into
 * one line of text that Record appends to the object's call list. Arguments that are text, numbers
 * or flags go into that line, while mail, account and calendar pointers are never followed, so
 * null is fine there. The panel and the view object have different Qt parents, so either may go
 * first, and the code checks for that.
 */
#include "ViewStandIns.h"

#include "Defines.h"
#include "FmxShapes.h"

// Args.Owner becomes the Qt parent of the view object, while the frame's widget hangs below the
// client area or, without one, the base rectangle.
TViewStandIn::TViewStandIn(const TViewArgs& Args, const QString& Name) : QObject(Args.Owner), FName(Name) {
  // The frame lies in the client area below the top area, as every view's does.
  FmxControl* parent = ClientAreaRectangle ? static_cast<FmxControl*>(ClientAreaRectangle)
                                           : static_cast<FmxControl*>(Args.BaseRectangle);
  // Without a parent widget FFrame stays null: calls are still recorded, but Frame() answers null
  // and ShowFrame does nothing.
  if (!parent || !parent->Widget()) return;
  FmxRectangle* frame = FmxRectangle::Create(parent->Widget());
  frame->SetFillColor(ViewBackgroundColor);
  frame->SetStrokeKind(TBrushKind::None);
  frame->SetAlign(TAlignLayout::Client);
  frame->Widget()->setObjectName(QStringLiteral("ViewStandIn ") + Name);
  // Only the widget is kept, in a QPointer that turns null by itself when the widget's own parent
  // deletes it first.
  FFrame = frame->Widget();
}

TViewStandIn::~TViewStandIn() {
  // If the frame is already gone the pointer is null and the delete does nothing, so the widget is
  // not freed twice.
  delete FFrame.data();
}

void TViewStandIn::ShowFrame(bool Visible) {
  if (FFrame) FFrame->setVisible(Visible);
}

namespace {
// Also takes the flags: a bool converts to 0 or 1, so Drucken(true) is noted as "Drucken 1".
QString Num(qint64 Value) {
  return QString::number(Value);
}
}  // namespace

TViewMailsStandIn::TViewMailsStandIn(const TViewArgs& Args)
    : TViewStandInOf(Args, QStringLiteral("E-Mails")) {}
void TViewMailsStandIn::UpdateView() {
  Record(QStringLiteral("UpdateView"));
}
void TViewMailsStandIn::RefreshLater() {
  Record(QStringLiteral("RefreshLater"));
}
void TViewMailsStandIn::SwapMailVorschau() {
  Record(QStringLiteral("SwapMailVorschau"));
}
void TViewMailsStandIn::OnNewMail(TSender, TMailKonto*, TMail*) {
  Record(QStringLiteral("OnNewMail"));
}
void TViewMailsStandIn::OnDoSendMail(TSender, TMailKonto*, TMail*) {
  Record(QStringLiteral("OnDoSendMail"));
}
void TViewMailsStandIn::OnDoMoveMail(TSender, TMailKonto*, TMail*, TIMAPJob*) {
  Record(QStringLiteral("OnDoMoveMail"));
}
void TViewMailsStandIn::OnDoDeleteMail(TSender, TMailKonto*, TMail*) {
  Record(QStringLiteral("OnDoDeleteMail"));
}
void TViewMailsStandIn::OnDoRenameMailBox(TSender, TMailKonto*, const QString& MailBox,
                                          const QString& TargetMailBox) {
  Record(QStringLiteral("OnDoRenameMailBox ") + MailBox + u' ' + TargetMailBox);
}
void TViewMailsStandIn::OnDoDeleteMailBox(TSender, TMailKonto*, const QString& MailBox) {
  Record(QStringLiteral("OnDoDeleteMailBox ") + MailBox);
}
void TViewMailsStandIn::OnReadySMTP(TMail*) {
  Record(QStringLiteral("OnReadySMTP"));
}
void TViewMailsStandIn::OnUpdateMailStateInView(TSender, TMail*, const QByteArray& LocalFolderID, bool New,
                                                bool Update, bool Delete) {
  // The folder ID is taken byte for byte as Latin-1, then New, Update and Delete follow in this
  // order: ID "INBOX" with only New set gives "OnUpdateMailStateInView INBOX 1 0 0".
  Record(QStringLiteral("OnUpdateMailStateInView ") + QString::fromLatin1(LocalFolderID) + u' ' + Num(New) +
         u' ' + Num(Update) + u' ' + Num(Delete));
}
void TViewMailsStandIn::Drucken(bool Liste) {
  Record(QStringLiteral("Drucken ") + Num(Liste));
}
void TViewMailsStandIn::HandleKey(quint16& Key, TShiftState) {
  // Key is a reference but is only read, so the caller gets it back unchanged.
  Record(QStringLiteral("HandleKey ") + Num(Key));
}
void TViewMailsStandIn::OnResize(TSender) {
  Record(QStringLiteral("OnResize"));
}
void TViewMailsStandIn::SetMultiListSelectedColor(TAlphaColor Color) {
  // Hexadecimal without padding: 0xFF00AABB is noted as "FF00AABB", but 0x000000FF as just "FF".
  Record(QStringLiteral("SetMultiListSelectedColor ") + QString::number(Color, 16).toUpper());
}
void TViewMailsStandIn::RepaintMultiList() {
  Record(QStringLiteral("RepaintMultiList"));
}

TViewKalenderStandIn::TViewKalenderStandIn(const TViewArgs& Args)
    : TViewStandInOf(Args, QStringLiteral("Kalender")) {}
void TViewKalenderStandIn::UpdateView() {
  Record(QStringLiteral("UpdateView"));
}
void TViewKalenderStandIn::OnEditTerminFrmIsClose(TSender, TObject*) {
  Record(QStringLiteral("OnEditTerminFrmIsClose"));
}
void TViewKalenderStandIn::OnRefreshTermin(TSender, TObject*) {
  Record(QStringLiteral("OnRefreshTermin"));
}
void TViewKalenderStandIn::Drucken(TFilterRecords* FilterRecords) {
  // The pointer is only tested for null, to tell printing a list from printing without one.
  Record(FilterRecords ? QStringLiteral("Drucken list") : QStringLiteral("Drucken"));
}
void TViewKalenderStandIn::HandleKey(quint16& Key, TShiftState) {
  Record(QStringLiteral("HandleKey ") + Num(Key));
}

TViewEinstellungenStandIn::TViewEinstellungenStandIn(const TViewArgs& Args)
    : TViewStandInOf(Args, QStringLiteral("Einstellungen")) {}
void TViewEinstellungenStandIn::UpdateView() {
  Record(QStringLiteral("UpdateView"));
}
void TViewEinstellungenStandIn::RepaintJunkEmails() {
  Record(QStringLiteral("RepaintJunkEmails"));
}
void TViewEinstellungenStandIn::HandleKey(quint16& Key, TShiftState) {
  Record(QStringLiteral("HandleKey ") + Num(Key));
}
void TViewEinstellungenStandIn::Drucken() {
  Record(QStringLiteral("Drucken"));
}

TViewKontakteStandIn::TViewKontakteStandIn(const TViewArgs& Args)
    : TViewStandInOf(Args, QStringLiteral("Kontakte")) {}
void TViewKontakteStandIn::RefreshView(TSender) {
  Record(QStringLiteral("RefreshView"));
}
void TViewKontakteStandIn::Drucken() {
  Record(QStringLiteral("Drucken"));
}
void TViewKontakteStandIn::HandleKey(quint16& Key, TShiftState) {
  Record(QStringLiteral("HandleKey ") + Num(Key));
}
