// Table files under crashes and between programs: a save that is killed half-way, and two
// processes that save and load the same files, never leave a table that does not load.
// The children are this test program itself, started with a disabled test as their job.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include "ChildProcess.h"
#include "StreamClasses.h"

namespace {

class TCrashLine : public TIDCollectionItem {
  VELMORA_CLASS(TCrashLine, TIDCollectionItem)
 public:
  explicit TCrashLine(TCollection* Collection) : TIDCollectionItem(Collection) {}
  VELMORA_FIELD_PUBLIC(qint32, Generation)
  VELMORA_FIELD_PUBLIC(QByteArray, Text)
};

class TCrashLines : public TIDCollection {
  VELMORA_CLASS(TCrashLines, TIDCollection)
  VELMORA_COLLECTION_ITEMS(TCrashLine)
 public:
  TCrashLines() : TIDCollection(ItemClassOf<TCrashLine>()) {}
};

}  // namespace

// clang-format off
VELMORA_PROPERTIES(TCrashLine,
    published<&Self::Generation>("Generation"),
    published<&Self::Text>("Text"))
// clang-format on
VELMORA_PROPERTIES(TCrashLines)

namespace {

const char* const kFile = "VELMORA_CRASH_FILE";
const char* const kGeneration = "VELMORA_CRASH_GENERATION";
const char* const kSeconds = "VELMORA_CRASH_SECONDS";

// A table whose every item carries the generation it was written in: a torn or mixed file
// shows up as a failed load, a wrong count or a second generation.
void fill(TCrashLines& Lines, qint32 Generation, int Count, int TextBytes) {
  Lines.Clear();
  for (int i = 0; i < Count; ++i) {
    TCrashLine* line = Lines.Add();
    line->Generation = Generation;
    line->Text = QByteArray(TextBytes, char('a' + (Generation + i) % 26));
  }
}

// The generation of a sound table, -1 when the table is damaged.
qint32 generationOf(const QString& FileName, int Count, int TextBytes) {
  TCrashLines lines;
  if (!lines.LoadFromFile(FileName) || lines.Count() != Count) return -1;
  const qint32 generation = lines.GetItem(0)->Generation;
  for (int i = 0; i < Count; ++i) {
    const TCrashLine* line = lines.GetItem(i);
    if (line->Generation != generation ||
        line->Text != QByteArray(TextBytes, char('a' + (generation + i) % 26)))
      return -1;
  }
  return generation;
}

// About 50 MB: a save long enough that twenty kills spread over its serialising, writing,
// flushing and renaming.
constexpr int kBigCount = 50;
constexpr int kBigText = 1000 * 1000;
const char* const kMarkerSuffix = ".saving";
const char* const kSavedSuffix = ".saved";
// Small enough for many rounds per second.
constexpr int kSmallCount = 40;
constexpr int kSmallText = 2000;

std::unique_ptr<QProcess> startChild(const QString& Job, const QString& File, qint32 Generation,
                                     int Seconds = 0) {
  return testsupport::startChildJob(QStringLiteral("RecordFilesChild.DISABLED_") + Job,
                                    {{QString::fromLatin1(kFile), File},
                                     {QString::fromLatin1(kGeneration), QString::number(Generation)},
                                     {QString::fromLatin1(kSeconds), QString::number(Seconds)}});
}

// Waits until the child announces its save (or its end); false when it ended or took too long.
bool waitForSave(QProcess& Child, const QString& Marker) {
  QElapsedTimer clock;
  clock.start();
  while (!QFileInfo::exists(Marker)) {
    if (Child.state() == QProcess::NotRunning || clock.elapsed() > 120000) return false;
    Child.waitForFinished(1);
  }
  return true;
}

void removeLeftovers(const QString& Folder, const QString& Keep) {
  const QDir dir(Folder);
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
    if (name != Keep) QFile::remove(dir.filePath(name));
}

}  // namespace

// Jobs of the child processes; they do nothing unless a parent test started them.
TEST(RecordFilesChild, DISABLED_SaveBig) {
  const QString file = qEnvironmentVariable(kFile);
  if (file.isEmpty()) GTEST_SKIP();
  TCrashLines lines;
  fill(lines, qEnvironmentVariableIntValue(kGeneration), kBigCount, kBigText);
  // Tells the parent that the save begins now: its kills fall into the save, not into the
  // start of this program.
  QFile marker(file + QLatin1String(kMarkerSuffix));
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.close();
  ASSERT_TRUE(lines.SaveToFile(file));
  // And when it is over: the parent times the save alone, not the program's end.
  QFile saved(file + QLatin1String(kSavedSuffix));
  ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
}

TEST(RecordFilesChild, DISABLED_SaveAndLoad) {
  const QString file = qEnvironmentVariable(kFile);
  if (file.isEmpty()) GTEST_SKIP();
  const QStringList files = file.split(u';');
  qint32 generation = qEnvironmentVariableIntValue(kGeneration);
  QElapsedTimer clock;
  clock.start();
  int rounds = 0;
  while (clock.elapsed() < qEnvironmentVariableIntValue(kSeconds) * 1000) {
    for (const QString& name : files) {
      ASSERT_GE(generationOf(name, kSmallCount, kSmallText), 0) << name.toStdString() << " round " << rounds;
      TCrashLines lines;
      fill(lines, generation, kSmallCount, kSmallText);
      ASSERT_TRUE(lines.SaveToFile(name));
      generation += 2;
    }
    ++rounds;
  }
  EXPECT_GT(rounds, 1);
}

TEST(RecordFilesCrash, KilledSaveLeavesTheOldOrTheNewTable) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("Big.bin"));
  const QString marker = file + QLatin1String(kMarkerSuffix);
  TCrashLines lines;
  fill(lines, 0, kBigCount, kBigText);
  ASSERT_TRUE(lines.SaveToFile(file));
  lines.Clear();

  // How long the save itself takes in a child, so that the kills spread over the write, the
  // flush and the rename rather than over the program's end.
  std::unique_ptr<QProcess> first = startChild(QStringLiteral("SaveBig"), file, 1);
  ASSERT_TRUE(waitForSave(*first, marker));
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(waitForSave(*first, file + QLatin1String(kSavedSuffix)));
  const qint64 saveMs = std::max<qint64>(clock.elapsed(), 20);
  ASSERT_TRUE(first->waitForFinished(120000));
  ASSERT_EQ(first->exitCode(), 0);
  qint32 current = generationOf(file, kBigCount, kBigText);
  ASSERT_EQ(current, 1);
  removeLeftovers(dir.path(), QStringLiteral("Big.bin"));

  // One random moment in each twentieth of the save (and a little beyond its end).
  constexpr int kRounds = 20;
  int old = 0, fresh = 0;
  for (int round = 0; round < kRounds; ++round) {
    const qint32 next = current + 1;
    const qint64 slice = saveMs * 11 / 10 / kRounds + 1;
    const int delay = int(slice * round + QRandomGenerator::global()->bounded(slice));
    std::unique_ptr<QProcess> child = startChild(QStringLiteral("SaveBig"), file, next);
    ASSERT_TRUE(waitForSave(*child, marker)) << "round " << round;
    QThread::msleep(delay);
    ::kill(pid_t(child->processId()), SIGKILL);
    child->waitForFinished(120000);
    const qint32 found = generationOf(file, kBigCount, kBigText);
    ASSERT_TRUE(found == current || found == next)
        << "round " << round << " killed " << delay << " ms into a save of " << saveMs << " ms: generation "
        << found;
    (found == current ? old : fresh) += 1;
    current = found;
    removeLeftovers(dir.path(), QStringLiteral("Big.bin"));
  }
  RecordProperty("SaveMs", int(saveMs));
  RecordProperty("OldTables", old);
  RecordProperty("NewTables", fresh);
}

TEST(RecordFilesCrash, TwoProcessesSavingAndLoadingNeverSeeADamagedTable) {
  QTemporaryDir dir;
  const QStringList files{dir.filePath(QStringLiteral("A.bin")), dir.filePath(QStringLiteral("B.bin"))};
  for (const QString& name : files) {
    TCrashLines lines;
    fill(lines, 0, kSmallCount, kSmallText);
    ASSERT_TRUE(lines.SaveToFile(name));
  }
  // Odd and even generations: each process writes its own.
  std::unique_ptr<QProcess> one = startChild(QStringLiteral("SaveAndLoad"), files.join(u';'), 1, 4);
  std::unique_ptr<QProcess> two = startChild(QStringLiteral("SaveAndLoad"), files.join(u';'), 2, 4);
  ASSERT_TRUE(one->waitForFinished(120000));
  ASSERT_TRUE(two->waitForFinished(120000));
  EXPECT_EQ(one->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(one->exitCode(), 0);
  EXPECT_EQ(two->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(two->exitCode(), 0);
  for (const QString& name : files) EXPECT_GT(generationOf(name, kSmallCount, kSmallText), 0);
}
