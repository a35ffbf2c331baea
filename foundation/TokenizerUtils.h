#pragma once
// The text toolkit: a tokenizer, string builders and searches, German yes/no texts, a
// wildcard matcher for the search boxes and the sorting of a list by the kind of its values.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The line end used throughout the program.
inline const QString CR = QStringLiteral("\r\n");

// Splits a text at separator characters. Positions are 1-based.
class TTokenizer {
 public:
  // sTrenn empty: the default separators; lSkipWeite 0 or less: runs of separators of any
  // length count as one.
  TTokenizer(const QString& sQuell, const QString& sTrenn, int lSkipWeite);
  virtual ~TTokenizer() = default;

  void Reset();
  void ToNextToken(int n);
  virtual QString GetNextToken();
  QString TokenNext();
  bool TokenEnd() const { return lTokenZeiger > lSrcLen; }
  virtual int TokenCount();
  virtual QString TokenSep(bool bHinter);
  int TokenAt() const { return lTokAt; }

  static QString DefaultSeparators();

 protected:
  bool isSeparator(qsizetype pos1) const;

  QString sSource;
  QString sSeparators;
  int lSkipWidth = 0;
  int lSrcLen = 0;
  int lTokenZeiger = 1;
  int lTokAt = 0;
};

enum TSortType {
  stNoneSort = 0,
  stIntegerSort = 1,
  stDoubleSort = 2,
  stDateSort = 3,
  stTimeSort = 4,
  stStringSort = 5,
  stDateTimeSort = 6,
};

QString ccSpace(int n);
QString ccReplicate(const QString& S, int n);
QString ccLeft(const QString& S, int n);
QString ccPad(const QString& S, int n, QChar ch);
bool ChInString(QChar ch, const QString& S);
// 1-based start of Find in S at or after Pos (Pos then points behind it); 0 when none.
int StrInStrPos(const QString& S, const QString& Find, int& Pos);
// Writes Src into the pre-sized Dest from the 1-based Pos on (never past its end) and
// advances Pos by the length of Src.
void Apply2String(QString& Dest, const QString& Src, int& Pos);
int ccNumAt(const QString& Find, const QString& S, int Offset);
QString ReplaceOccurrences(const QString& S, const QString& Find, const QString& Replacement,
                           int FirstOccurrence, int MaxCount);
bool SameAnsiText(const QByteArray& A, const QByteArray& B);
QString PadLeftTo(QChar ch, int n, const QString& S);
bool HasLetter(const QString& S);
QString TruncateWithDots(const QString& S, int n);
QString JaNeinText(bool b, bool EmptyForFalse);
QString JaNeinTextLower(bool b, bool EmptyForFalse);
bool TextToBoolean(const QByteArray& S);
QString CountWithNoun(qint64 n, const QString& Singular, const QString& Plural);
bool OnlyNummerics(const QString& S);
QString DeleteLastCr(const QString& S);
QByteArray DeleteLastCrA(const QByteArray& S);
QString DeleteLastChar(const QString& S, QChar ch);
QByteArray DeleteLastCharA(const QByteArray& S, char ch);
// "*" any run, "?" one character, case and the umlaut spellings Ä/AE, Ö/OE, Ü/UE ignored;
// the mask "?" alone matches every text holding a question mark; an empty mask matches all.
bool MatchesSearchMask(const QString& Text, const QString& Mask);
// The same in two steps, for matching one mask against many texts: the compared form of a
// text or mask, and the match of two such forms (MaskForm not empty).
QString SearchMaskForm(const QString& S);
bool MatchesSearchMaskForm(const QString& TextForm, const QString& MaskForm);
int SortDouble(double a, double b);
// Sorts lines L to R (0-based) of List ascending by the kind of value they hold; Objects,
// when given, is the list's attached objects (same length) and moves along.
void SortStringList(int L, int R, TSortType SortType, QStringList& List, QList<void*>* Objects = nullptr);
