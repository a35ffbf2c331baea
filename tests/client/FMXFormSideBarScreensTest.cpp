// Screens for a look by eye (ctest -L screens): the main form's side bar with two accounts,
// unread counts, a bold folder with a new mail, a struck-out and an italic IMAP folder
// ("side-bar.png"), and the same with the context menu of a folder open
// ("side-bar-menu.png"), and of an account ("side-bar-account-menu.png"). Written into the build
// folder; they fail only when nothing is written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTest>
#include <cstdio>

#include "ApplicationUtils.h"
#include "Defines.h"
#include "FMXForm.h"
#include "FmxForms.h"
#include "GlyphFolder.h"
#include "GlyphPainter.h"
#include "GuiServices.h"
#include "LangUtils.h"
#include "MailKontenTblUtils.h"
#include "MyEventHandlerUtils.h"
#include "OptionsUtils.h"
#include "ScreenShots.h"
#include "TreeBarUtils.h"
#include "ViewInterfaces.h"

namespace {}  // namespace

TEST(FMXFormSideBarScreens, WritesTheSideBarAndItsMenu) {
  InstallGuiServices();
  GlyphFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Images");
  glyphs::writeMissingDrawnGlyphs(GlyphFolder + QStringLiteral("/16x16"));
  ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
  ImageFolder = GlyphFolder;

  MailKonten->Clear();
  TMailKonto* pop = MailKonten->Add();
  pop->SetMailKontoTyp(MailKontoTypPop3);
  pop->SetDisplayName("Privat");
  pop->CheckLocalFolderArchitektur();
  pop->SetTreeViewExpanded(true);
  TLocalFolder* inbox = pop->LocalFolders()->LocalFolderOfName("Posteingang");
  TLocalFolder* rechnungen = inbox->LocalFolders()->Add();
  rechnungen->SetName("Rechnungen");
  rechnungen->SetImageIndex(-1);
  inbox->SetExpanded(true);
  for (int i = 0; i < 12; ++i) {
    TMail* mail = pop->Mails()->Add();
    mail->SetLocalFolderID(i < 9 ? inbox->ID() : rechnungen->ID());
  }

  TMailKonto* imap = MailKonten->Add();
  imap->SetMailKontoTyp(MailKontoTypIMAP);
  imap->SetDisplayName("Firma");
  imap->SetIMAPServer("imap.example.de");
  imap->SetTreeViewExpanded(true);
  TLocalFolders* top = imap->LocalFolders();
  for (const char* box : {"INBOX", "Archiv", "Projekte", "Gelöschte"})
    top->SearchOrCreateFolder(top, QString::fromUtf8(box), QString())->SetAufIMAPServer(true);
  top->LocalFolderOfName("Projekte")->SetAufIMAPServer(false);
  top->LocalFolderOfName("Archiv")->SetRenameName("Ablage");
  TMail* fresh = imap->Mails()->Add();
  fresh->SetLocalFolderID(top->LocalFolderOfName("INBOX")->ID());

  TFireMonkeyForm form;
  form.resize(900, 760);
  form.move(20, 20);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.Initialisize();
  form.IsInitialisize = true;
  form.UpdateMainBar();
  ASSERT_NE(form.FloatBar, nullptr);
  form.OnNewMail(nullptr, imap, fresh);
  form.OnUpdateMailStateInView(nullptr, fresh, fresh->LocalFolderID(), true, false, false);
  QTest::qWait(400);

  const QString bar = SaveWindows({&form}, QStringLiteral("side-bar.png"));
  ASSERT_FALSE(bar.isEmpty());
  EXPECT_GT(QFileInfo(bar).size(), 0);

  TFloatButton* button = form.FloatButtonOfLocalFolderID(inbox->ID());
  ASSERT_NE(button, nullptr);
  const QPoint at = button->LabelCaption->mapToGlobal(QPoint(20, 10));
  QCursor::setPos(at);
  MyEventHandler->OnMainformPosition = [&form](TPersistent*) { return form.mapToGlobal(QPoint(0, 0)); };
  form.FloatButtonOnMouseDown(button, TMouseButton::mbRight, {}, 20, 10);
  MyEventHandler->OnMainformPosition = nullptr;
  ASSERT_NE(form.PopupForm.data(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.PopupForm.data()));
  QTest::qWait(100);
  const QString menu = SaveWindows({&form, form.PopupForm.data()}, QStringLiteral("side-bar-menu.png"));
  ASSERT_FALSE(menu.isEmpty());
  EXPECT_GT(QFileInfo(menu).size(), 0);
  form.PopupForm->close();

  // The account's menu, whose trailing separator is dropped.
  TFloatButton* account = form.FloatBar->FloatButtons->GetItem(1);
  ASSERT_EQ(account->TagItem, imap);
  QCursor::setPos(account->LabelCaption->mapToGlobal(QPoint(20, 10)));
  MyEventHandler->OnMainformPosition = [&form](TPersistent*) { return form.mapToGlobal(QPoint(0, 0)); };
  form.FloatButtonOnMouseDown(account, TMouseButton::mbRight, {}, 20, 10);
  MyEventHandler->OnMainformPosition = nullptr;
  ASSERT_NE(form.PopupForm.data(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.PopupForm.data()));
  QTest::qWait(100);
  const QString accountMenu =
      SaveWindows({&form, form.PopupForm.data()}, QStringLiteral("side-bar-account-menu.png"));
  ASSERT_FALSE(accountMenu.isEmpty());
  form.PopupForm->close();
  MailKonten->Clear();
}
