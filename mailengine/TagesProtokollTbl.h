#pragma once
// The text of the service's current debug log, as a client asks for it.
#include <QByteArray>

#include "StreamClasses.h"

class TTagesProtokoll : public TStreamableClass {
  VELMORA_CLASS(TTagesProtokoll, TStreamableClass)
 public:
  explicit TTagesProtokoll(TPersistent* AOwner = nullptr) : TStreamableClass(AOwner) {}

  // Text := the whole current text of the debug log.
  void Update();

  VELMORA_FIELD_PUBLIC(QByteArray, Text)
};

extern TTagesProtokoll* TagesProtokoll;
