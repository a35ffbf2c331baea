// The vCard reader: fixtures from the RFC 2426 and 6350 examples and from the shapes that
// phones and older mail programs write, each first read by python-vobject and compared field
// by field; then the reader's own line rules.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>
#include <random>

#include "Cp1252.h"
#include "DateUtils.h"
#include "StreamUtils.h"
#include "TestSupport.h"
#include "vCard.h"

namespace {

QString fixture(const char* name) {
  return QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/vcard/") + QLatin1String(name);
}

TvCard read(const QByteArray& text) {
  TvCard card;
  EXPECT_TRUE(card.LoadFromBytes(text)) << card.LastError.toStdString();
  return card;
}

QByteArray crlf(QByteArray s) {
  return s.replace("\n", "\r\n");
}

QJsonArray vobjectCards(const QString& file) {
  QProcess py;
  py.start(QStringLiteral("/usr/bin/python3"),
           {QStringLiteral(VELMORA_SOURCE_DIR "/tests/datamodel/vcard_describe.py"), file});
  EXPECT_TRUE(py.waitForFinished(60000));
  EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  return QJsonDocument::fromJson(py.readAllStandardOutput()).array();
}

}  // namespace

TEST(vCard, FixturesMatchPythonVobject) {
  for (const char* name : {"rfc2426-3.0.vcf", "rfc6350-4.0.vcf", "outlook-2.1-qp.vcf", "phone-3.0-photo.vcf",
                           "data-uri-4.0.vcf"}) {
    SCOPED_TRACE(name);
    const QJsonArray ref = vobjectCards(fixture(name));
    ASSERT_FALSE(ref.isEmpty());
    TvCard card;
    ASSERT_TRUE(card.LoadFromFile(fixture(name))) << card.LastError.toStdString();
    ASSERT_EQ(card.vContacts.Count(), ref.size());
    for (int i = 0; i < ref.size(); ++i) {
      const QJsonObject r = ref[i].toObject();
      const TvContact* c = card.vContacts.GetvContact(i);
      if (r.contains(QLatin1String("fn"))) {
        EXPECT_EQ(c->FullName, r[QLatin1String("fn")].toString());
      }
      if (r.contains(QLatin1String("n"))) {
        const QJsonArray n = r[QLatin1String("n")].toArray();
        EXPECT_EQ(c->LastName, n[0].toString());
        EXPECT_EQ(c->FirstName, n[1].toString());
        EXPECT_EQ(c->MiddleName, n[2].toString());
      }
      if (r.contains(QLatin1String("org"))) {
        EXPECT_EQ(c->Company, r[QLatin1String("org")].toString());
      }
      if (r.contains(QLatin1String("title"))) {
        EXPECT_EQ(c->JobTitle, r[QLatin1String("title")].toString());
      }
      const QJsonArray emails = r[QLatin1String("email")].toArray();
      ASSERT_EQ(c->Emails.Count(), emails.size());
      for (int j = 0; j < emails.size(); ++j)
        EXPECT_EQ(c->Emails.Items(j)->EmailAddress, emails[j].toString());
      const QJsonArray tels = r[QLatin1String("tel")].toArray();
      ASSERT_EQ(c->PhoneNumbers.Count(), tels.size());
      for (int j = 0; j < tels.size(); ++j) {
        // A tel: URI gives the number with its extension (";ext="); its other parameters are
        // not part of it.
        const QString uri = tels[j].toString();
        QString t = uri.section(u';', 0, 0);
        for (const QString& param : uri.split(u';').mid(1))
          if (param.startsWith(QLatin1String("ext="), Qt::CaseInsensitive)) t += u';' + param;
        if (t.startsWith(QLatin1String("tel:"))) t = t.mid(4);
        EXPECT_EQ(c->PhoneNumbers.Items(j)->PhoneNumber, t);
      }
      const QJsonArray adrs = r[QLatin1String("adr")].toArray();
      ASSERT_EQ(c->Addresses.Count(), adrs.size());
      for (int j = 0; j < adrs.size(); ++j) {
        const QJsonArray a = adrs[j].toArray();
        const TvAddress* x = c->Addresses.Items(j);
        const QString ours[] = {x->POBox, x->Number, x->Street, x->City, x->Region, x->PostCode, x->Country};
        for (int k = 0; k < 7; ++k) EXPECT_EQ(ours[k], a[k].toString().trimmed()) << "component " << k;
      }
      if (r.contains(QLatin1String("note"))) {
        QString note = r[QLatin1String("note")].toString();
        note.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        EXPECT_EQ(c->Note.join(u'\n'), note);
      }
      if (r.contains(QLatin1String("url"))) {
        EXPECT_EQ(c->WebsiteURL, r[QLatin1String("url")].toString());
      }
      if (r.contains(QLatin1String("uid"))) {
        EXPECT_EQ(c->ID, r[QLatin1String("uid")].toString().section(u':', -1));
      }
      if (r.contains(QLatin1String("categories"))) {
        QStringList cats;
        for (const auto& v : r[QLatin1String("categories")].toArray()) cats.append(v.toString());
        EXPECT_EQ(c->Categories, cats);
      }
      if (r.contains(QLatin1String("photo"))) {
        EXPECT_EQ(c->Photo().Data.toHex(), r[QLatin1String("photo")].toString().toLatin1());
      } else {
        EXPECT_TRUE(c->Photo().IsEmpty());
      }
    }
  }
}

TEST(vCard, FixtureDetails) {
  TvCard card;
  ASSERT_TRUE(card.LoadFromFile(fixture("outlook-2.1-qp.vcf")));
  const TvContact* c = card.vContacts.GetvContact(0);
  EXPECT_EQ(c->vCardVersion, vv21);
  EXPECT_EQ(c->PhoneNumbers.Items(1)->PhoneType, (TvPhoneTypes{ptVoice, ptCell}));
  EXPECT_TRUE(c->PhoneNumbers.Items(1)->Preferred);
  EXPECT_EQ(c->PhoneNumbers.Items(2)->PhoneType, (TvPhoneTypes{ptFax}));
  EXPECT_EQ(c->PhoneNumbers.Items(2)->FieldType, ftWork);
  EXPECT_EQ(c->Addresses.Items(0)->AddressType, ftWork);
  EXPECT_TRUE(c->Addresses.Items(0)->Preferred);
  EXPECT_EQ(c->Addresses.Items(0)->MailingLabel,
            (QStringList{QStringLiteral("Hauptstraße 5"), QStringLiteral("80331 München"),
                         QStringLiteral("Deutschland")}));
  EXPECT_EQ(c->BirthDay, EncodeDate(1970, 3, 15));
  EXPECT_EQ(c->Updated, EncodeDate(2024, 11, 4) + EncodeTime(8, 30, 15, 0));

  ASSERT_TRUE(card.LoadFromFile(fixture("phone-3.0-photo.vcf")));
  c = card.vContacts.GetvContact(0);
  EXPECT_EQ(c->ProdID, QStringLiteral("-//Example Corp.//Phone Contacts 17.0//EN"));
  EXPECT_TRUE(c->Emails.Items(0)->Preferred);
  EXPECT_EQ(c->Emails.Items(0)->EmailType, ftOther);
  EXPECT_EQ(c->Emails.Items(1)->EmailType, ftHome);
  EXPECT_EQ(c->BirthDay, EncodeDate(1985, 7, 21));
  EXPECT_EQ(c->Updated, EncodeDate(2024, 11, 4) + EncodeTime(8, 30, 15, 0));
  EXPECT_DOUBLE_EQ(c->GeoLocation.Latitude, 52.5163);
  EXPECT_DOUBLE_EQ(c->GeoLocation.Longitude, 13.3777);
  ASSERT_EQ(c->SocialProfile.Count(), 1);
  EXPECT_EQ(c->SocialProfile.Items(0)->Service, QStringLiteral("twitter"));
  EXPECT_EQ(c->SocialProfile.Items(0)->User, QStringLiteral("annalena"));
  EXPECT_EQ(c->SocialProfile.Items(0)->URI, QStringLiteral("http://twitter.com/annalena"));
  EXPECT_EQ(c->Photo().Kind, pkJPEG);
  EXPECT_EQ(c->PhotoType, itJPEG);
  EXPECT_EQ(c->PhotoEncoding, feInternalBase64);
  EXPECT_EQ(Base64Decode(c->GetPhotoStr()), c->Photo().Data);

  ASSERT_TRUE(card.LoadFromFile(fixture("rfc6350-4.0.vcf")));
  c = card.vContacts.GetvContact(0);
  EXPECT_EQ(c->vCardVersion, vv40);
  EXPECT_EQ(c->BirthDay, 0.0);  // --0203: no year
  EXPECT_DOUBLE_EQ(c->GeoLocation.Latitude, 46.772673);
  EXPECT_DOUBLE_EQ(c->GeoLocation.Longitude, -71.282945);
  EXPECT_EQ(c->PhoneNumbers.Items(0)->PhoneType, (TvPhoneTypes{ptVoice}));
  EXPECT_TRUE(c->PhoneNumbers.Items(0)->Preferred);
  EXPECT_EQ(c->PhoneNumbers.Items(1)->PhoneType, (TvPhoneTypes{ptText, ptVoice, ptCell, ptVideo}));

  ASSERT_TRUE(card.LoadFromFile(fixture("data-uri-4.0.vcf")));
  c = card.vContacts.GetvContact(0);
  EXPECT_EQ(c->Photo().Kind, pkPNG);
  EXPECT_EQ(c->PhotoType, itPNG);
  EXPECT_EQ(c->Addresses.Items(0)->MailingLabel,
            (QStringList{QStringLiteral("Am Ring 3"), QStringLiteral("Köln")}));
  EXPECT_EQ(c->Addresses.Items(0)->AddressType, ftHome);
}

TEST(vCard, CardsAndNames) {
  TvCard card =
      read(crlf("begin:vcard\nVERSION:3.0\nN:Eins;Anna;Maria;Dr.;MBA\nfn:Klein\nEND:VCARD\n"
                "BEGIN : VCARD\nN:OhneSemikolon\nFN:Zwei\nEND:VCARD\n"
                "BEGIN:VCARD\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=FCrgen\n"
                "FN;ENCODING=QUOTED-PRINTABLE:J=FCrgen M=FCller\nORG:Firma;Abteilung\nEND:VCARD\n"));
  ASSERT_EQ(card.vContacts.Count(), 3);
  const TvContact* a = card.vContacts.GetvContact(0);
  EXPECT_EQ(a->LastName, QStringLiteral("Eins"));
  EXPECT_EQ(a->FirstName, QStringLiteral("Anna"));
  EXPECT_EQ(a->MiddleName, QStringLiteral("Maria"));
  EXPECT_TRUE(a->NamePrefix.isEmpty());
  EXPECT_TRUE(a->NameSuffix.isEmpty());
  EXPECT_TRUE(a->FullName.isEmpty());  // "fn:" in small letters is not read
  const TvContact* b = card.vContacts.GetvContact(1);
  EXPECT_TRUE(b->LastName.isEmpty());
  EXPECT_EQ(b->FullName, QStringLiteral("Zwei"));
  EXPECT_EQ(b->vCardVersion, vv30);  // the default without a VERSION line
  const TvContact* c = card.vContacts.GetvContact(2);
  EXPECT_EQ(c->LastName, QStringLiteral("Müller"));   // UTF-8 bytes as declared
  EXPECT_EQ(c->FirstName, QStringLiteral("Jürgen"));  // FC is no UTF-8: the system code page
  EXPECT_EQ(c->FullName, QStringLiteral("Jürgen Müller"));
  EXPECT_EQ(c->Company, QStringLiteral("Firma"));
}

TEST(vCard, PhonesEmailsAddresses) {
  TvCard card =
      read(crlf("BEGIN:VCARD\nVERSION:2.1\n"
                "TEL;TYPE=CELL,VOICE:1\nTEL;TYPE=TEXTPHONE:2\n"
                "EMAIL;TYPE=INTERNET;TYPE=PREF:a@b.de\n"
                "ADR;HOME:Fach;Zusatz;Weg 1;Ort;Land;12345;DE\n"
                "ADR;WORK:Fach;Zusatz;Weg 1;Ort;Land;12345;DE;\n"
                "ADR:;;Weg\\, 2;Ort\n"
                "END:VCARD\n"));
  const TvContact* c = card.vContacts.GetvContact(0);
  EXPECT_EQ(c->PhoneNumbers.Items(0)->PhoneType, (TvPhoneTypes{ptVoice, ptCell}));
  EXPECT_EQ(c->PhoneNumbers.Items(1)->PhoneType, (TvPhoneTypes{ptText, ptTextPhone}));
  EXPECT_TRUE(c->Emails.Items(0)->Preferred);
  EXPECT_EQ(c->Emails.Items(0)->EmailType, ftOther);
  for (int i = 0; i < 2; ++i) {
    const TvAddress* a = c->Addresses.Items(i);
    EXPECT_EQ(QStringList({a->POBox, a->Number, a->Street, a->City, a->Region, a->PostCode, a->Country}),
              QStringList({"Fach", "Zusatz", "Weg 1", "Ort", "Land", "12345", "DE"}));
  }
  EXPECT_EQ(c->Addresses.Items(0)->AddressType, ftHome);
  EXPECT_EQ(c->Addresses.Items(1)->AddressType, ftWork);
  EXPECT_EQ(c->Addresses.Items(2)->Street, QStringLiteral("Weg, 2"));
  EXPECT_TRUE(c->Addresses.Items(2)->Country.isEmpty());
}

TEST(vCard, OtherFields) {
  TvCard card =
      read(crlf("BEGIN:VCARD\nVERSION:3.0\nUID:urn:uuid:ABC-1\nNICKNAME:Nicki\nROLE:Chefin\nSOURCE:ldap://x\n"
                "SORT-STRING:Mueller\nTIMEZONE:Europe/Berlin\nURL:http://example.com/a\n"
                "CATEGORIES:Eins,\"Zwei, mit Komma\",\"Drei \"\"zitiert\"\"\"\n"
                "NOTE:Zeile 1\\nZeile 2; mit Semikolon\n"
                "END:VCARD\n"));
  const TvContact* c = card.vContacts.GetvContact(0);
  EXPECT_EQ(c->ID, QStringLiteral("ABC-1"));
  EXPECT_EQ(c->NickName, QStringLiteral("Nicki"));
  EXPECT_EQ(c->Profession, QStringLiteral("Chefin"));
  EXPECT_EQ(c->Source, QStringLiteral("ldap://x"));
  EXPECT_EQ(c->SortString, QStringLiteral("Mueller"));
  EXPECT_EQ(c->TimeZone, QStringLiteral("Europe/Berlin"));
  EXPECT_EQ(c->WebsiteURL, QStringLiteral("http://example.com/a"));
  EXPECT_EQ(c->Categories, (QStringList{"Eins", "Zwei, mit Komma", "Drei \"zitiert\""}));
  EXPECT_EQ(c->Note, (QStringList{"Zeile 1", "Zeile 2; mit Semikolon"}));
}

TEST(vCard, Photos) {
  QByteArray jpeg("\xFF\xD8\xFF\xE0", 4);
  jpeg += QByteArray(60, 'x');
  const QByteArray b64 = jpeg.toBase64();
  // Base64 lines starting with a blank, then an unknown property that must not be taken in.
  TvCard card = read(crlf("BEGIN:VCARD\nVERSION:2.1\nPHOTO;ENCODING=BASE64;TYPE=GIF:\n " + b64.left(30) +
                          "\n " + b64.mid(30) +
                          "\nX-FOO:bar\nEND:VCARD\n"
                          "BEGIN:VCARD\nVERSION:3.0\nPHOTO;VALUE=URI:http://www.example.com/pho\ntos/a.jpg\n"
                          "FN:Bild\nEND:VCARD\n"
                          "BEGIN:VCARD\nPHOTO;ENCODING=b;TYPE=PNG:AAAA\nEND:VCARD\n"));
  ASSERT_EQ(card.vContacts.Count(), 3);
  const TvContact* a = card.vContacts.GetvContact(0);
  EXPECT_EQ(a->Photo().Data, jpeg);
  EXPECT_EQ(a->Photo().Kind, pkJPEG);
  EXPECT_EQ(a->PhotoType, itJPEG);  // the picture's own kind wins over the parameter
  const TvContact* b = card.vContacts.GetvContact(1);
  EXPECT_EQ(b->PhotoEncoding, feExternalURL);
  EXPECT_EQ(b->PhotoURL, QStringLiteral("http://www.example.com/photos/a.jpg"));
  EXPECT_EQ(b->FullName, QStringLiteral("Bild"));
  EXPECT_TRUE(b->Photo().IsEmpty());
  const TvContact* c = card.vContacts.GetvContact(2);
  EXPECT_TRUE(c->Photo().IsEmpty());  // fewer than 44 bytes
  EXPECT_EQ(c->PhotoType, itPNG);

  // Version 2.1 as older programs write it: Base64 lines without indentation, ended by an
  // empty line.
  TvCard plain = read(crlf("BEGIN:VCARD\nVERSION:2.1\nPHOTO;ENCODING=BASE64;TYPE=JPEG:\n" + b64.left(40) +
                           "\n" + b64.mid(40) + "\n\nTEL;CELL:0171\nEND:VCARD\n"));
  EXPECT_EQ(plain.vContacts.Items(0)->Photo().Data, jpeg);
  EXPECT_EQ(plain.vContacts.Items(0)->PhoneNumbers.Count(), 1);

  // Inserting keeps the earlier contacts and decodes only the new photos.
  card.vContacts.Items(1)->SetPhotoStr(b64);
  ASSERT_TRUE(card.InsertFromBytes("BEGIN:VCARD\r\nFN:Neu\r\nEND:VCARD\r\n"));
  EXPECT_EQ(card.vContacts.Count(), 4);
  EXPECT_TRUE(card.vContacts.Items(1)->Photo().IsEmpty());
}

TEST(vCard, ConversionErrorsStopAtTheLine) {
  struct Case {
    const char* line;
    bool ok;
  } cases[] = {
      {"BDAY:1996-04-15", true},
      {"BDAY:19960415", true},
      {"BDAY:gestern", false},
      {"BDAY:19961345", false},
      {"REV:1995-10-31T22:27:10Z", true},
      {"REV:zu spät", false},
      {"GEO:37.386013;-122.082932", true},
      {"GEO:nord;süd", false},
      {"GEO:37.38", false},
  };
  for (const Case& c : cases) {
    TvCard card;
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg += QByteArray(50, 'y');
    const QByteArray text =
        crlf("BEGIN:VCARD\nFN:Erste\nPHOTO;ENCODING=b:" + jpeg.toBase64() + "\nEND:VCARD\nBEGIN:VCARD\n" +
             QByteArray(c.line) + "\nFN:Zweite\nEND:VCARD\n");
    EXPECT_EQ(card.LoadFromBytes(text), c.ok) << c.line;
    ASSERT_EQ(card.vContacts.Count(), 2) << c.line;
    EXPECT_EQ(card.vContacts.Items(1)->FullName.isEmpty(), !c.ok) << c.line;
    EXPECT_EQ(card.vContacts.Items(0)->Photo().IsEmpty(), !c.ok) << c.line;
    EXPECT_EQ(card.LastError.isEmpty(), c.ok) << c.line;
  }
}

TEST(vCard, Encodings) {
  const QString text = QStringLiteral("BEGIN:VCARD\r\nFN:Jürgen Weiß €\r\nEND:VCARD\r\n");
  QStringEncoder le(QStringEncoder::Utf16LE);
  QStringEncoder be(QStringEncoder::Utf16BE);
  const QByteArray inputs[] = {
      QByteArray("\xEF\xBB\xBF") + text.toUtf8(),
      QByteArray("\xFF\xFE") + QByteArray(le(text)),
      QByteArray("\xFE\xFF") + QByteArray(be(text)),
      platform::toCp1252(text),
  };
  for (const QByteArray& in : inputs) {
    TvCard card = read(in);
    ASSERT_EQ(card.vContacts.Count(), 1);
    EXPECT_EQ(card.vContacts.Items(0)->FullName, QStringLiteral("Jürgen Weiß €"));
  }
}

TEST(vCard, BoundedInput) {
  TvCard card;
  QByteArray big = "BEGIN:VCARD\r\nNOTE:";
  big += QByteArray(TvCard::MaxvCardBytes, 'a');
  EXPECT_FALSE(card.LoadFromBytes(big));
  EXPECT_EQ(card.vContacts.Count(), 0);
  EXPECT_FALSE(card.LastError.isEmpty());
  EXPECT_FALSE(card.LoadFromFile(QStringLiteral("/nonexistent/x.vcf")));
  // Lines that are nothing but folds, escapes and separators read without harm.
  QByteArray odd = "BEGIN:VCARD\r\nN:";
  for (int i = 0; i < 2000; ++i) odd += ";\r\n ";
  odd += "\r\nADR;ENCODING=QUOTED-PRINTABLE:=\r\n=\r\n=";
  EXPECT_TRUE(card.LoadFromBytes(odd));
}

TEST(vCard, Base64) {
  EXPECT_EQ(Base64Decode("SGFsbG8="), QByteArray("Hallo"));
  EXPECT_EQ(Base64Decode("SGFs bG8="), QByteArray("Hal"));  // stops at the blank
  EXPECT_EQ(Base64Decode("SGFsbG8"), QByteArray("Hallo"));  // no fill: the surplus bits are dropped
  EXPECT_EQ(Base64Encode(QByteArray("\xFF\x00\x10", 3)), QByteArray("/wAQ"));
  EXPECT_EQ(Base64Encode("Hallo"), QByteArray("SGFsbG8="));
}

TEST(vCard, QuotedPrintableAndLineEscapes) {
  EXPECT_EQ(DecodeQuotedPrintable(QStringLiteral("M=FCller")), QStringLiteral("Müller"));
  EXPECT_EQ(DecodeQuotedPrintable(QStringLiteral("M=C3=BCller")), QStringLiteral("Müller"));
  EXPECT_EQ(DecodeQuotedPrintable(QStringLiteral("M=C3=BCller"), "ISO-8859-1"), QStringLiteral("MÃ¼ller"));
  EXPECT_EQ(DecodeQuotedPrintable(QStringLiteral("a=XYb")),
            QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
  EXPECT_EQ(DecodeQuotedPrintable(QStringLiteral("ab=4")), QStringLiteral("ab4"));
  EXPECT_EQ(DecodeLineEscapes(QStringLiteral("a=0D=0Ab=3D3D")), QStringLiteral("a\r\nb=3D"));
}

TEST(vCard, MutatedInputNeverBreaksTheReader) {
  // Damaged copies of every fixture: flipped bytes, cut-off ends, repeated pieces. Each read
  // either succeeds or reports an error; none may crash or grow without bound.
  std::mt19937 rng(20261217);
  for (const char* name : {"rfc2426-3.0.vcf", "rfc6350-4.0.vcf", "outlook-2.1-qp.vcf", "phone-3.0-photo.vcf",
                           "data-uri-4.0.vcf"}) {
    const QByteArray original = testsupport::readFile(fixture(name));
    ASSERT_FALSE(original.isEmpty());
    for (int round = 0; round < 300; ++round) {
      QByteArray data = original;
      const int edits = 1 + int(rng() % 8);
      for (int e = 0; e < edits && !data.isEmpty(); ++e) {
        const qsizetype at = qsizetype(rng() % quint32(data.size()));
        switch (rng() % 4) {
          case 0:
            data[at] = char(rng() & 0xFF);
            break;
          case 1:
            data.truncate(at);
            break;
          case 2:
            data.insert(at, data.mid(at, qsizetype(rng() % 64)));
            break;
          default:
            data.insert(at, QByteArray(";:=\\\"\r\n ").mid(qsizetype(rng() % 9), 1));
            break;
        }
      }
      TvCard card;
      const bool ok = card.LoadFromBytes(data);
      EXPECT_EQ(ok, card.LastError.isEmpty());
      EXPECT_LE(card.vContacts.Count(), 64);
    }
  }
}
