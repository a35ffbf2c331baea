/*
 * Swaps a program's globals for a fresh set and back again. The constructor puts the current
 * pointers and values aside, clears them and runs Create; Finish runs Free, names the leftovers
 * and restores the rest, which lets sets nest. The vectors match the entries of FList by index.
 * GlobalsListener wraps each test in such a set of TestProgram and reports leftovers when the next
 * test starts or the iteration ends.
 */
#include "ScopedGlobals.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

namespace {

TProgramGlobalsList listOf(const TProgramGlobals& Program) {
  TProgramGlobalsList list;
  Program.List(list);
  return list;
}

QString joined(const QStringList& Names) {
  return Names.join(QStringLiteral(", "));
}

}  // namespace

ScopedGlobals::ScopedGlobals(const TProgramGlobals& Program) : FProgram(Program), FList(listOf(Program)) {
  for (const TProgramObject& o : FList.Objects) {
    FAsideObjects.push_back(o.Get());
    o.Set(nullptr);
  }
  for (const TProgramValue& v : FList.Values) {
    FAsideValues.push_back(v.Save());
    v.Clear();
  }
  FProgram.Create();
  // Taken right after Create, so that Finish can tell an object the test replaced from the one the
  // unit made.
  for (const TProgramObject& o : FList.Objects) FCreated.push_back(o.Get());
}

ScopedGlobals::~ScopedGlobals() {
  if (FFinished) return;
  const QStringList left = Finish();
  if (!left.isEmpty())
    ADD_FAILURE() << FProgram.Name << ": program-wide objects left behind: " << joined(left).toStdString();
}

// The order matters: replaced objects are swapped back before Free, leftovers are looked for after
// it, and the enclosing set returns last, or Free would act on that set. A second call does
// nothing and returns an empty list.
QStringList ScopedGlobals::Finish() {
  QStringList left;
  if (FFinished) return left;
  FFinished = true;
  // An object of the unit that the test replaced: the unit frees its own, the test's stays
  // the test's.
  for (size_t i = 0; i < FList.Objects.size(); ++i) {
    const TProgramObject& o = FList.Objects[i];
    if (o.Create && o.Get() != FCreated[i]) {
      left << QString::fromLatin1(o.Name) + QStringLiteral(" (replaced)");
      o.Set(FCreated[i]);
    }
  }
  FProgram.Free();
  for (size_t i = 0; i < FList.Objects.size(); ++i) {
    const TProgramObject& o = FList.Objects[i];
    // Still set after Free: the pointer stays where check can find it, and the one put aside is
    // not restored.
    if (o.Get()) {
      left << QString::fromLatin1(o.Name);
      continue;
    }
    o.Set(FAsideObjects[i]);
  }
  for (size_t i = 0; i < FList.Values.size(); ++i) {
    const TProgramValue& v = FList.Values[i];
    if (!v.IsClear()) left << QString::fromLatin1(v.Name) + QStringLiteral(" (not cleared)");
    v.Restore(FAsideValues[i]);
  }
  return left;
}

QStringList GlobalsInUse(const TProgramGlobals& Program) {
  const TProgramGlobalsList list = listOf(Program);
  QStringList names;
  for (const TProgramObject& o : list.Objects)
    if (o.Get()) names << QString::fromLatin1(o.Name);
  for (const TProgramValue& v : list.Values)
    if (!v.IsClear()) names << QString::fromLatin1(v.Name);
  return names;
}

void ClearGlobals(const TProgramGlobals& Program) {
  const TProgramGlobalsList list = listOf(Program);
  for (const TProgramObject& o : list.Objects) o.Set(nullptr);
  for (const TProgramValue& v : list.Values) v.Clear();
}

namespace {

class GlobalsListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    // Comes before the new set, whose constructor would put leftovers aside and so hide them.
    check();
    FWorld = std::make_unique<ScopedGlobals>(TestProgram);
  }

  void OnTestEnd(const ::testing::TestInfo& Info) override {
    if (!FWorld) return;
    FLeft = FWorld->Finish();
    FWorld.reset();
    FLeftBy = QString::fromLatin1(Info.test_suite_name()) + u'.' + QString::fromLatin1(Info.name());
  }

  // The last test has no next one: its leftovers fail the run.
  void OnTestIterationEnd(const ::testing::UnitTest&, int) override { check(); }

 private:
  // The fixture check: between two tests no program-wide object exists.
  void check() {
    QStringList left = FLeft;
    for (const QString& name : GlobalsInUse(TestProgram))
      if (!left.contains(name)) left << name;
    FLeft.clear();
    if (left.isEmpty()) return;
    // Raised after the guilty test has ended, so the message has to name it; FLeftBy is empty
    // until a first test has finished.
    ADD_FAILURE() << "program-wide objects left changed by "
                  << (FLeftBy.isEmpty() ? QStringLiteral("the program's start") : FLeftBy).toStdString()
                  << ": " << joined(left).toStdString();
    // Without this the same leftover would be reported again at later checks.
    ClearGlobals(TestProgram);
  }

  std::unique_ptr<ScopedGlobals> FWorld;
  QStringList FLeft;
  QString FLeftBy;
};

}  // namespace

// gtest takes ownership of an appended listener and deletes it.
void InstallGlobalsListener() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new GlobalsListener);
}

}  // namespace testsupport
