// The kit's images and glyph buttons: opacity and hover fades, missing and unreadable files,
// clicks on empty glyphs, the item form inside list rows and the glyph folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "FmxContainers.h"
#include "GlyphPainter.h"
#include "MyControlsImages.h"
#include "ProtocolUtils.h"
#include "TestSupport.h"

namespace {

// A shown form to put images on; protocol entries of the code under test are collected.
class ImageFixture : public ::testing::Test {
 protected:
  // ProtocolManager is a global pointer, so the fixture lends it its own manager and TearDown puts
  // the former one back. Without that, later tests would report into a member of a destroyed
  // fixture.
  void SetUp() override {
    form->SetSize(200, 120);
    saved = ProtocolManager;
    ProtocolManager = &manager;
    // The entry is moved into entries, which keeps it alive after the handler returns so that a
    // test can read its type and text.
    manager.OnSendProtocol = [this](TProtocolManager*, TProtocolClassPtr entry) {
      entries.push_back(std::move(entry));
    };
  }
  void TearDown() override { ProtocolManager = saved; }

  // The ASSERT leaves only this helper when the window does not appear; the calling test is marked
  // as failed but runs on.
  void Show() {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  // sendEvent delivers at once, so the caller can check the control on its next line. It needs a
  // control with a widget of its own; the row test at the end moves the pointer over the view
  // instead.
  static void Enter(FmxControl* Control) {
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(Control->Widget(), &event);
  }
  static void Leave(FmxControl* Control) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(Control->Widget(), &event);
  }
  // Counts only animations hung directly on the control's widget; those of nested children would
  // not show up here.
  static qsizetype AnimationsOf(FmxControl* Control) {
    return Control->Widget()->findChildren<FmxAnimation*>(Qt::FindDirectChildrenOnly).size();
  }
  // Uses EXPECT because an ASSERT cannot stand in a function that returns a value. A failed write
  // is reported and the path comes back all the same.
  QString File(const QString& Name, const QByteArray& Data) {
    const QString path = dir.filePath(Name);
    EXPECT_TRUE(testsupport::writeFile(path, Data));
    return path;
  }

  // A pointer rather than a plain member, so that a test can free the form early and watch what
  // its controls do. As the first member it is destroyed last, after TearDown has put the former
  // ProtocolManager back.
  std::unique_ptr<FmxRectangleWidget> form{new FmxRectangleWidget};
  QTemporaryDir dir;
  TProtocolManager manager;
  TProtocolManager* saved = nullptr;
  std::vector<TProtocolClassPtr> entries;
};

// The glyph tests need an Images folder beside the test program. Where it is missing, the loading
// test stops at its check of the expected picture.
QString programGlyphFolder() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/Images");
}

TEST_F(ImageFixture, OpacityOneAddsNoFadeAndAHalfStartsInvisible) {
  TImageEx* opaque = CreateImageEx(form.get(), form.get(), QString(), 0, 0, 16, 16, 1);
  EXPECT_EQ(AnimationsOf(opaque), 0);
  EXPECT_FLOAT_EQ(opaque->Opacity(), 1);
  EXPECT_TRUE(opaque->HitTest());

  // Anything below 1 brings the pair of fades, one for entering and one for leaving. The 0.5
  // passed here is not the opacity at rest; that is 0.
  TImageEx* half = CreateImageEx(form.get(), form.get(), QString(), 20, 0, 16, 16, 0.5f);
  EXPECT_EQ(AnimationsOf(half), 2);
  // Invisible at rest, not half transparent.
  EXPECT_FLOAT_EQ(half->Opacity(), 0);
  EXPECT_EQ(half->BoundsRect(), QRectF(20, 0, 16, 16));
}

TEST_F(ImageFixture, AButtonWithoutFadeIgnoresItsOpacity) {
  struct Case {
    bool Fade;
    float Opacity;
    float AtRest;
    qsizetype Animations;
  };
  // Fade decides first: without it 0.3 and even 0 leave the button at 1 with no animations. With
  // it 0.3 gives 0 at rest and two animations, while 1 leaves nothing to fade, so the button stays
  // at 1 with none.
  for (const Case& c :
       {Case{false, 0.3f, 1, 0}, Case{false, 0, 1, 0}, Case{true, 0.3f, 0, 2}, Case{true, 1, 1, 0}}) {
    TImageEx* button = CreateImageButton(form.get(), form.get(), QString(), 0, 0, 16, 16, nullptr, nullptr,
                                         c.Fade, QStringLiteral("Hinweis"), c.Opacity);
    EXPECT_FLOAT_EQ(button->Opacity(), c.AtRest) << c.Fade << " " << c.Opacity;
    EXPECT_EQ(AnimationsOf(button), c.Animations) << c.Fade << " " << c.Opacity;
    EXPECT_EQ(button->Hint(), QStringLiteral("Hinweis"));
    EXPECT_TRUE(button->ShowHint());
  }
}

TEST_F(ImageFixture, ADeleteGlyphIsOpaqueWhileHoveredAndInvisibleAfter) {
  Show();
  QObject tag;
  TImageEx* glyph = CreateDeleteButton(form.get(), form.get(), &tag, 10, 10, 16, 16, nullptr,
                                       QStringLiteral("Löschen"), QStringLiteral("ID-7"), 7);
  EXPECT_EQ(glyph->TagObject, &tag);
  EXPECT_EQ(glyph->TagString, QStringLiteral("ID-7"));
  EXPECT_EQ(glyph->Tag, 7);
  EXPECT_FLOAT_EQ(glyph->Opacity(), 0);
  // The opacity is read straight after the event, which works because the tests run with an
  // animation factor of 0, where a fade is at its end at once.
  Enter(glyph);
  EXPECT_FLOAT_EQ(glyph->Opacity(), 1);
  Leave(glyph);
  EXPECT_FLOAT_EQ(glyph->Opacity(), 0);
  // Again, so that the two animations do not run only once.
  Enter(glyph);
  EXPECT_FLOAT_EQ(glyph->Opacity(), 1);
}

TEST_F(ImageFixture, TheFadeTakesItsTimeWithRealDurations) {
  Show();
  // The factor is global to the program. It has to go back to 0 at the end of the test, or later
  // tests that read an opacity right after an event would catch it halfway.
  Fmx::setAnimationScale(1);
  TImageEx* glyph =
      CreateFolderButton(form.get(), form.get(), nullptr, 10, 10, 16, 16, nullptr, QString(), true);
  Enter(glyph);
  // Under way, not at its end at once.
  EXPECT_LT(glyph->Opacity(), 1);
  // The comparison is exact, so the fade has to land on 1 itself and not merely near it.
  EXPECT_TRUE(testsupport::waitFor([&] { return glyph->Opacity() == 1; }, 2000));
  Fmx::setAnimationScale(0);
}

TEST_F(ImageFixture, ACorruptPngGivesEmptyImagesAndOneErrorForCreateImageEx) {
  // The file exists and starts with a correct PNG signature of eight bytes, but the 40 bytes after
  // it are no image data. So it is the decoding that fails, not the opening.
  const QString corrupt =
      File(QStringLiteral("kaputt.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'x'));
  FmxImage* plain = CreateImage(form.get(), form.get(), corrupt, 0, 0, 16, 16, 1);
  EXPECT_TRUE(plain->Bitmap().isNull());
  // Checked before the second image is made, so that the single entry counted below can only come
  // from CreateImageEx. CreateImage stays silent about the same file.
  EXPECT_TRUE(entries.empty());
  TImageEx* ex = CreateImageEx(form.get(), form.get(), corrupt, 0, 0, 16, 16, 1);
  EXPECT_TRUE(ex->Bitmap().isNull());
  EXPECT_EQ(ex->BoundsRect(), QRectF(0, 0, 16, 16));
  // An ASSERT, because the next lines read entries[0].
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->ProtocolType, ptError);
  EXPECT_TRUE(entries[0]->Text.contains(corrupt)) << entries[0]->Text.toStdString();
}

TEST_F(ImageFixture, AMissingFileGivesAnEmptyImageThatTakesAClick) {
  Show();
  int clicks = 0;
  FmxControl* sender = nullptr;
  // The click handler notes the sender as well as the count, since the button itself must be
  // passed on and not some inner part of it.
  TImageEx* button = CreateImageButton(
      form.get(), form.get(), dir.filePath(QStringLiteral("fehlt.png")), 30, 20, 16, 16, nullptr,
      [&](FmxControl* s) { ++clicks, sender = s; }, false, QString(), 1);
  EXPECT_TRUE(button->Bitmap().isNull());
  EXPECT_EQ(button->BoundsRect(), QRectF(30, 20, 16, 16));
  // The point is in the button's own coordinates, the middle of its 16 x 16, and not in those of
  // the form.
  QTest::mouseClick(button->Widget(), Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(sender, button);
  // A missing file is not reported, unlike the unreadable one in the test before.
  EXPECT_TRUE(entries.empty());
}

TEST_F(ImageFixture, AnEmptyGlyphFolderGivesEmptyGlyphsThatStillTakeClicks) {
  Show();
  // GlyphFolder is a global too. Tests that need real glyphs set it themselves, so it can stay
  // empty after this one.
  GlyphFolder.clear();
  int clicks = 0;
  TImageEx* menu = CreateMenuButton(
      form.get(), form.get(), nullptr, 0, 0, 16, 16, [&](FmxControl*) { ++clicks; }, QStringLiteral("Menü"));
  EXPECT_TRUE(menu->Bitmap().isNull());
  QTest::mouseClick(menu->Widget(), Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_EQ(clicks, 1);
}

TEST_F(ImageFixture, TheGlyphButtonsLoadTheirFilesFromTheGlyphFolder) {
  GlyphFolder = programGlyphFolder();
  EXPECT_EQ(GlyphFile(QStringLiteral("DeleteMini.png")),
            GlyphFolder + QStringLiteral("/16x16/DeleteMini.png"));
  struct Case {
    const char* File;
    TImageEx* Glyph;
  };
  QObject tag;
  // The order matters: the checks after the loop reach the folder, the menu and the two darts by
  // their indexes 1 to 4.
  const Case cases[] = {
      {"DeleteMini.png", CreateDeleteButton(form.get(), form.get(), &tag, 0, 0, 16, 16, nullptr, {}, {}, 0)},
      {"folder.png", CreateFolderButton(form.get(), form.get(), &tag, 0, 0, 16, 16, nullptr, {}, false)},
      {"Menu.png", CreateMenuButton(form.get(), form.get(), &tag, 0, 0, 16, 16, nullptr, {})},
      {"DartUp.png", CreateDartUpImage(form.get(), form.get(), 0, 0, 16, 16)},
      {"DartDown.png", CreateDartDownImage(form.get(), form.get(), 0, 0, 16, 16)},
  };
  for (const Case& c : cases) {
    const QImage expected(GlyphFile(QString::fromLatin1(c.File)));
    // Without this check a missing file would give two empty images, which compare as equal, and
    // the test would pass without having loaded anything.
    ASSERT_FALSE(expected.isNull()) << c.File;
    // QImage takes the format into account when it compares, so both sides are brought to the same
    // one first.
    EXPECT_EQ(c.Glyph->Bitmap().convertToFormat(QImage::Format_ARGB32),
              expected.convertToFormat(QImage::Format_ARGB32))
        << c.File;
  }
  // Folder without fade and menu opaque; the darts carry no hint, click or tag object.
  EXPECT_FLOAT_EQ(cases[1].Glyph->Opacity(), 1);
  EXPECT_FLOAT_EQ(cases[2].Glyph->Opacity(), 1);
  for (int i : {3, 4}) {
    EXPECT_FLOAT_EQ(cases[i].Glyph->Opacity(), 1);
    EXPECT_TRUE(cases[i].Glyph->Hint().isEmpty());
    EXPECT_FALSE(cases[i].Glyph->OnClick);
    EXPECT_EQ(cases[i].Glyph->TagObject, nullptr);
  }
  EXPECT_EQ(cases[2].Glyph->TagObject, &tag);
}

TEST_F(ImageFixture, OnFreeRunsWithTheImageAndItsTagsAreKept) {
  TImageEx* image = CreateImageEx(form.get(), form.get(), QString(), 0, 0, 16, 16, 1);
  QObject other;
  image->TagControl = form.get();
  image->TagControl2 = form.get();
  image->TagObject2 = &other;
  image->TagString2 = QStringLiteral("zwei");
  // The image was made with opacity 1, so it has no fades and both pointers stay null. Code that
  // uses them has to allow for that.
  EXPECT_EQ(image->FloatAnimationEnter, nullptr);
  EXPECT_EQ(image->FloatAnimationLeave, nullptr);
  FmxControl* freed = nullptr;
  image->OnFree = [&](FmxControl* Sender) { freed = Sender; };
  // The pointer is converted while the image still lives; after the reset only the two addresses
  // are compared.
  FmxControl* expected = image;
  // Freeing the form frees the image with it, and OnFree has to run on that way as well.
  form.reset();
  EXPECT_EQ(freed, expected);
}

TEST(ImageItems, InARowTheImagesAreItemsAndTheDeleteGlyphFadesWithThePointer) {
  GlyphFolder = programGlyphFolder();
  FmxScrollBox box;
  box.SetSize(300, 200);
  auto* view = new FmxItemView(&box);
  auto* row = new FmxRectangleItem(view);
  row->SetHeight(30);
  view->ArrangeRows(0, 280);
  int clicks = 0;
  // The parent is a row item here and not a widget, and that makes the same Create functions
  // return the item forms of the images.
  TImageEx* glyph = CreateDeleteButton(
      &box, row, nullptr, 260, 7, 16, 16, [&](FmxControl*) { ++clicks; }, {}, {}, 0);
  FmxImage* plain = CreateImage(&box, row, GlyphFile(QStringLiteral("folder.png")), 4, 7, 16, 16, 1);
  ASSERT_NE(dynamic_cast<TImageExItem*>(glyph), nullptr);
  EXPECT_NE(dynamic_cast<FmxImageItem*>(plain), nullptr);
  EXPECT_FALSE(plain->Bitmap().isNull());
  EXPECT_FALSE(glyph->Bitmap().isNull());
  // An item keeps its fades in its own list, so they are counted there and not among the children
  // of a widget.
  EXPECT_EQ(glyph->Item()->Animations().size(), 2);
  EXPECT_FLOAT_EQ(glyph->Opacity(), 0);
  // No widget per row or cell.
  EXPECT_EQ(view->findChildren<QWidget*>().size(), 0);

  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  // The row has no widget, so the mouse events go to the view and the point has to be in the
  // view's coordinates.
  const QPoint over = (glyph->Item()->ViewRect().center()).toPoint();
  QTest::mouseMove(view, over);
  EXPECT_FLOAT_EQ(glyph->Opacity(), 1);
  QTest::mouseClick(view, Qt::LeftButton, {}, over);
  EXPECT_EQ(clicks, 1);
  // Still inside the row, which is 30 high, but between the plain image at 4 to 20 and the glyph
  // at 260 to 276. Leaving the glyph is enough to hide it; the pointer need not leave the row.
  QTest::mouseMove(view, QPoint(100, 15));
  EXPECT_FLOAT_EQ(glyph->Opacity(), 0);
}

}  // namespace
