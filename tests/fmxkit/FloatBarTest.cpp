// The side bar: its areas, buttons on several levels with captions, glyphs, arrows and
// separators, expansion with the heights it gives the button and its parent, selection, the
// depth-first look-ups, the bar's events and rebuilding.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <memory>

#include "FmxForms.h"
#include "FmxImageList.h"
#include "TreeBarUtils.h"

namespace {

constexpr TAlphaColor kBackground = 0xFFF7F7F7;
constexpr TAlphaColor kEnter = 0xFF2A96FF;
constexpr TAlphaColor kStroke = 0xFF5C5C5C;
constexpr TAlphaColor kFont = 0xFF808080;

// Lets animations take their real time within one scope. The destructor also runs when an ASSERT
// leaves the test early. It sets the scale to 0 and doesn't restore an earlier value: the other
// tests read heights and angles straight after SetExpanded and need animations that end at once.
struct RealAnimations {
  RealAnimations() { Fmx::setAnimationScale(1); }
  ~RealAnimations() { Fmx::setAnimationScale(0); }
};

// Each test gets a shown form with a bar of 260 x 800 and no buttons. A test adds its buttons
// first and then calls InitialisizeButtons, which builds the controls behind Rectangle,
// LabelCaption and the like; positions, heights and painted colours can be read after that.
class FloatBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<FmxForm>();
    form->resize(400, 800);
    bar = new TFloatBar(form.get(), form->BaseRectangle(), 0, 0, 260, 800, kBackground, kEnter, kStroke,
                        TAlignLayout::Left, QStringLiteral("Calibri"), 20.0, kFont);
    // StartX is moved from its default of 32, so captions without a glyph are expected at 36, 52
    // and 68 on the first three levels.
    bar->StartX = 36.0;
    bar->Indent = 16.0;
    // Destination 0 has one layer that shows the green source at 16 x 16, so an image index of 0
    // gives a button a glyph and -1 none.
    images.AddSource(QStringLiteral("glyph")).Bitmap = Square(0xFF00A000);
    images.AddDestination(FmxDestinationItem{{FmxLayer{QStringLiteral("glyph"), QRectF(0, 0, 16, 16)}}});
    bar->ImageList = &images;
    // Shown, so that the scroll box's viewport has its size.
    Show();
  }
  // The form is the bar's parent and deletes it, while the image list is a member and still
  // exists. Controls handed to deleteLater are freed when their events are delivered, which
  // without a running event loop takes this call; otherwise they could live on into the next test.
  void TearDown() override {
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static QImage Square(TAlphaColor Color) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(Color));
    return image;
  }
  // An ASSERT in a helper leaves just the helper, so a test goes on after a failed exposure, with
  // the failure recorded.
  void Show() {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  static TFloatButton* Child(TFloatButton* Parent, const QString& Caption,
                             const QByteArray& ID = QByteArray()) {
    return Parent->FloatButtons->AddEx(Caption, ID, nullptr, nullptr, -1);
  }

  std::unique_ptr<FmxForm> form;
  TFloatBar* bar = nullptr;
  FmxImageList images;
};

TEST_F(FloatBarTest, TheBarHasAHeaderADistanceTheScrollingAreaAndAFooter) {
  ASSERT_TRUE(bar->Rectangle);
  EXPECT_EQ(bar->parent(), form.get());
  EXPECT_EQ(bar->Rectangle->Align(), TAlignLayout::Left);
  EXPECT_EQ(bar->Rectangle->Fill().Color, kBackground);
  EXPECT_EQ(bar->Rectangle->Stroke().Color, kStroke);
  EXPECT_FLOAT_EQ(bar->Rectangle->Width(), 260);
  EXPECT_EQ(bar->HeaderRectangle->BoundsRect(), QRectF(0, 0, 260, 60));
  EXPECT_EQ(bar->HeaderLabel->HorzAlign(), TTextAlign::Center);
  EXPECT_EQ(bar->HeaderLabel->VertAlign(), TTextAlign::Center);
  EXPECT_EQ(bar->HeaderLabel->FontColor(), kFont);
  EXPECT_EQ(bar->HeaderLabel->Font().pixelSize(), 20);
  EXPECT_EQ(bar->HeaderLine->Align(), TAlignLayout::Bottom);
  EXPECT_EQ(bar->HeaderLine->Margins(), (TBounds{10, 0, 10, 0}));
  EXPECT_EQ(bar->HeaderLine->Stroke().Color, 0xFF808080u);
  EXPECT_FLOAT_EQ(bar->HeaderLine->Stroke().Thickness, 0.5f);
  EXPECT_EQ(bar->DistanceRectangle->BoundsRect(), QRectF(0, 60, 260, 30));
  // The bar's 800 are split into 60 header, 30 distance and 250 footer; the scroll box gets the
  // remaining 460, from 90 to 550.
  EXPECT_EQ(bar->ScrollBox->BoundsRect(), QRectF(0, 90, 260, 800 - 90 - 250));
  EXPECT_EQ(bar->FooterRectangle->BoundsRect(), QRectF(0, 550, 260, 250));
  EXPECT_EQ(bar->FooterLine->Align(), TAlignLayout::Top);
  EXPECT_DOUBLE_EQ(bar->StartX, 36.0);
  EXPECT_TRUE(bar->FloatButtons->Count() == 0 && bar->FooterButtons->Count() == 0);
  // The empty scrolling area shows the bar's background.
  EXPECT_EQ(form->grab().toImage().pixel(130, 300), kBackground);
  EXPECT_EQ(bar->FloatButtons->Parent, static_cast<TObject*>(bar));
  EXPECT_EQ(bar->FloatButtons->Owner, form.get());
  // A new bar starts with the documented indentation.
  TFloatBar plain(nullptr, form->BaseRectangle(), 0, 0, 100, 400, 0, 0, 0, TAlignLayout::None, QString(), 12,
                  0);
  // SetUp has changed the fixture's bar, so the defaults are read from a second one, without an
  // owner. It is a local and goes before the form does.
  EXPECT_DOUBLE_EQ(plain.StartX, 32.0);
  EXPECT_DOUBLE_EQ(plain.Indent, 16.0);
  plain.Draw();
}

TEST_F(FloatBarTest, ButtonsTakeTheBarsLookAndStackTheirRowsOnEachLevel) {
  // Set before the buttons are added, since they take over the bar's look without waiting for
  // InitialisizeButtons: the font checks below run before that call.
  bar->FontStyles = fsBold;
  TFloatButton* mail =
      bar->FloatButtons->AddEx(QStringLiteral("anna@example.test"), "K1", nullptr, nullptr, 0);
  mail->RightCaption = QStringLiteral("12");
  TFloatButton* inbox = Child(mail, QStringLiteral("Posteingang"));
  Child(inbox, QStringLiteral("Rechnungen"));
  TFloatButton* plain = bar->FloatButtons->AddEx(QStringLiteral("Lokal"), "K2", nullptr, nullptr, -1);
  TFloatButton* line = bar->FloatButtons->Add();
  line->IsSeparator = true;
  TFloatButton* settings =
      bar->FooterButtons->AddEx(QStringLiteral("Einstellungen"), "F1", nullptr, nullptr, -1);
  // Font and colours come from the bar; a button's row is 36 high.
  EXPECT_EQ(mail->FontName, QStringLiteral("Calibri"));
  EXPECT_DOUBLE_EQ(mail->FontSize, 20.0);
  EXPECT_EQ(mail->FontColor, kFont);
  EXPECT_EQ(mail->EnterColor, kEnter);
  EXPECT_EQ(mail->FontStyles, TFontStyles(fsBold));
  EXPECT_EQ(inbox->FontColor, kFont);
  EXPECT_DOUBLE_EQ(mail->CollapsedHeight, 36.0);
  EXPECT_EQ(mail->ID(), QByteArray("K1"));
  EXPECT_EQ(mail->ImageIndex(), 0);
  EXPECT_EQ(inbox->Parent, mail->FloatButtons);
  EXPECT_EQ(inbox->GetParentButton(), mail);
  EXPECT_EQ(mail->GetParentButton(), nullptr);
  EXPECT_EQ(inbox->FloatButtons->GetItem(0)->GetFloatBar(), bar);

  bar->InitialisizeButtons();
  // First-level rows one below the other in the scrolling area, 36 high, collapsed.
  ASSERT_TRUE(mail->Rectangle && plain->Rectangle && line->Rectangle);
  EXPECT_EQ(mail->Rectangle->Widget()->parentWidget(), bar->ScrollBox->Content());
  EXPECT_EQ(mail->Rectangle->BoundsRect(), QRectF(0, 0, bar->ScrollBox->Content()->Width(), 36));
  EXPECT_FLOAT_EQ(plain->Rectangle->Y(), 36);
  EXPECT_FLOAT_EQ(line->Rectangle->Y(), 72);
  EXPECT_EQ(mail->Rectangle->Fill().Color, kBackground);
  EXPECT_EQ(mail->Rectangle->Stroke().Kind, TBrushKind::None);
  // Rectangle covers the button with the rows of its children and grows on expansion;
  // LabelRectangle is the 36-high band for its own row within it.
  EXPECT_EQ(mail->LabelRectangle->BoundsRect(), QRectF(0, 0, mail->Rectangle->Width(), 36));
  // The children's rows lie in the parent's area below its own row.
  EXPECT_EQ(inbox->Rectangle->Widget()->parentWidget(), mail->Rectangle.data());
  // The child's row is built although mail is collapsed. At y 36 it lies just outside the 36-high
  // area and comes into view when that grows.
  EXPECT_FLOAT_EQ(inbox->Rectangle->Y(), 36);

  // Caption glyph at StartX, the caption 20 further; the caption's hover colours.
  ASSERT_TRUE(mail->CaptionImage);
  EXPECT_EQ(mail->CaptionImage->BoundsRect(), QRectF(36, 13, 16, 16));
  EXPECT_EQ(mail->CaptionImage->Bitmap().pixel(8, 8), 0xFF00A000u);
  ASSERT_TRUE(mail->LabelCaption);
  EXPECT_EQ(mail->LabelCaption->BoundsRect(), QRectF(56, 8, 200, 24));
  EXPECT_EQ(mail->LabelCaption->Text(), QStringLiteral("anna@example.test"));
  EXPECT_TRUE(mail->LabelCaption->Font().bold());
  EXPECT_TRUE(mail->LabelCaption->HitTest());
  EXPECT_EQ(mail->ColorAnimationEnter->Trigger, QStringLiteral("IsMouseOver=true"));
  EXPECT_EQ(mail->ColorAnimationEnter->StartValue, kFont);
  EXPECT_EQ(mail->ColorAnimationEnter->StopValue, kEnter);
  EXPECT_EQ(mail->ColorAnimationLeave->Trigger, QStringLiteral("IsMouseOver=false"));
  EXPECT_EQ(mail->ColorAnimationLeave->StopValue, kFont);
  EXPECT_FLOAT_EQ(mail->ColorAnimationEnter->Duration(), 0.2f);
  // The second level is indented by 16, without a glyph.
  EXPECT_FALSE(inbox->CaptionImage);
  // One step of 16 per level from StartX: 36 + 16 = 52, and 68 for the third. The 20 for a glyph
  // are not added, as neither button has one.
  EXPECT_FLOAT_EQ(inbox->LabelCaption->X(), 52);
  EXPECT_FLOAT_EQ(inbox->FloatButtons->GetItem(0)->LabelCaption->X(), 68);

  // The count at the right edge, 3 smaller.
  ASSERT_TRUE(mail->RightLabelCaption);
  EXPECT_EQ(mail->RightLabelCaption->Align(), TAlignLayout::Right);
  EXPECT_EQ(mail->RightLabelCaption->Margins(), (TBounds{0, 11, 10, 0}));
  EXPECT_FLOAT_EQ(mail->RightLabelCaption->Width(), 50);
  EXPECT_EQ(mail->RightLabelCaption->HorzAlign(), TTextAlign::Trailing);
  EXPECT_EQ(mail->RightLabelCaption->Font().pixelSize(), 17);
  EXPECT_FALSE(plain->RightLabelCaption);

  // Arrows only where there are children: 43 left of the caption with a glyph, 23 without.
  ASSERT_TRUE(mail->ArrowImage && inbox->ArrowImage);
  EXPECT_FALSE(plain->ArrowImage);
  // Both distances put the arrow 23 left of where the button's content starts: 56 - 43 = 13 is 23
  // left of the glyph at 36, and 52 - 23 = 29 is 23 left of the bare caption.
  EXPECT_FLOAT_EQ(mail->ArrowImage->X(), mail->LabelCaption->X() - 43);
  EXPECT_FLOAT_EQ(inbox->ArrowImage->X(), inbox->LabelCaption->X() - 23);
  EXPECT_EQ(mail->ArrowImage->BoundsRect().size(), QSizeF(16, 16));
  EXPECT_FLOAT_EQ(mail->ArrowImage->Y(), 13);
  EXPECT_EQ(mail->ArrowFloatAnimation->PropertyName(), QStringLiteral("RotationAngle"));
  EXPECT_FLOAT_EQ(mail->ArrowFloatAnimation->Duration(), 0.2f);
  EXPECT_EQ(mail->FloatAnimation->PropertyName(), QStringLiteral("Height"));
  EXPECT_FLOAT_EQ(mail->FloatAnimation->StartValue, 36);

  // A separator's row holds only its line, through the middle of the row.
  EXPECT_FALSE(line->LabelCaption);
  ASSERT_TRUE(line->SeparatorLine);
  EXPECT_EQ(line->SeparatorLine->Align(), TAlignLayout::Bottom);
  EXPECT_EQ(line->SeparatorLine->Margins(), (TBounds{10, 0, 10, 18}));
  EXPECT_EQ(line->LabelRectangle->Controls(), (QList<FmxControl*>{line->SeparatorLine.data()}));

  // The footer's buttons lie in the footer, below its line.
  ASSERT_TRUE(settings->Rectangle);
  EXPECT_EQ(settings->Rectangle->Widget()->parentWidget(), bar->FooterRectangle.data());
  EXPECT_FLOAT_EQ(settings->Rectangle->Y(), 1);
}

TEST_F(FloatBarTest, ExpandingAButtonWithoutChildrenLeavesItCollapsed) {
  TFloatButton* leaf = bar->FloatButtons->AddEx(QStringLiteral("Lokal"), "L", nullptr, nullptr, -1);
  // Tried before and after the controls exist, because SetExpanded can be called in both states
  // and must refuse a button without children in each.
  leaf->SetExpanded(true);
  EXPECT_FALSE(leaf->Expanded());
  bar->InitialisizeButtons();
  leaf->SetExpanded(true);
  EXPECT_FALSE(leaf->Expanded());
  EXPECT_FLOAT_EQ(leaf->Rectangle->Height(), 36);
}

// An expanded button's height is its own row plus the current heights of its children, and a
// change is passed on to the direct parent only. The chain A, B, C with two leaves under C makes
// that visible.
TEST_F(FloatBarTest, ExpandingAGrandchildGrowsItsParentButNotTheGrandparent) {
  TFloatButton* a = bar->FloatButtons->AddEx(QStringLiteral("A"), "A", nullptr, nullptr, -1);
  TFloatButton* b = Child(a, QStringLiteral("B"));
  TFloatButton* c = Child(b, QStringLiteral("C"));
  Child(c, QStringLiteral("D1"));
  Child(c, QStringLiteral("D2"));
  bar->InitialisizeButtons();

  a->SetExpanded(true);
  EXPECT_FLOAT_EQ(a->Rectangle->Height(), 72);
  EXPECT_FLOAT_EQ(a->ArrowImage->RotationAngle(), 90);
  b->SetExpanded(true);
  EXPECT_FLOAT_EQ(b->Rectangle->Height(), 72);
  // B has grown to 72, so A needs 36 + 72.
  EXPECT_FLOAT_EQ(a->Rectangle->Height(), 108);
  // C is A's grandchild: its parent B grows, A keeps its height.
  c->SetExpanded(true);
  // Three rows of 36 for C, D1 and D2; B follows with 36 + 108 = 144, while A stays at 108.
  EXPECT_FLOAT_EQ(c->Rectangle->Height(), 108);
  EXPECT_FLOAT_EQ(b->Rectangle->Height(), 144);
  EXPECT_FLOAT_EQ(a->Rectangle->Height(), 108);
  // NeededHeight counts through the expanded levels, 36 + 144, and so differs from the height that
  // A has.
  EXPECT_DOUBLE_EQ(a->NeededHeight(), 180);

  // Collapsing goes back to the row's height; the parent shrinks with it.
  c->SetExpanded(false);
  EXPECT_FLOAT_EQ(c->Rectangle->Height(), 36);
  EXPECT_FLOAT_EQ(c->ArrowImage->RotationAngle(), 0);
  EXPECT_FLOAT_EQ(b->Rectangle->Height(), 72);
}

TEST_F(FloatBarTest, ExpandingAChildGrowsTheParentToTheRowsNowVisibleBelowIt) {
  TFloatButton* account = bar->FloatButtons->AddEx(QStringLiteral("Konto"), "K", nullptr, nullptr, -1);
  TFloatButton* inbox = Child(account, QStringLiteral("Posteingang"));
  // The lower rows are set before InitialisizeButtons builds the controls; the parent's height
  // then counts each child's own CollapsedHeight, not a fixed 36.
  for (const char* name : {"Rechnungen", "Reisen", "Verein"})
    Child(inbox, QString::fromLatin1(name))->CollapsedHeight = 24;
  Child(account, QStringLiteral("Gesendet"));
  TFloatButton* next = bar->FloatButtons->AddEx(QStringLiteral("Lokal"), "L", nullptr, nullptr, -1);
  bar->InitialisizeButtons();
  account->SetExpanded(true);
  EXPECT_FLOAT_EQ(account->Rectangle->Height(), 36 * 3);
  inbox->SetExpanded(true);
  // Its own row, the child's row, three rows of 24 and the second child's row.
  EXPECT_FLOAT_EQ(account->Rectangle->Height(), 36 + 36 + 3 * 24 + 36);
  // The rows below move down with it.
  EXPECT_FLOAT_EQ(next->Rectangle->Y(), 36 + 36 + 3 * 24 + 36);
  // Collapsing the parent hides the children; expanding it again shows them as they were.
  account->SetExpanded(false);
  // Posteingang keeps its expanded state meanwhile, which is why expanding the account again gives
  // 180 and not 108.
  EXPECT_FLOAT_EQ(account->Rectangle->Height(), 36);
  EXPECT_FLOAT_EQ(next->Rectangle->Y(), 36);
  account->SetExpanded(true);
  EXPECT_FLOAT_EQ(account->Rectangle->Height(), 180);
}

TEST_F(FloatBarTest, AChildExpandedUnderACollapsedParentLeavesTheParentAlone) {
  TFloatButton* account = bar->FloatButtons->AddEx(QStringLiteral("Konto"), "K", nullptr, nullptr, -1);
  TFloatButton* inbox = Child(account, QStringLiteral("Posteingang"));
  Child(inbox, QStringLiteral("Rechnungen"));
  bar->InitialisizeButtons();
  inbox->SetExpanded(true);
  EXPECT_FLOAT_EQ(account->Rectangle->Height(), 36);
  // A state set before the controls exist shows once they are built.
  bar->Clear();
  // Clear has emptied the list, so account and inbox no longer stand for buttons of the bar; the
  // second case needs new ones.
  TFloatButton* again = bar->FloatButtons->AddEx(QStringLiteral("Konto"), "K", nullptr, nullptr, -1);
  Child(again, QStringLiteral("Posteingang"));
  // The child has to be there first, as a button without children refuses to expand.
  again->SetExpanded(true);
  bar->InitialisizeButtons();
  EXPECT_FLOAT_EQ(again->Rectangle->Height(), 72);
  EXPECT_FLOAT_EQ(again->ArrowImage->RotationAngle(), 90);
}

TEST_F(FloatBarTest, TheHeightAnimationRunsTwoTenthsOfASecond) {
  TFloatButton* account = bar->FloatButtons->AddEx(QStringLiteral("Konto"), "K", nullptr, nullptr, -1);
  Child(account, QStringLiteral("Posteingang"));
  bar->InitialisizeButtons();
  Show();
  RealAnimations real;
  account->SetExpanded(true);
  EXPECT_TRUE(account->FloatAnimation->Running());
  // duration() is Qt's, in milliseconds, while the kit's Duration() is in seconds: 0.2 becomes 200
  // at a scale of 1.
  EXPECT_EQ(account->FloatAnimation->duration(), 200);
  EXPECT_EQ(account->ArrowFloatAnimation->duration(), 200);
  // No event loop has run since the call, so the area can't have reached its final height yet.
  EXPECT_LT(account->Rectangle->Height(), 72);
  // Runs the event loop and goes on as soon as the animation stops; the 3 seconds are a limit for
  // slow machines, not a wait.
  QTRY_COMPARE_WITH_TIMEOUT(account->FloatAnimation->Running(), false, 3000);
  EXPECT_FLOAT_EQ(account->Rectangle->Height(), 72);
  EXPECT_FLOAT_EQ(account->ArrowImage->RotationAngle(), 90);
}

TEST_F(FloatBarTest, SelectionPaintsTheCaptionAndIsFoundAnywhereInTheTree) {
  TFloatButton* first = bar->FloatButtons->AddEx(QStringLiteral("Eins"), "1", nullptr, nullptr, -1);
  Child(first, QStringLiteral("Eins-A"));
  TFloatButton* second = bar->FloatButtons->AddEx(QStringLiteral("Zwei"), "2", nullptr, nullptr, -1);
  TFloatButton* deep = Child(Child(second, QStringLiteral("Zwei-A")), QStringLiteral("Zwei-A-1"));
  TFloatButton* footer = bar->FooterButtons->AddEx(QStringLiteral("Kalender"), "F", nullptr, nullptr, -1);
  bar->InitialisizeButtons();
  EXPECT_EQ(bar->SelectedButton(), nullptr);

  bar->SetSelectedButton(deep);
  EXPECT_EQ(bar->SelectedButton(), deep);
  EXPECT_TRUE(deep->Selected());
  EXPECT_EQ(deep->LabelCaption->FontColor(), kEnter);
  // Hovering keeps the selection colour.
  for (FmxColorAnimation* animation : {deep->ColorAnimationEnter.data(), deep->ColorAnimationLeave.data()}) {
    // With start and stop equal, a hover animation that runs changes nothing.
    EXPECT_EQ(animation->StartValue, kEnter);
    EXPECT_EQ(animation->StopValue, kEnter);
  }

  bar->SetSelectedButton(footer);
  // One call moves the selection between the two lists: deep in the scrolling area loses flag and
  // colour, the footer's button gets the flag.
  EXPECT_EQ(bar->SelectedButton(), footer);
  EXPECT_FALSE(deep->Selected());
  EXPECT_EQ(deep->LabelCaption->FontColor(), kFont);
  // The selection had set all four values to kEnter, so deselecting must put back the whole pair:
  // entering goes from font to hover colour, leaving goes back.
  EXPECT_EQ(deep->ColorAnimationEnter->StartValue, kFont);
  EXPECT_EQ(deep->ColorAnimationEnter->StopValue, kEnter);
  EXPECT_EQ(deep->ColorAnimationLeave->StartValue, kEnter);
  EXPECT_EQ(deep->ColorAnimationLeave->StopValue, kFont);

  // Setting false only stores the value; the caption keeps its colour until cleared.
  footer->SetSelected(false);
  EXPECT_EQ(bar->SelectedButton(), nullptr);
  EXPECT_EQ(footer->LabelCaption->FontColor(), kEnter);
  // ClearSelections also repaints a button whose flag is already false, so a caption coloured by
  // an earlier selection doesn't stay that way.
  bar->ClearSelections();
  EXPECT_EQ(footer->LabelCaption->FontColor(), kFont);

  // Depth first: a selected child of the first button comes before a later first-level one.
  second->SetSelected(true);
  first->FloatButtons->GetItem(0)->SetSelected(true);
  // SetSelected doesn't clear other buttons, so two are selected now. The answer follows the order
  // in the tree, not the order of the calls.
  EXPECT_EQ(bar->SelectedButton(), first->FloatButtons->GetItem(0));
}

TEST_F(FloatBarTest, LookUpsSearchDepthFirstByTagObjectIDAndFirstLevelCaption) {
  // These objects are just tags, told apart by address. A button has two tag slots:
  // ButtonOfTagObject compares the first, ButtonOfTagObject2 the second, so folder, set in the
  // second slot only, is not found by the first look-up.
  QObject account, folder, other;
  TFloatButton* first = bar->FloatButtons->AddEx(QStringLiteral("Eins"), "id-1", &account, nullptr, -1);
  TFloatButton* level2 =
      first->FloatButtons->AddEx(QStringLiteral("Posteingang"), "id-2", &account, &folder, -1);
  TFloatButton* level3 =
      level2->FloatButtons->AddEx(QStringLiteral("Rechnungen"), "Konto-\xC4nderung", nullptr, &folder, -1);
  TFloatButton* second = bar->FloatButtons->AddEx(QStringLiteral("Zwei"), "id-3", &other, &folder, -1);
  TFloatButton* footer =
      bar->FooterButtons->AddEx(QStringLiteral("Einstellungen"), "id-4", nullptr, nullptr, -1);

  // Each button before its children, then the next sibling.
  EXPECT_EQ(bar->FloatButtons->ButtonOfTagObject(&account), first);
  EXPECT_EQ(bar->FloatButtons->ButtonOfTagObject2(&folder), level2);
  EXPECT_EQ(bar->FloatButtons->ButtonOfTagObject(&other), second);
  // level3 has a null first tag and first a null second one, yet null matches neither; otherwise a
  // missing object would find some button without a tag.
  EXPECT_EQ(bar->FloatButtons->ButtonOfTagObject(nullptr), nullptr);
  EXPECT_EQ(bar->FloatButtons->ButtonOfTagObject2(nullptr), nullptr);
  EXPECT_EQ(bar->FloatButtons->ButtonOfTagObject(&folder), nullptr);

  // Three levels down, the ID differing only in case (Windows-1252 letters included).
  EXPECT_EQ(bar->FloatButtons->ButtonOfID("kONTO-\xE4NDERUNG"), level3);
  EXPECT_TRUE(bar->FloatButtons->ExistID("ID-2"));
  // id-4 belongs to a footer button: the ID look-ups search one list with its subtrees, so for the
  // whole bar both lists must be asked.
  EXPECT_FALSE(bar->FloatButtons->ExistID("id-4"));
  EXPECT_EQ(bar->FloatButtons->ButtonOfID(QByteArray()), nullptr);
  EXPECT_FALSE(bar->FloatButtons->ExistID(QByteArray()));

  // Captions: first level only, ignoring case, the footer after the scrolling area.
  EXPECT_EQ(bar->SearchButton(QStringLiteral("zwei")), second);
  EXPECT_EQ(bar->SearchButton(QStringLiteral("EINSTELLUNGEN")), footer);
  EXPECT_EQ(bar->SearchButton(QStringLiteral("Posteingang")), nullptr);
}

TEST_F(FloatBarTest, CaptionsAndArrowsRaiseTheBarsEvents) {
  TFloatButton* account = bar->FloatButtons->AddEx(QStringLiteral("Konto"), "K", nullptr, nullptr, -1);
  TFloatButton* inbox = Child(account, QStringLiteral("Posteingang"));
  QList<QPair<TFloatBar*, TFloatButton*>> executed, expanded;
  QList<TFloatButton*> pressed;
  QList<TMouseButton> buttons;
  bar->FloatButtonOnExecute = [&](TFloatBar* Sender, TFloatButton* Button) {
    executed << qMakePair(Sender, Button);
  };
  bar->FloatButtonOnExpanded = [&](TFloatBar* Sender, TFloatButton* Button) {
    expanded << qMakePair(Sender, Button);
    // The pair is appended before the check, so the size is 1 on the first report and 2 on the
    // second: expanded, then collapsed. It also shows that the event comes after the state has
    // changed.
    EXPECT_EQ(Button->Expanded(), expanded.size() == 1);
  };
  bar->FloatButtonOnMouseDown = [&](TSender Sender, TMouseButton Button, TShiftState, float, float) {
    pressed << static_cast<TFloatButton*>(Sender);
    buttons << Button;
  };
  bar->InitialisizeButtons();
  Show();

  QTest::mouseClick(account->LabelCaption, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(executed, (QList<QPair<TFloatBar*, TFloatButton*>>{qMakePair(bar, account)}));
  // The right button raises the mouse-down event, which reports any button; the left click before
  // has raised it too, hence two entries.
  QTest::mousePress(account->LabelCaption, Qt::RightButton, {}, QPoint(10, 10));
  QTest::mouseRelease(account->LabelCaption, Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_EQ(pressed, (QList<TFloatButton*>{account, account}));
  EXPECT_EQ(buttons, (QList<TMouseButton>{TMouseButton::mbLeft, TMouseButton::mbRight}));

  QTest::mouseClick(account->ArrowImage, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_TRUE(account->Expanded());
  EXPECT_EQ(expanded, (QList<QPair<TFloatBar*, TFloatButton*>>{qMakePair(bar, account)}));
  EXPECT_FLOAT_EQ(account->ArrowImage->RotationAngle(), 90);
  EXPECT_FLOAT_EQ(account->Rectangle->Height(), 72);
  // The child's caption can be clicked only in the expanded account, so the test stops here if it
  // isn't visible.
  ASSERT_TRUE(inbox->LabelCaption->isVisible());
  QTest::mouseClick(inbox->LabelCaption, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(executed.last().second, inbox);
  QTest::mouseClick(account->ArrowImage, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_FALSE(account->Expanded());
  EXPECT_FLOAT_EQ(account->ArrowImage->RotationAngle(), 0);
  EXPECT_EQ(expanded.size(), 2);
}

// The handler runs inside the event of a control that Clear removes. That control must survive
// until the handler returns, so its freeing is left to deferred deletion, and nothing after the
// handler may touch the removed button.
TEST_F(FloatBarTest, AHandlerMayRebuildTheBarWhileItsOwnCaptionOrArrowReports) {
  auto fill = [this] {
    TFloatButton* account = bar->FloatButtons->AddEx(QStringLiteral("Konto"), "K", nullptr, nullptr, -1);
    Child(account, QStringLiteral("Posteingang"));
    bar->InitialisizeButtons();
    return account;
  };
  int rebuilt = 0;
  auto rebuild = [&] {
    ++rebuilt;
    bar->Clear();
    fill();
  };
  bar->FloatButtonOnExecute = [&](TFloatBar*, TFloatButton*) { rebuild(); };
  bar->FloatButtonOnExpanded = [&](TFloatBar*, TFloatButton*) { rebuild(); };
  TFloatButton* account = fill();
  Show();
  QTest::mouseClick(account->LabelCaption, Qt::LeftButton, {}, QPoint(10, 10));
  // The first click has rebuilt the bar, so the button is fetched anew.
  account = bar->FloatButtons->GetItem(0);
  QTest::mouseClick(account->ArrowImage, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_EQ(rebuilt, 2);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Only the last build's rows are left.
  EXPECT_EQ(bar->ScrollBox->Content()->Controls().size(), 1);
  EXPECT_EQ(bar->FloatButtons->Count(), 1);
}

TEST_F(FloatBarTest, ClearFreesEveryButtonsControlsAndEmptiesBothLists) {
  TFloatButton* account = bar->FloatButtons->AddEx(QStringLiteral("Konto"), "K", nullptr, nullptr, -1);
  TFloatButton* inbox = Child(account, QStringLiteral("Posteingang"));
  bar->FooterButtons->AddEx(QStringLiteral("Beenden"), "X", nullptr, nullptr, -1);
  bar->InitialisizeButtons();
  // Taken before Clear, since the buttons that hold these pointers are gone from the bar
  // afterwards. A QPointer turns null when its object is destroyed, which tells real deletion from
  // mere hiding or a removed list entry.
  QPointer<FmxRectangleWidget> accountArea = account->Rectangle;
  QPointer<FmxLabelWidget> inboxCaption = inbox->LabelCaption;
  QPointer<FmxRectangleWidget> footerArea = bar->FooterButtons->GetItem(0)->Rectangle;
  bar->Clear();
  EXPECT_EQ(bar->FloatButtons->Count(), 0);
  EXPECT_EQ(bar->FooterButtons->Count(), 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(accountArea.isNull());
  EXPECT_TRUE(inboxCaption.isNull());
  EXPECT_TRUE(footerArea.isNull());
  // Filled and initialised again, the bar works as before.
  TFloatButton* again = bar->FloatButtons->AddEx(QStringLiteral("Neu"), "N", nullptr, nullptr, -1);
  bar->InitialisizeButtons();
  EXPECT_FLOAT_EQ(again->Rectangle->Y(), 0);
  EXPECT_EQ(bar->ScrollBox->Content()->Controls().size(), 1);
}

TEST_F(FloatBarTest, HidingDisablingAndFreeingTheAreas) {
  TFloatButton* account = bar->FloatButtons->AddEx(QStringLiteral("Konto"), "K", nullptr, nullptr, -1);
  TFloatButton* inbox = Child(account, QStringLiteral("Posteingang"));
  TFloatButton* footer = bar->FooterButtons->AddEx(QStringLiteral("Beenden"), "X", nullptr, nullptr, -1);
  // Without controls both read false.
  EXPECT_FALSE(account->Visible());
  EXPECT_FALSE(account->Enabled());
  bar->InitialisizeButtons();
  EXPECT_TRUE(account->Visible());
  EXPECT_TRUE(account->Enabled());

  // Switching the bar reaches buttons in both lists and the captions within their rows.
  bar->SetEnabled(false);
  EXPECT_FALSE(bar->Enabled());
  EXPECT_FALSE(account->Enabled());
  EXPECT_FALSE(account->LabelCaption->Enabled());
  EXPECT_FALSE(footer->Enabled());
  bar->SetEnabled(true);
  EXPECT_TRUE(footer->Enabled());

  bar->UnVisibleAllButtons();
  EXPECT_FALSE(account->Visible());
  EXPECT_FALSE(footer->Visible());
  // Only the first level is hidden itself.
  EXPECT_TRUE(inbox->Rectangle->Visible());

  QPointer<FmxScrollBox> box = bar->ScrollBox;
  QPointer<FmxRectangleWidget> area = bar->FooterRectangle;
  // Unlike Clear, NilControls removes the areas and controls but keeps the buttons, so account and
  // footer can still be asked afterwards and report no controls.
  bar->NilControls();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(box.isNull());
  EXPECT_TRUE(area.isNull());
  EXPECT_FALSE(account->Rectangle);
  EXPECT_FALSE(footer->Visible());
  // Without the areas nothing is built.
  bar->InitialisizeButtons();
  EXPECT_FALSE(account->Rectangle);
}

}  // namespace
