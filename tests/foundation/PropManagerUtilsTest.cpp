// Properties by name: the property manager over the declared property tables. The record
// class below is the declaration example of StreamClasses.h, kept compiling here.
#include <gtest/gtest.h>

#include "PropManagerUtils.h"
#include "StreamClasses.h"
#include "TestSupport.h"

namespace {
enum TKontoTyp : qint32 { ktPop3, ktImap };
}
VELMORA_ENUM_NAMES(TKontoTyp, "ktPop3", "ktImap");

namespace {

class TMyOptions : public TStreamableClass {
  VELMORA_CLASS(TMyOptions, TStreamableClass)
 public:
  explicit TMyOptions(TPersistent* AOwner = nullptr) : TStreamableClass(AOwner) {}
  VELMORA_FIELD(qint32, Port, 110)
  VELMORA_FIELD(QString, Name)
  VELMORA_FIELD(QByteArray, Host)
  VELMORA_FIELD(TKontoTyp, Typ, ktPop3)
  VELMORA_FIELD(TSet<TKontoTyp>, Arten)
  VELMORA_FIELD_CHILD(TMyOptions, Child)
  VELMORA_FIELD_PUBLIC(QStringList, Lines)
  VELMORA_FIELD_PUBLIC(TMemoryStream, Bild)
  VELMORA_FIELD(double, Datum)
  VELMORA_FIELD(qint64, Big)
  void CreateChild() { FChild = std::make_unique<TMyOptions>(); }
};

}  // namespace

// clang-format off
VELMORA_PROPERTIES(TMyOptions,
    published<&Self::FPort>("Port"),
    published<&Self::FName>("Name"),
    published<&Self::FHost>("Host"),
    published<&Self::FTyp>("Typ"),
    published<&Self::FArten>("Arten"),
    published<&Self::FChild>("Child"),
    published<&Self::Lines>("Lines"),
    published<&Self::Bild>("Bild"),
    published<&Self::Port, &Self::SetPort>("Port2"),
    publishedPlain<&Self::FPort>("PortNoChange"),
    published<&Self::FDatum>("Datum"),
    published<&Self::FBig>("Big"),
    publicProperty<&Self::FHost>("HostPublic"))
// clang-format on

TEST(PropManager, ReadsByNameWithoutCase) {
  TMyOptions o;
  o.SetHost("mail.example.org");
  o.SetDatum(1.5);
  o.SetTyp(ktImap);
  EXPECT_TRUE(PropManager->PropertyExists(&o, "host"));
  EXPECT_FALSE(PropManager->PropertyExists(&o, "HostPublic"));
  EXPECT_EQ(PropManager->GetPropertyTypeKind(&o, "HOST"), tkLString);
  EXPECT_EQ(PropManager->GetPropertyTypeKind(&o, "HostPublic"), tkUnknown);
  EXPECT_EQ(PropManager->GetPropertyTypeKindAll(&o, "HostPublic"), tkLString);
  EXPECT_EQ(PropManager->GetPropertyStr(&o, "Host"), "mail.example.org");
  EXPECT_EQ(PropManager->GetPropertyStr(&o, "HostPublic"), "");
  EXPECT_EQ(PropManager->GetPropertyStrAll(&o, "HostPublic"), "mail.example.org");
  EXPECT_EQ(PropManager->GetPropertyInt(&o, "Port"), 110);
  EXPECT_EQ(PropManager->GetPropertyInt(&o, "Host"), 0);
  EXPECT_EQ(PropManager->GetProperty(&o, "Datum"), "1,5");
  EXPECT_EQ(PropManager->GetPropertyFloat(&o, "Datum"), 1.5);
  EXPECT_EQ(PropManager->GetProperty(&o, "Typ"), "1");
  EXPECT_EQ(PropManager->GetPropertyInt(&o, "Typ"), 1);
  EXPECT_TRUE(PropManager->GetPropertyBool(&o, "Typ"));
  EXPECT_EQ(PropManager->GetClass(&o, "Child"), nullptr);
  o.CreateChild();
  EXPECT_EQ(PropManager->GetClass(&o, "child"), o.Child());
}

TEST(PropManager, IndexesCountOwnPropertiesFirst) {
  TMyOptions o;
  // 12 published of TMyOptions, then Integer1 of TStreamableClass.
  EXPECT_EQ(PropManager->GetPropertyCount(&o), 13);
  EXPECT_EQ(PropManager->GetPropertyName(&o, 0), "Port");
  EXPECT_EQ(PropManager->GetPropertyName(&o, 12), "Integer1");
  EXPECT_EQ(PropManager->GetPropertyName(&o, 13), "");
  EXPECT_EQ(PropManager->GetPropertyOfIndex(&o, 0), "110");
  EXPECT_TRUE(PropManager->GetPropertyNames(&o).endsWith("HostPublic\r\nInteger1\r\n"));
}

TEST(PropManager, NilObjectGivesNeutralResults) {
  EXPECT_FALSE(PropManager->PropertyExists(nullptr, "Port"));
  EXPECT_EQ(PropManager->GetPropertyTypeKind(nullptr, "Port"), tkUnknown);
  EXPECT_EQ(PropManager->GetPropertyCount(nullptr), 0);
  EXPECT_EQ(PropManager->GetProperty(nullptr, "Port"), "");
  EXPECT_EQ(PropManager->GetPropertyInt(nullptr, "Port"), 0);
  EXPECT_FALSE(PropManager->GetPropertyBool(nullptr, "Typ"));
  EXPECT_FALSE(PropManager->SetPropertyStr(nullptr, "Host", "x"));
}

TEST(PropManager, SetsEnumerationsByNameNumberOrFails) {
  TMyOptions o;
  EXPECT_TRUE(PropManager->SetProperty(&o, "Typ", "KTIMAP", 0, 0));
  EXPECT_EQ(o.Typ(), ktImap);
  EXPECT_TRUE(PropManager->SetProperty(&o, "Typ", "0", 0, 0));
  EXPECT_EQ(o.Typ(), ktPop3);
  EXPECT_TRUE(PropManager->SetProperty(&o, "Typ", "", 1, 0));
  EXPECT_EQ(o.Typ(), ktImap);
  EXPECT_FALSE(PropManager->SetProperty(&o, "Typ", "ktSmtp", 0, 0));
  EXPECT_EQ(o.Typ(), ktImap);
}

TEST(PropManager, SettersTakeTextsNumbersAndPaths) {
  TMyOptions o;
  o.CreateChild();
  o.Changed = false;
  EXPECT_TRUE(PropManager->SetPropertyStr(&o, "Child.Host", "innen"));
  EXPECT_EQ(o.Child()->Host(), "innen");
  EXPECT_FALSE(PropManager->SetPropertyStr(&o, "Nothing.Host", "x"));
  EXPECT_TRUE(PropManager->SetProperty(&o, "Port", "995", 0, 0));
  EXPECT_EQ(o.Port(), 995);
  EXPECT_TRUE(o.Changed);
  EXPECT_FALSE(PropManager->SetProperty(&o, "Port", "abc", 0, 0));
  EXPECT_EQ(o.Port(), 995);
  EXPECT_TRUE(PropManager->SetProperty(&o, "Datum", "2,25", 0, 0));
  EXPECT_EQ(o.Datum(), 2.25);
  EXPECT_TRUE(PropManager->SetProperty(&o, "Big", "", 1LL << 40, 0));
  EXPECT_EQ(o.Big(), 1LL << 40);
  EXPECT_TRUE(PropManager->SetPropertyStr(&o, "Name", QStringLiteral("J\u00FCrgen")));
  EXPECT_EQ(o.Name(), QStringLiteral("J\u00FCrgen"));
  EXPECT_EQ(PropManager->GetPropertyStr(&o, "Name"), "J\xFCrgen");  // in the system code page
  EXPECT_TRUE(PropManager->SetPropertyBool(&o, "Typ", true));
  EXPECT_EQ(o.Typ(), ktImap);
}

TEST(PropManager, SetPropertyOfIndexReadsDatesAndTimes) {
  TMyOptions o;
  const int datum = 10;
  ASSERT_EQ(PropManager->GetPropertyName(&o, datum), "Datum");
  EXPECT_TRUE(PropManager->SetPropertyOfIndex(&o, datum, "01.01.1900", 0, 0));
  EXPECT_EQ(o.Datum(), 2.0);
  EXPECT_TRUE(PropManager->SetPropertyOfIndex(&o, datum, "12:00:00", 0, 0));
  EXPECT_EQ(o.Datum(), 0.5);
}

TEST(PropManager, SetPropertySetSwitchesOneElement) {
  TMyOptions o;
  EXPECT_TRUE(PropManager->SetPropertySet(&o, "Arten", "ktimap", "true"));
  EXPECT_EQ(o.Arten().Bits, 2);
  EXPECT_TRUE(PropManager->SetPropertySet(&o, "Arten", "ktPop3", "TRUE"));
  EXPECT_EQ(o.Arten().Bits, 3);
  EXPECT_TRUE(PropManager->SetPropertySet(&o, "Arten", "ktImap", "FALSE"));
  EXPECT_EQ(o.Arten().Bits, 1);
  EXPECT_TRUE(PropManager->SetPropertySet(&o, "Arten", "ktPop3", "ja"));
  EXPECT_EQ(o.Arten().Bits, 0);
  EXPECT_FALSE(PropManager->SetPropertySet(&o, "Arten", "ktSmtp", "TRUE"));
}

TEST(PropManager, PlainFieldsAndSetterPairsFollowTheirDeclaration) {
  TMyOptions o;
  o.Changed = false;
  EXPECT_TRUE(PropManager->SetPropertyInt(&o, "PortNoChange", 25));
  EXPECT_EQ(o.Port(), 25);
  EXPECT_FALSE(o.Changed);
  EXPECT_TRUE(PropManager->SetPropertyInt(&o, "Port2", 26));
  EXPECT_EQ(o.Port(), 26);
  EXPECT_TRUE(o.Changed);
  o.Changed = false;
  EXPECT_TRUE(PropManager->SetPropertyInt(&o, "Port2", 26));  // same value: no change
  EXPECT_FALSE(o.Changed);
}

TEST(PropManager, PropInfoListFiltersByKind) {
  TMyOptions o;
  TPropInfoList texts(&o, {tkLString, tkUString});
  ASSERT_EQ(texts.Count(), 2);
  EXPECT_STREQ(texts.Get(0)->Name, "Name");
  EXPECT_STREQ(texts.Get(1)->Name, "Host");
}

TEST(PropManager, BooleansReadAsZeroOrOne) {
  TVisibleCollectionItem item(nullptr);
  EXPECT_EQ(PropManager->GetPropertyInt(&item, "Marked"), 0);
  EXPECT_EQ(PropManager->GetProperty(&item, "marked"), "0");
  EXPECT_TRUE(PropManager->SetProperty(&item, "Marked", "true", 0, 0));
  EXPECT_TRUE(item.Marked());
  EXPECT_EQ(PropManager->GetPropertyInt(&item, "Marked"), 1);
  EXPECT_EQ(PropManager->GetProperty(&item, "Marked"), "1");
  EXPECT_TRUE(PropManager->GetPropertyBool(&item, "Marked"));
  EXPECT_EQ(PropManager->GetProperty(&item, "ImageIndex"), "-1");
}
