#pragma once
// File lists and raw data on the clipboard, and the clipboard-viewer chain. On this platform
// the file-drop format (15) is "text/uri-list", other formats are private MIME types named
// after their number, and the viewer chain is QClipboard's dataChanged signal.
#include <QByteArray>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <functional>

class TClipboardManager {
 public:
  ~TClipboardManager();

  quintptr ApplicationHandle = 0;
  // -1 while the program does not watch the clipboard.
  qintptr NextInChain = -1;
  // Not used by the program.
  int OurFormat = 0;
  // Raw data handed to the clipboard last (released by UnInitialisize).
  QByteArray MemberHandle;
  // Raised for every clipboard change while the program watches it.
  std::function<void()> OnClipboardChange;

  void Initialisize(quintptr aApplicationHandle);
  void UnInitialisize();
  // The MIME type of a clipboard format number.
  static QString MimeTypeOfFormat(unsigned ClipboardFormat);
  // Count bytes of Buffer under the format; nothing for a negative count or no buffer.
  void PutInClipboard(unsigned ClipboardFormat, const void* Buffer, int Count);
  // Full file names, one a line (CR LF), as file URLs in their order.
  void SetFiles(const QString& Files);
  // The local file names of the clipboard's file list; empty when it holds none.
  QStringList GetFiles() const;
  void PutOwnData(const QString& Format, const QString& Data);

 private:
  QMetaObject::Connection FWatch;
};

// Puts the text on the clipboard; a failure beeps and writes "SetClipboardText... " and the
// reason to the debug log.
void SetClipboardText(const QString& aText);

extern TClipboardManager* ClipboardManager;
