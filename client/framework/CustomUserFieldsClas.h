#pragma once
// User-defined columns of a list: the definitions (name, type, display format, default,
// layout, the choices of a list column) and each record's values, one per definition in
// definition order. Values are typed as text, normalised by type when saved (German
// formats) and formatted by the display format when shown.
#include <QString>
#include <functional>

#include "StreamClasses.h"

class QObject;
class TXMLNode;

enum TUserColumnFieldType : qint32 {
  uftNone,
  uftString,
  uftInteger,
  uftFloat,
  uftCurrency,
  uftBoolean,
  uftDate,
  uftTime,
  uftCombo,
  uftBitmap
};
VELMORA_ENUM_NAMES(TUserColumnFieldType, "uftNone", "uftString", "uftInteger", "uftFloat", "uftCurrency",
                   "uftBoolean", "uftDate", "uftTime", "uftCombo", "uftBitmap");

enum TCellHelpComponent : qint32 { chcNone, chcDate, chcNumber, chcAccountList, chcInterRun, chcContacts };
VELMORA_ENUM_NAMES(TCellHelpComponent, "chcNone", "chcDate", "chcNumber", "chcAccountList", "chcInterRun",
                   "chcContacts");

enum TAlignment : qint32 { taLeftJustify, taRightJustify, taCenter };
VELMORA_ENUM_NAMES(TAlignment, "taLeftJustify", "taRightJustify", "taCenter");

// The display names of the enumerations ("Text", "Ganzzahl", ...; "keine", "Datum", ...);
// empty outside them.
QString UserColumnFieldTypeName(TUserColumnFieldType Type);
QString CellHelpComponentName(TCellHelpComponent Component);

class TUserItem : public TVisibleCollectionItem {
  VELMORA_CLASS(TUserItem, TVisibleCollectionItem)
 public:
  explicit TUserItem(TCollection* Collection) : TVisibleCollectionItem(Collection) {}
  VELMORA_FIELD(QString, ItemText)
};

class TUserItems : public TVisibleCollection {
  VELMORA_CLASS(TUserItems, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TUserItem)
 public:
  TUserItems() : TVisibleCollection(ItemClassOf<TUserItem>()) {}
  // The text of the first item with that ID; empty when none.
  QString ItemTextOfID(const QByteArray& aID) const;
  // ItemText "|" ID "|" ImageIndex ";" per item.
  QString ToString() const;
};

class TCustomUserColumnFields;

class TCustomUserColumnField : public TStreamableCollectionItem {
  VELMORA_CLASS(TCustomUserColumnField, TStreamableCollectionItem)
 public:
  explicit TCustomUserColumnField(TCollection* Collection);

  VELMORA_FIELD(QString, Name)
  VELMORA_FIELD(QString, Description)
  VELMORA_FIELD(TUserColumnFieldType, UserColumnFieldType, uftNone)
  VELMORA_FIELD(bool, ShowInList, true)
  VELMORA_FIELD(bool, ShowInForm, true)
  VELMORA_FIELD(TAlignment, Alignment, taLeftJustify)
  VELMORA_FIELD(bool, Disabled)
  VELMORA_FIELD(bool, ReadOnly)
  VELMORA_FIELD(bool, NoSort)
  VELMORA_FIELD(qint32, TabOrder)
  VELMORA_FIELD(QString, GUID)
  VELMORA_FIELD(qint32, ColumnWidht, 90)
  VELMORA_FIELD(qint32, ColumnPosition)
  VELMORA_FIELD(QString, DefaultValue)
  VELMORA_FIELD(TCellHelpComponent, CellHelpComponent, chcNone)
  VELMORA_FIELD(bool, CanGrouping, true)
  VELMORA_FIELD(QString, DisplayFormat)
  VELMORA_FIELD(bool, ShowOnlyNonZerro)
  VELMORA_FIELD(bool, ShowSum)
  VELMORA_FIELD_CHILD(TUserItems, UserItems)
  // Retired; kept for the stored form.
  VELMORA_FIELD(qint32, Width_weg, 90)

  TCustomUserColumnFields* Fields() const;
};

class TUserColumnValue : public TStreamableCollectionItem {
  VELMORA_CLASS(TUserColumnValue, TStreamableCollectionItem)
 public:
  explicit TUserColumnValue(TCollection* Collection) : TStreamableCollectionItem(Collection) {}
  VELMORA_FIELD(QString, ColumnValue)
};

class TUserColumnValues : public TStreamableCollection {
  VELMORA_CLASS(TUserColumnValues, TStreamableCollection)
  VELMORA_COLLECTION_ITEMS(TUserColumnValue)
 public:
  TUserColumnValues() : TStreamableCollection(ItemClassOf<TUserColumnValue>()) {}
  // Every value followed by the delimiter ("|" when empty); the last one stays.
  QString ToString(const QString& Delimiter) const;
};

class TCustomUserColumnFields : public TStreamableCollection {
  VELMORA_CLASS(TCustomUserColumnFields, TStreamableCollection)
  VELMORA_COLLECTION_ITEMS(TCustomUserColumnField)
 public:
  TCustomUserColumnFields() : TStreamableCollection(ItemClassOf<TCustomUserColumnField>()) {}

  std::function<void(int UnknownIndex, int Index, QString& NewValue, bool& CanChange)> OnChangeUserFieldValue;
  TNotifyEvent OnNewField;
  std::function<void(TPersistent* Sender, int DeleteIndex)> OnBeforeDelete;
  TNotifyEvent OnAfterDelete;
  // Raised by the list owner, never by this collection.
  TNotifyEvent OnChangeName, OnChangeType, OnChangeDisplayFormat, OnChangeShowInList, OnChangeShowInForm,
      OnChangeAlignment, OnChangeDisabled, OnChangeReadOnly, OnChangeDropDownList, OnFillDropDownList,
      OnFillDropDownListWithApplicationValues;

  void DeleteAndFire(int Index);
  // Without regard to case; -1 when absent.
  int IndexOfName(const QString& aName) const;
  // False for an empty name or one that another field also carries.
  bool CheckFieldName(const TCustomUserColumnField* aUserColumnField) const;
  static bool CheckRange(const TUserColumnValues* UserColumnValues, int Index);
  TCellHelpComponent GetCellHelpComponent(int aCol) const;

  // The typed text as stored for field Index.
  QString ConvertInputStringToSaveString(int Index, const QString& InputString) const;
  void PutValue(int UnknownIndex, TUserColumnValues* UserColumnValues, const QString& Value, int Index);
  // The value as shown; empty outside the values.
  QString GetValue(const TUserColumnValues* UserColumnValues, int Index) const;
  void FillDefaultValues(int UnknownIndex, TUserColumnValues* UserColumnValues);
  QString DisplayValues(const TUserColumnValues* UserColumnValues, QChar Delimiter) const;
  void EnterValues(TUserColumnValues* UserColumnValues, const QString& Values, QChar Delimiter);
  // Key "+" adds one to the shown whole number, any other key takes one away.
  void IncDecInteger(TUserColumnValues* UserColumnValues, int UnknownIndex, QChar Key, QObject* Control,
                     int Index);
  // Key is a Windows virtual-key code; Enter (13) is swallowed. An edit whose property "Tag"
  // names a field with the account-list help is cleared.
  void OnUserFieldsOnKeyDown(QObject* Sender, quint16& Key) const;
  void OnUserFieldsOnMouseDown(QObject* Sender) const;
  // "UserFields" with one "UserField" per field below the parent; always true.
  bool ToXML(TXMLNode* XMLParentNode) const;
};

// A number formatted with a display pattern of the original platform ("0", "0.00",
// "#,##0.00", "#,##0 €"), with the German decimal comma and thousands point.
QString FormatFloatPattern(const QString& Pattern, double Value);
