// The control builders: sizes, fonts, frames, shadows, pickers, the building order (no change
// event while building), the slider builders and the item form inside list rows.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGraphicsEffect>
#include <QImage>
#include <QScroller>
#include <QScrollerProperties>
#include <QTest>
#include <memory>

#include "FmxForms.h"
#include "FmxImageList.h"
#include "FmxItems.h"
#include "GuiServices.h"
#include "MyControlsImages.h"
#include "MyControlsUtils.h"

namespace {

// Builds controls through the Create functions on a bare root of 800 by 600 and reads back their
// geometry, fonts, effects, animations and handlers. gtest makes a new fixture for every test, so
// each one starts with an empty root and both counters at zero. The hooks are installed in SetUp
// before a test builds its controls, because the shadows come from them. The two shared handlers
// only count, which lets a test show that building is silent and that a later change is not. Tests
// about focus or mouse presses first show the root and wait for its window; the others work on
// hidden controls.
class Builders : public ::testing::Test {
 protected:
  // Runs before every test in the same process, so InstallGuiServices has to bear being called
  // repeatedly.
  void SetUp() override {
    // The program's hooks (shadows among them), as every GUI program installs them at start.
    InstallGuiServices();
    form->SetSize(800, 600);
  }

  FmxRectangleWidget* Root() { return form.get(); }
  // Looks at direct children only, so that animations of nested controls are not counted. It needs
  // the widget form: a control inside a list row has a null Widget() and would crash here.
  static qsizetype AnimationsOf(FmxControl* Control) {
    return Control->Widget()->findChildren<FmxAnimation*>(Qt::FindDirectChildrenOnly).size();
  }
  // A widget carries at most one graphics effect. The cast gives null both for no effect and for
  // an effect of another class, so null here means "no shadow of ours".
  static FmxShadowEffect* ShadowOf(QWidget* Widget) {
    return qobject_cast<FmxShadowEffect*>(Widget->graphicsEffect());
  }

  std::unique_ptr<FmxRectangleWidget> form{new FmxRectangleWidget};
  int changes = 0;
  int tracking = 0;
  // Both handlers capture the fixture, so the copies handed to controls add to the same two
  // fields.
  TNotifyEvent onChange = [this](FmxControl*) { ++changes; };
  TNotifyEvent onTracking = [this](FmxControl*) { ++tracking; };
};

TEST_F(Builders, LabelWidthHeightAndHoverCases) {
  // ExpectedHeight of -1 marks the rows whose height follows from the font; the loop skips the
  // height check for them.
  struct Case {
    float Width;
    float Height;
    TAlphaColor Hover;
    bool AutoSize;
    float ExpectedHeight;
    qsizetype Animations;
    bool HitTest;
  };
  // A width of 0 or below turns on automatic sizing. A fixed width with height 0 falls back to 24,
  // while an explicit 40 is kept. Only the row with a hover colour gets the two animations and
  // reacts to the pointer; the others let the mouse through.
  const Case cases[] = {
      {0, 0, 0, true, -1, 0, false},
      {-5, 30, 0, true, -1, 0, false},
      {120, 0, 0, false, 24, 0, false},
      {120, 40, 0xFF2A96FF, false, 40, 2, true},
  };
  for (const Case& c : cases) {
    FmxLabel* label = CreateLabel(Root(), Root(), QStringLiteral("Posteingang"), 10, 20, c.Width, QString(),
                                  14, 0xFF333333, {}, TTextAlign::Leading, false, c.Height, c.Hover);
    SCOPED_TRACE(c.Width);
    EXPECT_EQ(label->AutoSize(), c.AutoSize);
    EXPECT_EQ(label->VertAlign(), TTextAlign::Leading);
    EXPECT_EQ(label->Position(), QPointF(10, 20));
    if (c.ExpectedHeight > 0) {
      EXPECT_FLOAT_EQ(label->Height(), c.ExpectedHeight);
    }
    if (c.AutoSize) {
      // The size follows the text.
      const QFontMetricsF metrics(label->Font());
      // The width is compared with a small tolerance because both sides are fractional text
      // measures that may be rounded differently.
      EXPECT_NEAR(label->Width(), metrics.horizontalAdvance(QStringLiteral("Posteingang")), 0.01);
    }
    EXPECT_EQ(AnimationsOf(label), c.Animations);
    EXPECT_EQ(label->HitTest(), c.HitTest);
  }
}

TEST_F(Builders, HoverColourFadesInAndBack) {
  FmxLabel* label = CreateLabel(Root(), Root(), QStringLiteral("Mehr"), 0, 0, 100, QString(), 14, 0xFF333333,
                                {}, TTextAlign::Leading, false, 0, 0xFF2A96FF);
  // Qt returns children in the order they were added, so index 0 is the fade in and index 1 the
  // fade back. A change of the building order would break the checks below.
  const auto animations = label->Widget()->findChildren<FmxColorAnimation*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(animations.size(), 2);
  EXPECT_EQ(animations[0]->PropertyName(), QStringLiteral("TextSettings.FontColor"));
  EXPECT_EQ(animations[0]->Trigger, QStringLiteral("IsMouseOver=true"));
  EXPECT_FLOAT_EQ(animations[0]->Duration(), 0.3f);
  EXPECT_EQ(animations[0]->StartValue, 0xFF333333u);
  EXPECT_EQ(animations[0]->StopValue, 0xFF2A96FFu);
  EXPECT_EQ(animations[1]->Trigger, QStringLiteral("IsMouseOver=false"));
  EXPECT_FLOAT_EQ(animations[1]->Duration(), 0.2f);
  EXPECT_EQ(animations[1]->StopValue, 0xFF333333u);

  // The events are sent straight to the widget, so no real pointer is needed. sendEvent returns
  // only after delivery, and the colour is read at once without waiting: the test relies on the
  // fade standing at its end value immediately, despite the 0.3 s duration.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(label->Widget(), &enter);
  EXPECT_EQ(label->FontColor(), 0xFF2A96FFu);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(label->Widget(), &leave);
  EXPECT_EQ(label->FontColor(), 0xFF333333u);
}

// Without a font colour the fade runs between the label's own colour and the hover colour: from
// and back to colour 0 would leave the text transparent once the pointer has left.
TEST_F(Builders, HoverWithoutAFontColourReturnsToTheLabelsOwn) {
  FmxLabel* label = CreateLabel(Root(), Root(), QStringLiteral("Mehr"), 0, 0, 100, QString(), 14, 0, {},
                                TTextAlign::Leading, false, 0, 0xFF2A96FF);
  // Read before the pointer enters, as the builder was given colour 0. Were this value itself 0,
  // the last comparison would also pass for a transparent text, hence the assertion.
  const TAlphaColor own = label->FontColor();
  ASSERT_NE(own, 0u);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(label->Widget(), &enter);
  EXPECT_EQ(label->FontColor(), 0xFF2A96FFu);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(label->Widget(), &leave);
  EXPECT_EQ(label->FontColor(), own);
}

TEST_F(Builders, EmptyFamilyIsCalibriWhichResolvesToCarlito) {
  FmxLabel* label = CreateLabel(Root(), Root(), QStringLiteral("x"), 0, 0, 50, QString(), 14, 0, {},
                                TTextAlign::Leading, false, 0, 0);
  // font().family() gives the name that was asked for, QFontInfo the font the system really
  // picked. The second check therefore needs Carlito installed and the substitution for Calibri in
  // place.
  EXPECT_EQ(label->Font().family(), QStringLiteral("Calibri"));
  EXPECT_EQ(QFontInfo(label->Font()).family(), QStringLiteral("Carlito"));
  // Colour 0 keeps the label's own.
  EXPECT_EQ(label->FontColor(), 0xFF000000u);
  TEditEx* edit = CreateEdit(Root(), Root(), QString(), 0, 40, 100, 27, QString(), 16, 0, fsBold | fsItalic,
                             TTextAlign::Leading, nullptr, nullptr, false, nullptr, nullptr, nullptr, false,
                             false, true, false, 0xFFC0C0C0);
  EXPECT_EQ(edit->font().family(), QStringLiteral("Calibri"));
  // The size handed to the builder is in pixels, not points, so it does not vary with the screen's
  // resolution.
  EXPECT_EQ(edit->font().pixelSize(), 16);
  EXPECT_TRUE(edit->font().bold());
  EXPECT_TRUE(edit->font().italic());
}

TEST_F(Builders, EditFrameAndShadowCases) {
  // Framed is true when WithFrame or FrameNoBorder is set. The stroke is solid only with WithFrame
  // and without FrameNoBorder.
  struct Case {
    bool WithFrame;
    bool FrameNoBorder;
    bool FocusShadow;
    bool Framed;
    TBrushKind Stroke;
    // 0 none, 1 on the frame, 2 on the edit.
    int ShadowOn;
  };
  // The last row is the one to watch: FrameNoBorder alone still makes a frame, without a border
  // line, but the focus shadow goes on the edit because WithFrame is false. With both flags set,
  // the row before it, the shadow moves to the frame.
  const Case cases[] = {
      {false, false, false, false, TBrushKind::None, 0}, {false, false, true, false, TBrushKind::None, 2},
      {true, false, false, true, TBrushKind::Solid, 0},  {true, false, true, true, TBrushKind::Solid, 1},
      {true, true, true, true, TBrushKind::None, 1},     {false, true, true, true, TBrushKind::None, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.WithFrame << c.FrameNoBorder << c.FocusShadow);
    TEditEx* edit = CreateEdit(Root(), Root(), QStringLiteral("Text"), 30, 40, 200, 27, QString(), 14, 0, {},
                               TTextAlign::Leading, nullptr, nullptr, c.FrameNoBorder, nullptr, nullptr,
                               nullptr, false, c.FocusShadow, c.WithFrame, false, 0xFFC0C0C0);
    // An assertion rather than an expectation, since the branch for framed rows dereferences the
    // pointer.
    ASSERT_EQ(edit->ParentRectangle != nullptr, c.Framed);
    EXPECT_EQ(edit->BorderRectangle, edit->ParentRectangle);
    FmxRectangle* frame = edit->ParentRectangle;
    if (c.Framed) {
      EXPECT_EQ(frame->BoundsRect(), QRectF(30, 40, 200, 27));
      EXPECT_EQ(frame->FillColor(), 0xFFFFFFFFu);
      EXPECT_FLOAT_EQ(frame->XRadius(), 5);
      EXPECT_FLOAT_EQ(frame->YRadius(), 5);
      EXPECT_FLOAT_EQ(frame->Stroke().Thickness, 0.5f);
      EXPECT_EQ(frame->Stroke().Color, 0xFFC0C0C0u);
      EXPECT_EQ(frame->Stroke().Kind, c.Stroke);
      EXPECT_EQ(edit->Align(), TAlignLayout::Client);
      // The margins run left, top, right, bottom. Inside a frame of 200 by 27 they leave 200 - 4 -
      // 4 = 192 in width and 27 - 1 - 2 = 24 in height, at (4, 1) in the frame's own coordinates.
      EXPECT_EQ(edit->Margins(), (TBounds{4, 1, 4, 2}));
      EXPECT_EQ(edit->StyleLookup(), QStringLiteral("Edit2Style1"));
      // Laid out inside the frame.
      EXPECT_EQ(edit->BoundsRect(), QRectF(4, 1, 192, 24));
    } else {
      EXPECT_EQ(edit->BoundsRect(), QRectF(30, 40, 200, 27));
      EXPECT_EQ(edit->StyleLookup(), QString());
    }
    // Without a frame there is nothing to ask, so the left side is plain false; such rows must not
    // expect the shadow on the frame.
    EXPECT_EQ(frame ? ShadowOf(frame->Widget()) != nullptr : false, c.ShadowOn == 1);
    EXPECT_EQ(ShadowOf(edit) != nullptr, c.ShadowOn == 2);
  }
}

TEST_F(Builders, FrameShadowShowsWhileTheEditInsideHasTheFocus) {
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // Only an active window can give one of its children the keyboard focus.
  form->activateWindow();
  TEditEx* edit =
      CreateEdit(Root(), Root(), QString(), 0, 0, 200, 27, QString(), 14, 0, {}, TTextAlign::Leading, nullptr,
                 nullptr, false, nullptr, nullptr, nullptr, false, true, true, false, 0xFFC0C0C0);
  // This edit has no focus shadow and serves only to take the focus away from the first.
  TEditEx* other =
      CreateEdit(Root(), Root(), QString(), 0, 40, 200, 27, QString(), 14, 0, {}, TTextAlign::Leading,
                 nullptr, nullptr, false, nullptr, nullptr, nullptr, false, false, true, false, 0xFFC0C0C0);
  FmxShadowEffect* shadow = ShadowOf(edit->ParentRectangle->Widget());
  ASSERT_NE(shadow, nullptr);
  // The effect is attached from the start and merely switched on and off, so its presence alone
  // does not mean that a shadow is painted.
  EXPECT_FALSE(shadow->isEnabled());
  edit->setFocus();
  QApplication::processEvents();
  // Separates a platform that refused the focus from a shadow that failed to follow it.
  ASSERT_TRUE(edit->hasFocus());
  EXPECT_TRUE(shadow->isEnabled());
  other->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(shadow->isEnabled());
}

// The texts are not empty on purpose: setting an empty text on a new control might change nothing
// and so would prove nothing. A builder that attached the handlers before filling in the content
// would be caught here.
TEST_F(Builders, BuildingReachesNoChangeHandler) {
  CreateEdit(Root(), Root(), QStringLiteral("Anfang"), 0, 0, 100, 27, QString(), 14, 0, {},
             TTextAlign::Leading, onChange, onTracking, false, nullptr, nullptr, nullptr, false, false, true,
             false, 0xFFC0C0C0);
  CreateEditEx(Root(), Root(), QStringLiteral("Anfang"), 0, 40, 100, 27, QString(), 14, 0, {},
               TTextAlign::Leading, onChange, onTracking, true, nullptr, nullptr, nullptr, 0, false);
  CreateMemo(Root(), Root(), QStringLiteral("Zeile"), 0, 80, 100, 60, QString(), 14, 0, {}, false, onChange,
             onTracking, true, 0, false, false, false);
  CreateSpinEdit(Root(), Root(), 0, 0, 150, 80, 27, 100, 42, QString(), 14, 0, {}, onChange, onTracking,
                 false, nullptr, nullptr, false, 0xFFC0C0C0, nullptr, 0, 0);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(tracking, 0);
}

TEST_F(Builders, PickerGlyphOnlyWithAHandler) {
  struct Case {
    int Kind;
    bool Handler;
    bool Glyph;
    QPointF At;
    bool InEdit;
  };
  // Kind 1 puts the glyph left of the edit, at 100 - 18 = 82, and kind 2 right of it, at 100 + 120
  // + 4 = 224, both 5 below its top. Kind 3 puts it inside, so its position counts from the edit's
  // corner: 120 - 17 = 103 across and (24 - 16) / 2 = 4 down. Without a handler no kind gives a
  // glyph, and kind 0 gives none even with one.
  const Case cases[] = {
      {1, false, false, {}, false},
      {2, false, false, {}, false},
      {3, false, false, {}, false},
      {0, true, false, {}, false},
      {1, true, true, {100 - 18, 50 + 5}, false},
      {2, true, true, {100 + 120 + 4, 50 + 5}, false},
      {3, true, true, {120 - 17, (24 - 16) / 2.0}, true},
  };
  int clicks = 0;
  FmxRectangle* tag = FmxRectangle::Create(Root());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Kind << c.Handler);
    // A new host for each row keeps the search below from finding glyphs of earlier rows. It is
    // destroyed at the end of the pass, also after the continue.
    auto host = std::make_unique<FmxRectangleWidget>(Root());
    host->SetSize(400, 200);
    const TNotifyEvent picker = c.Handler ? TNotifyEvent([&](FmxControl*) { ++clicks; }) : TNotifyEvent();
    TEditEx* edit =
        CreateEditEx(Root(), host.get(), QString(), 100, 50, 120, 24, QString(), 14, 0, {},
                     TTextAlign::Leading, nullptr, nullptr, false, picker, Root(), tag, c.Kind, false);
    // The search goes through all levels, so it finds the glyph beside the edit as well as the one
    // inside it.
    const auto inHost = host->findChildren<TImageExWidget*>();
    EXPECT_EQ(!inHost.isEmpty(), c.Glyph);
    if (!c.Glyph) continue;
    TImageExWidget* glyph = inHost.first();
    EXPECT_EQ(glyph->parentWidget() == edit, c.InEdit);
    EXPECT_EQ(glyph->Position(), c.At);
    // The glyph is the sender of the click, so these tags are how a picker handler gets from it to
    // the edit, the extra control and the owner.
    EXPECT_EQ(glyph->TagControl, edit);
    EXPECT_EQ(glyph->TagControl2, tag);
    EXPECT_EQ(glyph->TagObject, Root());
    EXPECT_TRUE(glyph->HitTest());
    // The hover fade: invisible at rest.
    EXPECT_FLOAT_EQ(glyph->Opacity(), 0);
    // Calls the handler directly, without a mouse event. The three rows with a glyph make up the
    // three clicks expected after the loop.
    glyph->OnClick(glyph);
  }
  EXPECT_EQ(clicks, 3);
}

TEST_F(Builders, ThreeLabelAndEditPairsSideBySide) {
  FmxScrollBox* box = CreateScrollBox(Root(), Root(), 0, 0, 800, 400, nullptr);
  // AddLabelAndEdit takes x by reference and moves it on by the edit's width plus 10. With a width
  // of 150 it goes from 20 to 180, 340 and finally 500, so calls in a row place the pairs side by
  // side.
  float x = 20;
  FmxLabel* labels[3] = {};
  TEditEx* edits[3] = {};
  for (int i = 0; i < 3; ++i)
    edits[i] = AddLabelAndEdit(Root(), box, x, 30, 150, QStringLiteral("Feld %1").arg(i),
                               QStringLiteral("Wert"), 0xFF555555, TTextAlign::Leading, false, labels[i],
                               onChange, onTracking, nullptr, QStringLiteral("tag%1").arg(i), i + 1, false);
  EXPECT_FLOAT_EQ(x, 20 + 3 * 160);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Worked out anew from the index, because x already stands behind the last pair.
    const float left = 20 + 160.0f * i;
    EXPECT_EQ(labels[i]->BoundsRect(), QRectF(left + 7, 30, 160, 24));
    EXPECT_EQ(labels[i]->Font().family(), QStringLiteral("Verdana"));
    EXPECT_EQ(labels[i]->FontColor(), 0xFF555555u);
    // The frame starts 19 below the label's top and 7 left of it. The label's box reaches down to
    // 54, so the two boxes overlap by 5.
    EXPECT_EQ(edits[i]->ParentRectangle->BoundsRect(), QRectF(left, 49, 150, 27));
    EXPECT_EQ(edits[i]->ParentRectangle->Stroke().Kind, TBrushKind::Solid);
    EXPECT_EQ(edits[i]->TagString, QStringLiteral("tag%1").arg(i));
    EXPECT_EQ(edits[i]->Tag, i + 1);
    EXPECT_EQ(ShadowOf(edits[i]->ParentRectangle->Widget()), nullptr);
    // Inside the scroll box's content.
    EXPECT_EQ(edits[i]->ParentRectangle->Widget()->parentWidget(), box->Content());
  }
  EXPECT_EQ(changes, 0);
}

TEST_F(Builders, SearchEditCaptionGlyphAndMargin) {
  int cleared = 0;
  TEditEx* edit = CreateSearchEdit(
      Root(), Root(), 0xFF777777, 10, 5, 200, 26, onChange, [&](FmxControl*) { ++cleared; }, false);
  // The caption is not returned by the builder; the edit's TagObject is the way to it. The cast
  // gives null if something else is stored there.
  auto* caption = dynamic_cast<FmxLabel*>(fmxControl(edit->TagObject));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->Text(), QStringLiteral("Suchen"));
  EXPECT_EQ(caption->BoundsRect(), QRectF(17, 5, 200, 24));
  EXPECT_EQ(caption->Font().pixelSize(), 16);
  EXPECT_EQ(edit->ParentRectangle->BoundsRect(), QRectF(10, 25, 200, 26));
  // The right margin keeps the text clear of the glyph, which starts at 200 - 20 = 180 in the
  // frame.
  EXPECT_FLOAT_EQ(edit->Margins().Right, 22);
  const auto glyphs = edit->ParentRectangle->Widget()->findChildren<TImageExWidget*>();
  ASSERT_EQ(glyphs.size(), 1);
  EXPECT_EQ(glyphs[0]->Position(), QPointF(180, 5));
  EXPECT_EQ(glyphs[0]->Hint(), QStringLiteral("Suche löschen"));
  // Unlike the picker glyph, this one is visible without the pointer over it.
  EXPECT_FLOAT_EQ(glyphs[0]->Opacity(), 1);
  glyphs[0]->OnClick(glyphs[0]);
  EXPECT_EQ(cleared, 1);
  // One handler for both events: a change by code reaches it as tracking and as change.
  EXPECT_EQ(changes, 0);
  edit->SetText(QStringLiteral("ab"));
  // The whole text is set in one step, so the count is one call per event and not one per
  // character.
  EXPECT_EQ(changes, 2);
}

TEST_F(Builders, SliderScaleAndNoEventWhileBuilding) {
  int events = 0;
  const TNotifyEvent handler = [&](FmxControl*) { ++events; };
  // A scale of 0 means the default size. Other values divide, so 2 in the next call halves both
  // sides.
  FmxSlider* plain = CreateSlider(Root(), Root(), nullptr, 0, 0, handler, true, 0);
  FmxSlider* half = CreateSlider(Root(), Root(), Root(), 10, 20, handler, true, 2);
  EXPECT_EQ(events, 0);
  EXPECT_FLOAT_EQ(plain->Width(), FmxSlider::DefaultWidth);
  EXPECT_FLOAT_EQ(half->Width(), plain->Width() / 2);
  EXPECT_FLOAT_EQ(half->Height(), plain->Height() / 2);
  EXPECT_EQ(half->Position(), QPointF(10, 20));
  EXPECT_EQ(half->StyleLookup(), QStringLiteral("TMSFMXSlider1Style1"));
  EXPECT_EQ(half->TagObject, Root());
  EXPECT_TRUE(GetSliderChecked(half));
  // The handler is attached: a user's toggle reaches it, the silent setter does not.
  half->click();
  EXPECT_EQ(events, 1);
  EXPECT_FALSE(GetSliderChecked(half));
  // The silent setter has to put the handler back afterwards. The second click below shows that it
  // did, by raising the count to 2.
  SetSliderChecked(half, true);
  EXPECT_EQ(events, 1);
  EXPECT_TRUE(GetSliderChecked(half));
  half->click();
  EXPECT_EQ(events, 2);
}

TEST_F(Builders, LabeledSliderPlacesCaptionAndTags) {
  int events = 0;
  FmxSlider* slider = CreateLabeledSlider(
      Root(), Root(), QStringLiteral("Aktiv"), 20, 40, 0xFF444444, false, [&](FmxControl*) { ++events; },
      nullptr, QStringLiteral("aktiv"), 7, 1.6f, 3);
  EXPECT_EQ(events, 0);
  // The last argument moves the slider down against the caption: 40 + 3 = 43, while the caption
  // stays at 40 and starts 50 to the right of the slider, at 70.
  EXPECT_EQ(slider->Position(), QPointF(20, 43));
  EXPECT_FLOAT_EQ(slider->Width(), FmxSlider::DefaultWidth / 1.6f);
  EXPECT_EQ(slider->TagString, QStringLiteral("aktiv"));
  EXPECT_EQ(slider->Tag, 7);
  EXPECT_FALSE(GetSliderChecked(slider));
  FmxLabel* caption = nullptr;
  // The builder returns only the slider, so the caption is looked up among the root's controls.
  // The loop keeps the last label it meets, which is enough as this test makes just one.
  for (FmxControl* c : form->Controls())
    if (auto* l = dynamic_cast<FmxLabel*>(c)) caption = l;
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->Position(), QPointF(70, 40));
  EXPECT_TRUE(caption->AutoSize());
  EXPECT_EQ(caption->Font().family(), QStringLiteral("Verdana"));
}

TEST_F(Builders, SetEditTextWithoutChangeKeepsBothHandlers) {
  TEditEx* edit = CreateEdit(Root(), Root(), QStringLiteral("alt"), 0, 0, 100, 27, QString(), 14, 0, {},
                             TTextAlign::Leading, onChange, onTracking, false, nullptr, nullptr, nullptr,
                             false, false, true, false, 0xFFC0C0C0);
  // The same text comes twice on purpose. The second pass changes nothing in the edit, yet both
  // handlers must still be in place and the count still zero.
  for (const QString& text : {QStringLiteral("neu"), QStringLiteral("neu")}) {
    SetEditTextWithoutChange(edit, text, false);
    EXPECT_EQ(edit->Text(), text);
    EXPECT_FALSE(edit->Enabled());
    EXPECT_TRUE(static_cast<bool>(edit->OnChange));
    EXPECT_TRUE(static_cast<bool>(edit->OnChangeTracking));
  }
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(tracking, 0);
  // A non-empty handler might still be the wrong one, so an ordinary change has to reach both
  // counters once.
  edit->SetText(QStringLiteral("getippt"));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(tracking, 1);

  FmxCheckBox* box = FmxCheckBox::Create(Root());
  int boxChanges = 0;
  box->OnChange = [&](FmxControl*) { ++boxChanges; };
  SetCheckBoxWithoutChange(box, true, false);
  EXPECT_TRUE(box->IsChecked());
  EXPECT_FALSE(box->Enabled());
  EXPECT_EQ(boxChanges, 0);
  // The box was checked silently just before, so this is a real change and raises exactly one
  // event.
  box->SetIsChecked(false);
  EXPECT_EQ(boxChanges, 1);
}

TEST_F(Builders, LabelIntoARowBodyIsAnItem) {
  FmxScrollBox* box = CreateScrollBox(Root(), Root(), 0, 0, 300, 300, nullptr);
  FmxItemView view(box);
  auto* row = new FmxRectangleItem(&view);
  row->SetHeight(24);
  // The parent decides the form: with a row as parent the same builder makes a light item without
  // a widget of its own. Callers must then go through Item(), as Widget() is null.
  FmxLabel* label = CreateLabel(Root(), row, QStringLiteral("Zeile"), 4, 2, 0, QString(), 14, 0xFF000000, {},
                                TTextAlign::Leading, false, 0, 0xFF2A96FF);
  EXPECT_NE(label->Item(), nullptr);
  EXPECT_EQ(label->Widget(), nullptr);
  EXPECT_EQ(label->Item()->ParentItem(), row);
  // The hover animations are described, made on their first start.
  EXPECT_EQ(label->Item()->Animations().size(), 2);
  FmxRectangle* rect = CreateRectangle(Root(), row, 0xFFEEEEEE, 0, 0, 10, 10, nullptr);
  EXPECT_NE(rect->Item(), nullptr);
  // The parent here is not the row but a rectangle inside it. The item form passes down, so nested
  // builder calls need no special care.
  FmxLine* line = CreateLine(Root(), rect, 0xFF000000, 0, 0, 10, 1, TStrokeDash::Solid, 1);
  EXPECT_NE(line->Item(), nullptr);
  // Outside a row: the widget form.
  EXPECT_NE(
      CreateLabel(Root(), Root(), QString(), 0, 0, 10, QString(), 14, 0, {}, TTextAlign::Leading, false, 0, 0)
          ->Widget(),
      nullptr);
}

TEST_F(Builders, ScrollBoxMarginsTouchAndMouseDown) {
  int downs = 0;
  QPointF at;
  FmxScrollBox* box = CreateScrollBox(
      Root(), Root(), 5, 6, 300, 200, [&](FmxControl* Sender, TMouseButton, TShiftState, float X, float Y) {
        ++downs;
        // The sender is the scroll box and not the content widget that received the press. The box
        // is the only control this test builds, hence the last one of the root.
        EXPECT_EQ(Sender, static_cast<FmxControl*>(Root()->Controls().last()));
        at = QPointF(X, Y);
      });
  // The margins are stored but do not shrink the bounds given by the caller, as the next check
  // shows.
  EXPECT_EQ(box->Margins(), (TBounds{0, 15, 0, 1}));
  EXPECT_EQ(box->BoundsRect(), QRectF(5, 6, 300, 200));
  // QScroller::scroller creates a scroller when the widget has none, so getting one proves
  // nothing; the overshoot policy set on it does.
  QScroller* scroller = QScroller::scroller(box->viewport());
  EXPECT_EQ(scroller->scrollerProperties()
                .scrollMetric(QScrollerProperties::VerticalOvershootPolicy)
                .value<QScrollerProperties::OvershootPolicy>(),
            QScrollerProperties::OvershootAlwaysOff);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // The press goes to the content widget, where the mouse arrives in real use. The box is not
  // scrolled, so the reported point equals the one pressed, and the release must not count as a
  // second press.
  QTest::mousePress(box->Content(), Qt::LeftButton, {}, QPoint(40, 30));
  QTest::mouseRelease(box->Content(), Qt::LeftButton, {}, QPoint(40, 30));
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(at, QPointF(40, 30));
}

// As in FMX, a body shows its parent's fill where it has no children, whatever Qt's scroll area
// would paint there.
TEST_F(Builders, AScrollBoxShowsTheFillOfWhatLiesBelowIt) {
  const TAlphaColor fill = 0xFF3366AA;
  FmxRectangle* below = CreateRectangle(Root(), Root(), fill, 0, 0, 400, 300, nullptr);
  // Leaves the fill as the only thing the rectangle itself paints.
  below->SetStrokeKind(TBrushKind::None);
  FmxScrollBox* box = CreateScrollBox(Root(), below, 20, 20, 300, 200, nullptr);
  CreateLabel(Root(), box, QStringLiteral("Wert"), 0, 0, 60, QString(), 14, 0xFF000000, {},
              TTextAlign::Leading, false, 0, 0);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // Grabs the lower rectangle with everything on top of it, so the point has to be mapped into its
  // coordinates. Image pixels and widget coordinates agree only at a device pixel ratio of 1.
  const QImage image = below->Widget()->grab().toImage();
  // Inside the box, below its only child and clear of the scroll bars.
  const QPoint empty = box->Content()->mapTo(below->Widget(), QPoint(150, 100));
  EXPECT_EQ(image.pixelColor(empty), QColor::fromRgba(fill)) << empty.x() << "," << empty.y();
}

TEST_F(Builders, MemoVariants) {
  // Asks for bold but passes colour 0. The font style is applied only together with a colour, so
  // the text stays regular; the plain memo below passes both and turns bold.
  TMemoEx* rounded = CreateMemo(Root(), Root(), QStringLiteral("a"), 10, 10, 200, 100, QString(), 14, 0,
                                fsBold, false, nullptr, nullptr, true, 5, true, false, true);
  ASSERT_NE(rounded->RoundedRectangle, nullptr);
  EXPECT_EQ(rounded->RoundedRectangle->Stroke().Kind, TBrushKind::None);
  EXPECT_FLOAT_EQ(rounded->RoundedRectangle->XRadius(), 5);
  EXPECT_EQ(rounded->Margins(), (TBounds{4, 4, 4, 4}));
  EXPECT_EQ(rounded->PaddingRectange, nullptr);
  // No shadow in the rounded variant, and no style without a colour.
  EXPECT_EQ(ShadowOf(rounded->RoundedRectangle->Widget()), nullptr);
  EXPECT_EQ(ShadowOf(rounded), nullptr);
  EXPECT_FALSE(rounded->font().bold());
  EXPECT_EQ(rounded->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // Filling in the first text must not mark the memo as changed by the user.
  EXPECT_FALSE(rounded->Changed);

  TMemoEx* plain = CreateMemo(Root(), Root(), QStringLiteral("b"), 10, 120, 200, 100, QString(), 14,
                              0xFF112233, fsBold, false, nullptr, nullptr, false, 0, true, false, false);
  EXPECT_EQ(plain->BoundsRect(), QRectF(10, 120, 200, 100));
  ASSERT_NE(ShadowOf(plain), nullptr);
  // This shadow sits on the memo itself and follows its focus, in contrast to the padded variant,
  // whose shadow has an empty trigger and stays on.
  EXPECT_EQ(ShadowOf(plain)->Trigger(), QStringLiteral("IsFocused=true"));
  EXPECT_TRUE(plain->font().bold());

  TMemoEx* padded = CreateMemo(Root(), Root(), QStringLiteral("c"), 10, 240, 200, 100, QString(), 14, 0, {},
                               true, nullptr, nullptr, false, 6, true, false, false);
  ASSERT_NE(padded->PaddingRectange, nullptr);
  FmxRectangle* pad = padded->PaddingRectange;
  EXPECT_EQ(pad->Padding(), (TBounds{6, 1, 6, 1}));
  EXPECT_FALSE(pad->HitTest());
  EXPECT_EQ(pad->Stroke().Kind, TBrushKind::None);
  // The memo fills the padding rectangle less its padding: 200 - 6 - 6 = 188 wide and 100 - 1 - 1
  // = 98 high.
  EXPECT_EQ(padded->BoundsRect(), QRectF(6, 1, 188, 98));
  // A permanent shadow on the padding rectangle, and the white cover above the memo.
  ASSERT_NE(ShadowOf(pad->Widget()), nullptr);
  EXPECT_EQ(ShadowOf(pad->Widget())->Trigger(), QString());
  // The controls are listed in the order they were added, the memo first and the cover last, which
  // also puts the cover on top.
  ASSERT_EQ(pad->Controls().size(), 2);
  auto* cover = dynamic_cast<FmxRectangle*>(pad->Controls().last());
  ASSERT_NE(cover, nullptr);
  // The cover lies over the memo, so it must have no fill, or the text would be hidden, and must
  // let the mouse through, or the memo could not be clicked.
  EXPECT_EQ(cover->Fill().Kind, TBrushKind::None);
  EXPECT_FALSE(cover->HitTest());
}

TEST_F(Builders, RectanglesAndPositionInForm) {
  int clicks = 0;
  // A real form is needed here, because GetParentForm looks for one above the control; the
  // fixture's root has none, which gives the null result at the end.
  FmxForm fmxForm;
  fmxForm.resize(400, 300);
  FmxRectangle* outer =
      CreateRectangle(&fmxForm, fmxForm.BaseRectangle(), 0xFFF0F0F0, 20, 30, 300, 200, nullptr);
  FmxRectangle* inner = CreateClickRectangle(&fmxForm, outer, 0xFFFFFFFF, 5, 7, 50, 50, 0xFF808080,
                                             TBrushKind::Solid, true, [&](FmxControl*) { ++clicks; });
  EXPECT_EQ(outer->Stroke().Kind, TBrushKind::None);
  EXPECT_EQ(inner->Stroke().Kind, TBrushKind::Solid);
  EXPECT_EQ(inner->Stroke().Color, 0xFF808080u);
  ASSERT_NE(ShadowOf(inner->Widget()), nullptr);
  EXPECT_EQ(ShadowOf(inner->Widget())->Trigger(), QString());
  inner->OnClick(inner);
  EXPECT_EQ(clicks, 1);
  QPointF p;
  // Adds up the positions on the way to the form and writes the sum to p: 20 + 5 = 25 across and
  // 30 + 7 = 37 down.
  GetPositionInForm(inner, p);
  // The base rectangle covers the form at (0, 0): it adds nothing, the form is not counted.
  EXPECT_EQ(p, QPointF(25, 37));
  EXPECT_EQ(GetParentForm(inner), &fmxForm);
  EXPECT_EQ(GetParentForm(Root()), nullptr);
}

TEST_F(Builders, KillFocusTakesTheFocusAndLeavesNothing) {
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  form->activateWindow();
  TEditEx* edit =
      CreateEdit(Root(), Root(), QString(), 0, 0, 100, 27, QString(), 14, 0, {}, TTextAlign::Leading, nullptr,
                 nullptr, false, nullptr, nullptr, nullptr, false, false, false, false, 0);
  edit->setFocus();
  QApplication::processEvents();
  // Without this the test would pass even if the edit had never had the focus.
  ASSERT_TRUE(edit->hasFocus());
  // Counted before the call, so that any helper edit used to draw the focus away and left behind
  // would show as a higher number afterwards.
  const qsizetype before = form->findChildren<QLineEdit*>().size();
  KillFocus(Root(), Root());
  QApplication::processEvents();
  EXPECT_FALSE(edit->hasFocus());
  EXPECT_EQ(form->findChildren<QLineEdit*>().size(), before);
}

}  // namespace
