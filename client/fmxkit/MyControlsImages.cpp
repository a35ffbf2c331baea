/*
 * Builds the kit's image controls and glyph buttons. The named button builders go through
 * CreateImageButton to CreateImageEx, which picks the row or widget form, places the image and
 * loads its bitmap; CreateImage is a separate, shorter path without hover or error message. An
 * opacity below 1 handed to CreateImageEx is a switch for the hover fade rather than a lasting
 * value. Glyph paths start at the shared GlyphFolder, which is read at each call, so it has to be
 * set before the buttons are built.
 */
#include "MyControlsImages.h"

#include <QFileInfo>
#include <QImageReader>

#include "ProtocolUtils.h"

QString GlyphFolder;

// The path is put together anew on each call and not checked here. The folder carries no trailing
// slash: "app/glyphs" and "Menu.png" give "app/glyphs/16x16/Menu.png".
QString GlyphFile(const QString& Name) {
  return GlyphFolder + QStringLiteral("/16x16/") + Name;
}

TImageExWidget::TImageExWidget(QWidget* Parent) : FmxShape(Parent) {
  SetSize(100, 100);
}

TImageExItem::TImageExItem(FmxControl* Parent) : FmxItem(Parent) {
  SetSize(100, 100);
}

namespace {

// The bitmap of an existing file; a null image when there is none or it cannot be read, and
// then Error tells why (empty for a missing file).
QImage loadGlyph(const QString& FileName, QString* Error) {
  if (FileName.isEmpty() || !QFileInfo(FileName).isFile()) return {};
  QImageReader reader(FileName);
  QImage image = reader.read();
  if (image.isNull()) *Error = reader.errorString();
  return image;
}

TImageEx* createImageEx(FmxControl* Parent) {
  if (Fmx::isItemParent(Parent)) return new TImageExItem(Parent);
  // A null parent that gets here gives a widget without a parent, which the caller then has to
  // own.
  return new TImageExWidget(Parent ? Parent->Widget() : nullptr);
}

}  // namespace

FmxImage* CreateImage(QObject* /*AOwner*/, FmxControl* AParent, const QString& AFileName, float X, float Y,
                      float Width, float Height, float Opacity) {
  FmxImage* image = Fmx::createImage(AParent);
  image->SetOpacity(Opacity);
  image->SetBounds(X, Y, Width, Height);
  QString error;
  const QImage bitmap = loadGlyph(AFileName, &error);
  // A null bitmap is skipped, so the image keeps its bounds and opacity; the error text is dropped
  // here, unlike in CreateImageEx.
  if (!bitmap.isNull()) image->SetBitmap(bitmap);
  return image;
}

TImageEx* CreateImageEx(QObject* AOwner, FmxControl* AParent, const QString& AFileName, float X, float Y,
                        float Width, float Height, float Opacity) {
  TImageEx* image = createImageEx(AParent);
  image->SetHitTest(true);
  image->SetOpacity(Opacity);
  // The fade ends by setting the opacity to 0, so it must follow SetOpacity: a call with 0.5 rests
  // at 0 and rises to 1 under the mouse.
  if (Opacity < 1) AddHoverFade(AOwner, image, 0, 1, 0);
  image->SetBounds(X, Y, Width, Height);
  QString error;
  const QImage bitmap = loadGlyph(AFileName, &error);
  if (!bitmap.isNull()) {
    image->SetBitmap(bitmap);
  } else if (!error.isEmpty() && ProtocolManager) {
    // Where the platform would raise its load error, the image stays empty and the file is named.
    ProtocolManager->SendToMainThread(
        ptError, QStringLiteral("CreateImageEx... Bild %1 nicht lesbar: %2").arg(AFileName, error));
  }
  return image;
}

TImageEx* CreateImageButton(QObject* AOwner, FmxControl* AParent, const QString& AFileName, float X, float Y,
                            float Width, float Height, QObject* TagObject, const TNotifyEvent& OnClick,
                            bool FadeOnHover, const QString& Hint, float Opacity) {
  // Without FadeOnHover the caller's Opacity is replaced by 1: CreateFolderButton passes 0 and
  // still gets a visible glyph when it asks for no fade.
  TImageEx* image = CreateImageEx(AOwner, AParent, AFileName, X, Y, Width, Height, FadeOnHover ? Opacity : 1);
  image->SetHitTest(true);
  image->SetHint(Hint);
  image->SetShowHint(true);
  image->TagObject = TagObject;
  image->OnClick = OnClick;
  return image;
}

TImageEx* CreateDeleteButton(QObject* AOwner, FmxControl* AParent, QObject* TagObject, float X, float Y,
                             float Width, float Height, const TNotifyEvent& OnClick, const QString& Hint,
                             const QString& TagString, int Tag) {
  TImageEx* image = CreateImageButton(AOwner, AParent, GlyphFile(QStringLiteral("DeleteMini.png")), X, Y,
                                      Width, Height, TagObject, OnClick, true, Hint, 0);
  image->TagString = TagString;
  image->Tag = Tag;
  return image;
}

TImageEx* CreateFolderButton(QObject* AOwner, FmxControl* AParent, QObject* TagObject, float X, float Y,
                             float Width, float Height, const TNotifyEvent& OnClick, const QString& Hint,
                             bool FadeOnHover) {
  return CreateImageButton(AOwner, AParent, GlyphFile(QStringLiteral("folder.png")), X, Y, Width, Height,
                           TagObject, OnClick, FadeOnHover, Hint, 0);
}

TImageEx* CreateMenuButton(QObject* AOwner, FmxControl* AParent, QObject* TagObject, float X, float Y,
                           float Width, float Height, const TNotifyEvent& OnClick, const QString& Hint) {
  return CreateImageButton(AOwner, AParent, GlyphFile(QStringLiteral("Menu.png")), X, Y, Width, Height,
                           TagObject, OnClick, false, Hint, 1);
}

TImageEx* CreateDartUpImage(QObject* AOwner, FmxControl* AParent, float X, float Y, float Width,
                            float Height) {
  return CreateImageButton(AOwner, AParent, GlyphFile(QStringLiteral("DartUp.png")), X, Y, Width, Height,
                           nullptr, nullptr, false, QString(), 1);
}

TImageEx* CreateDartDownImage(QObject* AOwner, FmxControl* AParent, float X, float Y, float Width,
                              float Height) {
  return CreateImageButton(AOwner, AParent, GlyphFile(QStringLiteral("DartDown.png")), X, Y, Width, Height,
                           nullptr, nullptr, false, QString(), 1);
}

void AddHoverFade(QObject* /*AOwner*/, FmxControl* AControl, float StartOpacity, float HoverOpacity,
                  float Opacity) {
  const QString property = QStringLiteral("Opacity");
  const QString enter = QStringLiteral("IsMouseOver=true");
  const QString leave = QStringLiteral("IsMouseOver=false");
  if (FmxItem* item = AControl->Item()) {
    // A row's animations are made on their first start, so a row never hovered holds none.
    item->AddFloatAnimation(property, StartOpacity, HoverOpacity, enter);
    item->AddFloatAnimation(property, HoverOpacity, StartOpacity, leave);
  } else if (QWidget* widget = AControl->Widget()) {
    // The widget is the parent of both animations, so they are freed with it and nobody has to
    // keep the pointers.
    const auto add = [&](float From, float To, const QString& Trigger) {
      auto* animation = new FmxFloatAnimation(widget);
      animation->SetPropertyName(property);
      animation->StartValue = From;
      animation->StopValue = To;
      animation->Trigger = Trigger;
    };
    add(StartOpacity, HoverOpacity, enter);
    add(HoverOpacity, StartOpacity, leave);
  }
  // Comes last and for both forms: the animations wait for the mouse, so until then this value
  // decides what is seen.
  AControl->SetOpacity(Opacity);
}
