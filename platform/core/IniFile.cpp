#include "IniFile.h"

#include <QFile>
#include <QStringDecoder>

#include "AtomicFile.h"
#include "Cp1252.h"

namespace platform {

namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

bool isBlank(QChar c) {
  return c == u' ' || c == u'\t';
}

qsizetype indentOf(const QString& line) {
  qsizetype i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  return i;
}

// Names that would change the file's structure when written are refused.
bool writableKey(const QString& Key) {
  const QString k = Key.trimmed();
  if (k.isEmpty() || k.startsWith(u'[') || k.startsWith(u';') || k.startsWith(u'#')) return false;
  for (QChar c : k)
    if (c == u'=' || c == u':' || c == u'\n' || c == u'\r') return false;
  return true;
}

bool writableSection(const QString& Section) {
  const QString s = Section.trimmed();
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (c == u']' || c == u'\n' || c == u'\r') return false;
  return true;
}

}  // namespace

void IniFile::Section::reindex() {
  index.clear();
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (!lines[i].key.isEmpty()) index.insert(fold(lines[i].key), i);
}

IniFile::IniFile(const QString& FileName) : m_fileName(FileName) {
  load();
}

bool IniFile::load() {
  clear();
  QFile file(m_fileName);
  if (!file.exists()) return true;
  if (!file.open(QIODevice::ReadOnly)) return false;
  setBytes(file.readAll());
  return true;
}

void IniFile::setBytes(const QByteArray& Bytes) {
  clear();
  QByteArray raw = Bytes;
  m_byteOrderMark = raw.startsWith(kByteOrderMark);
  if (m_byteOrderMark) raw.remove(0, kByteOrderMark.size());
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(raw);
  if (utf8.hasError()) text = fromCp1252(raw);

  Section* current = nullptr;
  // The key line a continuation line adds to, its indentation, and the empty lines seen since.
  qsizetype keyLine = -1;
  qsizetype keyIndent = 0;
  QStringList parts;
  int pendingEmpty = 0;
  const auto finishValue = [&] {
    if (current && keyLine >= 0) current->lines[keyLine].value = parts.join(u'\n');
    keyLine = -1;
    parts.clear();
    pendingEmpty = 0;
  };

  // CR LF, CR and LF all end a line, as for configparser (Python's universal newlines).
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  const QStringList lines = text.split(u'\n');
  for (const QString& line : lines) {
    const QString t = line.trimmed();
    if (t.isEmpty()) {
      if (keyLine >= 0) ++pendingEmpty;
      continue;
    }
    const qsizetype indent = indentOf(line);
    if (t.startsWith(u';') || t.startsWith(u'#')) {
      if (keyLine >= 0 && indent > keyIndent) continue;  // inside a value: configparser drops it
      finishValue();
      if (current)
        current->lines.append({QString(), t});
      else
        m_leadingComments.append(t);
      continue;
    }
    if (keyLine >= 0 && indent > keyIndent) {
      for (; pendingEmpty > 0; --pendingEmpty) parts.append(QString());
      parts.append(t);
      continue;
    }
    finishValue();
    if (t.startsWith(u'[') && t.endsWith(u']')) {
      current = &sectionFor(t.mid(1, t.size() - 2).trimmed());
      continue;
    }
    if (!current) continue;  // a key outside every section belongs to none
    const qsizetype eq = t.indexOf(u'=');
    const qsizetype colon = t.indexOf(u':');
    const qsizetype at = eq < 0 ? colon : (colon < 0 ? eq : qMin(eq, colon));
    const QString key = at > 0 ? t.left(at).trimmed() : QString();
    if (key.isEmpty()) {
      current->lines.append({QString(), t});  // kept as it stands
      continue;
    }
    const QString folded = fold(key);
    if (current->index.contains(folded)) continue;  // the first of two spellings holds
    current->index.insert(folded, current->lines.size());
    current->lines.append({key, QString()});
    keyLine = current->lines.size() - 1;
    keyIndent = indent;
    parts = QStringList{t.mid(at + 1).trimmed()};
  }
  finishValue();
}

QByteArray IniFile::bytes() const {
  QString text;
  for (const QString& c : m_leadingComments) text += c + u'\n';
  for (const Section& s : m_sections) {
    text += u'[' + s.name + QStringLiteral("]\n");
    for (const Line& l : s.lines) {
      if (l.key.isEmpty()) {
        text += l.value + u'\n';
        continue;
      }
      // Further lines of a value are indented, as configparser writes and reads them.
      QString value = l.value;
      value.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
      value.replace(u'\n', QStringLiteral("\n\t"));
      text += l.key + u'=' + value + u'\n';
    }
    text += u'\n';
  }
  QByteArray out = m_byteOrderMark ? kByteOrderMark : QByteArray();
  return out + text.toUtf8();
}

bool IniFile::save() const {
  if (m_fileName.isEmpty()) return false;
  return writeFileAtomic(m_fileName, bytes());
}

const IniFile::Section* IniFile::findSection(const QString& Name) const {
  const auto it = m_index.constFind(fold(Name.trimmed()));
  return it == m_index.constEnd() ? nullptr : &m_sections[*it];
}

IniFile::Section& IniFile::sectionFor(const QString& Name) {
  const QString folded = fold(Name.trimmed());
  if (const auto it = m_index.constFind(folded); it != m_index.constEnd()) return m_sections[*it];
  m_sections.append(Section{Name.trimmed(), {}, {}});
  m_index.insert(folded, m_sections.size() - 1);
  return m_sections.last();
}

void IniFile::reindex() {
  m_index.clear();
  for (qsizetype i = 0; i < m_sections.size(); ++i) m_index.insert(fold(m_sections[i].name), i);
}

bool IniFile::sectionExists(const QString& Section) const {
  return findSection(Section) != nullptr;
}

bool IniFile::valueExists(const QString& Section, const QString& Key) const {
  const IniFile::Section* s = findSection(Section);
  return s && s->index.contains(fold(Key.trimmed()));
}

QStringList IniFile::sections() const {
  QStringList out;
  for (const Section& s : m_sections) out.append(s.name);
  return out;
}

QStringList IniFile::keys(const QString& Section) const {
  QStringList out;
  if (const IniFile::Section* s = findSection(Section))
    for (const Line& l : s->lines)
      if (!l.key.isEmpty()) out.append(l.key);
  return out;
}

QString IniFile::readString(const QString& Section, const QString& Key, const QString& Default) const {
  const IniFile::Section* s = findSection(Section);
  if (!s) return Default;
  const auto it = s->index.constFind(fold(Key.trimmed()));
  return it == s->index.constEnd() ? Default : s->lines[*it].value;
}

void IniFile::writeString(const QString& Section, const QString& Key, const QString& Value) {
  if (!writableSection(Section) || !writableKey(Key)) return;
  IniFile::Section& s = sectionFor(Section);
  const QString key = Key.trimmed();
  const QString value = Value.trimmed();
  if (const auto it = s.index.constFind(fold(key)); it != s.index.constEnd()) {
    s.lines[*it].value = value;
    return;
  }
  s.index.insert(fold(key), s.lines.size());
  s.lines.append({key, value});
}

bool IniFile::parseInteger(const QString& Text, int& Value) {
  const QString t = Text.trimmed();
  bool ok = false;
  if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    Value = t.mid(2).toInt(&ok, 16);
  else
    Value = t.toInt(&ok, 10);
  return ok;
}

int IniFile::readInteger(const QString& Section, const QString& Key, int Default) const {
  int value = 0;
  return parseInteger(readString(Section, Key), value) ? value : Default;
}

void IniFile::writeInteger(const QString& Section, const QString& Key, int Value) {
  writeString(Section, Key, QString::number(Value));
}

bool IniFile::readBool(const QString& Section, const QString& Key, bool Default) const {
  int value = 0;
  return parseInteger(readString(Section, Key), value) ? value != 0 : Default;
}

void IniFile::writeBool(const QString& Section, const QString& Key, bool Value) {
  writeString(Section, Key, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString& Section, const QString& Key) {
  const auto it = m_index.constFind(fold(Section.trimmed()));
  if (it == m_index.constEnd()) return;
  IniFile::Section& s = m_sections[*it];
  const auto k = s.index.constFind(fold(Key.trimmed()));
  if (k == s.index.constEnd()) return;
  s.lines.removeAt(*k);
  s.reindex();
}

void IniFile::eraseSection(const QString& Section) {
  const auto it = m_index.constFind(fold(Section.trimmed()));
  if (it == m_index.constEnd()) return;
  m_sections.removeAt(*it);
  reindex();
}

void IniFile::clear() {
  m_sections.clear();
  m_index.clear();
  m_leadingComments.clear();
  m_byteOrderMark = false;
}

}  // namespace platform
