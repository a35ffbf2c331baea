/*
 * Keeps the mail view's remembered sorting and selection as published properties, and gives the
 * first character of a text its colour. Initialisize fills the colour list through AddEx,
 * LetterColorOfLetter scans that list, and LetterColorColorOfString turns a failed lookup into
 * DefaultColor. Both global pointers start out null here.
 */
#include "ViewMailPropsUtils.h"

#include "Cp1252.h"
#include "MailKontenTblUtils.h"

// clang-format off
VELMORA_PROPERTIES(TViewMailProps,
    published<&Self::FSortColumn>("SortColumn"),
    published<&Self::FSortDirection>("SortDirection"),
    published<&Self::FSelectedNodeMailKontoID>("SelectedNodeMailKontoID"),
    published<&Self::FSelectedNodeMailProperty>("SelectedNodeMailProperty"),
    published<&Self::FActiveLocalFolderID>("ActiveLocalFolderID"),
    published<&Self::FActiveLocalFolderMailBox>("ActiveLocalFolderMailBox"))
VELMORA_PROPERTIES(TLetterColor, published<&Self::FLetter>("Letter"), published<&Self::FColor>("Color"))
VELMORA_PROPERTIES(TLetterColors)
// clang-format on

namespace {

char asciiUpper(char c) {
  // Bytes outside a to z come back unchanged, so the comparison does not depend on a locale.
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
}  // namespace

TViewMailProps* ViewMailProps = nullptr;
TLetterColors* LetterColors = nullptr;

void TViewMailProps::SwapSortDirection() {
  SetSortDirection(FSortDirection == SortDirectionAscending ? SortDirectionDescending
                                                            : SortDirectionAscending);
}

TFolderType TViewMailProps::ActiveFolderType(const TMailKonto* MailKonto) const {
  // A null account, an empty folder ID and an ID the account does not know all give
  // FolderTypeUnknown.
  if (!MailKonto || FActiveLocalFolderID.isEmpty()) return FolderTypeUnknown;
  const TLocalFolder* folder = MailKonto->LocalFolders()->LocalFolderOfID(FActiveLocalFolderID);
  return folder ? folder->FolderType() : FolderTypeUnknown;
}

void TLetterColors::Initialisize() {
  static constexpr struct {
    char Letter;
    TAlphaColor Color;
  } defaults[] = {
      {'A', 0xFF1C508E}, {'B', 0xFF82911D}, {'C', 0xFF480A29}, {'D', 0xFF025FB8}, {'E', 0xFF2D6649},
      {'F', 0xFF0D0B10}, {'G', 0xFF3F437B}, {'H', 0xFF392866}, {'I', 0xFF634C34}, {'J', 0xFFA0772A},
      {'K', 0xFF574117}, {'L', 0xFF3C8AB8}, {'M', 0xFF5E533D}, {'N', 0xFF11740A}, {'O', 0xFFFF6A4B},
      {'P', 0xFF5F5B33}, {'Q', 0xFFFF318A}, {'R', 0xFFFF22AF}, {'S', 0xFF571369}, {'T', 0xFF802880},
      {'U', 0xFF4A02B8}, {'V', 0xFF68744D}, {'W', 0xFF6C0A30}, {'X', 0xFF162E6A}, {'Y', 0xFF066BF6},
      {'Z', 0xFF86B517},
  };
  // Without this, a second call would append another 26 entries that the first-match lookup could
  // not reach.
  ClearAndChange();
  for (const auto& d : defaults) AddEx(d.Letter, d.Color);
}

TLetterColor* TLetterColors::AddEx(char aLetter, TAlphaColor aColor) {
  TLetterColor* item = Add();
  item->SetLetter(QByteArray(1, aLetter));
  item->SetColor(aColor);
  return item;
}

TLetterColor* TLetterColors::LetterColorOfLetter(char aLetter) const {
  for (int i = 0; i < Count(); ++i) {
    const QByteArray& letter = GetItem(i)->Letter();
    // The size test comes first, so an empty Letter is not indexed; among duplicates the earliest
    // entry wins.
    if (letter.size() == 1 && asciiUpper(letter[0]) == asciiUpper(aLetter)) return GetItem(i);
  }
  return nullptr;
}

TAlphaColor TLetterColors::LetterColorColorOfString(const QString& aString) const {
  if (aString.isEmpty()) return DefaultColor;
  // The list is keyed by single bytes, hence the conversion: "anna" gives 'a', which matches entry
  // 'A' and, with the defaults loaded, yields 0xFF1C508E.
  const QByteArray first = platform::toCp1252(aString.left(1));
  const TLetterColor* item = first.isEmpty() ? nullptr : LetterColorOfLetter(first[0]);
  return item ? item->Color() : DefaultColor;
}
