#pragma once
// The row of big image-and-caption buttons above the contents of the FMX views and editor
// windows. Buttons are placed left to right at a running x; right-aligned ones are moved to the
// right edge by OnResize, which the owner calls from its own resize handler. Every click goes
// to the one handler given at creation, with the button's TButtonControl as sender. The bar
// owns the list of its buttons; the buttons' controls belong to the owner.
#include <QPointer>
#include <QString>

#include "MyControlsUtils.h"
#include "StreamClasses.h"

class FmxImageList;
class TToolButtonsEx;

class TToolButtonEx : public TVisibleCollectionItem {
  VELMORA_CLASS(TToolButtonEx, TVisibleCollectionItem)
 public:
  explicit TToolButtonEx(TCollection* Collection);
  // Frees the button's control (unless its owner freed it already).
  ~TToolButtonEx() override;

  TToolButtonsEx* Parent = nullptr;
  QPointer<TButtonControl> ButtonControl;
  bool RightAlign = false;
};

class TToolBarEx;

class TToolButtonsEx : public TVisibleCollection {
  VELMORA_CLASS(TToolButtonsEx, TVisibleCollection)
 public:
  explicit TToolButtonsEx(TToolBarEx* aParent = nullptr);
  // The buttons go while the collection is still this class.
  ~TToolButtonsEx() override;

  TToolButtonEx* Add() override;
  TToolButtonEx* GetItem(int Index) const { return static_cast<TToolButtonEx*>(Items(Index)); }
  void SetItem(int Index, const TToolButtonEx* Value) { GetItem(Index)->Assign(Value); }

  TToolBarEx* Parent = nullptr;
};

class TToolBarEx : public TPersistent {
 public:
  // A bar with the defaults below and no buttons; it makes no control of its own: the owner's
  // frame (aParent) carries the buttons.
  TToolBarEx(QObject* aOwner, FmxControl* aParent, const TNotifyEvent& aOnClick);
  ~TToolBarEx() override;
  TToolBarEx(const TToolBarEx&) = delete;
  TToolBarEx& operator=(const TToolBarEx&) = delete;

  // Adds a button at RunX: aExtraWidth above 1 is its width (and the step is that plus 10),
  // otherwise ButtonWidth and the step DeltaX. The glyph comes from aImageFileName when it is
  // given, else from aImageList's image aImageIndex (0 or more), else there is none.
  TButtonControl* Add(const QString& aCaption, const QString& aImageFileName, bool RightAlign,
                      const QString& aHint, float aExtraWidth = 0, FmxImageList* aImageList = nullptr,
                      int aImageIndex = -1);
  // Lays the right-aligned buttons out from RightBegin leftwards, the last added rightmost.
  void OnResize(float RightBegin);
  // Deletes every button, then Reset.
  void ClearButtons();
  void Reset();

  float ButtonWidth = 84.0f;
  float ButtonHeight = 48.0f;
  float DeltaX = 94.0f;
  TAlphaColor FrameColor = 0xFFF3F3F3;
  TAlphaColor FrameColorOver = 0xFFFFFFFF;
  float RunX = 10.0f;
  float Y = 12.0f;
  QString FontName = QStringLiteral("Calibri");
  int FontSize = 14;
  TToolButtonsEx* ToolButtonsEx = nullptr;
  QObject* Owner = nullptr;
  FmxControl* Parent = nullptr;
  TNotifyEvent OnClick;
};
