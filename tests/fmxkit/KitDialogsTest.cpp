// The yes/no, message and input dialogs driven through the answerer, offscreen: the forms'
// resource values and the controls made on show, the keys and buttons with their modal
// results, the input's result and caret keys, the dialog-open flags on every way out (a
// close from outside, an exception inside) and the one instance per form.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <stdexcept>

#include "ApplicationUtils.h"
#include "DecodeUTF8Frm.h"
#include "FmxAnimations.h"
#include "FmxShapes.h"
#include "InputFrm.h"
#include "MyControlsUtils.h"
#include "ShowMessageFrm.h"
#include "YesNoFrm.h"

namespace {

// Differs from the colour the forms start with, so the checks on the buttons prove that the
// argument of the call arrived.
constexpr TAlphaColor kButtonColor = 0xFF336699;
// What a dialog answers that its answerer's acts left open: the test fails instead of hanging.
constexpr int kLeftOpen = 99;

class KitDialogs : public testing::Test {
 protected:
  // The installed function holds a pointer to the fixture, so it has to be gone before the fixture
  // is destroyed.
  void TearDown() override { Fmx::setModalAnswerer(nullptr); }
  // Installs an answerer that runs Act once with the live dialog; a dialog that Act left open
  // ends with kLeftOpen.
  void Answer(std::function<void(FmxModalDialog&)> Act) {
    Fmx::setModalAnswerer([this, Act](FmxModalDialog& D) {
      ++Answered;
      // Act may free the dialog, for instance by deleting its parent. The reference would then
      // dangle, while this pointer turns null and can be tested.
      QPointer<FmxModalDialog> alive(&D);
      Act(D);
      // Reached with a visible dialog only when Act gave no answer. Ending it with 99, a value no
      // test expects, turns an endless wait into a failed comparison.
      if (alive && alive->isVisible()) alive->done(kLeftOpen);
    });
  }
  // Counts over the whole test and is not reset by another Answer. Tests compare it with 1 to make
  // sure that the checks inside the answerer ran at all.
  int Answered = 0;
};

// Test names from the cases' own names.
constexpr auto ByName = [](const auto& Info) { return std::string(Info.param.Name); };

// A button's body relative to the dialog's rectangle.
QRectF BodyRect(const TButtonControl* Button, const KitDialogForm& Form) {
  // The rectangle starts at 10, 10 in the window. Taking that off gives the values as they are in
  // the form's layout: a button at 101 in the window is at 91 here.
  return Button->Rectangle->AbsoluteRect().translated(-Form.Rectangle1->AbsoluteRect().topLeft());
}

// --- yes/no

struct KeyCase {
  const char* Name;
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers;
  int Result;
  // A letter typed as itself: a key with Shift alone would type the small letter.
  char Typed = 0;
};

// GoogleTest finds this function by the argument's type and prints the case's name in a failure
// instead of the raw bytes of the structure.
void PrintTo(const KeyCase& C, std::ostream* Os) {
  *Os << C.Name;
}

class YesNoKeys : public KitDialogs, public testing::WithParamInterface<KeyCase> {};

// ShowYesNo returns only when the dialog has ended, so its result is what the key caused. A key
// that is ignored would give kLeftOpen and not mrYes or mrNo.
TEST_P(YesNoKeys, AKeyAnswersTheQuestion) {
  const KeyCase& c = GetParam();
  Answer([&](FmxModalDialog& D) {
    if (c.Typed)
      QTest::keyClick(&D, c.Typed, c.Modifiers);
    else
      QTest::keyClick(&D, c.Key, c.Modifiers);
  });
  EXPECT_EQ(ShowYesNo(QStringLiteral("Ordner löschen?"), kButtonColor, nullptr, nullptr), c.Result);
  EXPECT_EQ(Answered, 1);
  EXPECT_FALSE(YesNoFormOpen);
}

// The letters follow the captions: j for Ja and n for Nein, small and capital alike. Space and
// both Enter keys count as yes.
INSTANTIATE_TEST_SUITE_P(Table, YesNoKeys,
                         testing::Values(KeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier, mrNo},
                                         KeyCase{"n", Qt::Key_N, Qt::NoModifier, mrNo},
                                         KeyCase{"N", Qt::Key_N, Qt::ShiftModifier, mrNo, 'N'},
                                         KeyCase{"Enter", Qt::Key_Return, Qt::NoModifier, mrYes},
                                         KeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, mrYes},
                                         KeyCase{"Space", Qt::Key_Space, Qt::NoModifier, mrYes},
                                         KeyCase{"j", Qt::Key_J, Qt::NoModifier, mrYes},
                                         KeyCase{"J", Qt::Key_J, Qt::ShiftModifier, mrYes, 'J'}),
                         ByName);

TEST_F(KitDialogs, YesNoFormHasTheResourceValuesAndItsButtonsAnswer6And7) {
  // The window title is taken from this global and not from an argument of the call.
  ApplicationTitle = QStringLiteral("Velmora Mail");
  // All checks sit inside the answerer, because the buttons are made on show and the form is freed
  // before ShowYesNo returns.
  Answer([&](FmxModalDialog& D) {
    auto& form = static_cast<TfrmYesNo&>(D);
    EXPECT_TRUE(YesNoFormOpen);
    EXPECT_EQ(frmYesNo, &form);
    EXPECT_EQ(D.DialogKind(), QStringLiteral("TfrmYesNo"));
    EXPECT_EQ(D.DialogText(), QStringLiteral("Programm beenden?"));
    EXPECT_EQ(D.windowTitle(), QStringLiteral("Velmora Mail"));
    EXPECT_EQ(D.size(), QSize(426, 190));
    // In the middle of the 1920 x 1080 test screen.
    EXPECT_EQ(D.pos(), QPoint((1920 - 426) / 2, (1080 - 190) / 2));
    EXPECT_TRUE(D.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(D.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(form.Rectangle1->BoundsRect(), QRectF(10, 10, 406, 170));
    EXPECT_EQ(form.Rectangle1->FillColor(), 0xFFFFFFFFu);
    EXPECT_EQ(form.Rectangle1->Stroke().Color, 0xFFD3D3D3u);
    EXPECT_EQ(form.Rectangle1->Stroke().Thickness, 5.0f);
    EXPECT_EQ(form.Rectangle1->XRadius(), 15);
    EXPECT_EQ(form.Rectangle1->YRadius(), 15);
    EXPECT_EQ(form.ShadowEffect1->Distance(), 4);
    EXPECT_EQ(form.ShadowEffect1->Opacity(), 0.6f);
    EXPECT_EQ(form.Label1->Text(), QStringLiteral("Programm beenden?"));
    EXPECT_EQ(form.Label1->BoundsRect(), QRectF(34, 40, 353, 91));
    EXPECT_EQ(form.Label1->Font().family(), QStringLiteral("Verdana"));
    EXPECT_EQ(form.Label1->Font().pixelSize(), 14);
    EXPECT_EQ(form.Label1->HorzAlign(), TTextAlign::Center);
    EXPECT_EQ(form.Label1->VertAlign(), TTextAlign::Leading);
    // The ASSERT leaves only this function. The dialog is then still open, gets kLeftOpen from
    // Answer, and the comparison with mrNo fails as well instead of hanging.
    ASSERT_NE(form.ButtonYes, nullptr);
    ASSERT_NE(form.ButtonNo, nullptr);
    // 150 + 26 = 176 is beyond the rectangle's height of 170, so the button hangs over its lower
    // edge by 6. The window's mask has to take that into account.
    EXPECT_EQ(BodyRect(form.ButtonYes, form), QRectF(91, 150, 120, 26));
    EXPECT_EQ(BodyRect(form.ButtonNo, form), QRectF(231, 150, 120, 26));
    for (const TButtonControl* b : {form.ButtonYes, form.ButtonNo}) {
      EXPECT_EQ(b->FillColor, kButtonColor);
      EXPECT_EQ(b->FillOverColor, 0xFF808080u);
      EXPECT_EQ(b->TextColor, 0xFFFFFFFFu);
      EXPECT_EQ(b->Family, QStringLiteral("Verdana"));
      EXPECT_EQ(b->Size, 13);
      EXPECT_EQ(b->Style, TFontStyles());
      EXPECT_TRUE(b->Hint.isEmpty());
    }
    EXPECT_EQ(form.ButtonYes->Caption, QStringLiteral("Ja"));
    EXPECT_EQ(form.ButtonNo->Caption, QStringLiteral("Nein"));
    EXPECT_EQ(D.DialogButtons().size(), 2);
    // The order of DialogButtons is part of what callers rely on: 0 is yes, 1 is no.
    QTest::mouseClick(D.DialogButtons().at(1), Qt::LeftButton);
  });
  EXPECT_EQ(ShowYesNo(QStringLiteral("Programm beenden?"), kButtonColor, nullptr, nullptr), mrNo);
  Answer([](FmxModalDialog& D) { QTest::mouseClick(D.DialogButtons().at(0), Qt::LeftButton); });
  EXPECT_EQ(ShowYesNo(QStringLiteral("Programm beenden?"), kButtonColor, nullptr, nullptr), mrYes);
}

TEST_F(KitDialogs, NewFormsStartWithTheirOwnButtonColour) {
  // The forms are made without being shown, so the colour has to be there from the constructor and
  // not only after a call of ShowYesNo.
  EXPECT_EQ(TfrmYesNo().ButtonColor, 0xFF1FA49Cu);
  EXPECT_EQ(TfrmInput().ButtonColor, 0xFF1FA49Cu);
}

TEST_F(KitDialogs, TheWindowIsShapedToTheRoundedRectangle) {
  Answer([](FmxModalDialog& D) {
    const QRegion mask = D.mask();
    EXPECT_TRUE(mask.contains(QPoint(213, 95)));
    // The rectangle reaches from 10 to 416 across, so 12 is just inside at half height and 5,
    // tested next, is outside.
    EXPECT_TRUE(mask.contains(QPoint(12, 95)));
    // Outside the rectangle and outside its rounded corner.
    EXPECT_FALSE(mask.contains(QPoint(5, 95)));
    // The corner has a radius of 15 around 25, 25. The point 11, 11 is almost 20 away from that
    // centre, so it is cut off although it lies within the rectangle's bounds.
    EXPECT_FALSE(mask.contains(QPoint(11, 11)));
    EXPECT_FALSE(mask.contains(QPoint(414, 178)));
    // The buttons reach below the rectangle and stay whole.
    EXPECT_TRUE(mask.contains(QPoint(10 + 91 + 60, 10 + 150 + 25)));
    // The last column of the second button, 360, at a height of 185. The rectangle ends at 180, so
    // the point belongs to the window only because the mask includes the buttons.
    EXPECT_TRUE(mask.contains(QPoint(10 + 231 + 119, 10 + 150 + 25)));
    // The same height but left of the first button, which starts at 101. The strip below the
    // rectangle must stay cut out there.
    EXPECT_FALSE(mask.contains(QPoint(30, 10 + 150 + 25)));
    D.SetModalResult(mrNo);
  });
  ShowYesNo(QStringLiteral("?"), kButtonColor, nullptr, nullptr);
}

TEST_F(KitDialogs, TheDialogBelongsToTheCallingFormsWindow) {
  QWidget caller;
  // The caller passes a widget deep inside its window. The dialog must take the window itself as
  // its parent, or it would not block the whole of it.
  auto* inner = new QWidget(&caller);
  Answer([&](FmxModalDialog& D) {
    EXPECT_EQ(D.parentWidget(), &caller);
    EXPECT_TRUE(D.isModal());
    D.SetModalResult(mrYes);
  });
  EXPECT_EQ(ShowYesNo(QStringLiteral("?"), kButtonColor, inner, inner), mrYes);
}

TEST_F(KitDialogs, TheCallerGoingAwayEndsTheDialog) {
  auto* caller = new QWidget;
  QPointer<FmxModalDialog> dialog;
  Answer([&](FmxModalDialog& D) {
    dialog = &D;
    // The dialog is a child of the caller's window and dies with it while its modal loop is still
    // running. The reference D must not be used after this line.
    delete caller;
  });
  // Neither yes nor no: a caller that asks only for mrYes treats this as a refusal.
  EXPECT_EQ(ShowYesNo(QStringLiteral("?"), kButtonColor, caller, caller), mrNone);
  EXPECT_TRUE(dialog.isNull());
  EXPECT_FALSE(YesNoFormOpen);
  EXPECT_TRUE(frmYesNo.isNull());
  QString result = QStringLiteral("alt");
  // The first window is gone, so a new one is needed. The function below takes the variable by
  // reference and deletes this second one.
  caller = new QWidget;
  Answer([&](FmxModalDialog&) { delete caller; });
  ShowInputForm(QStringLiteral("?"), QStringLiteral("Vorgabe"), kButtonColor, caller, caller, result);
  // The old content of result is wiped on this way out too, so text left over from before cannot
  // be mistaken for an answer.
  EXPECT_TRUE(result.isEmpty());
  EXPECT_FALSE(InputFormOpen);
}

// --- message

TEST_F(KitDialogs, MessageButtonIsCentredAndEnterOrEscapeCloseOnKeyUp) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    bool openAfterPress = false;
    bool closedOnRelease = false;
    Answer([&](FmxModalDialog& D) {
      auto& form = static_cast<TfrmShowMessage&>(D);
      EXPECT_EQ(D.DialogKind(), QStringLiteral("TfrmShowMessage"));
      EXPECT_EQ(D.size(), QSize(426, 190));
      EXPECT_EQ(form.Rectangle1->Width(), 406);
      // The middle of the button is 143 + 60 = 203, half of the rectangle's width of 406.
      EXPECT_EQ(BodyRect(form.ButtonOk, form), QRectF(143, 150, 120, 26));
      EXPECT_EQ(form.ButtonOk->Caption, QStringLiteral("Ok"));
      EXPECT_EQ(form.Label1->BoundsRect(), QRectF(35, 40, 353, 91));
      EXPECT_EQ(form.Label1->Text(),
                QStringLiteral("Bitte entfernen Sie erst alle Elemente dieses Ordners!"));
      EXPECT_TRUE(MessageFormOpen);
      // Press and release are sent apart, because the dialog must still be open between them.
      // keyClick would send both and hide which of the two closes it.
      QTest::keyPress(&D, key);
      openAfterPress = D.isVisible();
      QTest::keyRelease(&D, key);
      // The result has to be read here, while the form still exists; after ShowMessageForm has
      // returned, the form is freed.
      closedOnRelease = !D.isVisible() && D.result() == mrOk;
    });
    ShowMessageForm(QStringLiteral("Bitte entfernen Sie erst alle Elemente dieses Ordners!"), kButtonColor,
                    nullptr, nullptr);
    EXPECT_TRUE(openAfterPress) << "the press alone does not close it";
    EXPECT_TRUE(closedOnRelease);
    EXPECT_FALSE(MessageFormOpen);
    EXPECT_TRUE(frmShowMessage.isNull());
  }
}

TEST_F(KitDialogs, MessageOkButtonCloses) {
  int result = -1;
  Answer([&](FmxModalDialog& D) {
    QTest::mouseClick(D.DialogButtons().at(0), Qt::LeftButton);
    result = D.result();
  });
  ShowMessageForm(QStringLiteral("Fertig"), kButtonColor, nullptr, nullptr);
  EXPECT_EQ(result, mrOk);
}

// --- input

TEST_F(KitDialogs, InputFormMakesItsEditAndButtonsOnShow) {
  Answer([&](FmxModalDialog& D) {
    auto& form = static_cast<TfrmInput&>(D);
    EXPECT_EQ(D.DialogKind(), QStringLiteral("TfrmInput"));
    EXPECT_EQ(D.DialogDefault(), QStringLiteral("Archiv"));
    EXPECT_EQ(D.size(), QSize(436, 190));
    EXPECT_EQ(form.Label1->BoundsRect(), QRectF(34, 38, 353, 33));
    ASSERT_NE(form.Edit, nullptr);
    // DialogEdit is how the answerer reaches the edit without knowing the form's type; the table
    // of answers below depends on it.
    EXPECT_EQ(D.DialogEdit(), form.Edit);
    EXPECT_EQ(form.Edit->Text(), QStringLiteral("Archiv"));
    ASSERT_NE(form.Edit->BorderRectangle, nullptr);
    EXPECT_EQ(form.Edit->BorderRectangle->BoundsRect(), QRectF(30, 70, 356, 29));
    EXPECT_EQ(form.Edit->BorderRectangle->Stroke().Color, 0xFFC0C0C0u);
    EXPECT_EQ(form.Edit->font().family(), QStringLiteral("Verdana"));
    EXPECT_EQ(form.Edit->font().pixelSize(), 14);
    // The edit has the focus from the start, so the user can type without clicking into it first.
    EXPECT_EQ(D.focusWidget(), form.Edit);
    EXPECT_EQ(BodyRect(form.ButtonOk, form), QRectF(91, 150, 120, 26));
    EXPECT_EQ(BodyRect(form.ButtonCanel, form), QRectF(231, 150, 120, 26));
    EXPECT_EQ(form.ButtonOk->Caption, QStringLiteral("Ok"));
    EXPECT_EQ(form.ButtonCanel->Caption, QStringLiteral("Abbrechen"));
    D.SetModalResult(mrCancel);
  });
  QString result = QStringLiteral("alt");
  ShowInputForm(QStringLiteral("Name des Ordners"), QStringLiteral("Archiv"), kButtonColor, nullptr, nullptr,
                result);
  // Without this the test would pass even if no dialog had come up, since all other checks are
  // inside the answerer.
  EXPECT_EQ(Answered, 1);
}

struct InputCase {
  const char* Name;
  std::function<void(FmxModalDialog&)> Act;
  QString Expected;
};

void PrintTo(const InputCase& C, std::ostream* Os) {
  *Os << C.Name;
}

class InputAnswers : public KitDialogs, public testing::WithParamInterface<InputCase> {};

TEST_P(InputAnswers, TheResultIsTheTypedTextOnlyWhenConfirmed) {
  Answer(GetParam().Act);
  // Starts with a foreign text, so that an empty result proves it was cleared and not merely left
  // alone.
  QString result = QStringLiteral("alt");
  ShowInputForm(QStringLiteral("Name des Ordners"), QStringLiteral("Vorgabe"), kButtonColor, nullptr, nullptr,
                result);
  EXPECT_EQ(result, GetParam().Expected);
  EXPECT_FALSE(InputFormOpen);
  EXPECT_TRUE(frmInput.isNull());
}

void TypeNew(FmxModalDialog& D, const QString& Text) {
  // Ctrl+A selects the default text, so the first letter typed replaces it. Without that the new
  // text would be joined to "Vorgabe".
  QTest::keyClick(D.DialogEdit(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(D.DialogEdit(), Text);
}

// Three ways to give up, Escape, the cancel button and a close from outside, all lead to an empty
// result. Enter on an untouched edit confirms the default.
INSTANTIATE_TEST_SUITE_P(
    Table, InputAnswers,
    testing::Values(
        InputCase{"EscapeGivesEmptyNotTheDefault",
                  [](FmxModalDialog& D) { QTest::keyClick(D.DialogEdit(), Qt::Key_Escape); }, QString()},
        InputCase{"CancelButtonGivesEmpty",
                  [](FmxModalDialog& D) { QTest::mouseClick(D.DialogButtons().at(1), Qt::LeftButton); },
                  QString()},
        InputCase{"ClosedFromOutsideGivesEmpty", [](FmxModalDialog& D) { D.close(); }, QString()},
        InputCase{"EnterGivesTheDefault",
                  [](FmxModalDialog& D) { QTest::keyClick(D.DialogEdit(), Qt::Key_Return); },
                  QStringLiteral("Vorgabe")},
        InputCase{"EnterGivesTheTypedText",
                  [](FmxModalDialog& D) {
                    TypeNew(D, QStringLiteral("Rechnungen"));
                    QTest::keyClick(D.DialogEdit(), Qt::Key_Return);
                  },
                  QStringLiteral("Rechnungen")},
        InputCase{"OkButtonGivesTheTypedText",
                  [](FmxModalDialog& D) {
                    TypeNew(D, QStringLiteral("Belege"));
                    QTest::mouseClick(D.DialogButtons().at(0), Qt::LeftButton);
                  },
                  QStringLiteral("Belege")},
        // The keys that answer the yes/no question only edit here.
        InputCase{"NJAndSpaceOnlyEdit",
                  [](FmxModalDialog& D) {
                    // Each of these characters would have ended the yes/no dialog. Here they have
                    // to arrive in the text, and the dialog has to be open afterwards.
                    TypeNew(D, QStringLiteral("n j N J"));
                    EXPECT_TRUE(D.isVisible());
                    QTest::keyClick(D.DialogEdit(), Qt::Key_Return);
                  },
                  QStringLiteral("n j N J")}),
    ByName);

// Start and StartSelection describe the edit before the key, Cursor and Selected what must be
// there after it.
struct CaretCase {
  const char* Name;
  quint16 Key;
  TShiftState Shift;
  int Start;
  int StartSelection;  // length of a selection to the right of Start made first; 0 none
  int Cursor;
  QString Selected;
};

void PrintTo(const CaretCase& C, std::ostream* Os) {
  *Os << C.Name;
}

class InputCaretKeys : public KitDialogs, public testing::WithParamInterface<CaretCase> {};

TEST_P(InputCaretKeys, MoveTheCaretOrTheSelection) {
  const CaretCase& c = GetParam();
  Answer([&](FmxModalDialog& D) {
    auto& form = static_cast<TfrmInput&>(D);
    form.Edit->setCursorPosition(c.Start);
    // setSelection leaves the caret at the end of the selection: start 2 and length 2 put it at 4,
    // and that is where the key then acts.
    if (c.StartSelection) form.Edit->setSelection(c.Start, c.StartSelection);
    // HandleKey gets a copy of the code, so the case in the table stays as it is.
    quint16 key = c.Key;
    form.HandleKey(key, c.Shift);
    EXPECT_EQ(form.Edit->cursorPosition(), c.Cursor);
    EXPECT_EQ(form.Edit->selectedText(), c.Selected);
    // The keys move and select only; the text must be the same after each of them.
    EXPECT_EQ(form.Edit->Text(), QStringLiteral("Postfach"));
    D.SetModalResult(mrCancel);
  });
  QString result;
  ShowInputForm(QStringLiteral("Name"), QStringLiteral("Postfach"), kButtonColor, nullptr, nullptr, result);
  EXPECT_EQ(Answered, 1);
}

// In "Postfach" the caret at 4 stands between t and f. Shift and Right from there select "f". With
// "st" selected from 2 to 4, Shift and Right grow it to "stf", Shift and Left shrink it to "s".
// The word has 8 letters, so 8 is the last position.
INSTANTIATE_TEST_SUITE_P(
    Table, InputCaretKeys,
    testing::Values(
        CaretCase{"LeftMovesBack", Fmx::vk::Left, {}, 4, 0, 3, QString()},
        CaretCase{"RightMovesOn", Fmx::vk::Right, {}, 4, 0, 5, QString()},
        CaretCase{"LeftStopsAtTheStart", Fmx::vk::Left, {}, 0, 0, 0, QString()},
        CaretCase{"RightStopsAtTheEnd", Fmx::vk::Right, {}, 8, 0, 8, QString()},
        CaretCase{"UpDoesNothing", Fmx::vk::Up, {}, 4, 0, 4, QString()},
        CaretCase{"DownDoesNothing", Fmx::vk::Down, ssShift, 4, 0, 4, QString()},
        CaretCase{"ShiftRightSelectsOne", Fmx::vk::Right, ssShift, 4, 0, 5, QStringLiteral("f")},
        CaretCase{"ShiftLeftSelectsOneBack", Fmx::vk::Left, ssShift, 4, 0, 3, QStringLiteral("t")},
        CaretCase{"ShiftRightGrowsASelection", Fmx::vk::Right, ssShift, 2, 2, 5, QStringLiteral("stf")},
        CaretCase{"ShiftLeftShrinksASelection", Fmx::vk::Left, ssShift, 2, 2, 3, QStringLiteral("s")},
        CaretCase{"CtrlDoesNothing", Fmx::vk::Left, ssCtrl, 4, 0, 4, QString()},
        CaretCase{"CtrlShiftDoesNothing", Fmx::vk::Right, ssCtrl | ssShift, 4, 0, 4, QString()}),
    ByName);

// --- flags, exceptions, one instance

struct RoutineCase {
  const char* Name;
  std::function<void()> Run;
  // The address of the global flag and not its value, so that a test can read it while the dialog
  // is open and again afterwards.
  bool* Flag;
  // A function, because each form has its own type of instance pointer and the answer must be
  // fresh at every call.
  std::function<bool()> InstanceGone;
};

void PrintTo(const RoutineCase& C, std::ostream* Os) {
  *Os << C.Name;
}

std::vector<RoutineCase> Routines() {
  return {
      {"YesNo", [] { ShowYesNo(QStringLiteral("?"), kButtonColor, nullptr, nullptr); }, &YesNoFormOpen,
       [] { return frmYesNo.isNull(); }},
      {"Message", [] { ShowMessageForm(QStringLiteral("!"), kButtonColor, nullptr, nullptr); },
       &MessageFormOpen, [] { return frmShowMessage.isNull(); }},
      {"Input",
       [] {
         // The text is thrown away; these tests look only at the flag and at the life of the form.
         QString result;
         ShowInputForm(QStringLiteral("?"), QString(), kButtonColor, nullptr, nullptr, result);
       },
       &InputFormOpen, [] { return frmInput.isNull(); }},
      {"Decoder", [] { ShowDecodeUTF8Form(kButtonColor, nullptr, nullptr); }, &DecodeUTF8FormOpen,
       [] { return frmDecodeUTF8.isNull(); }},
  };
}

class EveryDialog : public KitDialogs, public testing::WithParamInterface<RoutineCase> {};

TEST_P(EveryDialog, TheFlagIsClearedAfterACloseFromOutside) {
  bool flagWhileOpen = false;
  QPointer<FmxModalDialog> dialog;
  Answer([&](FmxModalDialog& D) {
    // Read while the dialog is open, since the flag is false again once Run has returned. Without
    // this check a flag that was not set at all would pass.
    flagWhileOpen = *GetParam().Flag;
    dialog = &D;
    D.close();
  });
  GetParam().Run();
  EXPECT_TRUE(flagWhileOpen);
  EXPECT_FALSE(*GetParam().Flag);
  EXPECT_TRUE(GetParam().InstanceGone());
  EXPECT_TRUE(dialog.isNull()) << "the form is freed";
}

TEST_P(EveryDialog, TheFlagIsClearedAfterAnExceptionInsideTheDialog) {
  QPointer<FmxModalDialog> dialog;
  Answer([&](FmxModalDialog& D) {
    dialog = &D;
    // Has to travel out of the routine to its caller, and on its way the flag, the instance
    // pointer and the form must be cleaned up.
    throw std::runtime_error("Fehler im Dialog");
  });
  EXPECT_THROW(GetParam().Run(), std::runtime_error);
  EXPECT_FALSE(*GetParam().Flag);
  EXPECT_TRUE(GetParam().InstanceGone());
  EXPECT_TRUE(dialog.isNull());
  // The next call works as ever.
  Answer([](FmxModalDialog& D) { D.SetModalResult(mrOk); });
  // A flag left standing would make this call return without a dialog, and the routine would stay
  // blocked for the rest of the program.
  GetParam().Run();
  EXPECT_FALSE(*GetParam().Flag);
}

TEST_P(EveryDialog, ASecondCallWhileOpenMakesNoSecondInstance) {
  int shown = 0;
  Answer([&](FmxModalDialog& D) {
    ++shown;
    // Calls the same routine from inside its own dialog. It has to come back at once; a second
    // dialog would run this function again, and so on without end.
    GetParam().Run();
    // The refused call must leave the flag and the instance alone, because both still belong to
    // the open dialog.
    EXPECT_TRUE(*GetParam().Flag);
    EXPECT_FALSE(GetParam().InstanceGone());
    D.SetModalResult(mrOk);
  });
  GetParam().Run();
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(*GetParam().Flag);
}

INSTANTIATE_TEST_SUITE_P(Routines, EveryDialog, testing::ValuesIn(Routines()), ByName);

TEST_F(KitDialogs, ASecondQuestionWhileOneIsOpenIsAnsweredNo) {
  int inner = -1;
  Answer([&](FmxModalDialog& D) {
    // No dialog appears for this call. It gets mrNo, so that a question the user did not see does
    // not count as agreed to.
    inner = ShowYesNo(QStringLiteral("Noch eine Frage?"), kButtonColor, nullptr, nullptr);
    D.SetModalResult(mrYes);
  });
  EXPECT_EQ(ShowYesNo(QStringLiteral("?"), kButtonColor, nullptr, nullptr), mrYes);
  EXPECT_EQ(inner, mrNo);
  // Filled beforehand, as the refused input call has to clear the text just as a cancelled one
  // does.
  QString result = QStringLiteral("alt");
  Answer([&](FmxModalDialog& D) {
    ShowInputForm(QStringLiteral("Noch ein Name?"), QStringLiteral("x"), kButtonColor, nullptr, nullptr,
                  result);
    D.SetModalResult(mrCancel);
  });
  QString outer;
  // The outer call needs a text of its own, so that the check on result speaks about the inner
  // call alone.
  ShowInputForm(QStringLiteral("?"), QString(), kButtonColor, nullptr, nullptr, outer);
  EXPECT_TRUE(result.isEmpty());
}

}  // namespace
