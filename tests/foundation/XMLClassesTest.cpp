// The XML form of records and collections. The golden document is written by hand from the
// node layout: class node, one node per published property with "TypeKind" and "V", nested
// records and collections as further nodes of the object node.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "Cp1252.h"
#include "ProtocolUtils.h"
#include "SpeicherManagerUtils.h"
#include "TestSupport.h"
#include "XMLClasses.h"

namespace {
enum TXFarbe : qint32 { xfRot, xfGruen, xfBlau };
}
VELMORA_ENUM_NAMES(TXFarbe, "xfRot", "xfGruen", "xfBlau");

namespace {

class TXInner : public TStreamableClass {
  VELMORA_CLASS(TXInner, TStreamableClass)
 public:
  VELMORA_FIELD_PUBLIC(qint32, Value)
};

class TXRow : public TVisibleCollectionItem {
  VELMORA_CLASS(TXRow, TVisibleCollectionItem)
 public:
  explicit TXRow(TCollection* Collection) : TVisibleCollectionItem(Collection) {}
  VELMORA_FIELD_PUBLIC(QByteArray, Text, "neu")
};

class TXRows : public TVisibleCollection {
  VELMORA_CLASS(TXRows, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TXRow)
 public:
  TXRows() : TVisibleCollection(ItemClassOf<TXRow>()) {}
};

class TXAll : public TStreamableClass {
  VELMORA_CLASS(TXAll, TStreamableClass)
 public:
  VELMORA_FIELD_PUBLIC(qint32, Int)
  VELMORA_FIELD_PUBLIC(bool, Flag)
  VELMORA_FIELD_PUBLIC(TXFarbe, Farbe, xfRot)
  VELMORA_FIELD_PUBLIC(TSet<TXFarbe>, Farben)
  VELMORA_FIELD_PUBLIC(double, Dbl)
  VELMORA_FIELD_PUBLIC(qint64, Big)
  VELMORA_FIELD_PUBLIC(QByteArray, Ansi)
  VELMORA_FIELD_PUBLIC(QString, Wide)
  VELMORA_FIELD_PUBLIC(QStringList, Lines)
  VELMORA_FIELD_PUBLIC(TXInner, XInner)  // read back: its class is "T" + the property name
  VELMORA_FIELD_PUBLIC(TXInner, Other)   // written, never read back
  VELMORA_FIELD_PUBLIC(std::unique_ptr<TXRows>, Rows, std::make_unique<TXRows>())
};

}  // namespace

VELMORA_PROPERTIES(TXInner, published<&Self::Value>("Value"))
VELMORA_PROPERTIES(TXRow, published<&Self::Text>("Text"))
VELMORA_PROPERTIES(TXRows)
VELMORA_PROPERTIES(TXAll, published<&Self::Int>("Int"), published<&Self::Flag>("Flag"),
                   published<&Self::Farbe>("Farbe"), published<&Self::Farben>("Farben"),
                   published<&Self::Dbl>("Dbl"), published<&Self::Big>("Big"), published<&Self::Ansi>("Ansi"),
                   published<&Self::Wide>("Wide"), published<&Self::Lines>("Lines"),
                   published<&Self::XInner>("XInner"), published<&Self::Other>("Other"),
                   published<&Self::Rows>("Rows"))

namespace {

struct Capture {
  QStringList texts;
  Capture() {
    ProtocolManager->OnSendProtocol = [this](TProtocolManager*, TProtocolClassPtr e) {
      if (e->ProtocolType == ptException) texts.append(e->Text);
    };
  }
  ~Capture() { ProtocolManager->OnSendProtocol = nullptr; }
};

void fill(TXAll& a) {
  a.SetInteger1(9);
  a.Int = -42;
  a.Flag = true;
  a.Farbe = xfBlau;
  a.Farben = {xfRot, xfBlau};
  a.Dbl = 2.5;
  a.Big = 1234567890123;
  a.Ansi = platform::toCp1252(QStringLiteral("Grüße & <Gäste> €"));
  a.Wide = QStringLiteral("Łódź");
  a.Lines = {QStringLiteral("not stored in XML")};
  a.XInner.Value = 7;
  a.Other.Value = 8;
  TXRow* r = a.Rows->Add();
  r->SetGUID("G1");
  r->SetID("A1");
  r->SetMarked(true);
  r->SetUserColor(255);
  r->Text = "eins";
  r = a.Rows->Add();
  r->SetGUID("G2");
  r->SetID("A2");
  r->SetImageIndex(3);
  r->Text = "zwei";
}

QByteArray golden() {
  return testsupport::readFile(QStringLiteral(VELMORA_TEST_DATA_DIR "/XmlRecord.xml"));
}

}  // namespace

TEST(XMLClasses, WritesTheGoldenDocument) {
  TXAll a;
  fill(a);
  TXMLLib xml;
  TXMLNode* root = xml.Document()->AddChild(QStringLiteral("Root"));
  ASSERT_TRUE(SaveToXML(&a, &xml, root));
  EXPECT_EQ(QString::fromUtf8(xml.SaveToText()), QString::fromUtf8(golden()));
}

TEST(XMLClasses, ReadsTheGoldenDocument) {
  TXMLLib xml;
  ASSERT_TRUE(xml.LoadFromText(golden())) << xml.LastError.toStdString();
  TXAll a;
  a.SetInteger1(5);
  ASSERT_TRUE(LoadFromXML(&a, &xml, xml.DocumentElement()->ChildNamed(QStringLiteral("TXAll"))));
  EXPECT_EQ(a.Int, -42);
  EXPECT_TRUE(a.Flag);
  EXPECT_EQ(a.Farbe, xfBlau);
  EXPECT_EQ(a.Farben, (TSet<TXFarbe>{xfRot, xfBlau}));
  EXPECT_EQ(a.Dbl, 2.5);
  EXPECT_EQ(a.Big, 1234567890123);
  EXPECT_EQ(a.Ansi, platform::toCp1252(QStringLiteral("Grüße & <Gäste> €")));
  EXPECT_EQ(a.Wide, QStringLiteral("Łódź"));
  EXPECT_EQ(a.XInner.Value, 7);
  EXPECT_EQ(a.Other.Value, 0);  // its node is named after its class, not "TOther"
  EXPECT_TRUE(a.Lines.isEmpty());
  EXPECT_EQ(a.Integer1(), 5);  // spare integers are neither written nor read
  ASSERT_EQ(a.Rows->Count(), 2);
  EXPECT_EQ(a.Rows->GetItem(0)->ID(), "A1");
  EXPECT_TRUE(a.Rows->GetItem(0)->Marked());
  EXPECT_EQ(a.Rows->GetItem(0)->UserColor(), 255);
  EXPECT_EQ(a.Rows->GetItem(1)->GUID(), "G2");
  EXPECT_EQ(a.Rows->GetItem(1)->ImageIndex(), 3);
  EXPECT_EQ(a.Rows->GetItem(1)->Text, "zwei");
  EXPECT_FALSE(a.Rows->GetItem(1)->Changed);
  EXPECT_FALSE(a.Rows->Changed);
}

TEST(XMLClasses, TextRoundTripKeepsEveryPrintableByteAndLineBreaks) {
  TXAll a;
  QByteArray all;
  for (int b = 0x20; b < 0x100; ++b) all.append(char(b));
  a.Ansi = all + "\r\n\tEnde";
  a.Wide = QStringLiteral("Zeile 1\r\nZeile 2 \"\u4E2D\"");
  a.Dbl = 0.1 + 0.2;
  TXMLLib out;
  ASSERT_TRUE(SaveToXML(&a, &out, out.Document()->AddChild(QStringLiteral("R"))));
  TXMLLib in;
  ASSERT_TRUE(in.LoadFromText(out.SaveToText())) << in.LastError.toStdString();
  TXAll b;
  ASSERT_TRUE(LoadFromXML(&b, &in, in.DocumentElement()->ChildNamed(QStringLiteral("TXAll"))));
  EXPECT_EQ(b.Ansi, a.Ansi);
  EXPECT_EQ(b.Wide, a.Wide);
  EXPECT_EQ(b.Dbl, a.Dbl);
}

TEST(XMLClasses, UnknownNodesIgnoredMissingNodesKeepDefaults) {
  TXMLLib xml;
  ASSERT_TRUE(xml.LoadFromText(R"(<TXAll><Gone TypeKind="integer" V="1"/><Int TypeKind="integer"/>
      <integer1 TypeKind="integer" V="3"/><Dbl TypeKind="float" V="1e3"/></TXAll>)"));
  TXAll a;
  a.Int = 77;
  a.SetInteger1(4);
  a.Big = 5;
  ASSERT_TRUE(LoadStreamableClassFromXML(&a, &xml, xml.DocumentElement()));
  EXPECT_EQ(a.Int, 0);  // node without "V": the kind's default
  EXPECT_EQ(a.Dbl, 1000.0);
  EXPECT_EQ(a.Big, 5);  // no node: keeps its value
  EXPECT_EQ(a.Integer1(), 4);
}

TEST(XMLClasses, BadValueReportsThePropertyAndReadsTheRest) {
  TXMLLib xml;
  ASSERT_TRUE(
      xml.LoadFromText(R"(<TXAll><Int TypeKind="integer" V="zwölf"/><Big TypeKind="int64" V="9"/></TXAll>)"));
  TXAll a;
  Capture cap;
  ASSERT_TRUE(LoadStreamableClassFromXML(&a, &xml, xml.DocumentElement()));
  EXPECT_EQ(a.Big, 9);
  ASSERT_EQ(cap.texts.size(), 1);
  EXPECT_TRUE(cap.texts[0].startsWith(
      QStringLiteral("LoadStreamableClassFromXML... (ClassName = TXAll, Property = Int) ")))
      << cap.texts[0].toStdString();
}

TEST(XMLClasses, CollectionCounts) {
  struct Case {
    const char* xml;
    bool ok;
    int count;
  } cases[] = {
      // More announced than present: defaults for the missing items.
      {R"(<R><TXRows count="3"><TXRow><Text TypeKind="string" V="a"/></TXRow></TXRows></R>)", true, 3},
      // Items of another class are not counted as item nodes.
      {R"(<R><TXRows count="1"><Fremd/><TXRow><Text TypeKind="string" V="a"/></TXRow></TXRows></R>)", true,
       1},
      // No collection node: empty, but read.
      {R"(<R><TXRows/></R>)", true, 0},
      {R"(<R><TXRows count="-1"/></R>)", false, 0},
      {R"(<R><TXRows count="2000000000"/></R>)", false, 0},
      {R"(<R><TXRows count="zwei"/></R>)", false, 0},
  };
  for (const Case& c : cases) {
    TXMLLib xml;
    ASSERT_TRUE(xml.LoadFromText(c.xml)) << c.xml;
    TXRows rows;
    rows.Add();
    Capture cap;
    EXPECT_EQ(LoadFromXML(&rows, &xml, xml.DocumentElement()), c.ok) << c.xml;
    EXPECT_EQ(rows.Count(), c.count) << c.xml;
    if (c.count == 3) {
      EXPECT_EQ(rows.GetItem(0)->Text, "a");
      EXPECT_EQ(rows.GetItem(2)->Text, "neu");
    }
    if (c.count == 1) {
      EXPECT_EQ(rows.GetItem(0)->Text, "a");
    }
    if (!c.ok) {
      EXPECT_EQ(cap.texts.size(), 1) << c.xml;
    }
  }
  TXRows rows;
  TXMLLib xml;
  EXPECT_FALSE(LoadFromXML(&rows, &xml, nullptr));
  EXPECT_FALSE(LoadFromXML(&rows, nullptr, xml.Document()));
}

TEST(XMLClasses, SavingRefusedWhileApplicationErrorIsSet) {
  TXAll a;
  TXMLLib xml;
  TXMLNode* root = xml.Document()->AddChild(QStringLiteral("R"));
  SpeicherManager->SetGlobalApplicationError(true);
  EXPECT_FALSE(SaveToXML(&a, &xml, root));
  EXPECT_FALSE(SaveToXML(a.Rows.get(), &xml, root));
  SpeicherManager->SetGlobalApplicationError(false);
  EXPECT_EQ(root->ChildCount(), 0);
  EXPECT_FALSE(SaveStreamableClassToXML(&a, nullptr, root));
  EXPECT_FALSE(LoadStreamableClassFromXML(&a, &xml, nullptr));
}

TEST(XMLClasses, HostileDocumentsAreRefused) {
  QByteArray deep;
  for (int i = 0; i < TXMLLib::MaxDepth + 1; ++i) deep += "<a>";
  for (int i = 0; i < TXMLLib::MaxDepth + 1; ++i) deep += "</a>";
  QByteArray ok;
  for (int i = 0; i < TXMLLib::MaxDepth; ++i) ok += "<a>";
  for (int i = 0; i < TXMLLib::MaxDepth; ++i) ok += "</a>";
  const QByteArray laughs =
      R"(<?xml version="1.0"?><!DOCTYPE r [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]><r>&b;</r>)";
  TXMLLib xml;
  EXPECT_TRUE(xml.LoadFromText(ok));
  for (const QByteArray& bad :
       {deep, laughs, QByteArray("<a><b></a>"), QByteArray(""), QByteArray("<a>\x01</a>")}) {
    EXPECT_FALSE(xml.LoadFromText(bad)) << bad.left(60).constData();
    EXPECT_FALSE(xml.LastError.isEmpty());
    EXPECT_EQ(xml.DocumentElement(), nullptr);
  }
}

TEST(XMLClasses, TextThatXMLCannotHoldIsReported) {
  TXAll a;
  a.Ansi = QByteArray("vor\x01nach");
  TXMLLib xml;
  ASSERT_TRUE(SaveToXML(&a, &xml, xml.Document()->AddChild(QStringLiteral("R"))));
  bool ok = true;
  xml.SaveToText(&ok);
  EXPECT_FALSE(ok);
  QTemporaryDir tmp;
  const QString name = tmp.path() + QStringLiteral("/r.xml");
  EXPECT_FALSE(xml.SaveToFile(name));
  EXPECT_FALSE(QFile::exists(name));
  a.Ansi = "sauber";
  TXMLLib clean;
  ASSERT_TRUE(SaveToXML(&a, &clean, clean.Document()->AddChild(QStringLiteral("R"))));
  ASSERT_TRUE(clean.SaveToFile(name));
  TXMLLib back;
  ASSERT_TRUE(back.LoadFromFile(name));
  const TXMLNode* ansi =
      back.DocumentElement()->ChildNamed(QStringLiteral("TXAll"))->ChildNamed(QStringLiteral("Ansi"));
  ASSERT_NE(ansi, nullptr);
  EXPECT_EQ(ansi->Attribute(QStringLiteral("V")), QStringLiteral("sauber"));
}
