#pragma once
// Program-wide objects for tests. Every test starts with a fresh set of its test program's
// objects, created through that program's own globals unit and freed through it when the
// test ends (TestMain installs the listener that does it), so no test sees what an earlier
// one left in a table, a hub binding or a folder. A test that needs another program's set,
// or a second fresh one, holds a ScopedGlobals of its own.
#include <QString>
#include <QStringList>
#include <any>
#include <vector>

#include "ProgramGlobals.h"

namespace testsupport {

// The program whose objects every test of this test program starts with (defined once per
// test program, in its TestProgram.cpp).
extern const TProgramGlobals TestProgram;

// Creates a program's objects through its globals unit and frees them again. While it
// lives, whatever the program's globals held before (an enclosing set) is put aside; it is
// put back afterwards.
class ScopedGlobals {
 public:
  explicit ScopedGlobals(const TProgramGlobals& Program);
  // Frees the objects; what the test left behind fails the test.
  ~ScopedGlobals();
  ScopedGlobals(const ScopedGlobals&) = delete;
  ScopedGlobals& operator=(const ScopedGlobals&) = delete;

  // Frees the objects and puts back what was put aside; returns what was left behind: a
  // program-wide object that the test replaced and did not put back, one made outside the
  // program's unit and not freed (it stays where it is), or a value that the unit's free
  // step did not clear.
  QStringList Finish();

 private:
  const TProgramGlobals& FProgram;
  TProgramGlobalsList FList;
  std::vector<void*> FAsideObjects;
  std::vector<std::any> FAsideValues;
  std::vector<void*> FCreated;
  bool FFinished = false;
};

// The names of the program's globals that do not hold what a program that has not started
// holds (null objects, default-constructed values).
QStringList GlobalsInUse(const TProgramGlobals& Program);
// Sets them back without freeing anything.
void ClearGlobals(const TProgramGlobals& Program);

// Gives every test a fresh set of TestProgram's objects and checks, before each test, that
// the one before it left no program-wide object behind.
void InstallGlobalsListener();

}  // namespace testsupport
