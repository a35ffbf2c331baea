#pragma once
// Images, glyph buttons and the glyph folder of the control kit. Glyphs are 16 x 16 PNG files
// below the glyph folder, loaded at run time; a missing file gives an empty image of the asked
// size that still takes clicks, and no message. The builders make the list-row item form of an
// image when the parent is a list row or an item in it, the widget form otherwise.
#include <QObject>
#include <QString>

#include "FmxAnimations.h"
#include "FmxItems.h"
#include "FmxShapes.h"
#include "GlyphFolder.h"

// The kit's hit-testable image. OnFree (of every control) runs with the image at the start of
// its destruction.
class TImageEx : public FmxImage {
 public:
  FmxControl* TagControl = nullptr;
  FmxControl* TagControl2 = nullptr;
  QObject* TagObject2 = nullptr;
  QString TagString2;
  // Left for the views; the kit does not fill them.
  FmxFloatAnimation* FloatAnimationEnter = nullptr;
  FmxFloatAnimation* FloatAnimationLeave = nullptr;

 protected:
  TImageEx() = default;
};

class TImageExWidget final : public FmxShape, public TImageEx {
  Q_OBJECT
 public:
  explicit TImageExWidget(QWidget* Parent = nullptr);
  ~TImageExWidget() override { FireFree(); }

 protected:
  void PaintShape(FmxCanvas& Canvas, const QRectF& R) override { PaintImage(Canvas, R); }
};

class TImageExItem final : public FmxItem, public TImageEx {
  Q_OBJECT
 public:
  explicit TImageExItem(FmxControl* Parent);
  ~TImageExItem() override { FireFree(); }

 protected:
  void PaintItem(FmxCanvas& Canvas, const QRectF& R) override { PaintImage(Canvas, R); }
};

// An image at (X, Y), Width x Height with the given opacity; the bitmap is loaded when
// AFileName names an existing file, and a failing load leaves it empty. AOwner is the FMX
// owner of the Parts; the image lives as long as AParent.
FmxImage* CreateImage(QObject* AOwner, FmxControl* AParent, const QString& AFileName, float X, float Y,
                      float Width, float Height, float Opacity);
// As CreateImage, hit-testable; an opacity below 1 makes it invisible at rest and fade in while
// the mouse is over it (AddHoverFade 0, 1, 0). A file that exists but cannot be read gives an
// empty image and a ptError entry naming the file.
TImageEx* CreateImageEx(QObject* AOwner, FmxControl* AParent, const QString& AFileName, float X, float Y,
                        float Width, float Height, float Opacity);
// CreateImageEx with Opacity when FadeOnHover is set and 1 otherwise, with hint, tag object
// and click.
TImageEx* CreateImageButton(QObject* AOwner, FmxControl* AParent, const QString& AFileName, float X, float Y,
                            float Width, float Height, QObject* TagObject, const TNotifyEvent& OnClick,
                            bool FadeOnHover, const QString& Hint, float Opacity);

// "DeleteMini.png", invisible until hovered; TagString and Tag are set on the glyph.
TImageEx* CreateDeleteButton(QObject* AOwner, FmxControl* AParent, QObject* TagObject, float X, float Y,
                             float Width, float Height, const TNotifyEvent& OnClick, const QString& Hint,
                             const QString& TagString, int Tag);
// "folder.png": invisible until hovered with FadeOnHover, fully opaque without.
TImageEx* CreateFolderButton(QObject* AOwner, FmxControl* AParent, QObject* TagObject, float X, float Y,
                             float Width, float Height, const TNotifyEvent& OnClick, const QString& Hint,
                             bool FadeOnHover);
// "Menu.png", fully opaque.
TImageEx* CreateMenuButton(QObject* AOwner, FmxControl* AParent, QObject* TagObject, float X, float Y,
                           float Width, float Height, const TNotifyEvent& OnClick, const QString& Hint);
// The sort darts "DartUp.png" and "DartDown.png": fully opaque, no hint, click or tag object.
TImageEx* CreateDartUpImage(QObject* AOwner, FmxControl* AParent, float X, float Y, float Width,
                            float Height);
TImageEx* CreateDartDownImage(QObject* AOwner, FmxControl* AParent, float X, float Y, float Width,
                              float Height);

// Two "Opacity" animations started by the mouse (0.2 s): entering runs StartOpacity to
// HoverOpacity, leaving runs back; then the control's opacity becomes Opacity.
void AddHoverFade(QObject* AOwner, FmxControl* AControl, float StartOpacity, float HoverOpacity,
                  float Opacity);
