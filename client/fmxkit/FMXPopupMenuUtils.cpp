/*
 * Shows two overlays, a menu list and a hint bubble, at the mouse pointer inside the main form.
 * Both turn the global cursor position into form coordinates through one helper and stay hidden
 * while no origin callback is assigned. The menu is filled with rows first and shown at once, its
 * height taken from the row count. The hint is requested, waits for a one-shot timer and appears
 * where the pointer is when the delay ends; hiding it stops the timer, so a late tick can't bring
 * it back.
 */
#include "FMXPopupMenuUtils.h"

#include <QCursor>
#include <QFontMetricsF>
#include <algorithm>

#include "FmxContainers.h"
#include "FmxShapes.h"
#include "MyControlsUtils.h"
#include "SpeicherManagerUtils.h"

namespace {

constexpr TAlphaColor kWhite = 0xFFFFFFFF;
constexpr TAlphaColor kBlack = 0xFF000000;
constexpr TAlphaColor kSilver = 0xFFC0C0C0;
constexpr TAlphaColor kMenuStroke = 0xFF808080;
constexpr int kHintDelay = 500;

// The pointer in the form's coordinates, or false without a position event.
bool pointerInForm(const TOnMainformPosition& Event, TPersistent* Sender, QPointF& Point) {
  if (!Event) return false;
  // With the form's origin at (100, 50) and the pointer at (340, 200) on the screen, Point becomes
  // (240, 150).
  const QPoint origin = Event(Sender);
  Point = QPointF(QCursor::pos() - origin);
  return true;
}

}  // namespace

// --- TFMXPopupMenu

TFMXPopupMenu::TFMXPopupMenu(QObject* aOwner, FmxControl* aParent, bool aWithShadow)
    : TBaseControl(aOwner, aParent, QString(), 0, 0, {}), WithShadow(aWithShadow) {
  ListPanel = new TListPanel(aOwner, aParent, 0, 0, 120, 80, kWhite, 0xFFF0FFFF, kSilver);
  ListPanel->SetVisible(false);
  if (TRectangleExWidget* box = ListPanel->Rectangle) {
    if (WithShadow) {
      ShadowEffect = qobject_cast<FmxShadowEffect*>(AddShadowEffect(aOwner, box, false));
      ListPanel->ShadowEffect = ShadowEffect;
    }
    box->SetStrokeKind(TBrushKind::Solid);
    box->SetStrokeColor(kMenuStroke);
  }
}

TFMXPopupMenu::~TFMXPopupMenu() {
  delete ListPanel;
}

TInfoItem* TFMXPopupMenu::AddItem(float X, float Y, const QString& Caption, const QByteArray& aID, int aTag,
                                  const TNotifyEvent& OnClick, const QString& aImageFileName) {
  TInfoItem* item = AddItemSmall(Caption, aID, aTag, OnClick);
  // The label takes the list's width at this moment less 24, so a list 120 wide gives a label of
  // 96.
  item->aLabel = item->AddLabel(X, Y, ListPanel->Width() - 24, Caption, Family, Size, kBlack, Style,
                                TTextAlign::Leading, QString(), nullptr, nullptr, QString());
  // Without hit testing the glyph lets a click through to the row, whose OnClick must receive it.
  if (!aImageFileName.isEmpty())
    if (FmxImage* image = item->AddImage(2, 4, 16, 16, aImageFileName)) image->SetHitTest(false);
  return item;
}

TInfoItem* TFMXPopupMenu::AddItemSmall(const QString& Caption, const QByteArray& aID, int aTag,
                                       const TNotifyEvent& OnClick) {
  TInfoItem* item = ListPanel->AddItem(ItemHeight, false, false, aID);
  item->TagString = QString::fromUtf8(aID);
  item->Tag = aTag;
  item->Caption = Caption;
  item->OnClick = OnClick;
  return item;
}

void TFMXPopupMenu::ArangeItems() {
  ListPanel->ArangeItems();
}

void TFMXPopupMenu::Clear() {
  ListPanel->InfoItems->ClearInfoItemsTotal();
}

bool TFMXPopupMenu::ShowAt(bool WithOffsets, float Padding) {
  QPointF p;
  if (!pointerInForm(OnMainformPosition, this, p)) return false;
  if (WithOffsets) p += QPointF(OffsetX, OffsetY);
  // Five rows of 24 with Popup()'s padding of 8 make the list 128 high; from 16 rows on it stays
  // at 392.
  const int rows = std::min(MaxItems, ListPanel->InfoItems->Count());
  ListPanel->SetLeft(static_cast<float>(p.x()));
  ListPanel->SetTop(static_cast<float>(p.y()));
  ListPanel->SetHeight(rows * ItemHeight + Padding);
  ListPanel->SetVisible(true);
  // The list shares its parent with the form's content and would otherwise stay behind controls
  // stacked above it.
  if (ListPanel->Rectangle) ListPanel->Rectangle->BringToFront();
  return true;
}

void TFMXPopupMenu::Popup() {
  ShowAt(true, 8);
}

void TFMXPopupMenu::ChildPopup(float X, float Y) {
  Q_UNUSED(X);
  Q_UNUSED(Y);
  ShowAt(false, 2);
}

bool TFMXPopupMenu::Visible() const {
  return ListPanel->Visible();
}

void TFMXPopupMenu::SetVisible(bool Value) {
  ListPanel->SetVisible(Value);
  if (!Value && Parent) Parent->Repaint();
}

float TFMXPopupMenu::Left() const {
  return ListPanel->Left();
}

float TFMXPopupMenu::Top() const {
  return ListPanel->Top();
}

// --- THintControl

THintControl::THintControl(QObject* aOwner, FmxControl* aParent, bool aWithRectangle,
                           const QString& FontFamily, TAlphaColor FontColor, float FontSize)
    : TBaseControl(aOwner, aParent, FontFamily, FontSize, FontColor, {}), WithRectangle(aWithRectangle) {
  const QString text = QStringLiteral("Hint");
  if (WithRectangle) {
    FmxRectangle* frame = CreateRectangle(aOwner, aParent, kWhite, 0, 0, 100, 25, nullptr);
    frame->SetStrokeKind(TBrushKind::Solid);
    frame->SetStrokeColor(kSilver);
    frame->SetXRadius(5);
    frame->SetYRadius(5);
    frame->SetVisible(false);
    frame->SetHitTest(true);
    frame->OnClick = [this](TSender) { SetVisible(false); };
    Rectangle = frame;
    FRectangleWidget = frame->Widget();
    aLabel =
        CreateLabel(aOwner, frame, text, 5, 3, 0, Family, Size, Color, {}, TTextAlign::Leading, false, 0, 0);
  } else {
    aLabel = CreateLabel(aOwner, aParent, text, 6, 4, 400, Family, Size, Color, {}, TTextAlign::Leading, true,
                         48, 0);
    aLabel->SetAutoSize(true);
    aLabel->SetVisible(false);
  }
  // The guarded widget pointer turns null when the parent deletes the label; the plain aLabel
  // pointer can't show that.
  FLabelWidget = aLabel->Widget();
  Timer = new FmxTimer(aOwner);
  Timer->SetInterval(kHintDelay);
  Timer->SetEnabled(false);
  Timer->OnTimer = [this](QObject*) { TimerTimer(); };
}

THintControl::~THintControl() {
  // The timer and the frame belong to others and can outlive the hint. Their handlers hold this,
  // so both are cleared here.
  if (Timer) Timer->OnTimer = nullptr;
  if (FmxRectangle* frame = RectangleAlive()) frame->OnClick = nullptr;
}

void THintControl::SetText(const QString& aText) {
  if (FmxLabel* label = LabelAlive()) label->SetText(aText);
}

void THintControl::Popup() {
  if (!Timer) return;
  // Switching off and on again restarts the interval, so a new request within 500 ms postpones the
  // hint.
  Timer->SetEnabled(false);
  Timer->SetEnabled(true);
}

void THintControl::TimerTimer() {
  if (Timer) Timer->SetEnabled(false);
  QPointF p;
  FmxLabel* label = LabelAlive();
  if (!label || !pointerInForm(OnMainformPosition, this, p)) return;
  p -= QPointF(XOffset, YOffset);
  FmxControl* shown = label;
  if (FmxRectangle* frame = WithRectangle ? RectangleAlive() : nullptr) {
    const QRectF measured =
        QFontMetricsF(label->Font())
            .boundingRect(QRectF(0, 0, 200, 100), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          label->Text());
    const float w = static_cast<float>(measured.width());
    // A text measured 80 wide with the label at X 5 gives a frame of 80 + 5 + 50 = 135; the last
    // part grows with the text.
    frame->SetWidth(w + label->X() + w / 1.6f);
    // Only the frame is moved; the label is its child and keeps its place inside it.
    shown = frame;
  }
  shown->SetPosition(p);
  SetVisible(true);
  shown->BringToFront();
}

bool THintControl::Visible() const {
  // The alive check comes first because Rectangle and aLabel are plain pointers that may already
  // dangle.
  if (WithRectangle) return RectangleAlive() && Rectangle->Visible();
  return LabelAlive() && aLabel->Visible();
}

void THintControl::SetVisible(bool Value) {
  if (!Value && Timer) Timer->SetEnabled(false);
  if (FmxRectangle* frame = RectangleAlive()) frame->SetVisible(Value);
  if (FmxLabel* label = LabelAlive()) label->SetVisible(Value);
}

void THintControl::SetColor(TAlphaColor Value) {
  Color = Value;
  if (FmxLabel* label = LabelAlive()) label->SetFontColor(Value);
}
