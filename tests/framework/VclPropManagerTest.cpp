// The VCL framework's property manager over Qt's meta-object properties.
#include <gtest/gtest.h>

#include <QObject>

#include "PropMannagerUtils.h"

namespace vclpmtest {

class Sample : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool Active MEMBER Active)
  Q_PROPERTY(int Count MEMBER Count)
  Q_PROPERTY(double Ratio MEMBER Ratio)
  Q_PROPERTY(QString Caption MEMBER Caption)
  Q_PROPERTY(Mode Kind MEMBER Kind)
  Q_PROPERTY(Options Flags READ flags WRITE setFlags)
  Q_PROPERTY(QObject* Partner MEMBER Partner)
  Q_PROPERTY(QStringList Lines MEMBER Lines)
  Q_PROPERTY(int Fixed READ fixed)

 public:
  // The values run from 0 to 2, and the tests use these numbers. Registering the type with Q_ENUM
  // lets the meta-object recognise Kind as an enumeration.
  enum Mode { Off, Slow, Fast };
  Q_ENUM(Mode)
  enum Option { A = 1, B = 2, C = 4 };
  Q_DECLARE_FLAGS(Options, Option)
  Q_FLAG(Options)

  bool Active = false;
  int Count = 0;
  double Ratio = 0;
  QString Caption;
  Mode Kind = Off;
  Options Flags;
  QObject* Partner = nullptr;
  QStringList Lines;
  // Public but no Q_PROPERTY: not published.
  int Hidden = 3;
  // Its property has no WRITE and no MEMBER, so it can only be read.
  int fixed() const { return 42; }
  Options flags() const { return Flags; }
  void setFlags(Options f) { Flags = f; }
};
// Makes A | C yield Options, so the result can be assigned to Flags; a plain int could not. The
// macro has to stand outside the class.
Q_DECLARE_OPERATORS_FOR_FLAGS(Sample::Options)

}  // namespace vclpmtest

using vclpmtest::Sample;

TEST(VclPropManager, ReadsEachKindAsTextLocale) {
  Sample s;
  QObject partner;
  s.Active = true;
  s.Count = -12;
  s.Ratio = 1.5;
  s.Caption = QStringLiteral("Grüße");
  s.Kind = Sample::Fast;
  // A is 1 and C is 4, so the set reads as "5" below.
  s.Flags = Sample::A | Sample::C;
  s.Partner = &partner;
  s.Lines = QStringList{QStringLiteral("x")};
  const vcl::TPropManager pm;
  EXPECT_EQ(pm.GetProperty(&s, QStringLiteral("Active")), QStringLiteral("1"));
  EXPECT_EQ(pm.GetProperty(&s, QStringLiteral("Count")), QStringLiteral("-12"));
  EXPECT_EQ(pm.GetProperty(&s, QStringLiteral("Ratio")), QStringLiteral("1,5"));
  EXPECT_EQ(pm.GetProperty(&s, QStringLiteral("Caption")), QStringLiteral("Grüße"));
  EXPECT_EQ(pm.GetProperty(&s, QStringLiteral("Kind")), QStringLiteral("2"));
  EXPECT_EQ(pm.GetProperty(&s, QStringLiteral("Flags")), QStringLiteral("5"));
  // An object property is given as its address, written as a decimal number.
  EXPECT_EQ(pm.GetProperty(&s, QStringLiteral("Partner")), QString::number(quintptr(&partner)));
  EXPECT_EQ(pm.GetProperty(&s, QStringLiteral("Lines")), QString());  // another kind: empty
  EXPECT_EQ(pm.GetProperty(&s, QStringLiteral("Hidden")), QString());
  EXPECT_EQ(pm.GetProperty(nullptr, QStringLiteral("Count")), QString());

  EXPECT_EQ(pm.GetPropertyStr(&s, QStringLiteral("Caption")), QStringLiteral("Grüße"));
  // The typed getters do not convert. Asking for the text of an int property gives an empty
  // string, and asking for the number of a text property gives 0.
  EXPECT_EQ(pm.GetPropertyStr(&s, QStringLiteral("Count")), QString());
  EXPECT_EQ(pm.GetPropertyInt(&s, QStringLiteral("Count")), -12);
  EXPECT_EQ(pm.GetPropertyInt(&s, QStringLiteral("Kind")), 2);
  EXPECT_EQ(pm.GetPropertyInt(&s, QStringLiteral("Caption")), 0);
  EXPECT_TRUE(pm.GetPropertyBool(&s, QStringLiteral("Active")));
  // An enumeration is accepted here, and Fast (2) counts as true. The int property gives false
  // although it holds -12: its kind decides, not its value.
  EXPECT_TRUE(pm.GetPropertyBool(&s, QStringLiteral("Kind")));
  EXPECT_FALSE(pm.GetPropertyBool(&s, QStringLiteral("Count")));
  // The lower-case name finds Partner. A property that holds no object gives nullptr.
  EXPECT_EQ(pm.GetClass(&s, QStringLiteral("partner")), &partner);
  EXPECT_EQ(pm.GetClass(&s, QStringLiteral("Count")), nullptr);
}

TEST(VclPropManager, NamesWithoutCaseAndOnlyPublished) {
  Sample s;
  const vcl::TPropManager pm;
  EXPECT_TRUE(pm.PropertyExists(&s, QStringLiteral("caption")));
  EXPECT_TRUE(pm.PropertyExists(&s, QStringLiteral("COUNT")));
  EXPECT_TRUE(pm.PropertyExists(&s, QStringLiteral("objectName")));  // inherited Q_PROPERTY
  EXPECT_FALSE(pm.PropertyExists(&s, QStringLiteral("Hidden")));
  EXPECT_FALSE(pm.PropertyExists(&s, QStringLiteral("")));
  // Matches the member Hidden apart from case, but it is not a property, so nothing is written and
  // the value stays 3.
  pm.SetPropertyInt(&s, QStringLiteral("hidden"), 9);
  EXPECT_EQ(s.Hidden, 3);
  pm.SetPropertyStr(&s, QStringLiteral("cAPTION"), QStringLiteral("neu"));
  EXPECT_EQ(s.Caption, QStringLiteral("neu"));
}

TEST(VclPropManager, SetPropertyByKindLocale) {
  Sample s;
  const vcl::TPropManager pm;
  // The text is followed by two numbers, an ordinal and a floating-point value. For an int
  // property the text counts first: "12" is stored and the 5 ignored. Only an empty text brings in
  // the 5. An unreadable text does not fall back to the 7 but leaves the old value.
  pm.SetProperty(&s, QStringLiteral("Count"), QStringLiteral("12"), 5, 0);
  EXPECT_EQ(s.Count, 12);
  pm.SetProperty(&s, QStringLiteral("Count"), QString(), 5, 0);
  EXPECT_EQ(s.Count, 5);
  pm.SetProperty(&s, QStringLiteral("Count"), QStringLiteral("zwölf"), 7, 0);  // unreadable: nothing
  EXPECT_EQ(s.Count, 5);
  // The same rule for floating point, with the last argument as the fallback: "2,25" is read with
  // the decimal comma, and an empty text gives 9.5.
  pm.SetProperty(&s, QStringLiteral("Ratio"), QStringLiteral("2,25"), 0, 9.0);
  EXPECT_DOUBLE_EQ(s.Ratio, 2.25);
  pm.SetProperty(&s, QStringLiteral("Ratio"), QString(), 0, 9.5);
  EXPECT_DOUBLE_EQ(s.Ratio, 9.5);
  pm.SetProperty(&s, QStringLiteral("Caption"), QStringLiteral("Text"), 1, 1);
  EXPECT_EQ(s.Caption, QStringLiteral("Text"));
  pm.SetProperty(&s, QStringLiteral("Kind"), QStringLiteral("Fast"), 1, 0);  // the ordinal counts
  EXPECT_EQ(s.Kind, Sample::Slow);
  // A boolean takes the ordinal too, so 1 switches it on although the text is empty.
  pm.SetProperty(&s, QStringLiteral("Active"), QString(), 1, 0);
  EXPECT_TRUE(s.Active);
  pm.SetProperty(&s, QStringLiteral("Flags"), QStringLiteral("3"), 3, 0);  // sets: nothing
  EXPECT_EQ(int(s.Flags), 0);
  // No check follows, since fixed() returns a constant; the call just has to do nothing.
  pm.SetProperty(&s, QStringLiteral("Fixed"), QStringLiteral("1"), 1, 0);  // read-only: nothing
  pm.SetPropertyBool(&s, QStringLiteral("Active"), false);
  EXPECT_FALSE(s.Active);
  pm.SetPropertyInt(&s, QStringLiteral("Kind"), 2);
  EXPECT_EQ(s.Kind, Sample::Fast);
  // Sets are left alone by this method as well, so A is not added.
  pm.SetPropertySet(&s, QStringLiteral("Flags"), QStringLiteral("A"), true);
  EXPECT_EQ(int(s.Flags), 0);
  pm.SetPropertyStr(&s, QStringLiteral("Count"), QStringLiteral("4"));  // another kind
  // Still the 5 stored through the ordinal near the start of the test.
  EXPECT_EQ(s.Count, 5);
}

TEST(VclPropManager, TheFrameworkHasItsOwnInstance) {
  // The following lines use the pointer, so a missing instance must end the test here.
  ASSERT_NE(vcl::PropManager, nullptr);
  Sample s;
  s.Count = 7;
  EXPECT_EQ(vcl::PropManager->GetPropertyInt(&s, QStringLiteral("count")), 7);
}

#include "VclPropManagerTest.moc"
