// The control checker: the Tab key's walk over a form (directions, the descend rules, no
// wrap-around), the listing and count of a control tree over widgets and row items, the dump
// to "Controls.txt", and the main-form position hub.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "ApplicationUtils.h"
#include "ControlCheckerUtils.h"
#include "ControlFixtures.h"
#include "FMXHandlerUtils.h"
#include "ProtocolCapture.h"

namespace {

// One step of the Tab walk: the edit that starts with the focus, the two modifier keys, and the
// edit expected to hold the focus afterwards. Expected equals Focus where the walk finds no target
// and the focus must stay put.
struct TabCase {
  const char* Focus;
  bool Control;
  bool Shift;
  const char* Expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// TabCase. A failing case then reads "focus B Ctrl Shift" rather than a dump of the struct's
// bytes.
void PrintTo(const TabCase& C, std::ostream* Os) {
  *Os << "focus " << C.Focus << (C.Control ? " Ctrl" : "") << (C.Shift ? " Shift" : "");
}

class TabKey : public testing::TestWithParam<TabCase> {};

TEST_P(TabKey, MovesTheFocusAsTheCheckerWalksTheForm) {
  const TabCase& c = GetParam();
  auto form = fixtures::EditsForm();
  // Qt reports the children of an unshown window as not visible, so the form is shown before any
  // focus is set or moved.
  form->show();
  fixtures::FocusChild(form.get(), QString::fromLatin1(c.Focus));
  // The start is asserted because the expected name means nothing if the walk began elsewhere.
  ASSERT_EQ(fixtures::FocusedName(form.get()), QString::fromLatin1(c.Focus));
  ControlChecker->DoTabKey(fixtures::AsForm(form.get()), c.Control, c.Shift, false);
  // Traced for B without modifiers: the next edits in the tree are InDropDown and InHidden, both
  // passed over, so C gets the focus. Control turns the search round and gives A, while Control
  // with Shift leaves B focused.
  EXPECT_EQ(fixtures::FocusedName(form.get()), QString::fromLatin1(c.Expected));
}

// The closed drop-down and the hidden rectangle between B and C hold edits that are never
// reached; Shift alone searches forwards; nothing wraps around.
INSTANTIATE_TEST_SUITE_P(EditsABC, TabKey,
                         testing::Values(TabCase{"B", false, false, "C"}, TabCase{"B", false, true, "C"},
                                         TabCase{"B", true, false, "A"}, TabCase{"B", true, true, "B"},
                                         TabCase{"A", false, false, "B"}, TabCase{"C", true, false, "B"},
                                         TabCase{"C", false, false, "C"}, TabCase{"A", true, false, "A"}));

TEST(TabKeyCandidates, MemoCheckBoxAndHtmlEditorQualifyAndUnfocusableEditsArePassed) {
  auto form = fixtures::CandidatesForm();
  form->show();
  fixtures::FocusChild(form.get(), QStringLiteral("E"));
  QStringList walk;
  // Five steps are two more than there are targets after E. The label between E and M is passed
  // over, the first three steps reach M, K and H, and the last two show that the focus neither
  // wraps to E nor gets lost.
  for (int i = 0; i < 5; ++i) {
    ControlChecker->DoTabKey(fixtures::AsForm(form.get()), false, false, false);
    walk.append(fixtures::FocusedName(form.get()));
  }
  // The disabled edit and the edit in the hidden box cannot take the focus: it stays in the
  // HTML editor.
  EXPECT_EQ(walk, (QStringList{"M", "K", "H", "H", "H"}));
  // Going back from the last target gives K, so the steps that found nothing have not disturbed
  // the position.
  ControlChecker->DoTabKey(fixtures::AsForm(form.get()), true, false, false);
  EXPECT_EQ(fixtures::FocusedName(form.get()), QStringLiteral("K"));
}

TEST(TabKeyCandidates, WithoutAFocusedControlNothingHappens) {
  auto form = fixtures::EditsForm();
  form->show();
  // A fresh form has no focus child. This must hold before the key is sent, or the test would not
  // cover the missing start.
  ASSERT_TRUE(fixtures::FocusedName(form.get()).isEmpty());
  ControlChecker->DoTabKey(fixtures::AsForm(form.get()), false, false, false);
  EXPECT_TRUE(fixtures::FocusedName(form.get()).isEmpty());
  // A null form must be accepted too; the call passes simply by returning.
  ControlChecker->DoTabKey(nullptr, false, false, false);
}

TEST(ControlCount, TwoChildrenTheFirstWithThreeListSixLinesAndCountFive) {
  auto tree = fixtures::CountTree();
  // The checker starts from this object, which belongs to the tree, so the tree has to live until
  // the counting is done.
  ControlChecker->ParentFMX = fixtures::Child(tree.get(), QStringLiteral("Root"));
  EXPECT_EQ(ControlChecker->GetControlsCount(), 5);
  // Each line holds one space per level, the class, the running count, the number of direct
  // children and a text. The running count already includes the line's own children: Root adds 2
  // and shows 2, First adds 3 and shows 5, and the leaves add nothing. The root itself is listed
  // but never counted, hence six lines for a count of 5.
  EXPECT_EQ(ControlChecker->List, (QStringList{
                                      "TRectangle / 2 / 2 / ",
                                      " TRectangle / 5 / 3 / ",
                                      "  TLabel / 5 / 0 / Hallo",
                                      "  TEdit / 5 / 0 / Welt",
                                      "  TLine / 5 / 0 / Width = 12,5",
                                      " TRectangle / 5 / 0 / ",
                                  }));
  // Objects runs parallel to List, with entry 0 for the root and entry 5 for the last line. The
  // size is asserted first because the indexing below relies on it.
  ASSERT_EQ(ControlChecker->Objects.size(), 6);
  EXPECT_EQ(ControlChecker->Objects[0], fixtures::Child(tree.get(), QStringLiteral("Root")));
  EXPECT_EQ(ControlChecker->Objects[5], fixtures::Child(tree.get(), QStringLiteral("Second")));
  // Each count lists afresh.
  EXPECT_EQ(ControlChecker->GetControlsCount(), 5);
  // Still six lines after the second count; a listing that was appended to would have twelve.
  EXPECT_EQ(ControlChecker->List.size(), 6);
  ControlChecker->Clear();
  EXPECT_TRUE(ControlChecker->List.isEmpty());
}

TEST(ControlCount, AnimationsAndEffectsAreObjectsOfTheTreeAndKitClassesKeepTheirNames) {
  auto tree = fixtures::AnimatedTree();
  ControlChecker->ParentFMX = fixtures::Child(tree.get(), QStringLiteral("Root"));
  EXPECT_EQ(ControlChecker->GetControlsCount(), 3);
  // The order is not that of creation: the fixture makes the shadow before the probe control, yet
  // the shadow is listed last. All three are direct children of the root, so the running count
  // stays at 3.
  EXPECT_EQ(ControlChecker->List, (QStringList{
                                      "TRectangle / 3 / 3 / ",
                                      " TColorAnimation / 3 / 0 / ",
                                      " TProbeControl / 3 / 0 / ",
                                      " TShadowEffect / 3 / 0 / ",
                                  }));
}

TEST(ControlCount, KitControlsListUnderTheirOwnClassNames) {
  auto tree = fixtures::KitTree();
  ControlChecker->ParentFMX = fixtures::Child(tree.get(), QStringLiteral("Root"));
  // The button's body with its two hover animations, the edit's frame with the edit.
  EXPECT_EQ(ControlChecker->GetControlsCount(), 5);
  // The sum is 2 for the root, 2 for the button's body and 1 for the edit's frame. The button's
  // caption "Senden" appears in no line, whereas the edit shows its text.
  EXPECT_EQ(ControlChecker->List, (QStringList{
                                      "TRectangle / 2 / 2 / ",
                                      " TRectangleN / 4 / 2 / ",
                                      "  TColorAnimation / 4 / 0 / ",
                                      "  TColorAnimation / 4 / 0 / ",
                                      " TRectangle / 5 / 1 / ",
                                      "  TEditEx / 5 / 0 / Betreff",
                                  }));
}

TEST(ControlCount, RowItemsOfAListCountLikeWidgets) {
  auto tree = fixtures::RowsTree();
  ControlChecker->ParentFMX = fixtures::Child(tree.get(), QStringLiteral("Root"));
  // The box's content, three rows and a label in each.
  EXPECT_EQ(ControlChecker->GetControlsCount(), 7);
  // The box adds 1, its content 3 and each row 1 for its label, which makes 7. The running count
  // climbs from 5 to 7 because each row's label is listed before the next row is entered.
  EXPECT_EQ(ControlChecker->List, (QStringList{
                                      "TScrollBox / 1 / 1 / ",
                                      " TScrollContent / 4 / 3 / ",
                                      "  TRectangle / 5 / 1 / ",
                                      "   TLabel / 5 / 0 / Zeile 1",
                                      "  TRectangle / 6 / 1 / ",
                                      "   TLabel / 6 / 0 / Zeile 2",
                                      "  TRectangle / 7 / 1 / ",
                                      "   TLabel / 7 / 0 / Zeile 3",
                                  }));
}

TEST(ControlCount, AListPanelOfThreeRowsCountsItsRowItems) {
  auto tree = fixtures::ListPanelTree();
  ControlChecker->ParentFMX = fixtures::Child(tree.get(), QStringLiteral("Root"));
  // The box, its scroll box and content, three row bodies and a label in each.
  EXPECT_EQ(ControlChecker->GetControlsCount(), 8);
  // Here 1 for the outer box, 1 for the scroll box, 3 for the content and 1 per row give 8. The
  // rectangle that hosts the panel lies above the root and stays out of the count.
  EXPECT_EQ(ControlChecker->List, (QStringList{
                                      "TRectangleEx / 1 / 1 / ",
                                      " TScrollBox / 2 / 1 / ",
                                      "  TScrollContent / 5 / 3 / ",
                                      "   TRectangleEx / 6 / 1 / ",
                                      "    TLabel / 6 / 0 / Zeile 1",
                                      "   TRectangleEx / 7 / 1 / ",
                                      "    TLabel / 7 / 0 / Zeile 2",
                                      "   TRectangleEx / 8 / 1 / ",
                                      "    TLabel / 8 / 0 / Zeile 3",
                                  }));
}

TEST(ControlCount, WithoutARootTheCountIsZero) {
  ControlChecker->ParentFMX = nullptr;
  // A null root gives an empty listing too, not a single line for a missing root.
  EXPECT_EQ(ControlChecker->GetControlsCount(), 0);
  EXPECT_TRUE(ControlChecker->List.isEmpty());
}

TEST(ControlDump, ActiveRunsATimerOf3000msAndMakesTheSaveFolder) {
  // These three checks look at the checker's defaults, so they must come before the folder and the
  // active state are changed.
  EXPECT_FALSE(ControlChecker->Active());
  EXPECT_EQ(ControlChecker->Timer(), nullptr);
  EXPECT_EQ(ControlChecker->SaveFolder, ApplicationPath() + QStringLiteral("/Temp"));

  QTemporaryDir dir;
  // Neither "Programm" nor "Temp" exists in the new directory, so activation has to make the
  // missing parent as well.
  ControlChecker->SaveFolder = dir.filePath(QStringLiteral("Programm/Temp"));
  ControlChecker->SetActive(true);
  ASSERT_NE(ControlChecker->Timer(), nullptr);
  EXPECT_EQ(ControlChecker->Timer()->interval(), 3000);
  EXPECT_TRUE(ControlChecker->Timer()->isActive());
  EXPECT_TRUE(QDir(ControlChecker->SaveFolder).exists());
  ControlChecker->SetActive(false);
  // Switching off removes the timer altogether: Timer() gives null again, not a stopped timer.
  EXPECT_EQ(ControlChecker->Timer(), nullptr);
}

TEST(ControlDump, WritesTheListingAsControlsTxtReplacingTheLastOne) {
  auto tree = fixtures::CountTree();
  QTemporaryDir dir;
  ControlChecker->SaveFolder = dir.path();
  const QString file = dir.filePath(QStringLiteral("Controls.txt"));
  // The first dump starts at a different root so that its content differs from the second. Had the
  // file been kept or appended to, the comparison below would fail.
  ControlChecker->ParentFMX = fixtures::Child(tree.get(), QStringLiteral("First"));
  ControlChecker->Dump();
  ControlChecker->ParentFMX = fixtures::Child(tree.get(), QStringLiteral("Root"));
  ControlChecker->Dump();
  QFile written(file);
  // The file is opened without the Text flag, so the line ends arrive as the bytes written. Each
  // line closes with CR LF, the last one included.
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(
      written.readAll(),
      QByteArray("TRectangle / 2 / 2 / \r\n TRectangle / 5 / 3 / \r\n  TLabel / 5 / 0 / Hallo\r\n"
                 "  TEdit / 5 / 0 / Welt\r\n  TLine / 5 / 0 / Width = 12,5\r\n TRectangle / 5 / 0 / \r\n"));
}

TEST(ControlDump, AFailingWriteIsReportedAndAMissingFolderWritesNothing) {
  auto tree = fixtures::CountTree();
  ControlChecker->ParentFMX = fixtures::Child(tree.get(), QStringLiteral("Root"));
  QTemporaryDir dir;
  // The capture has to exist before the first dump, since it is what the error counts below are
  // read from.
  testsupport::ProtocolCapture capture;

  // A folder in the way of the file.
  ControlChecker->SaveFolder = dir.path();
  // A directory of that name cannot be opened for writing, which forces the failure without
  // touching permissions.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Controls.txt")));
  ControlChecker->Dump();
  EXPECT_EQ(capture.count(ptError, QStringLiteral("Controls.txt")), 1);
  // The listing is complete although the write failed, so the count does not depend on the file.
  EXPECT_EQ(ControlChecker->List.size(), 6);

  ControlChecker->SaveFolder = dir.filePath(QStringLiteral("fehlt"));
  ControlChecker->Dump();
  // Unlike activation, a dump does not make the folder. It also adds no error, so the total stays
  // at the one from the blocked file.
  EXPECT_FALSE(QDir(ControlChecker->SaveFolder).exists());
  EXPECT_EQ(capture.count(ptError), 1);
}

TEST(MainFormPositionHub, AnswersItsEventOrNothing) {
  // This must run before a handler is set; without one the answer is a zero-initialised TLTWH,
  // even for a null sender.
  EXPECT_EQ(FMXHandler->MainFormPosition(nullptr), TLTWH{});
  QObject asked;
  QObject* seen = nullptr;
  // The handler records its argument, so the test can show that the hub passes the asking object
  // through as well as returning the rectangle.
  FMXHandler->OnMainFormPosition = [&](QObject* Sender) {
    seen = Sender;
    return TLTWH{10, 20, 870, 535};
  };
  EXPECT_EQ(FMXHandler->MainFormPosition(&asked), (TLTWH{10, 20, 870, 535}));
  EXPECT_EQ(seen, &asked);
}

}  // namespace
