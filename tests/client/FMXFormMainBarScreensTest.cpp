// Screens for a look by eye (ctest -L screens): the main form in its main-bar layout (the
// design switch ShowFloatBar off) with two accounts in the header's tree, a folder selected and
// the mouse over a view button ("main-bar.png"), and the same with the context menu of a folder
// node open ("main-bar-menu.png"). Written into the build folder; they fail only when nothing is
// written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QPainter>
#include <QTest>
#include <cstdio>

#include "ApplicationUtils.h"
#include "Defines.h"
#include "FMXForm.h"
#include "FmxForms.h"
#include "FmxTreeView.h"
#include "GlyphFolder.h"
#include "GlyphPainter.h"
#include "GuiServices.h"
#include "LangUtils.h"
#include "LocalFolderUtils.h"
#include "MailKontenTblUtils.h"
#include "MainBarUtils.h"
#include "MyEventHandlerUtils.h"
#include "ScreenShots.h"
#include "ViewMailPropsUtils.h"

TEST(MainBarLayoutScreens, WritesTheMainBarWithItsTreeAndMenu) {
  InstallGuiServices();
  GlyphFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Images");
  glyphs::writeMissingDrawnGlyphs(GlyphFolder + QStringLiteral("/16x16"));
  ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
  ImageFolder = GlyphFolder;
  const bool showFloatBar = ShowFloatBar;
  ShowFloatBar = false;

  MailKonten->Clear();
  TMailKonto* privat = MailKonten->Add();
  privat->SetMailKontoTyp(MailKontoTypPop3);
  privat->SetDisplayName("Privat");
  privat->SetTreeViewExpanded(true);
  for (const char* name : {"Rechnungen", "Verein", "Urlaub"})
    privat->LocalFolders()->Add()->SetName(QString::fromUtf8(name));
  TMailKonto* firma = MailKonten->Add();
  firma->SetMailKontoTyp(MailKontoTypIMAP);
  firma->SetDisplayName("Firma");
  firma->SetIMAPServer("imap.example.de");
  ViewMailProps->SetSelectedNodeMailKontoID(privat->ID());

  {
    TFireMonkeyForm form;
    form.resize(900, 1000);
    form.move(20, 20);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Initialisize();
    form.IsInitialisize = true;
    form.UpdateMainBar();
    form.UpdateTreeView();
    ASSERT_NE(form.MainBar, nullptr);
    ASSERT_NE(form.TreeView, nullptr);
    // Below the group of all accounts: Privat and its inbox.
    ASSERT_EQ(form.TreeView->NodeCount(), 3);
    FmxTreeViewNode* inbox = form.TreeView->Node(1)->Node(0);
    inbox->SetExpanded(true);
    FmxTreeViewNode* verein = inbox->Node(1);
    form.TreeView->SelectNode(verein);
    form.TreeViewAfterSelectNode(form.TreeView.data(), verein);
    // The mouse over "Kalender" lights it up.
    TMainButton* kalender = form.MainBar->MainButtons->ButtonOfID("Kalender");
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), kalender->Rectangle->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(kalender->Rectangle, &enter);
    QTest::qWait(400);

    const QString bar = SaveWindows({&form}, QStringLiteral("main-bar.png"));
    ASSERT_FALSE(bar.isEmpty());
    EXPECT_GT(QFileInfo(bar).size(), 0);

    const QRectF rect = form.TreeView->NodeRect(verein);
    QCursor::setPos(form.TreeView->mapToGlobal(rect.center().toPoint()));
    MyEventHandler->OnMainformPosition = [&form](TPersistent*) { return form.mapToGlobal(QPoint(0, 0)); };
    form.TreeViewMouseDown(form.TreeView.data(), TMouseButton::mbRight, {}, float(rect.center().x()),
                           float(rect.center().y()));
    MyEventHandler->OnMainformPosition = nullptr;
    ASSERT_NE(form.PopupForm.data(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.PopupForm.data()));
    QTest::qWait(100);
    const QString menu = SaveWindows({&form, form.PopupForm.data()}, QStringLiteral("main-bar-menu.png"));
    ASSERT_FALSE(menu.isEmpty());
    EXPECT_GT(QFileInfo(menu).size(), 0);
    form.PopupForm->close();
  }
  MailKonten->Clear();
  ShowFloatBar = showFloatBar;
}
