#include "PropManagerUtils.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <cmath>

#include "Cp1252.h"
#include "ProtocolUtils.h"

namespace {

const TPropInfo* find(const TPersistent* O, const QByteArray& Name, bool PublishedOnly) {
  if (!O || Name.isEmpty()) return nullptr;
  return O->ClassInfo().FindProperty(Name, PublishedOnly);
}

const TPropInfo* publishedAt(const TPersistent* O, int Index) {
  if (!O) return nullptr;
  const auto& list = O->ClassInfo().PublishedLookupOrder;
  if (Index < 0 || Index >= int(list.size())) return nullptr;
  return list[size_t(Index)];
}

TPersistent* heldPersistent(const TPersistent* O, const TPropInfo* P) {
  if (!P || P->Kind != tkClass || !P->GetObject) return nullptr;
  switch (P->ObjectKind) {
    case TObjectKind::Collection:
      return static_cast<TStreamableCollection*>(P->GetObject(O));
    case TObjectKind::Record:
      return static_cast<TStreamableClass*>(P->GetObject(O));
    case TObjectKind::Other:
      return static_cast<TPersistent*>(P->GetObject(O));
    default:
      return nullptr;
  }
}

// Follows "Child.Rest" paths: O and Name become the object and the last segment. False when
// a segment names no object property.
bool followPath(TPersistent*& O, QByteArray& Name) {
  while (O) {
    const qsizetype dot = Name.indexOf('.');
    if (dot < 0) return true;
    const TPropInfo* p = find(O, Name.left(dot), true);
    if (!p || p->Kind != tkClass) return false;
    O = heldPersistent(O, p);
    Name = Name.mid(dot + 1);
  }
  return false;
}

QByteArray propertyText(const TPersistent* O, const TPropInfo* P) {
  if (!P) return QByteArray();
  switch (P->Kind) {
    case tkInteger:
    case tkEnumeration:
    case tkSet:
      return P->GetOrd ? QByteArray::number(P->GetOrd(O)) : QByteArray();
    case tkInt64:
      return P->GetInt64 ? QByteArray::number(P->GetInt64(O)) : QByteArray();
    case tkFloat:
      return P->GetFloat ? FloatToPropText(P->GetFloat(O)) : QByteArray();
    case tkLString:
      return P->GetStr ? P->GetStr(O) : QByteArray();
    case tkUString:
      return P->GetUStr ? platform::toCp1252(P->GetUStr(O)) : QByteArray();
    case tkClass:
      return P->GetObject ? QByteArray::number(quint64(reinterpret_cast<quintptr>(P->GetObject(O))))
                          : QByteArray();
    default:
      return QByteArray();
  }
}

QByteArray textOf(const TPersistent* O, const TPropInfo* P) {
  if (!P) return QByteArray();
  if (P->Kind == tkLString && P->GetStr) return P->GetStr(O);
  if (P->Kind == tkUString && P->GetUStr) return platform::toCp1252(P->GetUStr(O));
  return QByteArray();
}

qint32 intOf(const TPersistent* O, const TPropInfo* P) {
  if (P && (P->Kind == tkInteger || P->Kind == tkEnumeration) && P->GetOrd) return P->GetOrd(O);
  return 0;
}

double floatOf(const TPersistent* O, const TPropInfo* P) {
  if (P && P->Kind == tkFloat && P->GetFloat) return P->GetFloat(O);
  return 0;
}

bool boolOf(const TPersistent* O, const TPropInfo* P) {
  return P && P->Kind == tkEnumeration && P->GetOrd && P->GetOrd(O) != 0;
}

bool parseInt(const QString& Text, qint64& Value) {
  bool ok = false;
  Value = Text.trimmed().toLongLong(&ok);
  return ok;
}

bool parseFloat(const QString& Text, double& Value) {
  QLocale german(QLocale::German, QLocale::Germany);
  german.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  Value = german.toDouble(Text.trimmed(), &ok);
  return ok;
}

// "dd.mm.yyyy" as a day count (day 0 = 30.12.1899).
bool parseDate(const QString& Text, double& Value) {
  const QDate d = QDate::fromString(Text.trimmed(), QStringLiteral("d.M.yyyy"));
  if (!d.isValid()) return false;
  Value = double(QDate(1899, 12, 30).daysTo(d));
  return true;
}

// "hh:mm:ss" as a fraction of a day.
bool parseTime(const QString& Text, double& Value) {
  const QTime t = QTime::fromString(Text.trimmed(), QStringLiteral("H:m:s"));
  if (!t.isValid()) return false;
  Value = t.msecsSinceStartOfDay() / 86400000.0;
  return true;
}

bool sameAsciiText(const char* Name, const QString& Value) {
  return QString::fromUtf8(Name).compare(Value, Qt::CaseInsensitive) == 0;
}

}  // namespace

TPropManager* PropManager = nullptr;

QByteArray FloatToPropText(double Value) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  QByteArray text = QByteArray::number(Value, 'g', 15);
  const qsizetype e = text.indexOf('e');
  if (e >= 0) {
    QByteArray mantissa = text.left(e);
    const int exponent = text.mid(e + 1).toInt();
    text = mantissa + 'E' + QByteArray::number(exponent);
  }
  text.replace('.', ',');
  return text;
}

TPropInfoList::TPropInfoList(const TPersistent* Obj, TTypeKinds Kinds) {
  if (!Obj) return;
  for (const TPropInfo* p : Obj->ClassInfo().PublishedProperties)
    if (Kinds.Contains(p->Kind)) FList.push_back(p);
}

bool TPropManager::PropertyExists(const TPersistent* C, const QByteArray& PropName) const {
  return find(C, PropName, true) != nullptr;
}

TTypeKind TPropManager::GetPropertyTypeKind(const TPersistent* O, const QByteArray& aProperty) const {
  const TPropInfo* p = find(O, aProperty, true);
  return p ? p->Kind : tkUnknown;
}

TTypeKind TPropManager::GetPropertyTypeKindAll(const TPersistent* O, const QByteArray& aProperty) const {
  const TPropInfo* p = find(O, aProperty, false);
  return p ? p->Kind : tkUnknown;
}

int TPropManager::GetPropertyCount(const TPersistent* O) const {
  return O ? int(O->ClassInfo().PublishedLookupOrder.size()) : 0;
}

QByteArray TPropManager::GetPropertyName(const TPersistent* O, int Index) const {
  const TPropInfo* p = publishedAt(O, Index);
  return p ? QByteArray(p->Name) : QByteArray();
}

QByteArray TPropManager::GetPropertyNames(const TPersistent* O) const {
  QByteArray names;
  if (!O) return names;
  for (const TPropInfo* p : O->ClassInfo().LookupOrder) {
    names += p->Name;
    names += "\r\n";
  }
  return names;
}

QByteArray TPropManager::GetProperty(const TPersistent* O, const QByteArray& aProperty) const {
  return propertyText(O, find(O, aProperty, true));
}

QByteArray TPropManager::GetPropertyOfIndex(const TPersistent* O, int Index) const {
  return propertyText(O, publishedAt(O, Index));
}

QByteArray TPropManager::GetPropertyStr(const TPersistent* O, const QByteArray& aProperty) const {
  return textOf(O, find(O, aProperty, true));
}
QByteArray TPropManager::GetPropertyStrAll(const TPersistent* O, const QByteArray& aProperty) const {
  return textOf(O, find(O, aProperty, false));
}
qint32 TPropManager::GetPropertyInt(const TPersistent* O, const QByteArray& aProperty) const {
  return intOf(O, find(O, aProperty, true));
}
qint32 TPropManager::GetPropertyIntAll(const TPersistent* O, const QByteArray& aProperty) const {
  return intOf(O, find(O, aProperty, false));
}
double TPropManager::GetPropertyFloat(const TPersistent* O, const QByteArray& aProperty) const {
  return floatOf(O, find(O, aProperty, true));
}
double TPropManager::GetPropertyFloatAll(const TPersistent* O, const QByteArray& aProperty) const {
  return floatOf(O, find(O, aProperty, false));
}
bool TPropManager::GetPropertyBool(const TPersistent* O, const QByteArray& aProperty) const {
  return boolOf(O, find(O, aProperty, true));
}
bool TPropManager::GetPropertyBoolAll(const TPersistent* O, const QByteArray& aProperty) const {
  return boolOf(O, find(O, aProperty, false));
}

TPersistent* TPropManager::GetClass(const TPersistent* O, const QByteArray& aProperty) const {
  return heldPersistent(O, find(O, aProperty, true));
}

bool TPropManager::setEnumeration(TPersistent* O, const TPropInfo* P, const QString& Value) {
  if (!O || !P || P->Kind != tkEnumeration || !P->SetOrd) return false;
  for (int i = 0; i < P->EnumCount; ++i) {
    if (sameAsciiText(P->EnumNames[i], Value)) {
      P->SetOrd(O, i);
      return true;
    }
  }
  qint64 number = 0;
  if (parseInt(Value, number)) {
    P->SetOrd(O, qint32(number));
    return true;
  }
  ProtocolManager->SendToMainThread(
      ptError, QStringLiteral("TPropManager.SetOldEnumerationMethode...\r\nProperty ") +
                   QLatin1String(P->Name) + QStringLiteral(" kann in Klasse ") +
                   QLatin1String(O->ClassName()) + QStringLiteral(" nicht gesetzt werden!"));
  return false;
}

bool TPropManager::setByKind(TPersistent* O, const TPropInfo* P, const QString& StringValue,
                             qint64 IntegerValue, double DoubleValue, bool DateTimeTexts) {
  if (!O || !P) return false;
  switch (P->Kind) {
    case tkInteger:
    case tkSet: {
      qint64 v = IntegerValue;
      if (!StringValue.isEmpty() && !parseInt(StringValue, v)) return false;
      if (!P->SetOrd) return false;
      P->SetOrd(O, qint32(v));
      return true;
    }
    case tkInt64: {
      qint64 v = IntegerValue;
      if (!StringValue.isEmpty() && !parseInt(StringValue, v)) return false;
      if (!P->SetInt64) return false;
      P->SetInt64(O, v);
      return true;
    }
    case tkLString:
      if (!P->SetStr) return false;
      P->SetStr(O, platform::toCp1252(StringValue));
      return true;
    case tkUString:
      if (!P->SetUStr) return false;
      P->SetUStr(O, StringValue);
      return true;
    case tkEnumeration:
      if (!StringValue.isEmpty()) return setEnumeration(O, P, StringValue);
      if (!P->SetOrd) return false;
      P->SetOrd(O, qint32(IntegerValue));
      return true;
    case tkFloat: {
      double v = DoubleValue;
      if (!StringValue.isEmpty()) {
        bool ok;
        if (DateTimeTexts && StringValue.count(QLatin1Char('.')) == 2)
          ok = parseDate(StringValue, v);
        else if (DateTimeTexts && StringValue.count(QLatin1Char(':')) == 2)
          ok = parseTime(StringValue, v);
        else
          ok = parseFloat(StringValue, v);
        if (!ok) return false;
      }
      if (!P->SetFloat) return false;
      P->SetFloat(O, v);
      return true;
    }
    default:
      return false;
  }
}

bool TPropManager::SetProperty(TPersistent* O, const QByteArray& aProperty, const QString& StringValue,
                               qint64 IntegerValue, double DoubleValue) {
  QByteArray name = aProperty;
  if (!followPath(O, name)) return false;
  return setByKind(O, find(O, name, true), StringValue, IntegerValue, DoubleValue, false);
}

bool TPropManager::SetPropertyOfIndex(TPersistent* O, int Index, const QString& StringValue,
                                      qint64 IntegerValue, double DoubleValue) {
  return setByKind(O, publishedAt(O, Index), StringValue, IntegerValue, DoubleValue, true);
}

bool TPropManager::SetPropertyStr(TPersistent* O, const QByteArray& aProperty, const QString& Value) {
  QByteArray name = aProperty;
  if (!followPath(O, name)) return false;
  const TPropInfo* p = find(O, name, true);
  if (!p || !p->IsText()) return false;
  return setByKind(O, p, Value, 0, 0, false);
}

bool TPropManager::SetPropertyInt(TPersistent* O, const QByteArray& aProperty, qint64 Value) {
  QByteArray name = aProperty;
  if (!followPath(O, name)) return false;
  const TPropInfo* p = find(O, name, true);
  if (!p || (p->Kind != tkInteger && p->Kind != tkEnumeration && p->Kind != tkInt64)) return false;
  return setByKind(O, p, QString(), Value, 0, false);
}

bool TPropManager::SetPropertyFloat(TPersistent* O, const QByteArray& aProperty, double Value) {
  QByteArray name = aProperty;
  if (!followPath(O, name)) return false;
  const TPropInfo* p = find(O, name, true);
  if (!p || p->Kind != tkFloat) return false;
  return setByKind(O, p, QString(), 0, Value, false);
}

bool TPropManager::SetPropertyBool(TPersistent* O, const QByteArray& aProperty, bool Value) {
  const TPropInfo* p = find(O, aProperty, true);
  if (!p || p->Kind != tkEnumeration || !p->SetOrd) return false;
  p->SetOrd(O, Value ? 1 : 0);
  return true;
}

bool TPropManager::SetPropertySet(TPersistent* O, const QByteArray& aProperty, const QString& Item,
                                  const QString& Value) {
  QByteArray name = aProperty;
  if (!followPath(O, name)) return false;
  const TPropInfo* p = find(O, name, true);
  if (!p || p->Kind != tkSet || !p->GetOrd || !p->SetOrd) return false;
  for (int k = 0; k < p->EnumCount && k < 32; ++k) {
    if (!sameAsciiText(p->EnumNames[k], Item)) continue;
    quint32 bits = quint32(p->GetOrd(O));
    if (Value.toUpper() == QLatin1String("TRUE"))
      bits |= 1u << unsigned(k);
    else
      bits &= ~(1u << unsigned(k));
    p->SetOrd(O, qint32(bits));
    return true;
  }
  return false;
}

bool TPropManager::SetOldEnumerationMethode(TPersistent* O, const QByteArray& aProperty,
                                            const QString& Value) {
  if (!O || aProperty.isEmpty()) return false;
  return setEnumeration(O, find(O, aProperty, true), Value);
}
