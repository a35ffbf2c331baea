#include "ProgramGlobals.h"

void CreateProgramObjects(std::span<const TProgramObject> Objects) {
  for (const TProgramObject& o : Objects)
    if (o.Create) o.Create();
}

void FreeProgramObjects(std::span<const TProgramObject> Objects) {
  for (auto it = Objects.rbegin(); it != Objects.rend(); ++it)
    if (it->Free) it->Free();
}

void StartProgramValues(std::span<const TProgramValue> Values) {
  for (const TProgramValue& v : Values) v.Start();
}

void ClearProgramValues(std::span<const TProgramValue> Values) {
  for (const TProgramValue& v : Values) v.Clear();
}
