// Per-window settings files: where they live, how stores share them, typed values, window
// placement on the 1920 x 1080 test screen, and what reaches the disk.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <memory>

#include "ActionManager.h"
#include "ApplicationUtils.h"
#include "ChildProcess.h"
#include "DialogAnswers.h"
#include "IniFile.h"
#include "LangUtils.h"
#include "RegistryUtils.h"
#include "ShellUtils.h"
#include "TestSupport.h"

namespace {

// Gives each test its own temporary settings root and the makers for the two usual kinds of store.
// The stores find their files through the global RegistryFolder, so SetUp must have run before the
// first one is made. Loaded files stay in the global RegistriesList even after their stores are
// gone, which is why the tests save through SaveRegistriesList and then look at the disk.
class FileRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion here also keeps the test body from running, so no test goes on with a
    // root that could not be made.
    ASSERT_TRUE(root.isValid());
    RegistryFolder = root.filePath(QStringLiteral("Registry"));
    userFolder = RegistryFolder + u'/' + GetUsername() + u'/';
  }

  // A store as every window of the client makes one.
  std::unique_ptr<TFileRegistry> windowStore(QWidget* Form) {
    // The 4 is the border size. With it the constructor places the form, so the form needs its
    // object name and designed bounds beforehand; a negative size would leave the bounds alone.
    return std::make_unique<TFileRegistry>(Form, true, true, QString(), 4, false, true);
  }
  // Makes a store without a form, so there is no window to place. Local chooses between the user's
  // folder and Global, and WithPath = false takes Name as the path itself, to which only the
  // ending is added.
  std::unique_ptr<TFileRegistry> namedStore(const QString& Name, bool Local = true, bool WithPath = true) {
    return std::make_unique<TFileRegistry>(nullptr, Local, false, Name, -1, false, WithPath);
  }
  // Reads past the shared copies in memory, straight from the file. The marker text tells a file
  // that cannot be opened from one that is empty.
  static QByteArray onDisk(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
  }

  // The folder and its contents are deleted with the fixture, after the stores of the test body
  // are gone.
  QTemporaryDir root;
  QString userFolder;
};

struct Bounds {
  int left, top, width, height;
  bool operator==(const Bounds&) const = default;
};

// Lets googletest print bounds as 480/270/960/540 when a comparison fails. It finds the operator
// because it stands in the same namespace as the type.
std::ostream& operator<<(std::ostream& os, const Bounds& b) {
  return os << b.left << "/" << b.top << "/" << b.width << "/" << b.height;
}

// In Qt, x and y are the position of the frame, but width and height are the size without it.
Bounds boundsOf(const QWidget& w) {
  return {w.x(), w.y(), w.width(), w.height()};
}

}  // namespace

TEST_F(FileRegistry, FileNamesAndFolders) {
  QWidget form;
  form.setObjectName(QStringLiteral("frmKontakt"));
  struct Case {
    const char* name;
    // A function rather than a finished store, so each store is made inside the loop, under the
    // trace of its own case.
    std::function<std::unique_ptr<TFileRegistry>()> make;
    QString expected;
  };
  const QString global = RegistryFolder + QStringLiteral("/Global/");
  const Case cases[] = {
      {"the form's name", [&] { return windowStore(&form); }, userFolder + "frmKontakt.Ini"},
      {"no form", [&] { return namedStore(QString()); }, userFolder + "frmMain.Ini"},
      {"name without a point", [&] { return namedStore("Einstellungen"); }, userFolder + "Einstellungen.Ini"},
      {"name with a point", [&] { return namedStore("Einstellungen.cfg"); },
       userFolder + "Einstellungen.cfg"},
      {"shared folder", [&] { return namedStore("Team", false); }, global + "Team.Ini"},
      {"name used unchanged", [&] { return namedStore(root.filePath("eigen"), true, false); },
       root.filePath("eigen.Ini")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = c.make();
    ASSERT_TRUE(store->Open());
    EXPECT_EQ(store->FullFileName(), c.expected);
    // The write is needed for the file to appear, since a file without changes is not saved. The
    // store itself ends with this pass of the loop, so the files written below come from the list.
    store->WriteInteger(QStringLiteral("Wert"), 1);
  }
  ASSERT_TRUE(TFileRegistry::SaveRegistriesList());
  for (const Case& c : cases) EXPECT_TRUE(QFileInfo::exists(c.expected)) << c.name;
}

TEST_F(FileRegistry, PathsDifferingInCaseAreTwoFiles) {
  auto lower = namedStore(QStringLiteral("ansicht"));
  auto upper = namedStore(QStringLiteral("ANSICHT"));
  lower->WriteString(QStringLiteral("Wer"), QStringLiteral("klein"));
  upper->WriteString(QStringLiteral("Wer"), QStringLiteral("gross"));
  EXPECT_EQ(lower->ReadString(QStringLiteral("Wer"), QString()), QStringLiteral("klein"));
  // Two entries show that the list compares paths exactly. The test needs a file system that does
  // the same, or both names would lead to one file.
  EXPECT_EQ(RegistriesList->Count(), 2);
  ASSERT_TRUE(TFileRegistry::SaveRegistriesList());
  // Values written through a store go to the section Default, and a blank line closes the section.
  EXPECT_EQ(onDisk(userFolder + "ansicht.Ini"), "[Default]\nWer=klein\n\n");
  EXPECT_EQ(onDisk(userFolder + "ANSICHT.Ini"), "[Default]\nWer=gross\n\n");
}

TEST_F(FileRegistry, StoresOfOneFileShareItAndEveryChangeReachesTheDisk) {
  QWidget form;
  form.setObjectName(QStringLiteral("frmMailViewer"));
  const QString path = userFolder + QStringLiteral("frmMailViewer.Ini");
  auto first = windowStore(&form);
  first->WriteInteger(QStringLiteral("Tv.Width"), 300);
  // A second store, as the viewer makes one to save when it closes: opening it keeps the
  // first store's change pending.
  auto second = std::make_unique<TFileRegistry>(&form, true, false, QString(), -1, false, true);
  ASSERT_TRUE(second->Open());
  // Both stores hold the same object, not equal copies. That is how the second sees the unsaved
  // 300 and the first sees the value written through the second.
  EXPECT_EQ(second->IniFile(), first->IniFile());
  EXPECT_EQ(second->ReadInteger(QStringLiteral("Tv.Width"), 0), 300);
  EXPECT_GT(second->IniFile()->ChangeCount(), 0);
  second->WriteInteger(QStringLiteral("Zweiter"), 2);
  EXPECT_EQ(first->ReadInteger(QStringLiteral("Zweiter"), 0), 2);
  second.reset();
  first->Close();
  first.reset();
  // Closing and destroying both stores leaves the file in the list, with its changes still waiting
  // to be saved.
  EXPECT_EQ(RegistriesList->Count(), 1);

  ASSERT_TRUE(TFileRegistry::SaveRegistriesList());
  // This object is built from the path and is independent of the list, so it shows what was really
  // saved.
  const platform::IniFile written(path);
  EXPECT_EQ(written.readInteger(QStringLiteral("Default"), QStringLiteral("Tv.Width"), 0), 300);
  EXPECT_EQ(written.readInteger(QStringLiteral("Default"), QStringLiteral("Zweiter"), 0), 2);
  // Placing the form when the first store was made writes nothing by itself; SaveWindow was never
  // called here.
  EXPECT_FALSE(written.sectionExists(QStringLiteral("WindowPos")));
  EXPECT_EQ(RegistriesList->File(0)->ChangeCount(), 0);

  // Without a change since, nothing is written.
  ASSERT_TRUE(QFile::remove(path));
  // The file was deleted just before, so it would reappear if this call wrote anything. It does
  // not, because the change count is back at 0.
  ASSERT_TRUE(TFileRegistry::SaveRegistriesList());
  EXPECT_FALSE(QFileInfo::exists(path));
  // Reading and opening are no changes either.
  auto third = windowStore(&form);
  // The 300 comes from the shared copy in memory; the file is still missing on disk.
  EXPECT_EQ(third->ReadInteger(QStringLiteral("Tv.Width"), 0), 300);
  ASSERT_TRUE(TFileRegistry::SaveRegistriesList());
  EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(FileRegistry, WindowPlacementOnTheTestScreen) {
  // The expected bounds are worked out from this size: a quarter of 1920 and of 1080 gives the
  // position 480, 270, and half of each the size 960, 540.
  ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
  struct Case {
    const char* name;
    QByteArray file;  // the form's settings file before the window opens; empty: none
    bool posExist;
    Bounds expected;
    int state = 0;
  };
  const Bounds designed{20, 30, 400, 300};
  // A window is moved when no part of it would show. Top -200 with height 100 ends at -100, so the
  // top becomes 1; top -20 ends at 80 and stays. Left -900 with width 800 ends at -100, so the
  // left becomes 1. Only the offending coordinate changes. In the last case the missing width and
  // height count as 1.
  const Case cases[] = {
      {"no stored key: the middle half of the screen", "", false, {480, 270, 960, 540}},
      {"1,1,1,1 counts as absent",
       "[WindowPos]\nWindowPosExist=1\nWindowState=0\nLeft=1\nTop=1\nWidth=1\nHeight=1\n",
       true,
       {480, 270, 960, 540}},
      {"stored bounds",
       "[WindowPos]\nWindowPosExist=1\nWindowState=0\nLeft=100\nTop=50\nWidth=800\nHeight=600\n",
       true,
       {100, 50, 800, 600}},
      {"left beyond the desktop",
       "[WindowPos]\nWindowPosExist=1\nLeft=5000\nTop=50\nWidth=800\nHeight=600\n",
       true,
       {1, 50, 800, 600}},
      {"top beyond the desktop",
       "[WindowPos]\nWindowPosExist=1\nLeft=10\nTop=3000\nWidth=800\nHeight=600\n",
       true,
       {10, 1, 800, 600}},
      {"above the desktop",
       "[WindowPos]\nWindowPosExist=1\nLeft=10\nTop=-200\nWidth=800\nHeight=100\n",
       true,
       {10, 1, 800, 100}},
      {"above and left of the desktop",
       "[WindowPos]\nWindowPosExist=1\nLeft=-900\nTop=-20\nWidth=800\nHeight=100\n",
       true,
       {1, -20, 800, 100}},
      {"keys in other case",
       "[WINDOWPOS]\nwindowposexist=1\nLEFT=100\ntop=50\nWidth=800\nheight=600\n",
       true,
       {100, 50, 800, 600}},
      {"maximized keeps the designed bounds",
       "[WindowPos]\nWindowPosExist=1\nWindowState=2\nLeft=100\nTop=50\nWidth=800\nHeight=600\n", true,
       designed, 2},
      {"a state the form does not know",
       "[WindowPos]\nWindowPosExist=1\nWindowState=7\nLeft=100\nTop=50\n",
       true,
       {100, 50, 1, 1}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new name for each case matters because loaded files stay in the list: with a repeated name
    // the store would get the previous case's content and never read the new file.
    const QString formName = QStringLiteral("frmFall%1").arg(++n);
    if (!c.file.isEmpty()) {
      ASSERT_TRUE(QDir().mkpath(userFolder));
      ASSERT_TRUE(testsupport::writeFile(userFolder + formName + QStringLiteral(".Ini"), c.file));
    }
    QWidget form;
    form.setObjectName(formName);
    // The designed bounds must be set before the store is made, since its constructor is what
    // moves the form. Afterwards this line would undo the placement under test.
    form.move(designed.left, designed.top);
    form.resize(designed.width, designed.height);
    auto store = windowStore(&form);
    EXPECT_EQ(store->WindowPosExist(), c.posExist);
    // A maximized window's position is the window system's; its size stays the designed one.
    if (c.state == 2) {
      EXPECT_EQ(form.size(), QSize(c.expected.width, c.expected.height));
    } else {
      EXPECT_EQ(boundsOf(form), c.expected);
    }
    EXPECT_EQ(bool(form.windowState() & Qt::WindowMaximized), c.state == 2);
  }
  // Negative border sizes keep the designed bounds.
  QWidget plain;
  plain.setObjectName(QStringLiteral("frmOhneRand"));
  plain.move(designed.left, designed.top);
  plain.resize(designed.width, designed.height);
  // The name has no settings file, so a border size of 4 would have given the middle half of the
  // screen. With -1 the form stays at 20, 30 with 400 by 300.
  TFileRegistry keep(&plain, true, true, QString(), -1, false, true);
  EXPECT_EQ(boundsOf(plain), designed);
}

TEST_F(FileRegistry, SavedPlacementComesBackAndMaximizedKeepsTheNormalBounds) {
  const QString path = userFolder + QStringLiteral("frmLeser.Ini");
  {
    QWidget form;
    form.setObjectName(QStringLiteral("frmLeser"));
    auto store = windowStore(&form);
    form.move(111, 222);
    form.resize(640, 480);
    // The first save records the normal bounds. The second, made while the form is maximized, must
    // change the state to 2 and leave these bounds, so that the window has a size to return to.
    store->SaveWindow();
    form.setWindowState(Qt::WindowMaximized);
    store->SaveWindow();
    ASSERT_TRUE(TFileRegistry::SaveRegistriesList());
  }
  const platform::IniFile file(path);
  EXPECT_EQ(file.readInteger(QStringLiteral("WindowPos"), QStringLiteral("WindowState"), -1), 2);
  EXPECT_EQ(file.readInteger(QStringLiteral("WindowPos"), QStringLiteral("Left"), -1), 111);
  EXPECT_EQ(file.readInteger(QStringLiteral("WindowPos"), QStringLiteral("Width"), -1), 640);

  // A later run opens it maximized.
  *RegistriesList = TRegistriesList();
  QWidget again;
  again.setObjectName(QStringLiteral("frmLeser"));
  auto store = windowStore(&again);
  EXPECT_TRUE(store->WindowPosExist());
  EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
}

TEST_F(FileRegistry, TypedValuesAndStringLists) {
  auto store = namedStore(QStringLiteral("Werte"));
  // Reads through the delimiter: a leading one goes, then a trailing one that is its first.
  struct Case {
    const char* stored;
    QChar delimiter;
    const char* expected;
  };
  // In the second case the leading quote goes and a"b" is left. Its last quote is not the first
  // one in that rest, so it stays. In abc" the last quote is also the first and is removed. A null
  // delimiter strips nothing.
  const Case cases[] = {
      {"\"abc\"", u'"', "abc"}, {"\"a\"b\"", u'"', "a\"b\""}, {"abc\"", u'"', "abc"},
      {"\"abc", u'"', "abc"},   {"\"\"", u'"', ""},           {"\"abc\"", QChar(), "\"abc\""},
      {"'x'", u'\'', "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    store->WriteString(QStringLiteral("Text"), QString::fromUtf8(c.stored));
    EXPECT_EQ(store->ReadString(QStringLiteral("Text"), QStringLiteral("?"), c.delimiter),
              QString::fromUtf8(c.expected));
  }
  EXPECT_EQ(store->ReadString(QStringLiteral("Fehlt"), QStringLiteral("vorgabe")), QStringLiteral("vorgabe"));

  store->WriteInteger(QStringLiteral("Zahl"), -12);
  store->WriteBool(QStringLiteral("An"), true);
  store->WriteFloat(QStringLiteral("Breite"), 12.5);
  // Dates are day numbers counted from 30 December 1899, so 45000 is 15 March 2023. The fraction
  // is the time of day: 0.75 is 18:00 and 0.5 is noon.
  store->WriteDate(QStringLiteral("Tag"), 45000);
  store->WriteTime(QStringLiteral("Zeit"), 0.75);
  store->WriteDateTime(QStringLiteral("Wann"), 45000.5);
  EXPECT_EQ(store->ReadString(QStringLiteral("An"), QString()), QStringLiteral("1"));
  // Numbers are stored with the German decimal comma, and ReadFloat has to accept the same form to
  // return 12.5.
  EXPECT_EQ(store->ReadString(QStringLiteral("Breite"), QString()), QStringLiteral("12,5"));
  EXPECT_EQ(store->ReadString(QStringLiteral("Tag"), QString()), QStringLiteral("15.03.2023"));
  EXPECT_EQ(store->ReadString(QStringLiteral("Zeit"), QString()), QStringLiteral("18:00:00"));
  EXPECT_EQ(store->ReadString(QStringLiteral("Wann"), QString()), QStringLiteral("15.03.2023 12:00:00"));
  EXPECT_EQ(store->ReadInteger(QStringLiteral("Zahl"), 0), -12);
  EXPECT_TRUE(store->ReadBool(QStringLiteral("An"), false));
  EXPECT_DOUBLE_EQ(store->ReadFloat(QStringLiteral("Breite"), 0), 12.5);
  EXPECT_DOUBLE_EQ(store->ReadDate(QStringLiteral("Tag"), 0), 45000);
  EXPECT_DOUBLE_EQ(store->ReadTime(QStringLiteral("Zeit"), 0), 0.75);
  EXPECT_DOUBLE_EQ(store->ReadDateTime(QStringLiteral("Wann"), 0), 45000.5);
  // A stored text of the wrong kind gives the default instead of a partial result. "12,5" read as
  // an integer is therefore -1 and not 12.
  EXPECT_DOUBLE_EQ(store->ReadFloat(QStringLiteral("Tag"), -1), -1);
  EXPECT_DOUBLE_EQ(store->ReadDate(QStringLiteral("Breite"), -1), -1);
  EXPECT_EQ(store->ReadInteger(QStringLiteral("Breite"), -1), -1);

  QStringList items{QStringLiteral("a"), QStringLiteral("b")};
  store->WriteStringList(QStringLiteral("Liste"), &items);
  // A bar follows each item, the last one included. Reading drops that final bar and gives two
  // items, not a third empty one.
  EXPECT_EQ(store->ReadString(QStringLiteral("Liste"), QString()), QStringLiteral("a|b|"));
  QStringList empty;
  store->WriteStringList(QStringLiteral("Leer"), &empty);
  // An empty list still writes its key. Later reads can thus tell "stored as empty" from "never
  // stored", where the default would apply; a null list writes no key at all.
  EXPECT_TRUE(store->IniFile()->valueExists(QStringLiteral("Default"), QStringLiteral("Leer")));
  EXPECT_EQ(store->ReadString(QStringLiteral("Leer"), QStringLiteral("?")), QString());
  store->WriteStringList(QStringLiteral("Nichts"), nullptr);
  EXPECT_FALSE(store->IniFile()->valueExists(QStringLiteral("Default"), QStringLiteral("Nichts")));

  QStringList read{QStringLiteral("alt")};
  store->ReadStringList(QStringLiteral("Liste"), QString(), &read);
  EXPECT_EQ(read, (QStringList{"a", "b"}));
  // The default is split by the same rules as a stored text: the empty item between the two bars
  // is kept, and no bar is needed at the end. The target's former content is replaced.
  store->ReadStringList(QStringLiteral("Fehlt"), QStringLiteral("x||y"), &read);
  EXPECT_EQ(read, (QStringList{"x", "", "y"}));
  // The key exists with an empty value, so the list becomes empty and the default "x" is not used.
  store->ReadStringList(QStringLiteral("Leer"), QStringLiteral("x"), &read);
  EXPECT_TRUE(read.isEmpty());
  store->ReadStringList(QStringLiteral("Liste"), QString(), nullptr);
}

TEST_F(FileRegistry, BottomBarActionsFollowTheirStoredSwitch) {
  QWidget form;
  // The actions get the form as their parent. The store is later handed just the form, so that is
  // its way to them.
  auto make = [&](const char* name, bool can, bool byDefault) {
    auto* a = new TActionEx(&form);
    a->setObjectName(QString::fromLatin1(name));
    a->CanShowInBottomBar = can;
    a->DefaultShowInBottomBar = byDefault;
    return a;
  };
  TActionEx* stored = make("actNew", true, false);
  TActionEx* byDefault = make("actClose", true, true);
  TActionEx* never = make("actHelp", false, false);
  TActionEx* nameless = make("", true, true);
  auto store = namedStore(QStringLiteral("Aktionen"));
  store->WriteBool(QStringLiteral("actNew"), true);
  // A switch is stored for an action that may not appear in the bar, to show that
  // CanShowInBottomBar outweighs the stored value.
  store->WriteBool(QStringLiteral("actHelp"), true);
  store->ReadBottomBarActions(&form);
  EXPECT_TRUE(stored->ShowInBottomBar);
  EXPECT_TRUE(byDefault->ShowInBottomBar);
  EXPECT_FALSE(never->ShowInBottomBar);
  // An action without a name has no key to look up, so it stays hidden although its default is
  // true.
  EXPECT_FALSE(nameless->ShowInBottomBar);

  byDefault->ShowInBottomBar = false;
  store->WriteBottomBarActions(&form);
  // Keys stay in the order of their first writing: the first two come from the direct writes
  // above, and only actClose is new. The nameless action adds none.
  EXPECT_EQ(store->IniFile()->keys(QStringLiteral("Default")),
            (QStringList{"actNew", "actHelp", "actClose"}));
  // The default passed here is true, so the result false can only come from the stored value.
  EXPECT_FALSE(store->ReadBool(QStringLiteral("actClose"), true));
}

TEST_F(FileRegistry, SwitchIniFilesCopiesBetweenTheUsersFolderAndGlobal) {
  const QString global = RegistryFolder + QStringLiteral("/Global/");
  ASSERT_TRUE(QDir().mkpath(userFolder));
  ASSERT_TRUE(testsupport::writeFile(userFolder + "frmA.Ini", "[Default]\nA=1\n"));
  ASSERT_TRUE(QDir().mkpath(global));
  ASSERT_TRUE(testsupport::writeFile(global + "frmA.Ini", "[Default]\nA=alt\n"));
  ASSERT_TRUE(testsupport::writeFile(global + "frmB.Ini", "[Default]\nB=2\n"));
  // With true the user's files go to Global and replace those of the same name, so "alt" gives way
  // to 1. With false the copy runs the other way and brings frmB to the user.
  TFileRegistry::SwitchIniFiles(true);
  EXPECT_EQ(onDisk(global + "frmA.Ini"), "[Default]\nA=1\n");
  TFileRegistry::SwitchIniFiles(false);
  EXPECT_EQ(onDisk(userFolder + "frmB.Ini"), "[Default]\nB=2\n");
}

TEST_F(FileRegistry, AFileThatCannotBeReadIsNeitherSharedNorOverwritten) {
  // A folder where the file should be: it exists and cannot be read as a file.
  ASSERT_TRUE(QDir().mkpath(userFolder + QStringLiteral("Kaputt.Ini")));
  // The message comes from the shipped translation table, as in the program.
  ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_BIN_DIR "/Lang.txt")));
  DialogAnswers answers;
  // The answer has to be ready before Open, which shows a message when the file cannot be read.
  answers.AnswerOk();
  auto store = namedStore(QStringLiteral("Kaputt"));
  EXPECT_FALSE(store->Open());
  EXPECT_FALSE(store->Active());
  // Reads give their defaults and writes are dropped, without asking again.
  EXPECT_EQ(store->ReadInteger(QStringLiteral("X"), 5), 5);
  store->WriteInteger(QStringLiteral("X"), 6);
  EXPECT_EQ(store->ReadInteger(QStringLiteral("X"), 5), 5);
  // One question in all, although a failed Open was followed by two reads and a write. Those must
  // not try the file again with another message.
  ASSERT_EQ(answers.Asked().size(), 1);
  EXPECT_TRUE(
      answers.Asked()[0].startsWith(QStringLiteral("Die Einstellungsdatei kann nicht gelesen werden: ")));
  // The failed file must not enter the list. Other stores of the same path would share its empty
  // content, and a later save could write that over the file.
  EXPECT_EQ(RegistriesList->Count(), 0);
}

TEST_F(FileRegistry, AFailedWriteKeepsTheOldFileAndTheChanges) {
  // The longest name a folder takes leaves no room for the temporary file beside it.
  const QString name = QString(251, u'n');
  // 251 letters and the four characters of ".Ini" make 255, the usual limit for a file name on
  // Linux. A longer temporary name in the same folder cannot be created, so the write fails before
  // the old file is touched.
  const QString path = userFolder + name + QStringLiteral(".Ini");
  ASSERT_TRUE(QDir().mkpath(userFolder));
  ASSERT_TRUE(testsupport::writeFile(path, "[Default]\nX=alt\n"));
  auto store = namedStore(name);
  store->WriteString(QStringLiteral("X"), QStringLiteral("neu"));
  auto other = namedStore(QStringLiteral("Andere"));
  other->WriteString(QStringLiteral("Y"), QStringLiteral("1"));
  // One failed file makes the result false for the whole pass, even though the other one is
  // written.
  EXPECT_FALSE(TFileRegistry::SaveRegistriesList());
  EXPECT_EQ(onDisk(path), "[Default]\nX=alt\n");
  // The other file of the pass is written all the same; the failed one stays pending.
  EXPECT_EQ(onDisk(userFolder + "Andere.Ini"), "[Default]\nY=1\n\n");
  // The change count is not reset after a failure, so a later pass can try this file again.
  EXPECT_GT(store->IniFile()->ChangeCount(), 0);
}

// The child's job in the test below: rewrites every settings file over and over, each pass
// with one generation number in every key, until it is killed. The values are long, so that
// writing a file takes long enough for the kill to land inside it.
constexpr int kValueTail = 800;

TEST(FileRegistryChild, DISABLED_RewriteSettingsUntilKilled) {
  const QString folder = qEnvironmentVariable("VELMORA_INI_KILL_FOLDER");
  // The loop below never ends by itself. Without the folder from the parent the job returns at
  // once, so running the disabled tests by hand does not hang.
  if (folder.isEmpty()) return;
  RegistryFolder = folder;
  std::vector<std::unique_ptr<TFileRegistry>> stores;
  for (int f = 0; f < 8; ++f)
    stores.push_back(std::make_unique<TFileRegistry>(nullptr, true, false, QStringLiteral("Form%1").arg(f),
                                                     -1, false, true));
  for (int generation = 1;; ++generation) {
    // All 400 keys of all eight stores get the new generation before the save starts. A file
    // written by one pass therefore holds one generation, which is what the parent checks.
    for (auto& store : stores)
      for (int k = 0; k < 400; ++k)
        store->WriteString(QStringLiteral("Tv.Header.Columns[%1].Width").arg(k),
                           QStringLiteral("%1-%2").arg(generation).arg(QString(kValueTail, u'g')));
    TFileRegistry::SaveRegistriesList();
    // The mark appears only after the first full pass. From then on all eight files exist with 400
    // keys each, so the parent may expect complete files whenever it kills the child.
    if (generation == 1) testsupport::writeFile(folder + QStringLiteral("/ready"), "1");
  }
}

TEST_F(FileRegistry, AProcessKilledWhileSavingLeavesFilesThatLoad) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    QTemporaryDir folder;
    auto child =
        testsupport::startChildJob(QStringLiteral("FileRegistryChild.DISABLED_RewriteSettingsUntilKilled"),
                                   {{QStringLiteral("VELMORA_INI_KILL_FOLDER"), folder.path()}});
    ASSERT_TRUE(child->waitForStarted(10000));
    QElapsedTimer waited;
    waited.start();
    // Waits for the first full pass, for at most 60 seconds; the check after the loop tells a
    // finished pass from a child that never got there.
    while (!QFileInfo::exists(folder.filePath(QStringLiteral("ready"))) && waited.elapsed() < 60000)
      QThread::msleep(5);
    ASSERT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("ready"))));
    // The kill lands while a pass writes: the first file made or written in the settings
    // folder wakes the watch, and the kill follows at once or a little later (further into
    // the pass). A wait by the clock alone would almost always fall between two passes.
    const QString user = folder.path() + u'/' + GetUsername() + u'/';
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The three events cover a file written in place as well as one written beside the target and
    // then renamed over it.
    ASSERT_GE(
        ::inotify_add_watch(watch, QFile::encodeName(user).constData(), IN_CREATE | IN_MODIFY | IN_MOVED_TO),
        0);
    pollfd changed{watch, POLLIN, 0};
    const int woken = ::poll(&changed, 1, 60000);
    // The rounds kill at different points of a pass: at once, after 300 microseconds and after 3
    // milliseconds.
    if (round > 0) QThread::usleep(round == 1 ? 300 : 3000);
    ::kill(pid_t(child->processId()), SIGKILL);
    ::close(watch);
    // Checked only now, after the kill and the close, because a failed assertion leaves the test
    // at once. Before them it would leave the child running and the watch open. A result of 0
    // would mean that nothing was written within the 60 seconds.
    ASSERT_EQ(woken, 1);
    ASSERT_TRUE(child->waitForFinished(10000));

    for (int f = 0; f < 8; ++f) {
      SCOPED_TRACE(f);
      const platform::IniFile file(user + QStringLiteral("Form%1.Ini").arg(f));
      const QStringList keys = file.keys(QStringLiteral("Default"));
      // A file cut short between two lines would still load but have fewer keys.
      ASSERT_EQ(keys.size(), 400);
      // One generation throughout: the old content or the new, never a mix or a cut.
      const QString first = file.readString(QStringLiteral("Default"), keys[0]);
      // Shows that the first value itself is not cut. The loop then compares the other keys with
      // it, so one value speaks for the whole file. Different files may hold different
      // generations, since the kill can fall between them.
      EXPECT_TRUE(first.endsWith(QString(kValueTail, u'g')));
      for (const QString& key : keys)
        ASSERT_EQ(file.readString(QStringLiteral("Default"), key), first) << key.toStdString();
    }
  }
}

// On X11 (Xvfb, no window manager): the placement given to a window before its first show is
// where it appears, and a moved window stores its new frame position.
TEST(FileRegistryUnderX11, PlacementHoldsForAShownWindow) {
  // This test does not use the fixture, so it makes its own root and sets the global folder
  // itself.
  QTemporaryDir root;
  RegistryFolder = root.filePath(QStringLiteral("Registry"));
  const QString folder = RegistryFolder + u'/' + GetUsername() + u'/';
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(
      testsupport::writeFile(folder + QStringLiteral("frmX11.Ini"),
                             "[WindowPos]\nWindowPosExist=1\nLeft=300\nTop=200\nWidth=640\nHeight=400\n"));
  QWidget form;
  form.setObjectName(QStringLiteral("frmX11"));
  // The store is made before the form is shown, so the stored bounds are already set when the
  // window first appears.
  TFileRegistry store(&form, true, true, QString(), 4, false, true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.pos(), QPoint(300, 200));
  EXPECT_EQ(form.size(), QSize(640, 400));

  form.move(350, 260);
  // Under X11 a move of a shown window is confirmed later by the server. Saving before that could
  // store the old position 300, 200.
  QTRY_COMPARE_WITH_TIMEOUT(form.pos(), QPoint(350, 260), 2000);
  store.SaveWindow();
  form.setWindowState(Qt::WindowMaximized);
  store.SaveWindow();
  // These are the values in the shared copy in memory; this test does not save to disk. Left 350
  // and top 260 show that the save in the maximized state kept the bounds of the save before it.
  const platform::IniFile* file = store.IniFile();
  EXPECT_EQ(file->readInteger(QStringLiteral("WindowPos"), QStringLiteral("WindowState"), -1), 2);
  EXPECT_EQ(file->readInteger(QStringLiteral("WindowPos"), QStringLiteral("Left"), -1), 350);
  EXPECT_EQ(file->readInteger(QStringLiteral("WindowPos"), QStringLiteral("Top"), -1), 260);
}
