#include "TVJobs.h"

#include "VirtualStringTree.h"

void SetFixedColumn(bool Fixed, TVirtualStringTree* Tv) {
  if (!Tv) return;
  Tv->FixedColumn = Fixed;
  TVirtualTreeColumns* columns = Tv->Header()->Columns();
  if (Fixed) {
    if (TVirtualTreeColumn* first = columns->Items(columns->GetFirstVisibleColumn()))
      first->SetOptions(first->Options() | coFixed);
  } else {
    for (int i = 0; i < columns->Count(); ++i) {
      TVirtualTreeColumn* column = columns->Items(i);
      column->SetOptions(column->Options() & ~TVTColumnOptions(coFixed));
    }
  }
  Tv->viewport()->update();
}
