#include "TabSheetsUtils.h"

namespace tabsheets {

TAlphaColor TabSheetColor = 0;
TAlphaColor TabLineColor = 0;

}  // namespace tabsheets
