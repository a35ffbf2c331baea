/*
 * Wraps the Qt clipboard for raw data, file lists and text, and passes its change signal on to
 * OnClipboardChange. NextInChain doubles as the watching flag: -1 means not connected, 0 means
 * connected through FWatch. Without a GUI application there is no clipboard, and the manager's
 * methods then do nothing or answer an empty list.
 */
#include "ClipboardUtils.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include "LoggerUtils.h"
#include "SpeicherManagerUtils.h"

TClipboardManager* ClipboardManager = nullptr;

namespace {
// QGuiApplication::clipboard() needs a GUI application, so a console program or a call before the
// application exists gets null here.
QClipboard* clipboard() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                      : nullptr;
}
}  // namespace

TClipboardManager::~TClipboardManager() {
  UnInitialisize();
}

void TClipboardManager::Initialisize(quintptr aApplicationHandle) {
  ApplicationHandle = aApplicationHandle;
  // A repeated call only updates the handle; a second connection would raise OnClipboardChange
  // twice per change.
  if (NextInChain != -1) return;
  QClipboard* c = clipboard();
  if (!c) return;
  FWatch = QObject::connect(c, &QClipboard::dataChanged, [this] {
    if (OnClipboardChange) OnClipboardChange();
  });
  // No window follows in a chain here.
  NextInChain = 0;
}

void TClipboardManager::UnInitialisize() {
  MemberHandle.clear();
  if (NextInChain != -1) QObject::disconnect(FWatch);
  NextInChain = -1;
}

QString TClipboardManager::MimeTypeOfFormat(unsigned ClipboardFormat) {
  if (ClipboardFormat == 15) return QStringLiteral("text/uri-list");
  return QStringLiteral("application/x-velmora-clipboard-format-%1").arg(ClipboardFormat);
}

void TClipboardManager::PutInClipboard(unsigned ClipboardFormat, const void* Buffer, int Count) {
  QClipboard* c = clipboard();
  if (!c || !Buffer || Count < 0) return;
  // Copies the bytes, so the caller may free Buffer right after the call.
  MemberHandle = QByteArray(static_cast<const char*>(Buffer), Count);
  auto* data = new QMimeData;
  data->setData(MimeTypeOfFormat(ClipboardFormat), MemberHandle);
  // The clipboard takes ownership of data; it must not be deleted here.
  c->setMimeData(data);
}

void TClipboardManager::SetFiles(const QString& Files) {
  QClipboard* c = clipboard();
  if (!c) return;
  QList<QUrl> urls;
  // A trailing CR LF leaves an empty last part, which must not become a URL.
  for (const QString& line : Files.split(QStringLiteral("\r\n")))
    if (!line.isEmpty()) urls.append(QUrl::fromLocalFile(line));
  auto* data = new QMimeData;
  data->setUrls(urls);
  c->setMimeData(data);
}

QStringList TClipboardManager::GetFiles() const {
  QStringList files;
  QClipboard* c = clipboard();
  const QMimeData* data = c ? c->mimeData() : nullptr;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files.append(url.toLocalFile());
  return files;
}

void TClipboardManager::PutOwnData(const QString& Format, const QString& Data) {
  (void)Format, (void)Data;
}

void SetClipboardText(const QString& aText) {
  QClipboard* c = clipboard();
  QString failure;
  if (!c) {
    failure = QStringLiteral("no clipboard");
  } else {
    c->setText(aText);
    // setText reports no result, so reading the text back is how a failure is noticed.
    if (c->text() != aText) failure = QStringLiteral("the clipboard did not take the text");
  }
  if (failure.isEmpty()) return;
  SystemBeep();
  if (Logger) Logger->WriteException(QStringLiteral("SetClipboardText... ") + failure);
}
