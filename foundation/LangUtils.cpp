#include "LangUtils.h"

#include <QFile>

#include "Cp1252.h"
#include "TokenizerUtils.h"

namespace {
// The table keeps its texts in the system code page; characters outside it are lost.
QString ansi(const QString& s) {
  return platform::fromCp1252(platform::toCp1252(s));
}
}  // namespace

const TLangItem* TLangItems::LangItemOfOriginal(const QString& aOriginal) const {
  for (const auto& item : FItems)
    if (item.Original == aOriginal) return &item;
  return nullptr;
}

QString TLangItems::TextOfOriginal(const QString& aOriginal) const {
  const TLangItem* item = LangItemOfOriginal(ansi(aOriginal));
  return item ? item->Text : QString::fromLatin1(LanguageErrorText);
}

void TLangItems::Add(const QString& Original, const QString& Text) {
  FItems.append({ansi(Original), ansi(Text)});
}

bool TLangManager::LoadFromFile(const QString& aFileName) {
  QFile file(aFileName);
  if (!file.exists()) return true;
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QString content = QString::fromUtf8(file.readAll());
  QStringList lines = content.split(u'\n');
  LangItems.Clear();
  for (qsizetype i = 1; i < lines.size(); ++i) {
    QString line = lines[i];
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.isEmpty() || line.startsWith(u';')) continue;
    TTokenizer tokens(line, QStringLiteral("|"), 1);
    const QString key = tokens.TokenNext();
    const QString text = tokens.TokenNext();
    LangItems.Add(key, text);
  }
  return true;
}

TLangManager* LangManager = nullptr;

QString LangText(const QString& aOriginal) {
  return LangManager->LangItems.TextOfOriginal(aOriginal);
}

QByteArray LangTextA(const QByteArray& aOriginal) {
  return platform::toCp1252(LangText(platform::fromCp1252(aOriginal)));
}
