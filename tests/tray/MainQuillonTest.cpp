// The folder scan of the tray notifier, driven tick by tick with a recording notifier.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include "ActionManager.h"
#include "Cp1252.h"
#include "FileUtils.h"
#include "GlyphPainter.h"
#include "LanguageClas.h"
#include "MainQuillon.h"
#include "ProtocolUtils.h"
#include "SpeicherManagerUtils.h"
#include "TestSupport.h"

namespace {

struct Shown {
  QString Name, Title, Body;
};

class QuillonScan : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = testsupport::dataRoot() + QStringLiteral("/Velmora/Mail/Quillons");
    QDir(folder).removeRecursively();
    form = std::make_unique<TfrmMainQuillon>();
    form->TimerScanFolder->stop();
    form->OnPresentNotification = [this](const QString& n, const QString& t, const QString& b) {
      shown.push_back({n, t, b});
    };
    archive = folder + u'/' + QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
  }
  void TearDown() override {
    form.reset();
    ProtocolManager->OnSendProtocol = nullptr;
  }

  void put(const QString& name, const QByteArray& data) {
    ASSERT_TRUE(testsupport::writeFile(folder + u'/' + name, data)) << name.toStdString();
  }
  QStringList waiting() const {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }
  QStringList archived() const { return QDir(archive).entryList(QDir::Files, QDir::Name); }
  QStringList bodies() const {
    QStringList list;
    for (const Shown& s : shown) list << s.Body;
    return list;
  }

  QString folder, archive;
  std::unique_ptr<TfrmMainQuillon> form;
  std::vector<Shown> shown;
};

TEST_F(QuillonScan, CreatesTheInfoFolderAtStart) {
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(form->GetQuillonFolder(), folder);
  EXPECT_EQ(form->TimerScanFolder->interval(), 10000);
  EXPECT_EQ(form->TimerClose->interval(), 5000);
  EXPECT_FALSE(form->isVisible());
}

struct ScanCase {
  const char* name;
  std::vector<std::pair<QString, QByteArray>> files;
  int ticks;
  QStringList expectedBodies;
  QStringList expectedArchive;
};

class QuillonScanTable : public QuillonScan, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(QuillonScanTable, ShowsArchivesAndDeletes) {
  const ScanCase& c = GetParam();
  for (const auto& [name, data] : c.files) put(name, data);
  for (int i = 0; i < c.ticks; ++i) {
    form->TimerScanFolderTimer();
    EXPECT_TRUE(form->TimerScanFolder->isActive()) << "scan timer stays on after tick " << i;
  }
  EXPECT_EQ(bodies(), c.expectedBodies);
  for (const Shown& s : shown) {
    EXPECT_EQ(s.Name, QStringLiteral("Velmora Mail"));
    EXPECT_EQ(s.Title, QStringLiteral("Velmora Mail"));
  }
  EXPECT_EQ(waiting(), QStringList());
  EXPECT_EQ(archived(), c.expectedArchive);
  for (const QString& name : c.expectedArchive) {
    for (const auto& [fileName, data] : c.files) {
      if (fileName != name) continue;
      EXPECT_EQ(testsupport::readFile(archive + u'/' + name), data) << name.toStdString();
    }
  }
}

// The info files hold Windows-1252 text with CR LF line ends.
const QByteArray kJoerg("Von: J\xF6rg <j@example.org>\r\nBetreff: Gr\xFC\xDF\x65 & mehr");

std::vector<std::pair<QString, QByteArray>> numbered(int count) {
  std::vector<std::pair<QString, QByteArray>> files;
  for (int i = 1; i <= count; ++i)
    files.push_back(
        {QStringLiteral("Mail-%1.txt").arg(i), QByteArray("Betreff: Nummer ") + QByteArray::number(i)});
  return files;
}
QStringList numberedNames(int count) {
  QStringList names;
  for (int i = 1; i <= count; ++i) names << QStringLiteral("Mail-%1.txt").arg(i);
  return names;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuillonScanTable,
    ::testing::Values(ScanCase{"EmptyFirstThenOneLine",
                               {{QStringLiteral("DateItem-0.txt"), QByteArray()},
                                {QStringLiteral("Mail-1.txt"), kJoerg}},
                               1,
                               {QStringLiteral("Von: Jörg <j@example.org>\r\nBetreff: Grüße & mehr")},
                               {QStringLiteral("Mail-1.txt")}},
                      ScanCase{"SevenFilesInOneTick",
                               numbered(7),
                               1,
                               {QStringLiteral("Betreff: Nummer 1\r\nund weitere 6 E-Mails")},
                               numberedNames(7)},
                      ScanCase{"ExactlyFiveOnePerTick",
                               numbered(5),
                               5,
                               {QStringLiteral("Betreff: Nummer 1"), QStringLiteral("Betreff: Nummer 2"),
                                QStringLiteral("Betreff: Nummer 3"), QStringLiteral("Betreff: Nummer 4"),
                                QStringLiteral("Betreff: Nummer 5")},
                               numberedNames(5)},
                      // The service names mail files by the mail's ID; any name is read.
                      ScanCase{"AnyName",
                               {{QStringLiteral("Mail-0123456789ABCDEF0123456789ABCDEF.txt"), "Erste"},
                                {QStringLiteral("Mail-FEDCBA9876543210FEDCBA9876543210.txt"), "Zweite"},
                                {QStringLiteral("ohne Endung"), "Dritte"}},
                               3,
                               {QStringLiteral("Erste"), QStringLiteral("Zweite"), QStringLiteral("Dritte")},
                               {QStringLiteral("Mail-0123456789ABCDEF0123456789ABCDEF.txt"),
                                QStringLiteral("Mail-FEDCBA9876543210FEDCBA9876543210.txt"),
                                QStringLiteral("ohne Endung")}},
                      ScanCase{"OnlyEmptyFiles",
                               {{QStringLiteral("a.txt"), QByteArray()},
                                {QStringLiteral("b.txt"), QByteArray()},
                                {QStringLiteral("c.txt"), QByteArray()}},
                               1,
                               {},
                               {}},
                      // Empty entries count for the "more" line, and the shown file is not filed twice.
                      ScanCase{"SixEntriesWithEmptyOnes",
                               {{QStringLiteral("a.txt"), QByteArray()},
                                {QStringLiteral("b.txt"), "B"},
                                {QStringLiteral("c.txt"), QByteArray()},
                                {QStringLiteral("d.txt"), "D"},
                                {QStringLiteral("e.txt"), "E"},
                                {QStringLiteral("f.txt"), "F"}},
                               1,
                               {QStringLiteral("B\r\nund weitere 5 E-Mails")},
                               {QStringLiteral("b.txt"), QStringLiteral("c.txt"), QStringLiteral("d.txt"),
                                QStringLiteral("e.txt"), QStringLiteral("f.txt")}}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

TEST_F(QuillonScan, FiveFilesTakeFiveTicksThenTheEmptyFolderSwitchesTheCloseTimerOn) {
  for (const auto& [name, data] : numbered(5)) put(name, data);
  for (int i = 1; i <= 5; ++i) {
    form->TimerScanFolderTimer();
    EXPECT_EQ(int(shown.size()), i);
    EXPECT_EQ(int(waiting().size()), 5 - i);
    EXPECT_FALSE(form->TimerClose->isActive());
  }
  form->TimerScanFolderTimer();
  EXPECT_EQ(shown.size(), 5u);
  EXPECT_TRUE(form->TimerClose->isActive());
  form->TimerCloseTimer();
  EXPECT_FALSE(form->TimerClose->isActive());
}

TEST_F(QuillonScan, ReplacesAnArchivedFileOfTheSameName) {
  ASSERT_TRUE(QDir().mkpath(archive));
  ASSERT_TRUE(testsupport::writeFile(archive + QStringLiteral("/Mail-x.txt"), "alter Text vom Monatsanfang"));
  put(QStringLiteral("Mail-x.txt"), "neu");
  const double date = 46000.5;  // 08.12.2025 12:00
  ASSERT_TRUE(SetFileDate(folder + QStringLiteral("/Mail-x.txt"), date));
  form->TimerScanFolderTimer();
  EXPECT_EQ(bodies(), QStringList{QStringLiteral("neu")});
  EXPECT_EQ(testsupport::readFile(archive + QStringLiteral("/Mail-x.txt")), QByteArray("neu"));
  EXPECT_NEAR(GetFileDate(archive + QStringLiteral("/Mail-x.txt")), date, 1.0 / 86400);
  EXPECT_EQ(waiting(), QStringList());
}

TEST_F(QuillonScan, AnUnreadableFileIsShownEmptyReportedAndRemoved) {
  const QString name = folder + QStringLiteral("/Mail-locked.txt");
  if (::geteuid() != 0) {
    put(QStringLiteral("Mail-locked.txt"), "geheim");
    ASSERT_TRUE(QFile::setPermissions(name, QFileDevice::Permissions()));
  } else {
    // The superuser reads any mode; a kernel attribute without read access stands in.
    const QString target = QStringLiteral("/sys/bus/pci/rescan");
    QFile probe(target);
    if (!QFileInfo(target).isFile() || QFileInfo(target).size() == 0 || probe.open(QIODevice::ReadOnly))
      GTEST_SKIP() << "no unreadable file available to the superuser";
    ASSERT_TRUE(QFile::link(target, name));
  }
  QStringList reports;
  ProtocolManager->OnSendProtocol = [&](TProtocolManager*, TProtocolClassPtr entry) {
    reports << entry->Text;
  };
  form->TimerScanFolderTimer();
  EXPECT_EQ(bodies(), QStringList{QString()});
  EXPECT_EQ(waiting(), QStringList());
  EXPECT_EQ(archived(), QStringList());
  ASSERT_FALSE(reports.isEmpty());
  EXPECT_TRUE(reports.first().startsWith(QStringLiteral("File2Str... "))) << reports.first().toStdString();
  EXPECT_TRUE(form->TimerScanFolder->isActive());
}

TEST_F(QuillonScan, AMissingFolderIsLeftAloneAndTriedAgain) {
  ASSERT_TRUE(QDir(folder).removeRecursively());
  form->TimerScanFolder->start();
  form->TimerScanFolderTimer();
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(form->TimerScanFolder->isActive());
  EXPECT_FALSE(form->TimerClose->isActive());
}

TEST_F(QuillonScan, TheApplicationAndTrayIconIsTheProgramIconOfTheGlyphFolder) {
  const QString file =
      glyphs::glyphFolder16(QCoreApplication::applicationDirPath()) + u'/' + glyphs::programIconFile();
  const QImage expected = QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  ASSERT_FALSE(expected.isNull()) << file.toStdString();
  for (const QIcon& icon : {QApplication::windowIcon(), form->TrayIcon->icon()}) {
    ASSERT_FALSE(icon.isNull());
    const QImage shown =
        icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(shown.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) differing += shown.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(QuillonScan, TrayMenuAndClosing) {
  QStringList items;
  for (QAction* a : form->PopupMenuTaskbar->actions())
    items << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(items,
            (QStringList{QStringLiteral("Anzeigen"), QStringLiteral("Verbergen"), QStringLiteral("-"),
                         QStringLiteral("Abbrechen"), QStringLiteral("-"), QStringLiteral("Beenden")}));
  EXPECT_TRUE(form->PopupMenuTaskbar->actions().at(3)->isEnabled());
  EXPECT_EQ(form->ActionList1->Actions().size(), 3);
  // Made by the action manager of the GUI layer: no image, shortcut, hint or name.
  for (TActionEx* a : form->ActionList1->Actions()) {
    EXPECT_EQ(a->ImageIndex, -1);
    EXPECT_TRUE(a->shortcut().isEmpty());
    EXPECT_TRUE(a->toolTip() == a->text() || a->toolTip().isEmpty());
    EXPECT_TRUE(a->objectName().isEmpty());
    EXPECT_FALSE(a->CanShowInBottomBar);
  }
  // The tray notifier has the word lists of the GUI layer, absent as in the client.
  EXPECT_EQ(Gw(LibL, 760), QStringLiteral("Language-Error"));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Quillon for Velmora Mail"));

  form->ShowFormAction()->Execute();
  EXPECT_TRUE(form->isVisible());
  // Closing by the window's own button only hides it.
  EXPECT_FALSE(form->close());
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->GetWantShutDown());
  form->ShowFormAction()->Execute();
  form->HideFormAction()->Execute();
  EXPECT_FALSE(form->isVisible());
}

}  // namespace

namespace {

TEST_F(QuillonScan, ALaterStartShowsThisWindow) {
  TfrmMainQuillon* current = form.get();
  InstallQuillonGuiHooks([current]() -> QWidget* { return current; });
  ShellManager->OnActivateWindow(QStringLiteral("AnotherWindow"));
  EXPECT_FALSE(form->isVisible());
  // Window class names compare without regard to case.
  ShellManager->OnActivateWindow(QStringLiteral("tfrmmainquillon"));
  EXPECT_TRUE(form->isVisible());
  // The cursor, beep and shadow hooks come from the GUI layer's one installer.
  EXPECT_TRUE(GuiServices->WaitCursor);
  EXPECT_TRUE(GuiServices->RestoreCursor);
  EXPECT_TRUE(GuiServices->GetCursorPos);
  EXPECT_TRUE(GuiServices->SystemBeep);
  EXPECT_TRUE(GuiServices->AddShadowEffect);
  ShellManager->OnActivateWindow = nullptr;
  ShellManager->OnShowMessage = nullptr;
  ShellManager->OnOpenUrl = nullptr;
  *GuiServices = TGuiServices();
}

}  // namespace

namespace {

TEST_F(QuillonScan, BeendenClosesTheWindowAndEndsTheEventLoop) {
  form->show();
  QTimer::singleShot(0, form.get(), [this] { form->ShutDownAction()->Execute(); });
  // Should the loop not end, the guard ends it with a code that fails the test.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
  guard.start(20000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_TRUE(form->GetWantShutDown());
  EXPECT_FALSE(form->isVisible());
}

}  // namespace
