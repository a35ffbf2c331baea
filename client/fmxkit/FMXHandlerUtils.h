#pragma once
// The hub through which the FMX side could ask for the main window's position and size.
// Nothing in the program assigns the event or asks the hub; it exists from the kit's start to
// its end like every program-wide object.
#include <functional>

#include "StreamClasses.h"

class QObject;

// Left, top, width and height of a window, in pixels.
struct TLTWH {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TLTWH&) const = default;
};

using TOnMainFormPosition = std::function<TLTWH(QObject* Sender)>;

class TFMXHandler : public TPersistent {
 public:
  TOnMainFormPosition OnMainFormPosition;

  // The answer of OnMainFormPosition; all zero while it is not assigned.
  TLTWH MainFormPosition(QObject* Sender);
};

extern TFMXHandler* FMXHandler;
