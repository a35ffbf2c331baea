// The search index's text preparation for received mail and attachments: HTML (and XML)
// turned into its visible text, attachments read by their extension, and the words of the
// text taken into an index and looked up. The first byte picks the extension. The visible
// text may not outgrow its source, a text made safe for the HTML reader must come back
// unchanged, and nothing may crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "SearchTblUtils.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::init(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const extensions[] = {"HTML", "htm", "XML", "TXT", "csv", ""};
  const QString ext = QString::fromLatin1(extensions[data[0] % 6]);
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

  const QByteArray visible = HtmlInnerText(bytes);
  if (visible.size() > 2 * bytes.size() + 2) abort();
  const QByteArray text = DocumentToText(ext, bytes);
  const QByteArray safe = PrepareIndexText(text);
  if (HtmlInnerText(safe) != text.trimmed()) abort();
  (void)DecodeUTF8IfEncoded(text);

  TSearchManager index;
  index.AddText(text, "0123456789ABCDEF0123456789ABCDEF");
  if (index.WortItems()->Count() > text.size()) abort();
  if (index.WortItems()->Count() > 0) {
    index.FillQuicklist(index.WortItems()->WortText(0));
    if (!index.FoundMailID("0123456789ABCDEF0123456789ABCDEF")) abort();
  }
  fuzz::drainEvents();
  return 0;
}
