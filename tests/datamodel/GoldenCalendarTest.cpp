// The iCalendar and vCard readers on the samples of tests/data/ical and tests/data/vcard:
// one test per file, checked against the reading written beside it (see
// tests/data/README.md for the fields). Calendar times are read as local times of
// Europe/Berlin, so the readings do not depend on the machine's zone.
#include <gtest/gtest.h>

#include <QHash>

#include "DateUtils.h"
#include "GoldenFiles.h"
#include "TestSupport.h"
#include "VCalendarTblUtils.h"
#include "ZoneScope.h"
#include "vCard.h"

using testsupport::GoldenFile;
using testsupport::GoldenReading;

namespace {

QString day(double x) {
  return x > 0 ? DateTimeToText("dd.mm.yyyy hh:nn", x) : QString();
}

QString text(const QByteArray& bytes) {
  return QString::fromUtf8(bytes);
}

QString firstLine(const QString& value) {
  for (const QString& line : value.split(u'\n')) {
    const QString t = line.trimmed();
    if (!t.isEmpty()) return t;
  }
  return QString();
}

// "VCALENDAR(VTIMEZONE(STANDARD,DAYLIGHT),VEVENT)".
QString outline(const TVBlock* b) {
  QString out = text(b->ItemValue());
  if (b->VBlocks().Count() == 0) return out;
  QStringList inner;
  for (int i = 0; i < b->VBlocks().Count(); ++i) inner << outline(b->VBlocks().GetItem(i));
  return out + u'(' + inner.join(u',') + u')';
}

// How the start is to be read: its zone, UTC, a date without a time, or floating.
QString startZone(const TVBlock* b) {
  const TVBlockItem* item = b->VBlockItems().VBlockItemOfName("DTSTART");
  if (!item) return QString();
  QByteArray zone = item->NameParameters().ValueOfName("TZID");
  if (zone.size() >= 2 && zone.startsWith('"') && zone.endsWith('"')) zone = zone.mid(1, zone.size() - 2);
  if (!zone.isEmpty()) return text(zone);
  if (item->NameParameters().ValueOfName("VALUE").toUpper() == "DATE") return QStringLiteral("date");
  return item->ValueParameters().FirstValue().endsWith('Z') ? QStringLiteral("UTC")
                                                            : QStringLiteral("floating");
}

QString lineValues(const TVBlock* b, const char* name) {
  QStringList all;
  for (int i = 0; i < b->VBlockItems().Count(); ++i) {
    const TVBlockItem* item = b->VBlockItems().GetItem(i);
    if (item->Name().toUpper() == name) all << text(item->ValueParas());
  }
  return all.join(u',');
}

GoldenReading readCalendar(const QByteArray& bytes) {
  TVCalendar cal;
  GoldenReading out;
  if (!cal.Load(bytes)) out.add(QStringLiteral("error"), cal.LastError);
  const TVBlock* root = cal.RootBlock();
  if (!root) return out;
  out.add(QStringLiteral("version"), text(cal.VERSION()));
  out.addIfSet(QStringLiteral("prodid"), text(cal.PRODID()));
  out.addIfSet(QStringLiteral("method"), text(cal.METHODValue()));
  out.add(QStringLiteral("blocks"), outline(root));

  QHash<QString, int> counts;
  for (int i = 0; i < root->VBlocks().Count(); ++i) {
    const TVBlock* b = root->VBlocks().GetItem(i);
    const QString kind = text(b->ItemValue());
    if (kind == QLatin1String("VTIMEZONE")) continue;
    const QString key = kind + u' ' + QString::number(++counts[kind]) + u' ';
    out.addIfSet(key + QStringLiteral("uid"), text(b->GetUId()));
    out.addIfSet(key + QStringLiteral("summary"), text(b->GetSummery()));
    out.addIfSet(key + QStringLiteral("start"), day(b->GetStartDateTime()));
    out.addIfSet(key + QStringLiteral("start zone"), startZone(b));
    out.addIfSet(key + QStringLiteral("end"), day(b->GetEndDateTime()));
    out.addIfSet(key + QStringLiteral("rrule"), lineValues(b, "RRULE"));
    out.addIfSet(key + QStringLiteral("exdate"), lineValues(b, "EXDATE"));
    out.addIfSet(key + QStringLiteral("recurrence-id"), lineValues(b, "RECURRENCE-ID"));
  }

  // What the calendar tells of its (first) event.
  out.addIfSet(QStringLiteral("organizer"), text(cal.ORGANIZER(true)));
  const TVBlock* event = cal.VBlockOfValue("VEVENT");
  int attendee = 0;
  for (int i = 0; event && i < event->VBlockItems().Count(); ++i) {
    const TVBlockItem* item = event->VBlockItems().GetItem(i);
    if (item->Name().toUpper() != "ATTENDEE") continue;
    const QString key = QStringLiteral("attendee %1").arg(++attendee);
    out.add(key, text(TVCalendar::AttendeeFullName(item, true)));
    out.addIfSet(key + QStringLiteral(" answer"), text(item->NameParameters().ValueOfName("PARTSTAT")));
  }
  out.addIfSet(QStringLiteral("location"), text(cal.LOCATION()));
  out.addIfSet(QStringLiteral("description"), firstLine(text(cal.DESCRIPTION())));
  out.addIfSet(QStringLiteral("categories"), text(cal.CATEGORIES()));
  out.addIfSet(QStringLiteral("class"), text(cal.CLASSS()));
  out.addIfSet(QStringLiteral("sequence"), text(cal.SEQUENCE()));
  return out;
}

const char* const kPictureKinds[] = {"none", "TIFF", "BMP", "JPEG", "PNG", "WMF", "EMF", "GIF", "ICO"};

QString fieldType(TvFieldType t) {
  return t == ftHome   ? QStringLiteral("home")
         : t == ftWork ? QStringLiteral("work")
                       : QStringLiteral("other");
}

GoldenReading readCards(const QString& file) {
  TvCard card;
  GoldenReading out;
  if (!card.LoadFromFile(file)) out.add(QStringLiteral("error"), card.LastError);
  out.add(QStringLiteral("cards"), QString::number(card.vContacts.Count()));
  static const char* const versions[] = {"none", "2.1", "3.0", "4.0"};
  for (int i = 0; i < card.vContacts.Count(); ++i) {
    const TvContact* c = card.vContacts.GetvContact(i);
    const QString key = QStringLiteral("%1 ").arg(i + 1);
    out.add(key + QStringLiteral("version"), QString::fromLatin1(versions[c->vCardVersion]));
    out.addIfSet(key + QStringLiteral("name"), c->FullName);
    out.addIfSet(key + QStringLiteral("first"), c->FirstName);
    out.addIfSet(key + QStringLiteral("last"), c->LastName);
    out.addIfSet(key + QStringLiteral("company"), c->Company);
    out.addIfSet(key + QStringLiteral("title"), c->JobTitle);
    if (c->BirthDay > 0) out.add(key + QStringLiteral("birthday"), DateTimeToText("dd.mm.yyyy", c->BirthDay));
    for (int k = 0; k < c->Emails.Count(); ++k) {
      const TvEmail* e = c->Emails.GetvEmail(k);
      out.add(key + QStringLiteral("email %1").arg(k + 1),
              e->EmailAddress + u' ' + fieldType(e->EmailType) +
                  (e->Preferred ? QStringLiteral(" pref") : QString()));
    }
    for (int k = 0; k < c->PhoneNumbers.Count(); ++k) {
      const TvPhone* p = c->PhoneNumbers.GetvPhone(k);
      static const char* const names[] = {"text", "voice", "fax", "cell", "video", "pager", "textphone"};
      QStringList kinds;
      for (int t = ptText; t <= ptTextPhone; ++t)
        if (p->PhoneType.Contains(TvPhoneType(t))) kinds << QLatin1String(names[t]);
      out.add(key + QStringLiteral("phone %1").arg(k + 1),
              p->PhoneNumber + u' ' + fieldType(p->FieldType) +
                  (kinds.isEmpty() ? QString() : u' ' + kinds.join(u',')) +
                  (p->Preferred ? QStringLiteral(" pref") : QString()));
    }
    for (int k = 0; k < c->Addresses.Count(); ++k) {
      const TvAddress* a = c->Addresses.GetvAddress(k);
      QStringList parts;
      for (const QString& part : {a->Street, a->PostCode + u' ' + a->City, a->Country})
        if (!part.trimmed().isEmpty()) parts << part.trimmed();
      out.add(key + QStringLiteral("address %1").arg(k + 1),
              parts.join(QStringLiteral(", ")) + u' ' + fieldType(a->AddressType) +
                  (a->Preferred ? QStringLiteral(" pref") : QString()));
    }
    out.addIfSet(key + QStringLiteral("categories"), c->Categories.join(u','));
    out.addIfSet(key + QStringLiteral("url"), c->WebsiteURL);
    out.addIfSet(key + QStringLiteral("note"), firstLine(c->Note.join(u'\n')));
    if (!c->Photo().IsEmpty())
      out.add(key + QStringLiteral("photo"), QStringLiteral("%1 %2 bytes")
                                                 .arg(QLatin1String(kPictureKinds[c->Photo().Kind]))
                                                 .arg(c->Photo().Data.size()));
    out.addIfSet(key + QStringLiteral("photo url"), c->PhotoURL);
  }
  return out;
}

class GoldenCalendar : public ::testing::TestWithParam<GoldenFile> {};
class GoldenVCard : public ::testing::TestWithParam<GoldenFile> {};

}  // namespace

TEST_P(GoldenCalendar, ReadsAsItsRefSays) {
  const GoldenFile& f = GetParam();
  testsupport::ZoneScope berlin("Europe/Berlin");
  testsupport::checkGolden(f, readCalendar(testsupport::readFile(f.path)));
}

TEST_P(GoldenVCard, ReadsAsItsRefSays) {
  const GoldenFile& f = GetParam();
  testsupport::checkGolden(f, readCards(f.path));
}

INSTANTIATE_TEST_SUITE_P(Samples, GoldenCalendar,
                         ::testing::ValuesIn(testsupport::goldenFiles("ical", {".ics"})),
                         testsupport::goldenTestName);
INSTANTIATE_TEST_SUITE_P(Samples, GoldenVCard,
                         ::testing::ValuesIn(testsupport::goldenFiles("vcard", {".vcf"})),
                         testsupport::goldenTestName);
