/*
 * Holds the definitions of user-defined columns and converts their values between typed, stored
 * and displayed text. Values live as plain text in a TUserColumnValues list, where position i
 * belongs to the field definition at position i. ConvertInputStringToSaveString turns typed input
 * into the text to store, PutValue writes it, and GetValue makes the display text. PutValue does
 * not convert by itself, so a caller with typed input has to convert it first. Defaults, pasted
 * lists and counting keys all write through PutValue, so OnChangeUserFieldValue can alter or
 * refuse each of them.
 */
#include "CustomUserFieldsClas.h"

#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "DateUtils.h"
#include "NumberUtils.h"
#include "ProtocolUtils.h"
#include "ShellUtils.h"
#include "SpeicherManagerUtils.h"
#include "XMLClasses.h"

VELMORA_PROPERTIES(TUserItem, published<&Self::FItemText>("ItemText"))
VELMORA_PROPERTIES(TUserItems)
// clang-format off
VELMORA_PROPERTIES(TCustomUserColumnField,
    published<&Self::FName>("Name"),
    published<&Self::FDescription>("Description"),
    published<&Self::FUserColumnFieldType>("UserColumnFieldType"),
    published<&Self::FShowInList>("ShowInList"),
    published<&Self::FShowInForm>("ShowInForm"),
    published<&Self::FAlignment>("Alignment"),
    published<&Self::FDisabled>("Disabled"),
    published<&Self::FReadOnly>("ReadOnly"),
    published<&Self::FNoSort>("NoSort"),
    published<&Self::FTabOrder>("TabOrder"),
    published<&Self::FGUID>("GUID"),
    published<&Self::FColumnWidht>("ColumnWidht"),
    published<&Self::FColumnPosition>("ColumnPosition"),
    published<&Self::FDefaultValue>("DefaultValue"),
    published<&Self::FCellHelpComponent>("CellHelpComponent"),
    published<&Self::FCanGrouping>("CanGrouping"),
    published<&Self::FDisplayFormat>("DisplayFormat"),
    published<&Self::FShowOnlyNonZerro>("ShowOnlyNonZerro"),
    published<&Self::FShowSum>("ShowSum"),
    published<&Self::FUserItems>("UserItems"),
    published<&Self::FWidth_weg>("Width_weg"))
// clang-format on
VELMORA_PROPERTIES(TUserColumnValue, published<&Self::FColumnValue>("ColumnValue"))
VELMORA_PROPERTIES(TUserColumnValues)
VELMORA_PROPERTIES(TCustomUserColumnFields)

QString UserColumnFieldTypeName(TUserColumnFieldType Type) {
  // Indexed by the enum's numeric value, so the order here must follow the enum; a value outside
  // the table gives an empty name.
  static const char* const names[] = {"(nicht definiert)", "Text",  "Ganzzahl", "Dezimalzahl", "Währung",
                                      "Ja-Nein",           "Datum", "Uhrzeit",  "Auflistung",  "Bild"};
  const int i = int(Type);
  return i >= 0 && i < int(std::size(names)) ? QString::fromUtf8(names[i]) : QString();
}

QString CellHelpComponentName(TCellHelpComponent Component) {
  static const char* const names[] = {"keine", "Datum", "Zahl", "Konten", "Manuell", "Adressen"};
  const int i = int(Component);
  return i >= 0 && i < int(std::size(names)) ? QString::fromUtf8(names[i]) : QString();
}

// Answers the first item with this ID, or an empty text when none has it; GetValue then shows
// nothing for a stored ID whose item is gone.
QString TUserItems::ItemTextOfID(const QByteArray& aID) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->ID() == aID) return GetItem(i)->ItemText();
  return QString();
}

// Each item ends with a semicolon, the last one too: text "Rot", ID "A1" and image 2 give
// "Rot|A1|2;".
QString TUserItems::ToString() const {
  QString s;
  for (int i = 0; i < Count(); ++i) {
    const TUserItem* item = GetItem(i);
    s += item->ItemText() + u'|' + QString::fromLatin1(item->ID()) + u'|' +
         QString::number(item->ImageIndex()) + u';';
  }
  return s;
}

TCustomUserColumnField::TCustomUserColumnField(TCollection* Collection)
    : TStreamableCollectionItem(Collection), FGUID(QString::fromLatin1(GetUniqueNumber())) {
  FUserItems = std::make_unique<TUserItems>();
  // A change in the item list counts as a change of the field itself. Capturing this is sound
  // because the field owns the list.
  FUserItems->OnChange = [this](TPersistent*) { Change(); };
}

// Null when the field belongs to no collection or to one of another type.
TCustomUserColumnFields* TCustomUserColumnField::Fields() const {
  return dynamic_cast<TCustomUserColumnFields*>(Collection());
}

// The delimiter also follows the last value, unlike in DisplayValues: "a" and "b" give "a|b|".
QString TUserColumnValues::ToString(const QString& Delimiter) const {
  const QString d = Delimiter.isEmpty() ? QStringLiteral("|") : Delimiter;
  QString s;
  for (int i = 0; i < Count(); ++i) s += GetItem(i)->ColumnValue() + d;
  return s;
}

void TCustomUserColumnFields::DeleteAndFire(int Index) {
  if (Index < 0 || Index >= Count()) return;
  // At this point the field still exists and can be read by its index; OnAfterDelete gets no index
  // because the later fields have already moved up. A bad index raises neither event.
  if (OnBeforeDelete) OnBeforeDelete(this, Index);
  Delete(Index);
  if (OnAfterDelete) OnAfterDelete(this);
}

int TCustomUserColumnFields::IndexOfName(const QString& aName) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Name().compare(aName, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// The field is expected to be in this collection already and so counts itself: one carrier means
// the name is unique, two or more mean a duplicate. A field not yet added gets false even for a
// new name, as nobody carries it.
bool TCustomUserColumnFields::CheckFieldName(const TCustomUserColumnField* aUserColumnField) const {
  if (!aUserColumnField || aUserColumnField->Name().isEmpty()) return false;
  int carriers = 0;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Name().compare(aUserColumnField->Name(), Qt::CaseInsensitive) == 0) ++carriers;
  return carriers == 1;
}

// Checks against the values only. A value list can be longer than the field list, so a caller that
// also needs the field has to compare Index with Count() itself, as GetValue does.
bool TCustomUserColumnFields::CheckRange(const TUserColumnValues* UserColumnValues, int Index) {
  return UserColumnValues && Index >= 0 && Index < UserColumnValues->Count();
}

TCellHelpComponent TCustomUserColumnFields::GetCellHelpComponent(int aCol) const {
  if (aCol < 0 || aCol >= Count()) return chcNone;
  return GetItem(aCol)->CellHelpComponent();
}

namespace {

// Ten decimals, trailing zeros and a trailing comma dropped.
QString numberToSave(double v) {
  return RnT(0, 10, true, v);
}

// A time of day (0 to 1) in a pattern; DateTimeToText takes values near 0 for "no date".
QString timeText(const QByteArray& Pattern, double Time) {
  // Only the fraction of Time counts: 0.25 and 1.25 both become 2.25.
  return DateTimeToText(Pattern, 2.0 + (Time - std::floor(Time)));
}

}  // namespace

QString TCustomUserColumnFields::ConvertInputStringToSaveString(int Index, const QString& InputString) const {
  // Without a field there is no type to convert to, so the input comes back unchanged.
  if (Index < 0 || Index >= Count()) return InputString;
  const TCustomUserColumnField* field = GetItem(Index);
  const QByteArray format = field->DisplayFormat().toUtf8();
  switch (field->UserColumnFieldType()) {
    case uftFloat:
      return numberToSave(TnR(InputString, 0));
    case uftCurrency:
      return numberToSave(CurrencyTextToFloat(InputString, 0));
    case uftBoolean: {
      // Only the first character decides, in either case: "ja", "Yes" and "1" are stored as "Ja",
      // anything else and empty input as "Nein".
      const QChar c = InputString.isEmpty() ? QChar() : InputString.at(0).toUpper();
      return c == u'1' || c == u'J' || c == u'Y' ? QStringLiteral("Ja") : QStringLiteral("Nein");
    }
    case uftDate: {
      if (InputString.isEmpty()) return QString();
      QString text = InputString;
      // Works on a copy because the completion changes the text; it is left out when the field has
      // its own display format.
      if (format.isEmpty()) CompleteDateText(text);
      double d = 0;
      // Input that is no date is stored as empty, not as typed.
      if (!TryTextToDate(text, d)) return QString();
      // The display format is applied here, on saving, since GetValue hands dates out as stored.
      // Changing a field's format therefore leaves values saved earlier in their old form. The
      // floor drops any time of day.
      return DateTimeToText(format.isEmpty() ? QByteArray("dd.mm.yyyy") : format, std::floor(d));
    }
    case uftTime: {
      if (InputString.isEmpty()) return QString();
      double t = 0;
      if (!TryTextToTime(InputString, t)) return QString();
      return timeText(format.isEmpty() ? QByteArray("hh:nn:ss") : format, t);
    }
    default:
      // Integers are stored as typed and combo fields with the text given, which GetValue later
      // looks up as an item ID.
      return InputString;
  }
}

void TCustomUserColumnFields::PutValue(int UnknownIndex, TUserColumnValues* UserColumnValues,
                                       const QString& Value, int Index) {
  // There is no upper limit on Index, because the loop below adds the missing values: index 3 on a
  // list of one adds three. This happens before the event, so the list grows even when the handler
  // refuses the value.
  if (!UserColumnValues || Index < 0) return;
  try {
    while (UserColumnValues->Count() <= Index) UserColumnValues->Add();
    // The handler gets a copy it may rewrite; what it leaves there is stored, and canChange set to
    // false keeps the old value.
    QString value = Value;
    bool canChange = true;
    if (OnChangeUserFieldValue) OnChangeUserFieldValue(UnknownIndex, Index, value, canChange);
    if (canChange) UserColumnValues->GetItem(Index)->SetColumnValue(value);
  } catch (...) {
    // An exception, for example from the handler, ends here with a beep, so loops such as the one
    // in FillDefaultValues go on with the next field.
    SystemBeep();
  }
}

QString TCustomUserColumnFields::GetValue(const TUserColumnValues* UserColumnValues, int Index) const {
  if (!CheckRange(UserColumnValues, Index)) return QString();
  const QString stored = UserColumnValues->GetItem(Index)->ColumnValue();
  // An empty value stays empty instead of showing as 0, and a value beyond the last field is shown
  // raw.
  if (stored.isEmpty() || Index >= Count()) return stored;
  const TCustomUserColumnField* field = GetItem(Index);
  try {
    switch (field->UserColumnFieldType()) {
      case uftInteger:
      case uftFloat: {
        const double v = field->UserColumnFieldType() == uftInteger ? double(TnL(stored, 0)) : TnR(stored, 0);
        // Tested before the display format, which would otherwise turn the zero into visible text.
        if (field->ShowOnlyNonZerro() && v == 0) return QString();
        if (!field->DisplayFormat().isEmpty()) return FormatFloatPattern(field->DisplayFormat(), v);
        return stored;
      }
      case uftCombo:
        // Combo fields store the item's ID and show its text, so renaming an item changes what
        // existing records show.
        return field->UserItems()->ItemTextOfID(stored.toLatin1());
      default:
        return stored;
    }
  } catch (const std::exception& e) {
    // A failed conversion is reported, and the stored text is shown instead, so that one bad value
    // does not stop the whole display.
    ProtocolManager->SendToMainThread(
        ptException, QStringLiteral("TUserColumnFields.GetValue... ") + QString::fromUtf8(e.what()));
    return stored;
  }
}

// Overwrites values already present wherever the field has a default; fields without one keep
// theirs. Defaults are stored as written in the definition, without
// ConvertInputStringToSaveString.
void TCustomUserColumnFields::FillDefaultValues(int UnknownIndex, TUserColumnValues* UserColumnValues) {
  for (int i = 0; i < Count(); ++i)
    if (!GetItem(i)->DefaultValue().isEmpty())
      PutValue(UnknownIndex, UserColumnValues, GetItem(i)->DefaultValue(), i);
}

QString TCustomUserColumnFields::DisplayValues(const TUserColumnValues* UserColumnValues,
                                               QChar Delimiter) const {
  if (!UserColumnValues) return QString();
  QString s;
  for (int i = 0; i < UserColumnValues->Count(); ++i) s += GetValue(UserColumnValues, i) + Delimiter;
  // Only one delimiter is removed, so an empty last value keeps its place: "a" and "" give "a|"
  // with '|' as delimiter.
  if (s.endsWith(Delimiter)) s.chop(1);
  return s;
}

void TCustomUserColumnFields::EnterValues(TUserColumnValues* UserColumnValues, const QString& Values,
                                          QChar Delimiter) {
  // Empty parts are kept and written, so "a||c" clears the second value instead of moving "c"
  // forward. Parts are stored as given: combo fields need item IDs here, not the texts
  // DisplayValues shows. The handler sees -1 as UnknownIndex.
  const QStringList parts = Values.split(Delimiter);
  for (int i = 0; i < parts.size(); ++i) PutValue(-1, UserColumnValues, parts.at(i), i);
}

void TCustomUserColumnFields::IncDecInteger(TUserColumnValues* UserColumnValues, int UnknownIndex, QChar Key,
                                            QObject* Control, int Index) {
  int n = TnL(GetValue(UserColumnValues, Index), 0);
  // Every key other than '+' counts down, so the caller has to filter the keys beforehand.
  n += Key == u'+' ? 1 : -1;
  PutValue(UnknownIndex, UserColumnValues, QString::number(n), Index);
  if (auto* w = qobject_cast<QWidget*>(Control)) w->update();
}

void TCustomUserColumnFields::OnUserFieldsOnKeyDown(QObject* Sender, quint16& Key) const {
  // Done before looking at the sender, so it holds for any control, not just line edits.
  if (Key == 13) Key = 0;
  auto* edit = qobject_cast<QLineEdit*>(Sender);
  if (!edit) return;
  bool ok = false;
  // The edit carries its column index in the dynamic property "Tag". A missing property would read
  // as 0, the first column, so ok has to be checked.
  const int index = edit->property("Tag").toInt(&ok);
  if (ok && GetCellHelpComponent(index) == chcAccountList) edit->clear();
}

void TCustomUserColumnFields::OnUserFieldsOnMouseDown(QObject* Sender) const {
  if (auto* w = qobject_cast<QWidget*>(Sender)) w->setFocus();
}

namespace {
// Writes one child element per property with the value in its attribute V, as in <Name V="..."/>.
void addValue(TXMLNode* parent, const char* name, const QString& value) {
  parent->AddChild(QLatin1String(name))->SetAttribute(QStringLiteral("V"), value);
}
QString xmlBool(bool b) {
  return b ? QStringLiteral("true") : QStringLiteral("false");
}
}  // namespace

bool TCustomUserColumnFields::ToXML(TXMLNode* XMLParentNode) const {
  // No parent node means nothing to write and counts as success.
  if (!XMLParentNode) return true;
  TXMLNode* list = XMLParentNode->AddChild(QStringLiteral("UserFields"));
  for (int i = 0; i < Count(); ++i) {
    const TCustomUserColumnField* f = GetItem(i);
    TXMLNode* n = list->AddChild(QStringLiteral("UserField"));
    addValue(n, "Name", f->Name());
    addValue(n, "Description", f->Description());
    // Enums are written as their numbers, so reordering an enum changes the meaning of files
    // already written.
    addValue(n, "FieldType", QString::number(int(f->UserColumnFieldType())));
    addValue(n, "ShowInList", xmlBool(f->ShowInList()));
    addValue(n, "ShowInForm", xmlBool(f->ShowInForm()));
    addValue(n, "Alignment", QString::number(int(f->Alignment())));
    addValue(n, "Disabled", xmlBool(f->Disabled()));
    addValue(n, "ReadOnly", xmlBool(f->ReadOnly()));
    addValue(n, "NoSort", xmlBool(f->NoSort()));
    addValue(n, "TabOrder", QString::number(f->TabOrder()));
    addValue(n, "ColumnWidht", QString::number(f->ColumnWidht()));
    addValue(n, "ColumnPosition", QString::number(f->ColumnPosition()));
    addValue(n, "DefaultValue", f->DefaultValue());
    addValue(n, "CanGrouping", xmlBool(f->CanGrouping()));
    addValue(n, "DisplayFormat", f->DisplayFormat());
    // This element name differs from the published property name ShowOnlyNonZerro; a reader of the
    // XML has to look for this one.
    addValue(n, "ShowIfNonZerro", xmlBool(f->ShowOnlyNonZerro()));
    addValue(n, "ShowSum", xmlBool(f->ShowSum()));
  }
  return true;
}

// Formats Value by a pattern of digit marks with optional text around them. With ',' as decimal
// and '.' as thousands separator, "#,##0.00 EUR" and 1234.5 give the number part "#,##0.00", two
// decimals and grouping, and so "1.234,50 EUR". In the pattern itself the point marks the decimals
// and the comma the grouping, whatever separators the output uses.
QString FormatFloatPattern(const QString& Pattern, double Value) {
  // The first section only; the number part runs from the first to the last digit mark, so
  // that points and commas of the text around it stay text.
  const QString section = Pattern.section(u';', 0, 0);
  qsizetype first = -1, last = -1;
  for (qsizetype i = 0; i < section.size(); ++i) {
    const QChar c = section.at(i);
    if (c == u'0' || c == u'#') {
      if (first < 0) first = i;
      last = i;
    }
  }
  // Without a digit mark the section is plain text and the value does not appear.
  if (first < 0) return section;
  const QString number = section.mid(first, last - first + 1);
  const qsizetype point = number.indexOf(u'.');
  const QString decimalsPart = point >= 0 ? number.mid(point + 1) : QString();
  // "0" is a required decimal and "#" an optional one: "0.0##" gives at least 1 and at most 3, so
  // 2.5 shows as "2,5" and 2 as "2,0".
  const int minDecimals = int(decimalsPart.count(u'0'));
  const int maxDecimals = int(decimalsPart.count(u'0') + decimalsPart.count(u'#'));
  const bool thousands = number.left(point >= 0 ? point : number.size()).contains(u',');
  // The sign is left out so that grouping counts digits only; it is put back at the end if a digit
  // other than zero remains. -0.001 under "0.00" shows as "0,00".
  QString text = RnT(0, maxDecimals, false, std::fabs(Value));
  // Optional decimals ("#") drop their trailing zeros.
  if (maxDecimals > minDecimals) {
    // Without a separator nothing may be cut, or the zeros of a whole number such as 100 would go.
    qsizetype comma = text.indexOf(DecimalSeparator);
    while (comma >= 0 && text.size() - comma - 1 > minDecimals && text.endsWith(u'0')) text.chop(1);
    // With no required decimals all of them can go, and "3," must end as "3".
    if (text.endsWith(DecimalSeparator)) text.chop(1);
  }
  if (thousands) {
    qsizetype end = text.indexOf(DecimalSeparator);
    if (end < 0) end = text.size();
    // Works from right to left, so an insertion does not shift the positions still to come:
    // 1234567 gets separators at 4 and then 1. Stopping at 0 keeps "123" from starting with one.
    for (qsizetype i = end - 3; i > 0; i -= 3) text.insert(i, ThousandSeparator);
  }
  // No minus before a value that shows as zero.
  if (Value < 0 && std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; }))
    text.prepend(u'-');
  // A minus is part of the number and so stands after the leading text: "EUR 0.00" with -5 gives
  // "EUR -5,00".
  return section.left(first) + text + section.mid(last + 1);
}
