// User-defined columns: the stored form against a fixture written from the record tables,
// the normalisation of typed values, the shown values and the XML form.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include "CustomUserFieldsClas.h"
#include "TestSupport.h"
#include "XMLClasses.h"

namespace {

// Finds a fixture by its bare file name in the test data folder. VELMORA_TEST_DATA_DIR has to be
// defined as a string literal at build time, because it is joined with "/" inside QStringLiteral.
QByteArray fixture(const char* name) {
  return testsupport::hexFile(QStringLiteral(VELMORA_TEST_DATA_DIR "/") + QLatin1String(name));
}

// Sets only name, type and format, so everything else keeps the defaults of a new field. The tests
// address columns by index, which is the order of these calls: the first field added is column 0.
// The returned pointer is only borrowed; no test deletes it.
TCustomUserColumnField* addField(TCustomUserColumnFields& fields, const QString& name,
                                 TUserColumnFieldType type, const QString& format = QString()) {
  TCustomUserColumnField* f = fields.Add();
  f->SetName(name);
  f->SetUserColumnFieldType(type);
  f->SetDisplayFormat(format);
  return f;
}

}  // namespace

// Saving and loading are checked separately against the same fixture, not against each other. An
// error made in the same way on both sides would survive a plain round trip, but not this
// comparison.
TEST(UserColumns, StoredFormOfAListColumnWithTwoChoices) {
  TCustomUserColumnFields fields;
  TCustomUserColumnField* f = addField(fields, QStringLiteral("Farbe"), uftCombo);
  // A new field brings its own generated GUID, different for each field. Without fixed GUIDs here
  // and on the choices, the saved bytes could not match a fixture.
  f->SetGUID(QStringLiteral("G1"));
  TUserItem* red = f->UserItems()->Add();
  red->SetGUID("U1");
  red->SetID("R");
  red->SetItemText(QStringLiteral("Rot"));
  TUserItem* blue = f->UserItems()->Add();
  blue->SetGUID("U2");
  blue->SetID("B");
  // Only the second choice gets an image index. The first keeps its default, which shows up as -1
  // in the text form at the end of the test.
  blue->SetImageIndex(3);
  blue->SetItemText(QStringLiteral("Blau"));
  // Both sides are turned into spaced hex so that a mismatch is printed as readable byte pairs.
  EXPECT_EQ(fields.SaveToString().toHex(' '), fixture("TCustomUserColumnFields.hex").toHex(' '));

  TCustomUserColumnFields back;
  // Loads into a fresh list, so nothing set above can stand in for a value that was not read. The
  // asserts stop the test before GetItem(0) is used on an empty list.
  ASSERT_TRUE(back.LoadFromString(fixture("TCustomUserColumnFields.hex")));
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.GetItem(0)->Name(), QStringLiteral("Farbe"));
  // No width was set on the column; 90 is the width of a new field and must still be there after
  // loading.
  EXPECT_EQ(back.GetItem(0)->Width_weg(), 90);
  // Each choice is written as text, ID and image index joined by '|' and closed by ';', so the
  // last one also ends with ';'. The GUID is not part of this form.
  EXPECT_EQ(back.GetItem(0)->UserItems()->ToString(), QStringLiteral("Rot|R|-1;Blau|B|3;"));
}

TEST(UserColumns, NewFieldDefaultsAndChanges) {
  TCustomUserColumnFields fields;
  TCustomUserColumnField* f = fields.Add();
  EXPECT_EQ(f->GUID().size(), 32);
  // The second Add() is there to supply another GUID to compare with. The first field is used
  // again afterwards, so a field must keep its address while the list grows.
  EXPECT_NE(f->GUID(), fields.Add()->GUID());
  EXPECT_TRUE(f->ShowInList());
  EXPECT_TRUE(f->CanGrouping());
  EXPECT_EQ(f->ColumnWidht(), 90);
  EXPECT_EQ(f->Width_weg(), 90);
  // Both flags are cleared by hand after the Add() calls, so a true value below can come only from
  // the new choice. It has to pass from the choices to the field and on to the list.
  f->Changed = false;
  fields.Changed = false;
  f->UserItems()->Add();  // a new choice marks the field and the definitions changed
  EXPECT_TRUE(f->Changed);
  EXPECT_TRUE(fields.Changed);
}

TEST(UserColumns, DisplayNamesOfTheEnumerations) {
  EXPECT_EQ(UserColumnFieldTypeName(uftNone), QStringLiteral("(nicht definiert)"));
  EXPECT_EQ(UserColumnFieldTypeName(uftCurrency), QStringLiteral("Währung"));
  EXPECT_EQ(UserColumnFieldTypeName(uftBoolean), QStringLiteral("Ja-Nein"));
  EXPECT_EQ(UserColumnFieldTypeName(uftBitmap), QStringLiteral("Bild"));
  // A value without a name gives an empty text, not the "(nicht definiert)" that belongs to
  // uftNone.
  EXPECT_EQ(UserColumnFieldTypeName(TUserColumnFieldType(10)), QString());
  EXPECT_EQ(CellHelpComponentName(chcNone), QStringLiteral("keine"));
  EXPECT_EQ(CellHelpComponentName(chcInterRun), QStringLiteral("Manuell"));
  EXPECT_EQ(CellHelpComponentName(chcContacts), QStringLiteral("Adressen"));
}

// One column for each case, then a table of inputs run through ConvertInputStringToSaveString. The
// expected numbers use the decimal comma, with the point as thousands separator.
TEST(UserColumns, InputNormalisedByTypeLocale) {
  TCustomUserColumnFields fields;
  addField(fields, QStringLiteral("Text"), uftString);
  addField(fields, QStringLiteral("Zahl"), uftFloat);
  addField(fields, QStringLiteral("Preis"), uftCurrency);
  addField(fields, QStringLiteral("Ok"), uftBoolean);
  addField(fields, QStringLiteral("Tag"), uftDate);
  addField(fields, QStringLiteral("TagF"), uftDate, QStringLiteral("yyyy-mm-dd"));
  addField(fields, QStringLiteral("Zeit"), uftTime);
  addField(fields, QStringLiteral("ZeitF"), uftTime, QStringLiteral("hh:nn"));
  addField(fields, QStringLiteral("Ganz"), uftInteger);
  // Field is the column index, so it depends on the order of the addField calls above: 1 is the
  // float column, 5 the date with a format. Inserting a column in the middle would move the rows
  // to other types.
  struct Row {
    int Field;
    const char* Input;
    const char* Stored;
  };
  // Numbers lose thousands points and closing zeros: "1.234,50" becomes "1234,5". Currency also
  // drops the unit, even "SFR." with its own point. For dates and times the display format shapes
  // the stored text as well: column 5 with "yyyy-mm-dd" turns "3.5.2024" into "2024-05-03", and
  // column 7 with "hh:nn" cuts "08:15:30" to "08:15". An unreadable number becomes "0", but an
  // unreadable date or time becomes empty.
  const Row rows[] = {
      {0, " frei ", " frei "},
      {1, "12,5", "12,5"},
      {1, "1.234,50", "1234,5"},
      {1, "3", "3"},
      {1, "abc", "0"},  // unreadable: 0
      {1, "0,1234567891", "0,1234567891"},
      {2, "12,50 €", "12,5"},
      {2, "SFR. 1.234,00", "1234"},
      {3, "y", "Ja"},
      {3, "Y", "Ja"},
      {3, "j", "Ja"},
      {3, "Jawohl", "Ja"},
      {3, "1", "Ja"},
      {3, "", "Nein"},
      {3, "n", "Nein"},
      {3, "0", "Nein"},
      {4, "", ""},
      {4, "03.05.2024", "03.05.2024"},
      {4, "3.5.24", "03.05.2024"},
      {4, "0305", ""},  // filled below: the current year
      {4, "32.13.2024", ""},
      {5, "3.5.2024", "2024-05-03"},
      {6, "", ""},
      {6, "8:15", "08:15:00"},
      {6, "00:05", "00:05:00"},  // a time near midnight is a time, not "no date"
      {6, "25:99", ""},
      {7, "08:15:30", "08:15"},
      {8, "1.000", "1.000"},  // whole numbers are kept as typed
  };
  for (const Row& r : rows) {
    QString expected = QString::fromUtf8(r.Stored);
    // "0305" holds only day and month and is completed with the current year, so its expected text
    // has to be computed when the test runs. The empty text in the table is a placeholder for this
    // row.
    if (QByteArray(r.Input) == "0305") expected = QStringLiteral("03.05.%1").arg(QDate::currentDate().year());
    // An EXPECT, so one failing row does not hide the others; column and input are printed to
    // identify it.
    EXPECT_EQ(fields.ConvertInputStringToSaveString(r.Field, QString::fromUtf8(r.Input)), expected)
        << r.Field << " " << r.Input;
  }
  // There is no column 99, hence no type to convert by, and the input comes back unchanged.
  EXPECT_EQ(fields.ConvertInputStringToSaveString(99, QStringLiteral("x")), QStringLiteral("x"));
}

// Covers the write path of PutValue: growing the list, asking OnChangeUserFieldValue, and ignoring
// calls without a usable target.
TEST(UserColumns, PutValueFillsUpAndAsksTheOwner) {
  TCustomUserColumnFields fields;
  TUserColumnValues values;
  // The list is empty, so writing entry 4 first has to create entries 0 to 3 as empty values,
  // which makes five in all. No handler is set yet, so the value is stored directly.
  fields.PutValue(-1, &values, QStringLiteral("vier"), 4);
  ASSERT_EQ(values.Count(), 5);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(values.GetItem(i)->ColumnValue().isEmpty());
  EXPECT_EQ(values.GetItem(4)->ColumnValue(), QStringLiteral("vier"));
  // The separator follows every value, the last one included: four empty values and "vier" give
  // "||||vier|". An empty separator argument means '|'.
  EXPECT_EQ(values.ToString(QString()), QStringLiteral("||||vier|"));
  EXPECT_EQ(values.ToString(QStringLiteral(";")), QStringLiteral(";;;;vier;"));

  std::vector<std::pair<int, int>> asked;
  // NewValue and CanChange are references through which the handler answers. CanChange arrives as
  // true; setting it to false refuses the write, and whatever is left in NewValue is what gets
  // stored.
  fields.OnChangeUserFieldValue = [&](int Unknown, int Index, QString& NewValue, bool& CanChange) {
    EXPECT_TRUE(CanChange);
    asked.emplace_back(Unknown, Index);
    // This comparison must come before toUpper(), since "NEIN" would no longer match.
    if (NewValue == QStringLiteral("nein")) CanChange = false;
    NewValue = NewValue.toUpper();
  };
  fields.PutValue(7, &values, QStringLiteral("eins"), 1);
  // The handler refuses this value but still changes it to "NEIN". The entry must stay empty, so
  // the refusal outweighs the changed text.
  fields.PutValue(8, &values, QStringLiteral("nein"), 2);
  EXPECT_EQ(values.GetItem(1)->ColumnValue(), QStringLiteral("EINS"));
  EXPECT_TRUE(values.GetItem(2)->ColumnValue().isEmpty());
  // The handler runs once for each write and receives the first argument of PutValue unchanged,
  // followed by the index.
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{7, 1}, {8, 2}}));

  fields.PutValue(-1, &values, QStringLiteral("x"), -1);  // outside: nothing
  // A null value list is accepted and skipped. The count of 5 below shows that neither of these
  // two calls added an entry.
  fields.PutValue(-1, nullptr, QStringLiteral("x"), 0);
  EXPECT_EQ(values.Count(), 5);
}

// Follows stored values to their shown form: GetValue picks the value by index and renders it by
// the type and format of the column, and DisplayValues joins the results.
TEST(UserColumns, ShownValuesLocale) {
  TCustomUserColumnFields fields;
  addField(fields, QStringLiteral("Menge"), uftInteger, QStringLiteral("#,##0"));
  TCustomUserColumnField* amount =
      addField(fields, QStringLiteral("Betrag"), uftFloat, QStringLiteral("#,##0.00 €"));
  // Matters only for the zero written near the end; 1234,5 is shown as usual.
  amount->SetShowOnlyNonZerro(true);
  TCustomUserColumnField* list = addField(fields, QStringLiteral("Farbe"), uftCombo);
  TUserItem* red = list->UserItems()->Add();
  // A list column stores the ID of the choice. GetValue looks up "R" among the choices and shows
  // its text "Rot".
  red->SetID("R");
  red->SetItemText(QStringLiteral("Rot"));
  // The format "yyyy" is set to prove that it has no effect here: showing a date ignores it,
  // although the same property shapes the text when input is normalised.
  addField(fields, QStringLiteral("Tag"), uftDate, QStringLiteral("yyyy"));
  addField(fields, QStringLiteral("Plain"), uftFloat);

  TUserColumnValues values;
  // Splits the text at '|' into one value per column, in column order. The values are taken as
  // they are: "2,50" keeps its closing zero, and without a format it is also shown that way.
  fields.EnterValues(&values, QStringLiteral("1234567|1234,5|R|03.05.2024|2,50"), u'|');
  EXPECT_EQ(fields.GetValue(&values, 0), QStringLiteral("1.234.567"));
  EXPECT_EQ(fields.GetValue(&values, 1), QStringLiteral("1.234,50 €"));
  EXPECT_EQ(fields.GetValue(&values, 2), QStringLiteral("Rot"));
  EXPECT_EQ(fields.GetValue(&values, 3), QStringLiteral("03.05.2024"));  // dates are shown as stored
  EXPECT_EQ(fields.GetValue(&values, 4), QStringLiteral("2,50"));
  // Index 5 lies just behind the five columns and -1 before them; both give an empty text.
  EXPECT_EQ(fields.GetValue(&values, 5), QString());
  EXPECT_EQ(fields.GetValue(&values, -1), QString());
  // Here the separator stands only between the values, unlike ToString(), which also puts one
  // after the last.
  EXPECT_EQ(fields.DisplayValues(&values, u';'), QStringLiteral("1.234.567;1.234,50 €;Rot;03.05.2024;2,50"));

  fields.PutValue(-1, &values, QStringLiteral("0"), 1);
  EXPECT_EQ(fields.GetValue(&values, 1), QString());  // zero shown empty
  fields.PutValue(-1, &values, QStringLiteral("X"), 2);
  EXPECT_EQ(fields.GetValue(&values, 2), QString());  // unknown list ID shows empty
}

TEST(UserColumns, FormatPatterns) {
  struct Row {
    const char* Pattern;
    double Value;
    const char* Text;
  };
  // The half in 2.5 is rounded up to 3, not to the even 2. Places marked '#' appear only when
  // needed: "0.##" gives "1,5" for 1.5 and "2" without a comma for 2. Text around the digits is
  // kept, even the point in "Stk. ". In the last row, -0.04 rounds to zero, so the section for
  // positive numbers is used and neither brackets nor a minus sign appear.
  const Row rows[] = {
      {"0", 2.5, "3"},
      {"0.00", 2.5, "2,50"},
      {"#,##0.00", -1234.5, "-1.234,50"},
      {"#,##0", 999, "999"},
      {"0.##", 1.5, "1,5"},
      {"0.##", 2, "2"},
      {"#,##0 €", 1e6, "1.000.000 €"},
      {"Stk. 0", 7, "Stk. 7"},
      {"0.0;(0.0)", -0.04, "0,0"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(FormatFloatPattern(QString::fromUtf8(r.Pattern), r.Value), QString::fromUtf8(r.Text))
        << r.Pattern;
}

TEST(UserColumns, NamesLookUpAndCheck) {
  TCustomUserColumnFields fields;
  TCustomUserColumnField* a = addField(fields, QStringLiteral("Kunde"), uftString);
  TCustomUserColumnField* b = addField(fields, QStringLiteral("Ort"), uftString);
  EXPECT_EQ(fields.IndexOfName(QStringLiteral("ORT")), 1);
  EXPECT_EQ(fields.IndexOfName(QStringLiteral("Land")), -1);
  // The field is itself in the list under this name, so the check must not count a field as its
  // own duplicate.
  EXPECT_TRUE(fields.CheckFieldName(a));
  b->SetName(QStringLiteral("kunde"));  // duplicate names, compared without case
  EXPECT_FALSE(fields.CheckFieldName(a));
  EXPECT_FALSE(fields.CheckFieldName(b));
  b->SetName(QString());
  // The empty name is unique in the list by now, yet it is refused.
  EXPECT_FALSE(fields.CheckFieldName(b));
  EXPECT_FALSE(fields.CheckFieldName(nullptr));

  TUserColumnValues values;
  values.Add();
  // With one entry only index 0 is in range; the entry count itself and negative numbers are not.
  EXPECT_TRUE(TCustomUserColumnFields::CheckRange(&values, 0));
  EXPECT_FALSE(TCustomUserColumnFields::CheckRange(&values, 1));
  EXPECT_FALSE(TCustomUserColumnFields::CheckRange(&values, -1));
  b->SetCellHelpComponent(chcDate);
  EXPECT_EQ(fields.GetCellHelpComponent(1), chcDate);
  // Index 2 is behind the last column and gives chcNone.
  EXPECT_EQ(fields.GetCellHelpComponent(2), chcNone);
}

TEST(UserColumns, DeleteAndFireRaisesBothEvents) {
  TCustomUserColumnFields fields;
  addField(fields, QStringLiteral("A"), uftString);
  addField(fields, QStringLiteral("B"), uftString);
  QStringList events;
  // Both handlers read Count() at the moment they are called. That fixes the order: the first sees
  // 2, with the field still in place, and the second sees 1, after it has gone.
  fields.OnBeforeDelete = [&](TPersistent*, int Index) {
    events << QStringLiteral("before %1 of %2").arg(Index).arg(fields.Count());
  };
  fields.OnAfterDelete = [&](TPersistent*) { events << QStringLiteral("after %1").arg(fields.Count()); };
  fields.Changed = false;
  fields.DeleteAndFire(0);
  EXPECT_EQ(events, (QStringList{QStringLiteral("before 0 of 2"), QStringLiteral("after 1")}));
  EXPECT_TRUE(fields.Changed);
  // The following field moves up, so indexes taken before the deletion no longer fit.
  EXPECT_EQ(fields.GetItem(0)->Name(), QStringLiteral("B"));
  // An index outside the list raises neither event, so the number of entries stays at 2.
  fields.DeleteAndFire(5);
  EXPECT_EQ(events.size(), 2);
}

TEST(UserColumns, DefaultsIncDecAndKeys) {
  TCustomUserColumnFields fields;
  TCustomUserColumnField* n = addField(fields, QStringLiteral("Anzahl"), uftInteger);
  // The thousands point is deliberate: the default is taken over as text, and counting has to read
  // it as 1999 and then write "2000" without a point.
  n->SetDefaultValue(QStringLiteral("1.999"));
  addField(fields, QStringLiteral("Leer"), uftString);
  TCustomUserColumnField* account = addField(fields, QStringLiteral("Konto"), uftString);
  account->SetCellHelpComponent(chcAccountList);
  TUserColumnValues values;
  fields.FillDefaultValues(3, &values);
  // Only the first column has a default. The columns behind it get no entry at this stage.
  ASSERT_EQ(values.Count(), 1);
  fields.IncDecInteger(&values, 3, u'+', nullptr, 0);
  EXPECT_EQ(values.GetItem(0)->ColumnValue(), QStringLiteral("2000"));
  fields.IncDecInteger(&values, 3, u'-', nullptr, 0);
  // Two steps down from 2000, passing 1999.
  fields.IncDecInteger(&values, 3, u'-', nullptr, 0);
  EXPECT_EQ(values.GetItem(0)->ColumnValue(), QStringLiteral("1998"));
  // The list still has one entry, so this call also has to create entry 1.
  fields.IncDecInteger(&values, 3, u'+', nullptr, 1);  // an empty value counts as 0
  EXPECT_EQ(values.GetItem(1)->ColumnValue(), QStringLiteral("1"));

  QLineEdit plain, accounts;
  plain.setText(QStringLiteral("abc"));
  // The "Tag" property links an edit to its column: 1 is the plain text column, 2 the one with the
  // account list.
  plain.setProperty("Tag", 1);
  accounts.setText(QStringLiteral("Konto 1"));
  accounts.setProperty("Tag", 2);
  // The key is passed by reference, so the handler can swallow it. In the plain column key 13 is
  // set to 0 and the text stays. In the account column key 65 passes through, but the old text is
  // cleared.
  quint16 key = 13;
  fields.OnUserFieldsOnKeyDown(&plain, key);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(plain.text(), QStringLiteral("abc"));
  key = 65;
  fields.OnUserFieldsOnKeyDown(&accounts, key);
  EXPECT_EQ(key, 65);
  EXPECT_TRUE(accounts.text().isEmpty());
}

TEST(UserColumns, XmlFormIsWellFormedAndComplete) {
  TCustomUserColumnFields fields;
  TCustomUserColumnField* f =
      addField(fields, QStringLiteral("Größe & <Maß>"), uftFloat, QStringLiteral("0.00"));
  f->SetShowOnlyNonZerro(true);
  // Name and description contain characters that XML must escape, and umlauts for the encoding.
  // The checks with xmllint and the reload depend on them.
  f->SetDescription(QStringLiteral("\"Zitat\" 'a'"));
  addField(fields, QStringLiteral("Zweite"), uftCombo);
  TXMLLib xml;
  TXMLNode* root = xml.Document()->AddChild(QStringLiteral("Liste"));
  EXPECT_TRUE(fields.ToXML(root));
  // Without a parent node the call still reports success.
  EXPECT_TRUE(fields.ToXML(nullptr));

  // ToXML adds its own "UserFields" node below the given one, with one child for each column.
  TXMLNode* list = root->ChildNamed(QStringLiteral("UserFields"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->ChildCount(), 2);
  TXMLNode* first = list->Child(0);
  QStringList names;
  for (int i = 0; i < first->ChildCount(); ++i) names << first->Child(i)->Name;
  // Compares names and order in full, so an element added, removed or moved in the XML form has to
  // be changed here too. The spellings are those of the elements themselves.
  EXPECT_EQ(names,
            QStringList({"Name", "Description", "FieldType", "ShowInList", "ShowInForm", "Alignment",
                         "Disabled", "ReadOnly", "NoSort", "TabOrder", "ColumnWidht", "ColumnPosition",
                         "DefaultValue", "CanGrouping", "DisplayFormat", "ShowIfNonZerro", "ShowSum"}));
  // Values are held in the attribute V. An enumeration is written as its number, 3 for uftFloat,
  // and a boolean as "true".
  EXPECT_EQ(first->ChildNamed(QStringLiteral("FieldType"))->Attribute(QStringLiteral("V")),
            QStringLiteral("3"));
  EXPECT_EQ(first->ChildNamed(QStringLiteral("ShowIfNonZerro"))->Attribute(QStringLiteral("V")),
            QStringLiteral("true"));
  EXPECT_EQ(first->ChildNamed(QStringLiteral("ColumnWidht"))->Attribute(QStringLiteral("V")),
            QStringLiteral("90"));

  // The folder and the file in it are removed when dir goes out of scope.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("userfields.xml"));
  ASSERT_TRUE(xml.SaveToFile(file));
  QProcess lint;
  // An outside parser judges the file, so the check does not rest on the reader that belongs to
  // the writer. With --noout it only parses, and exit code 0 means well-formed.
  lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
  // Also fails if the program could not be started, which is why the message names the package.
  ASSERT_TRUE(lint.waitForFinished(20000)) << "xmllint (libxml2-utils) is needed";
  EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
  // Being well-formed does not prove that the text survived, so the name is read back and compared
  // unescaped.
  TXMLLib back;
  ASSERT_TRUE(back.LoadFromFile(file));
  EXPECT_EQ(back.DocumentElement()
                ->ChildNamed(QStringLiteral("UserFields"))
                ->Child(0)
                ->ChildNamed(QStringLiteral("Name"))
                ->Attribute(QStringLiteral("V")),
            QStringLiteral("Größe & <Maß>"));
}
