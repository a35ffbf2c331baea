#include "TagesProtokollTbl.h"

#include "LoggerUtils.h"

VELMORA_PROPERTIES(TTagesProtokoll, published<&Self::Text>("Text"))

void TTagesProtokoll::Update() {
  Text = Logger->Text();
}

TTagesProtokoll* TagesProtokoll = nullptr;
