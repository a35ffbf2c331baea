/*
 * Cuts texts into tokens, pads, searches and compares strings, matches wildcard masks and sorts
 * string lists by the kind of value in their lines. The tokenizer keeps a 1-based cursor:
 * TokenNext reads up to a separator, then steps over separators, and a caller repeats this until
 * TokenEnd. Mask matching brings text and mask into one upper-case form with expanded umlauts
 * before comparing them. SortStringList collates texts by German rules; for numbers, dates and
 * times it converts the lines to doubles once and lets quickSort move values, lines and attached
 * objects in step.
 */
#include "TokenizerUtils.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <numeric>

#include "Cp1252.h"
#include "DateUtils.h"
#include "NumberUtils.h"

QString TTokenizer::DefaultSeparators() {
  static const QString separators = [] {
    QString s;
    // Built from single characters because the set holds a NUL, which would end an ordinary string
    // literal early.
    for (char16_t c : {u' ', u'\0', u'\t', u'\n', u'\r', u'\x1A', u'\x8D', u',', u'.', u';', u':', u'!',
                       u'?', u'/',  u'\\', u'<',  u'>',  u'(',    u')',    u'#', u'%', u'+', u'-', u'*'})
      s.append(QChar(c));
    return s;
  }();
  return separators;
}

TTokenizer::TTokenizer(const QString& sQuell, const QString& sTrenn, int lSkipWeite)
    : sSource(sQuell),
      sSeparators(sTrenn.isEmpty() ? DefaultSeparators() : sTrenn),
      lSkipWidth(lSkipWeite),
      lSrcLen(static_cast<int>(sQuell.size())) {
  Reset();
}

// Takes a 1-based position; anything outside the text counts as no separator, so callers can probe
// past the end.
bool TTokenizer::isSeparator(qsizetype pos1) const {
  return pos1 >= 1 && pos1 <= lSrcLen && sSeparators.contains(sSource[pos1 - 1]);
}

void TTokenizer::Reset() {
  lTokenZeiger = 1;
  lTokAt = 0;
  ToNextToken(-1);
}

// Steps over at most n + lSkipWidth separators, or over a whole run when lSkipWidth is 0 or less.
// Reset passes -1 and TokenNext 0, so with width 1 a leading separator stays and yields an empty
// first token. "a;;b" split at ";" gives "a", "", "b" with width 1, but "a", "b" with width 0.
void TTokenizer::ToNextToken(int n) {
  const bool unlimited = lSkipWidth <= 0;
  const int limit = n + lSkipWidth;
  int skipped = 0;
  while (lTokenZeiger <= lSrcLen && isSeparator(lTokenZeiger) && (unlimited || skipped < limit)) {
    ++lTokenZeiger;
    ++skipped;
  }
}

// Leaves the cursor on the separator that ended the token, so a second call without ToNextToken
// returns an empty text. lTokAt keeps the start of the token for TokenAt.
QString TTokenizer::GetNextToken() {
  lTokAt = lTokenZeiger;
  const int start = lTokenZeiger;
  while (lTokenZeiger <= lSrcLen && !isSeparator(lTokenZeiger)) ++lTokenZeiger;
  return start <= lSrcLen ? sSource.mid(start - 1, lTokenZeiger - start) : QString();
}

QString TTokenizer::TokenNext() {
  QString token = GetNextToken();
  ToNextToken(0);
  return token;
}

int TTokenizer::TokenCount() {
  // Counting runs the real cursor through the text, so both positions are saved and put back; a
  // caller in the middle of its own loop can ask for the count.
  const int savedPos = lTokenZeiger, savedAt = lTokAt;
  Reset();
  int count = 0;
  while (!TokenEnd()) {
    TokenNext();
    ++count;
  }
  lTokenZeiger = savedPos;
  lTokAt = savedAt;
  return count;
}

QString TTokenizer::TokenSep(bool) {
  return QString();
}

QString ccSpace(int n) {
  return n > 0 ? QString(n, u' ') : QString();
}

QString ccReplicate(const QString& S, int n) {
  return n > 0 ? S.repeated(n) : QString();
}

QString ccLeft(const QString& S, int n) {
  return n > 0 ? S.left(n) : QString();
}

// Cuts as well as fills: "abc" with '.' becomes "abc.." for n = 5 and "ab" for n = 2.
QString ccPad(const QString& S, int n, QChar ch) {
  if (n <= 0) return QString();
  return S.left(n).leftJustified(n, ch);
}

bool ChInString(QChar ch, const QString& S) {
  return S.contains(ch);
}

int StrInStrPos(const QString& S, const QString& Find, int& Pos) {
  if (Find.isEmpty()) return 0;
  const qsizetype at = S.indexOf(Find, std::max(Pos, 1) - 1);
  if (at < 0) return 0;
  // Pos moves only on a hit, so repeated calls walk through the matches. Searching "bc" in
  // "abcabc" from Pos 3 returns 5 and sets Pos to 7.
  Pos = static_cast<int>(at + Find.size()) + 1;
  return static_cast<int>(at) + 1;
}

void Apply2String(QString& Dest, const QString& Src, int& Pos) {
  for (qsizetype i = 0; i < Src.size(); ++i) {
    const qsizetype at = Pos - 1 + i;
    if (at >= 0 && at < Dest.size()) Dest[at] = Src[i];
  }
  // Advances by the full length even when characters fell outside Dest: "xyz" at Pos 4 of a
  // 5-character Dest writes two characters and leaves Pos at 7.
  Pos += static_cast<int>(Src.size());
}

// Counts matches that do not overlap, so "aa" occurs twice in "aaaa". Offset is 0-based, unlike
// the positions of StrInStrPos.
int ccNumAt(const QString& Find, const QString& S, int Offset) {
  if (Find.isEmpty() || S.isEmpty()) return 0;
  qsizetype from = Offset < 0 ? 0 : Offset;
  int count = 0;
  for (qsizetype at = S.indexOf(Find, from); at >= 0; at = S.indexOf(Find, at + Find.size())) ++count;
  return count;
}

// FirstOccurrence counts from 1, and a MaxCount of 0 or less sets no limit. Replacing "a" by "b"
// in "a-a-a-a" with 2 and 2 gives "a-b-b-a". The search goes on in S behind each match, so
// inserted text is not searched again.
QString ReplaceOccurrences(const QString& S, const QString& Find, const QString& Replacement,
                           int FirstOccurrence, int MaxCount) {
  if (S.isEmpty() || Find.isEmpty()) return S;
  QString out;
  qsizetype from = 0;
  int occurrence = 0, replaced = 0;
  for (qsizetype at = S.indexOf(Find); at >= 0; at = S.indexOf(Find, from)) {
    ++occurrence;
    out += S.mid(from, at - from);
    if (occurrence >= FirstOccurrence && (MaxCount <= 0 || replaced < MaxCount)) {
      out += Replacement;
      ++replaced;
    } else {
      out += Find;
    }
    from = at + Find.size();
  }
  out += S.mid(from);
  return out;
}

bool SameAnsiText(const QByteArray& A, const QByteArray& B) {
  return platform::cp1252Upper(A) == platform::cp1252Upper(B);
}

QString PadLeftTo(QChar ch, int n, const QString& S) {
  if (n <= 0) return QString();
  // A text that is too long keeps its left part: with '0' and n = 5, "42" becomes "00042" and
  // "123456" becomes "12345".
  return S.left(n).rightJustified(n, ch);
}

bool HasLetter(const QString& S) {
  return std::any_of(S.begin(), S.end(), [](QChar c) { return c.isLetter(); });
}

QString TruncateWithDots(const QString& S, int n) {
  if (S.size() <= n) return S;
  return S.left(std::max(0, n - 3)) + QStringLiteral("...");
}

QString JaNeinText(bool b, bool EmptyForFalse) {
  if (b) return QStringLiteral("Ja");
  return EmptyForFalse ? QString() : QStringLiteral("Nein");
}

QString JaNeinTextLower(bool b, bool EmptyForFalse) {
  if (b) return QStringLiteral("ja");
  return EmptyForFalse ? QString() : QStringLiteral("nein");
}

// Compares the whole text without trimming, ignoring case; whatever is not in the list counts as
// false.
bool TextToBoolean(const QByteArray& S) {
  static const QByteArray yes[] = {"JA", "WAHR", "YES", "JAU", "J", "VONMIRAUS", "TRUE", "AKTIV", "1"};
  const QByteArray upper = platform::cp1252Upper(S);
  return std::find(std::begin(yes), std::end(yes), upper) != std::end(yes);
}

QString CountWithNoun(qint64 n, const QString& Singular, const QString& Plural) {
  return LnT(n) + u' ' + (n == 1 ? Singular : Plural);
}

// Looks at the characters, not at the form of a number: an empty text or "+-" passes too, so
// parsing can still fail afterwards.
bool OnlyNummerics(const QString& S) {
  return std::all_of(S.begin(), S.end(), [](QChar c) {
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == DecimalSeparator;
  });
}

QString DeleteLastCr(const QString& S) {
  return S.size() > 1 && S.endsWith(CR) ? S.chopped(2) : S;
}

QByteArray DeleteLastCrA(const QByteArray& S) {
  return S.size() > 1 && S.endsWith("\r\n") ? S.chopped(2) : S;
}

QString DeleteLastChar(const QString& S, QChar ch) {
  // The size test keeps a text that consists of nothing but ch.
  return S.size() > 1 && S.endsWith(ch) ? S.chopped(1) : S;
}

QByteArray DeleteLastCharA(const QByteArray& S, char ch) {
  return S.size() > 1 && S.endsWith(ch) ? S.chopped(1) : S;
}

namespace {

QString searchForm(const QString& s) {
  // Upper case comes first, so three replacements cover small umlauts as well: "Müller" becomes
  // "MUELLER".
  QString u = s.toUpper();
  u.replace(QStringLiteral("\u00C4"), QStringLiteral("AE"));
  u.replace(QStringLiteral("\u00D6"), QStringLiteral("OE"));
  u.replace(QStringLiteral("\u00DC"), QStringLiteral("UE"));
  return u;
}

// Whole-text match with "*" and "?", backtracking to the most recent star.
bool wildcardMatch(const QString& text, const QString& mask) {
  // starMask is the place of the latest star and starText where the text behind its run begins. On
  // a mismatch that run grows by one character and the mask resumes behind the star. With "*BD" on
  // "ABCBD" the B at index 1 fails at C, the run grows to "ABC", and "BD" then fits.
  qsizetype t = 0, m = 0, starMask = -1, starText = 0;
  while (t < text.size()) {
    if (m < mask.size() && mask[m] == u'*') {
      starMask = m++;
      starText = t;
    } else if (m < mask.size() && (mask[m] == u'?' || mask[m] == text[t])) {
      ++m;
      ++t;
    } else if (starMask >= 0) {
      m = starMask + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  return m == mask.size();
}

}  // namespace

QString SearchMaskForm(const QString& S) {
  return searchForm(S);
}

bool MatchesSearchMaskForm(const QString& TextForm, const QString& MaskForm) {
  if (MaskForm == QStringLiteral("?")) return TextForm.contains(u'?');
  return wildcardMatch(TextForm, MaskForm);
}

bool MatchesSearchMask(const QString& Text, const QString& Mask) {
  // Tested here because an empty form would otherwise match only an empty text.
  if (Mask.isEmpty()) return true;
  return MatchesSearchMaskForm(searchForm(Text), searchForm(Mask));
}

int SortDouble(double a, double b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

namespace {

// A line that cannot be read as a double, date or time counts as 0 and sorts among the real zeros.
double sortValue(const QString& line, TSortType type) {
  double v = 0;
  switch (type) {
    case stIntegerSort:
      return TnL(line, 0);
    case stDoubleSort: {
      bool ok = false;
      v = line.trimmed().toDouble(&ok);  // "." whatever the locale
      return ok ? v : 0;
    }
    case stDateSort:
      return TryTextToDate(line, v) ? v : 0;
    case stTimeSort:
      return TryTextToTime(line, v) ? v : 0;
    case stDateTimeSort:
      return TryTextToDateTime(line, v) ? v : 0;
    default:
      return 0;
  }
}

// Sorts L to R in place, recursing into the left part and looping over the right one. Lines with
// equal values may change their order. P is an index, not a value, so it has to follow its
// element: for 3, 1, 2 the pivot 1 is swapped from index 1 to 0, and P moves to 0 with it.
void quickSort(std::vector<double>& values, QStringList& list, QList<void*>* objects, int L, int R) {
  auto swapLines = [&](int a, int b) {
    std::swap(values[a], values[b]);
    list.swapItemsAt(a, b);
    if (objects) objects->swapItemsAt(a, b);
  };
  int I = 0, J = 0;
  do {
    I = L;
    J = R;
    int P = (L + R) >> 1;
    do {
      while (SortDouble(values[I], values[P]) < 0) ++I;
      while (SortDouble(values[J], values[P]) > 0) --J;
      if (I <= J) {
        if (I != J) swapLines(I, J);
        // Follow the pivot when it moved.
        if (P == I)
          P = J;
        else if (P == J)
          P = I;
        ++I;
        --J;
      }
    } while (I <= J);
    if (L < J) quickSort(values, list, objects, L, J);
    L = I;
  } while (I < R);
}

}  // namespace

void SortStringList(int L, int R, TSortType SortType, QStringList& List, QList<void*>* Objects) {
  if (List.isEmpty() || SortType == stNoneSort) return;
  // Objects of another length cannot be paired with the lines, so they stay as they are and only
  // the lines are sorted.
  if (Objects && Objects->size() != List.size()) Objects = nullptr;
  if (SortType == stStringSort) {
    QCollator collator{QLocale(QLocale::German, QLocale::Germany)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Sorts indexes instead of lines, so the same order can be applied to the objects; the stable
    // sort keeps lines that collate as equal in their old order.
    std::vector<int> order(List.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return collator.compare(List[a], List[b]) < 0; });
    QStringList sorted;
    QList<void*> sortedObjects;
    for (int i : order) {
      sorted.append(List[i]);
      if (Objects) sortedObjects.append((*Objects)[i]);
    }
    List = sorted;
    if (Objects) *Objects = sortedObjects;
    return;
  }
  const int last = static_cast<int>(List.size()) - 1;
  L = std::max(L, 0);
  R = std::min(R, last);
  if (L >= R) return;
  // Sized for the whole list so that values and List share indexes, though only L to R are filled.
  std::vector<double> values(List.size());
  for (int i = L; i <= R; ++i) values[i] = sortValue(List[i], SortType);
  quickSort(values, List, Objects, L, R);
}
