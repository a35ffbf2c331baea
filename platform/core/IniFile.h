#pragma once
// An INI file held whole in memory: sections of "key=value" lines, matched without regard to
// case, written back whole and atomically. It reads what Python's configparser writes
// ("key = value", ":" as delimiter, indented continuation lines of multi-line values) and
// writes what configparser (with optionxform = str) reads back key for key: keys and
// sections keep the case they were first written in, a second spelling updates the first.
// Text is UTF-8 (a byte-order mark is kept); a file that is no valid UTF-8 is read as
// Windows-1252, as older files of the program are.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

class IniFile {
 public:
  IniFile() = default;
  // Loads FileName when it exists; an absent or unreadable file gives an empty one.
  explicit IniFile(const QString& FileName);
  virtual ~IniFile() = default;

  const QString& fileName() const { return m_fileName; }
  void setFileName(const QString& FileName) { m_fileName = FileName; }

  // Replaces the content by that of the file; false (and empty) when it cannot be read.
  bool load();
  // Replaces the content by the parsed bytes.
  void setBytes(const QByteArray& Bytes);
  // The whole file as it is written.
  QByteArray bytes() const;
  // Writes the whole file atomically (the old file stays on failure).
  bool save() const;

  bool sectionExists(const QString& Section) const;
  bool valueExists(const QString& Section, const QString& Key) const;
  QStringList sections() const;
  QStringList keys(const QString& Section) const;

  // The value, trimmed; Default when the key is absent.
  QString readString(const QString& Section, const QString& Key, const QString& Default = QString()) const;
  void writeString(const QString& Section, const QString& Key, const QString& Value);
  // Decimal, or hexadecimal after "0x"; Default when absent or not a number.
  int readInteger(const QString& Section, const QString& Key, int Default) const;
  void writeInteger(const QString& Section, const QString& Key, int Value);
  // Written as "1" or "0"; any non-zero integer reads as true, anything else as Default.
  bool readBool(const QString& Section, const QString& Key, bool Default) const;
  void writeBool(const QString& Section, const QString& Key, bool Value);

  void deleteKey(const QString& Section, const QString& Key);
  void eraseSection(const QString& Section);
  void clear();

  // Parses the integer text as readInteger does.
  static bool parseInteger(const QString& Text, int& Value);

 private:
  struct Line {
    QString key;  // empty for a comment line
    QString value;
  };
  struct Section {
    QString name;
    QList<Line> lines;
    QHash<QString, qsizetype> index;  // folded key -> first line with it
    void reindex();
  };

  static QString fold(const QString& Name) { return Name.toCaseFolded(); }
  const Section* findSection(const QString& Name) const;
  Section& sectionFor(const QString& Name);
  void reindex();

  QString m_fileName;
  QList<Section> m_sections;
  QHash<QString, qsizetype> m_index;  // folded section name -> position
  QList<QString> m_leadingComments;
  bool m_byteOrderMark = false;
};

}  // namespace platform
