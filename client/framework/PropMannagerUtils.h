#pragma once
// The VCL framework's small property manager: reads and writes an object's published
// properties by name. Published properties are the Q_PROPERTYs of the object's meta-object
// (a plain member or a property set at run time is not one); names are compared without
// regard to case. A missing property, or one of another kind, leaves the result at its
// default and sets nothing. Numbers use the German decimal comma.
//
// It shares its name with the foundation's property manager of the stored records, which
// every client library links; this one lives in the namespace vcl.
#include <QObject>
#include <QString>

namespace vcl {

class TPropManager {
 public:
  bool PropertyExists(const QObject* O, const QString& PropName) const;
  // The object a property of pointer-to-QObject type holds, else nullptr.
  QObject* GetClass(const QObject* O, const QString& aProperty) const;
  // Integers in decimal; texts and characters as they are; enumerations and Booleans as
  // their ordinal; floats with the decimal comma; flag sets as the number of their bits;
  // objects as the decimal number of their address; any other kind empty.
  QString GetProperty(const QObject* O, const QString& aProperty) const;
  QString GetPropertyStr(const QObject* O, const QString& aProperty) const;
  int GetPropertyInt(const QObject* O, const QString& aProperty) const;
  bool GetPropertyBool(const QObject* O, const QString& aProperty) const;
  // Integer: StringValue when not empty, else IntegerValue; text: StringValue; enumeration:
  // IntegerValue as ordinal; float: StringValue when not empty, else DoubleValue; flag sets
  // and objects: nothing. A text that does not read as the number sets nothing.
  void SetProperty(QObject* O, const QString& aProperty, const QString& StringValue, int IntegerValue,
                   double DoubleValue) const;
  void SetPropertyStr(QObject* O, const QString& aProperty, const QString& Value) const;
  void SetPropertyInt(QObject* O, const QString& aProperty, int Value) const;
  void SetPropertyBool(QObject* O, const QString& aProperty, bool Value) const;
  void SetPropertySet(QObject* O, const QString& aProperty, const QString& Item, bool Value) const;
};

extern TPropManager* PropManager;

}  // namespace vcl
