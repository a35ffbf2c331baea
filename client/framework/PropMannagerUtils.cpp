/*
 * Reads and writes Qt properties by name, converting between their types and the few plain types
 * that callers use. Each access follows the same path: findProperty looks the name up in the
 * meta-object, kindOf sorts the type into a Kind, and the method then reads or writes only if that
 * kind suits it. The methods keep no state of their own, so they can be called in any order.
 * Writers also check that the property is writable, and they report nothing when they leave it
 * alone.
 */
#include "PropMannagerUtils.h"

#include <QMetaProperty>

#include "NumberUtils.h"

namespace vcl {

TPropManager* PropManager = nullptr;

namespace {

enum class Kind { None, Integer, Char, String, Enumeration, Float, Set, Object, Other };

// Walks the inherited properties first, then those of the derived class, and takes the first
// match. Result is left untouched when nothing is found; a null object or an empty name finds
// nothing.
bool findProperty(const QObject* O, const QString& Name, QMetaProperty& Result) {
  if (!O || Name.isEmpty()) return false;
  const QMetaObject* mo = O->metaObject();
  for (int i = 0; i < mo->propertyCount(); ++i) {
    const QMetaProperty p = mo->property(i);
    if (QLatin1String(p.name()).compare(Name, Qt::CaseInsensitive) == 0) {
      Result = p;
      return true;
    }
  }
  return false;
}

Kind kindOf(const QMetaProperty& p) {
  // A flag type is also an enum type for Qt, so it has to be tested first, or sets would be
  // handled as enumerations.
  if (p.isFlagType()) return Kind::Set;
  if (p.isEnumType()) return Kind::Enumeration;
  const QMetaType t = p.metaType();
  switch (t.id()) {
    // Booleans share the ordinal path of the enumerations: false is 0 and true is 1.
    case QMetaType::Bool:
      return Kind::Enumeration;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return Kind::Integer;
    case QMetaType::Char:
    case QMetaType::QChar:
      return Kind::Char;
    case QMetaType::QString:
    case QMetaType::QByteArray:
      return Kind::String;
    case QMetaType::Double:
    case QMetaType::Float:
      return Kind::Float;
    default:
      break;
  }
  // Holds for pointers to classes derived from QObject too, not only for QObject* itself.
  if (t.flags() & QMetaType::PointerToQObject) return Kind::Object;
  return Kind::Other;
}

// Up to 15 significant digits without trailing zeros: with a comma as separator, 1234.50 becomes
// "1234,5".
QString floatText(double v) {
  QString s = QString::number(v, 'g', 15);
  s.replace(u'.', DecimalSeparator);
  return s;
}

bool readFloat(const QString& S, double& Result) {
  QString s = S.trimmed();
  s.replace(DecimalSeparator, u'.');
  bool ok = false;
  const double v = s.toDouble(&ok);
  if (ok) Result = v;
  return ok;
}

// An integer, or an enumeration or Boolean by its ordinal; other kinds take nothing.
void writeInt(QObject* O, const QMetaProperty& p, Kind k, int Value) {
  if (k == Kind::Integer) {
    p.write(O, Value);
  } else if (k == Kind::Enumeration) {
    if (p.metaType().id() == QMetaType::Bool) {
      p.write(O, Value != 0);
    } else {
      // The enum's own type is tried first. A failed convert does not keep the number in v, so the
      // fallback passes Value itself.
      QVariant v(Value);
      if (v.convert(p.metaType()))
        p.write(O, v);
      else
        p.write(O, Value);
    }
  }
}

}  // namespace

bool TPropManager::PropertyExists(const QObject* O, const QString& PropName) const {
  QMetaProperty p;
  return findProperty(O, PropName, p);
}

QObject* TPropManager::GetClass(const QObject* O, const QString& aProperty) const {
  QMetaProperty p;
  if (!findProperty(O, aProperty, p) || kindOf(p) != Kind::Object) return nullptr;
  // May still be nullptr when the property exists but holds no object.
  return p.read(O).value<QObject*>();
}

QString TPropManager::GetProperty(const QObject* O, const QString& aProperty) const {
  QMetaProperty p;
  if (!findProperty(O, aProperty, p)) return QString();
  const QVariant v = p.read(O);
  switch (kindOf(p)) {
    case Kind::Integer:
    case Kind::Char:
    case Kind::String:
      return v.toString();
    case Kind::Enumeration:
    case Kind::Set:
      // A Boolean comes out as "1" or "0" here, not as "true" or "false".
      return QString::number(v.toLongLong());
    case Kind::Float:
      return floatText(v.toDouble());
    case Kind::Object:
      return QString::number(quintptr(v.value<QObject*>()));
    default:
      return QString();
  }
}

QString TPropManager::GetPropertyStr(const QObject* O, const QString& aProperty) const {
  QMetaProperty p;
  if (!findProperty(O, aProperty, p)) return QString();
  const Kind k = kindOf(p);
  return k == Kind::String || k == Kind::Char ? p.read(O).toString() : QString();
}

int TPropManager::GetPropertyInt(const QObject* O, const QString& aProperty) const {
  QMetaProperty p;
  if (!findProperty(O, aProperty, p)) return 0;
  const Kind k = kindOf(p);
  // Flag sets give 0 here; their bits are available only through GetProperty.
  return k == Kind::Integer || k == Kind::Enumeration ? p.read(O).toInt() : 0;
}

bool TPropManager::GetPropertyBool(const QObject* O, const QString& aProperty) const {
  QMetaProperty p;
  // Enumerations pass this test as well as Booleans, so one with a nonzero ordinal answers true;
  // an integer property answers false.
  if (!findProperty(O, aProperty, p) || kindOf(p) != Kind::Enumeration) return false;
  return p.read(O).toInt() != 0;
}

void TPropManager::SetProperty(QObject* O, const QString& aProperty, const QString& StringValue,
                               int IntegerValue, double DoubleValue) const {
  QMetaProperty p;
  if (!findProperty(O, aProperty, p) || !p.isWritable()) return;
  switch (kindOf(p)) {
    case Kind::Integer: {
      // "12" with IntegerValue 5 writes 12, an empty text writes 5, and "12a" leaves the property
      // as it was.
      qlonglong n = IntegerValue;
      if (!StringValue.isEmpty()) {
        bool ok = false;
        n = StringValue.trimmed().toLongLong(&ok);
        if (!ok) return;
      }
      p.write(O, QVariant(n));
      break;
    }
    case Kind::Char:
    case Kind::String:
      p.write(O, StringValue);
      break;
    case Kind::Enumeration:
      // StringValue is ignored here, so the name of an enumeration value cannot be used to set it.
      writeInt(O, p, Kind::Enumeration, IntegerValue);
      break;
    case Kind::Float: {
      double d = DoubleValue;
      // readFloat changes d only on success, so DoubleValue is written just when no text was
      // given.
      if (!StringValue.isEmpty() && !readFloat(StringValue, d)) return;
      p.write(O, d);
      break;
    }
    default:
      break;
  }
}

void TPropManager::SetPropertyStr(QObject* O, const QString& aProperty, const QString& Value) const {
  QMetaProperty p;
  if (!findProperty(O, aProperty, p) || !p.isWritable()) return;
  const Kind k = kindOf(p);
  if (k == Kind::String || k == Kind::Char) p.write(O, Value);
}

void TPropManager::SetPropertyInt(QObject* O, const QString& aProperty, int Value) const {
  QMetaProperty p;
  if (!findProperty(O, aProperty, p) || !p.isWritable()) return;
  writeInt(O, p, kindOf(p), Value);
}

void TPropManager::SetPropertyBool(QObject* O, const QString& aProperty, bool Value) const {
  // Going through the integer writer means that an integer property accepts this too and receives
  // 1 or 0.
  SetPropertyInt(O, aProperty, Value ? 1 : 0);
}

void TPropManager::SetPropertySet(QObject* O, const QString& aProperty, const QString& Item,
                                  bool Value) const {
  (void)O, (void)aProperty, (void)Item, (void)Value;
}

}  // namespace vcl
