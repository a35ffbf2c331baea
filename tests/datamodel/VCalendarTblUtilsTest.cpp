// iCalendar tree, reader and writer: the reading rules on small texts, folding and escaping,
// hostile input, the tree of every sample file against python-icalendar's, and every text we
// write read back by python-icalendar and by libical.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <random>
#include <thread>

#include "DateUtils.h"
#include "LibIcal.h"
#include "TestSupport.h"
#include "VCalendarTblUtils.h"
#include "ZoneScope.h"

namespace {

// Test texts are written with bare "\n" and turned into iCalendar line ends here. A text that
// already holds "\r\n" must not go through it, because it would come out as "\r\r\n".
QByteArray crlf(const char* text) {
  return QByteArray(text).replace("\n", "\r\n");
}

// The result is used without a null check, so call it only on a calendar that has read a text with
// a VEVENT.
TVBlock* event(TVCalendar& c) {
  return c.VBlockOfValue("VEVENT");
}

}  // namespace

TEST(VCalendarReader, LineEndsAndUnfolding) {
  // One blank or tab after a line end marks a fold and is dropped with the line end. The second
  // line starts with two blanks, so one survives as the space before "und"; the third starts with
  // a single tab, so "weiter" and "und" run together.
  const char* lf =
      "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nDESCRIPTION:erste Zeile\n  und weiter\n\tund Tab\n"
      "SUMMARY:Treffen\nEND:VEVENT\nEND:VCALENDAR\n";
  // The same text with LF, CRLF and bare CR line ends must give the same tree.
  for (const QByteArray& text : {QByteArray(lf), crlf(lf), QByteArray(lf).replace('\n', '\r')}) {
    TVCalendar c;
    ASSERT_TRUE(c.Load(text));
    EXPECT_EQ(c.RootBlock()->ItemName(), "BEGIN");
    EXPECT_EQ(c.RootBlock()->ItemValue(), "VCALENDAR");
    EXPECT_EQ(c.VERSION(), "2.0");
    EXPECT_EQ(c.DESCRIPTION(), "erste Zeile und weiterund Tab");
    EXPECT_EQ(c.SUMMARY(), "Treffen");
    // Four physical lines make two items, since the folded lines belong to DESCRIPTION and do not
    // count by themselves.
    EXPECT_EQ(event(c)->VBlockItems().Count(), 2);
  }
}

TEST(VCalendarReader, ParametersQuotesAndValueParts) {
  TVCalendar c;
  // The quoted CN holds a comma and a colon, so the reader must skip quoted text when it looks for
  // the colon that ends the name part. Each other line covers one more splitting or unescaping
  // rule checked below.
  ASSERT_TRUE(
      c.Load(crlf("BEGIN:VCALENDAR\nBEGIN:VEVENT\n"
                  "ATTENDEE;CN=\"Müller, Hans: Chef\";RSVP=TRUE:mailto:hans@example.org\n"
                  "ORGANIZER;CN=Anna \"A\" Berg:MAILTO:anna@example.org\n"
                  "RRULE:FREQ=WEEKLY;COUNT=10;BYDAY=MO,WE\n"
                  "SUMMARY:Essen\\; Trinken\\, Reden\n"
                  "LOCATION:Raum \\\"7\\\"\n"
                  "DESCRIPTION:a\\nb\\\\c\n"
                  "DTSTART;TZID=Europe/Berlin:20240105T093000\n"
                  "DTEND;VALUE=DATE:20240106\n"
                  "begin:VTODO\n"
                  "END:VEVENT\nEND:VCALENDAR\n")));
  const TVBlockItem* att = c.VBlockItemOfEvent("ATTENDEE");
  ASSERT_TRUE(att);
  EXPECT_EQ(att->ItemName(), "ATTENDEE");
  ASSERT_EQ(att->NameParameters().Count(), 2);
  // Parameter names are found whatever their case, and the stored value keeps its quotes.
  // AttendeeFullName is what takes them off.
  EXPECT_EQ(att->NameParameters().ValueOfName("cn"), "\"Müller, Hans: Chef\"");
  ASSERT_EQ(att->ValueParameters().Count(), 1);
  EXPECT_EQ(att->ValueParameters().GetEmailAddress(), "hans@example.org");
  EXPECT_EQ(TVCalendar::AttendeeFullName(att, true), "Müller, Hans: Chef <hans@example.org>");
  // With false the result is for HTML: the blank and the angle brackets around the address come
  // out as numeric character references.
  EXPECT_EQ(TVCalendar::AttendeeFullName(att, false), "Müller, Hans: Chef&#32;&#60;hans@example.org&#62;");
  // Quotes in the middle of an unquoted name are dropped as well, and the mailto prefix is
  // recognised in upper case.
  EXPECT_EQ(c.ORGANIZER(true), "Anna A Berg <anna@example.org>");
  EXPECT_TRUE(c.HasAttendees());

  const TVBlockItem* rule = c.VBlockItemOfEvent("RRULE");
  // A value splits at semicolons only. The comma in BYDAY=MO,WE stays inside its part, which gives
  // three parts and not four.
  ASSERT_EQ(rule->ValueParameters().Count(), 3);
  EXPECT_EQ(rule->ValueParameters().FirstValue(), "WEEKLY");
  EXPECT_EQ(rule->ValueParameters().ValueOfName("BYDAY"), "MO,WE");
  // Escaped separators do not split: the whole text survives.
  EXPECT_EQ(c.VBlockItemOfEvent("SUMMARY")->ValueParameters().Count(), 1);
  EXPECT_EQ(c.SUMMARY(), "Essen; Trinken, Reden");
  EXPECT_EQ(c.LOCATION(), "Raum 7");
  // DESCRIPTION() turns an escaped "\n" into CR LF, whereas VCalendarUnescapeText gives a single
  // LF.
  EXPECT_EQ(c.DESCRIPTION(), "a\r\nb\\c");
  EXPECT_EQ(c.VBlockItemOfEvent("DTSTART")->NameParameters().ValueOfName("TZID"), "Europe/Berlin");
  EXPECT_DOUBLE_EQ(c.DTEND(), EncodeDate(2024, 1, 6));
  // Only upper-case BEGIN opens a block.
  EXPECT_TRUE(event(c)->VBlockItems().VBlockItemOfName("begin"));
  // Because the lower-case line opened no block, the END:VEVENT after it closes the event itself.
  EXPECT_EQ(event(c)->VBlocks().Count(), 0);
}

// Times are read as local times: "Z" is UTC, a TZID names the zone (IANA, or the Windows
// names some programs write); a floating time, an unknown zone and a date stay as they are.
TEST(VCalendarReader, ZonedTimesBecomeLocalTimes) {
  // The expected values hold only while New York is the local zone, whatever the machine is set
  // to: five hours behind UTC in January, four in July.
  testsupport::ZoneScope zone("America/New_York");
  const double jan5 = EncodeDate(2024, 1, 5);
  // Each row is one DTSTART line and the local time it must give, in days with the time as a
  // fraction. Berlin 09:30 in January is 08:30 UTC and so 03:30 in New York; Tokyo 09:30 is 00:30
  // UTC and so 19:30 on the day before, hence the "- 1".
  const struct {
    const char* line;
    double local;
  } rows[] = {
      {"DTSTART:20240105T093000Z", jan5 + EncodeTime(4, 30, 0, 0)},
      {"DTSTART;TZID=Europe/Berlin:20240105T093000", jan5 + EncodeTime(3, 30, 0, 0)},
      {"DTSTART;TZID=\"Europe/Berlin\":20240105T093000", jan5 + EncodeTime(3, 30, 0, 0)},
      {"DTSTART;TZID=W. Europe Standard Time:20240105T093000", jan5 + EncodeTime(3, 30, 0, 0)},
      {"DTSTART;TZID=Asia/Tokyo:20240105T093000", jan5 - 1 + EncodeTime(19, 30, 0, 0)},
      // Summer time on both sides: Berlin +2, New York -4.
      {"DTSTART;TZID=Europe/Berlin:20240705T093000", EncodeDate(2024, 7, 5) + EncodeTime(3, 30, 0, 0)},
      {"DTSTART:20240105T093000", jan5 + EncodeTime(9, 30, 0, 0)},
      {"DTSTART;TZID=Nirgendwo/Stadt:20240105T093000", jan5 + EncodeTime(9, 30, 0, 0)},
      {"DTSTART;VALUE=DATE:20240105", jan5},
  };
  for (const auto& r : rows) {
    TVCalendar c;
    ASSERT_TRUE(c.Load(QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n") + r.line +
                       "\r\nDTEND:20240105T100000Z\r\nDTSTAMP:20240104T230000Z\r\nCREATED:20240104T"
                       "220000Z\r\nLAST-MODIFIED:20240104T210000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
    // The tolerance of 1e-7 days is about 9 milliseconds, enough for rounding in the day fractions
    // but far below a second.
    EXPECT_NEAR(c.DTSTART(), r.local, 1e-7) << r.line;
    EXPECT_NEAR(event(c)->GetStartDateTime(), r.local, 1e-7) << r.line;
    EXPECT_NEAR(c.DTEND(), jan5 + EncodeTime(5, 0, 0, 0), 1e-7);
    // 23:00 UTC on 4 January is 18:00 in New York on the same day, written here as 5 January plus
    // 18 hours minus one day. The two checks below work the same way.
    EXPECT_NEAR(c.DTSTAMP(), jan5 + EncodeTime(18, 0, 0, 0) - 1, 1e-7);
    EXPECT_NEAR(c.CREATED(), jan5 + EncodeTime(17, 0, 0, 0) - 1, 1e-7);
    EXPECT_NEAR(c.LASTMODIFIED(), jan5 + EncodeTime(16, 0, 0, 0) - 1, 1e-7);
  }
}

TEST(VCalendarReader, EndClosesAnyBlockAndLaterLinesAreIgnored) {
  TVCalendar c;
  // END:VTODO closes the open VEVENT although the names differ, so X-A lands in the calendar
  // block. END:VCALENDAR then closes the root, and X-B has no block left to go to.
  ASSERT_TRUE(c.Load("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nEND:VTODO\r\nX-A:1\r\nEND:VCALENDAR\r\nX-B:2\r\n"));
  EXPECT_EQ(event(c)->VBlockItems().Count(), 0);
  EXPECT_EQ(c.RootBlock()->VBlockItems().VBlockItemOfName("X-A")->ValueParameters().FirstValue(), "1");
  EXPECT_EQ(c.RootBlock()->VBlockItems().VBlockItemOfName("X-B"), nullptr);
}

TEST(VCalendarReader, EmptyTextKeepsTheTree) {
  TVCalendar c;
  ASSERT_TRUE(c.Load("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"));
  // A text without any content counts as a successful read and does not clear what an earlier Load
  // built, so the one root block is still there at the end.
  EXPECT_TRUE(c.Load(QByteArray()));
  EXPECT_TRUE(c.Load("\r\n\r\n"));
  EXPECT_EQ(c.VBlocks().Count(), 1);
}

TEST(VCalendarReader, HostileInputIsBounded) {
  struct Case {
    const char* what;
    QByteArray text;
  };
  QByteArray deep = "BEGIN:VCALENDAR\r\n";
  for (int i = 0; i < 100000; ++i) deep += "BEGIN:X\r\n";
  // Each physical line is only about half the limit long. Joined, the four halves come to about
  // twice the limit, so the check has to look at the unfolded length and not at single lines.
  QByteArray longLine = "BEGIN:VCALENDAR\r\nX-A:" + QByteArray(VCalendarMaxLineLength / 2, 'a') + "\r\n";
  for (int i = 0; i < 3; ++i) longLine += ' ' + QByteArray(VCalendarMaxLineLength / 2, 'b') + "\r\n";
  QByteArray params = "BEGIN:VCALENDAR\r\nX-A";
  for (int i = 0; i < 1000; ++i) params += ";P=1";
  params += ":x\r\n";
  // Each case goes over one limit; the last is a single byte over the maximum text size.
  const Case cases[] = {{"nesting", deep},
                        {"unfolded line", longLine},
                        {"parameters", params},
                        {"size", QByteArray(VCalendarMaxTextSize + 1, '\n')}};
  for (const Case& c : cases) {
    TVCalendar cal;
    EXPECT_FALSE(cal.Load(c.text)) << c.what;
    EXPECT_FALSE(cal.LastError.isEmpty()) << c.what;
  }
  // What was read before the refusal stays.
  TVCalendar cal;
  // The result is ignored on purpose, as the loop above already showed that this text is refused.
  // Here only the part of the tree built before that matters.
  cal.Load(deep);
  ASSERT_TRUE(cal.RootBlock());
  EXPECT_EQ(cal.RootBlock()->ItemValue(), "VCALENDAR");
}

TEST(VCalendarReader, ManyEmptyLinesAndCarriageReturnsReadInOnePass) {
  // Each of these took time growing with the square of the text in a naive line splitter.
  const QByteArray crOnly = "BEGIN:VCALENDAR\rX-A:1" + QByteArray(4000000, '\r') + "X-B:2\rEND:VCALENDAR\r";
  // Four million line ends stand between X-A and X-B. They must not produce items, which is why
  // two are expected below.
  const QByteArray emptyLines =
      "BEGIN:VCALENDAR\nX-A:1" + QByteArray(4000000, '\n') + "X-B:2\nEND:VCALENDAR\n";
  for (const QByteArray& text : {crOnly, emptyLines}) {
    TVCalendar c;
    ASSERT_TRUE(c.Load(text));
    EXPECT_EQ(c.RootBlock()->VBlockItems().Count(), 2);
  }
}

TEST(VCalendarReader, RandomMutationsOfSampleFilesNeverBreakIt) {
  const QByteArray seed =
      testsupport::readFile(QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/ical/rfc5545-sec4-input6.ics"));
  ASSERT_FALSE(seed.isEmpty());
  // The fixed seed makes a failure repeatable. The numbers are reduced with % and not with a
  // standard distribution, whose results may differ between library implementations.
  std::mt19937 rng(20240105);
  // The characters with a meaning to the reader, the letters of BEGIN and END, a complete two-byte
  // UTF-8 sequence and a lone continuation byte. The "- 1" at the uses leaves out the terminating
  // zero.
  const char alphabet[] = "\r\n \t:;=\",\\BEGINDaz\xC3\xA4\x80";
  for (int round = 0; round < 3000; ++round) {
    QByteArray text = seed;
    const int edits = 1 + int(rng() % 8);
    // Removals can empty the text, and the modulo by its size would then divide by zero.
    for (int e = 0; e < edits && !text.isEmpty(); ++e) {
      const qsizetype at = qsizetype(rng() % quint32(text.size()));
      switch (rng() % 4) {
        case 0:
          text[at] = alphabet[rng() % (sizeof alphabet - 1)];
          break;
        case 1:
          text.insert(at, alphabet[rng() % (sizeof alphabet - 1)]);
          break;
        case 2:
          text.remove(at, 1 + rng() % 16);
          break;
        default:
          // Copies up to 40 bytes of the text to another place, which can double a BEGIN or END
          // line or tear one apart. mid() stops at the end of the text, so a start near the end
          // just gives a shorter piece.
          text.insert(at, text.mid(qsizetype(rng() % quint32(text.size())), 1 + rng() % 40));
      }
    }
    TVCalendar c;
    // A mutated text may be refused, so the result is not checked. Whatever tree is left must
    // still be writable, and what was written must be readable again without a crash.
    c.Load(text);
    const QByteArray written = c.WriteBytes(QStringLiteral("utf-8"));
    TVCalendar again;
    again.Load(written);
    (void)again.SUMMARY(), (void)again.ORGANIZER(false), (void)again.DTSTART(), (void)again.DESCRIPTION();
  }
}

TEST(VCalendarWriter, FoldsAt75OctetsWithoutCuttingUtf8) {
  // "ä" is two octets; 36 of them after "X:" make the cut fall inside a sequence.
  QByteArray line = "X:";
  for (int i = 0; i < 80; ++i) line += "\xC3\xA4";
  const QByteArray folded = VCalendarFoldLine(line);
  QByteArray unfolded;
  // The split leaves a "\r" at the end of each part and an empty part after the last line end,
  // which is skipped.
  for (const QByteArray& part : folded.split('\n')) {
    if (part.isEmpty()) continue;
    ASSERT_TRUE(part.endsWith('\r'));
    const QByteArray body = part.chopped(1);
    // The limit counts the leading blank of a continuation line but not the CR LF.
    EXPECT_LE(body.size(), 75);
    EXPECT_TRUE(body.isValidUtf8());
    // Unfolds by hand: each part after the first gives up the blank that marks the fold.
    unfolded += unfolded.isEmpty() ? body : body.mid(1);
  }
  EXPECT_EQ(unfolded, line);
  EXPECT_EQ(VCalendarFoldLine(QByteArray(75, 'a')), QByteArray(75, 'a') + "\r\n");
  // One octet over the limit moves to a line of its own behind the fold blank, while the 75 octets
  // above need no fold.
  EXPECT_EQ(VCalendarFoldLine(QByteArray(76, 'a')), QByteArray(75, 'a') + "\r\n a\r\n");
}

TEST(VCalendarWriter, EscapingAndParameterQuoting) {
  struct Case {
    QByteArray in, escaped;
  };
  const Case cases[] = {
      {"a;b,c\\d", "a\\;b\\,c\\\\d"}, {"x\r\ny\nz\rw", "x\\ny\\nz\\nw"}, {"plain", "plain"}};
  for (const Case& c : cases) {
    EXPECT_EQ(VCalendarEscapeText(c.in), c.escaped);
    // Escaping is not fully reversible, since CR LF, LF and CR all become "\n". The expected text
    // is normalised the same way, with CR LF replaced first so that it does not turn into two line
    // ends.
    EXPECT_EQ(VCalendarUnescapeText(c.escaped), QByteArray(c.in).replace("\r\n", "\n").replace('\r', '\n'));
  }
  EXPECT_EQ(VCalendarParamValue("Hans Müller"), "Hans Müller");
  EXPECT_EQ(VCalendarParamValue("Müller, Hans"), "\"Müller, Hans\"");
  // A quoted parameter value cannot hold a double quote, so inner ones become single quotes; the
  // colon is what makes quoting necessary. Line breaks, in the next check, are removed.
  EXPECT_EQ(VCalendarParamValue("say \"hi\": now"), "\"say 'hi': now\"");
  EXPECT_EQ(VCalendarParamValue("a\r\nb"), "ab");
}

TEST(VCalendarWriter, RoundTripAndEncoding) {
  // The bytes FC and DF are "ü" and "ß" in the Western code page and not valid UTF-8. The literal
  // is broken before the "e" because a hex escape takes in all hex digits that follow it.
  const QByteArray text = crlf(
      "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nATTENDEE;CN=\"B, A\";RSVP=TRUE:mailto:a@b.de\n"
      "SUMMARY:Gr\xFC\xDF"
      "e\\; mehr\nRRULE:FREQ=DAILY;COUNT=2\nEND:VEVENT\nEND:VCALENDAR\n");
  TVCalendar c;
  ASSERT_TRUE(c.Load(text));
  // Without an encoding the bytes go out as they were read, including quotes, escapes and the
  // order of lines.
  EXPECT_EQ(c.WriteBytes(), text);
  // "utf-8": code-page text becomes UTF-8, text that already is UTF-8 stays as it is.
  const QByteArray utf8 = c.WriteBytes(QStringLiteral("utf-8"));
  EXPECT_TRUE(
      utf8.contains("SUMMARY:Gr\xC3\xBC\xC3\x9F"
                    "e\\; mehr\r\n"));
  TVCalendar again;
  ASSERT_TRUE(again.Load(utf8));
  EXPECT_EQ(again.WriteBytes(QStringLiteral("utf-8")), utf8);

  const QString file = testsupport::dataRoot() + QStringLiteral("/roundtrip.ics");
  ASSERT_TRUE(c.SaveICSToFile(file));
  EXPECT_EQ(testsupport::readFile(file), text);
  TVCalendar empty;
  // An empty calendar is not saved and reports failure, as does a target whose folder does not
  // exist.
  EXPECT_FALSE(empty.SaveICSToFile(file));
  EXPECT_TRUE(empty.WriteBytes().isEmpty());
  EXPECT_FALSE(c.SaveICSToFile(testsupport::dataRoot() + QStringLiteral("/no/such/folder/x.ics")));
}

TEST(VCalendarTree, ChangesAfterAReadReachTheCalendar) {
  TVCalendar c;
  ASSERT_TRUE(
      c.Load(crlf("BEGIN:VCALENDAR\nBEGIN:VEVENT\nBEGIN:VALARM\nACTION:DISPLAY\nEND:VALARM\n"
                  "ATTENDEE;CN=A:mailto:a@b\nEND:VEVENT\nEND:VCALENDAR\n")));
  c.Changed = false;
  // Each step clears the flag first and then changes the tree at another depth: a parameter of an
  // event line, a value inside the nested alarm, a new block under the event. All must reach the
  // Changed flag of the calendar.
  c.VBlockItemOfEvent("ATTENDEE")->NameParameters().GetItem(0)->SetParaValue("B");
  EXPECT_TRUE(c.Changed);
  c.Changed = false;
  c.VBlockOfValue("VALARM")->VBlockItems().GetItem(0)->ValueParameters().GetItem(0)->SetParaName("AUDIO");
  EXPECT_TRUE(c.Changed);
  c.Changed = false;
  c.VBlockOfValue("VEVENT")->VBlocks().Add();
  EXPECT_TRUE(c.Changed);
}

TEST(VCalendarTree, BuildersAndSearches) {
  TVCalendar c;
  TVBlock* root = c.VBlocks().Add();
  // A new block starts unchanged; it is the calendar's flag, checked further down, that must show
  // the building.
  EXPECT_FALSE(root->Changed);
  root->SetNameAndValue("BEGIN", "VCALENDAR");
  TVBlock* ev = root->VBlocks().Add();
  ev->SetNameAndValue("BEGIN", "VEVENT");
  TVBlockItem* item = ev->VBlockItems().AddAndValues("UID", "abc");
  EXPECT_EQ(item->ParentBlock(), ev);
  // Setting name and value again replaces the old value and does not add a second one.
  item->SetNameAndValue("UID", "xyz");
  EXPECT_EQ(item->ValueParameters().Count(), 1);
  EXPECT_EQ(c.UID(), "xyz");
  EXPECT_TRUE(c.Changed);
  EXPECT_EQ(c.VBlockOfID(ev->ID()), ev);
  // Blocks are found by value and by name without regard to case.
  EXPECT_EQ(c.VBlockOfValue("vevent"), ev);
  EXPECT_EQ(c.VBlockOfName("begin"), root);
  EXPECT_EQ(ev->DisplayChildsCr(), "UID | xyz\r\n");
  EXPECT_EQ(TerminAntwortToString(tiUnterVorbehalt), QStringLiteral("Unter Vorbehalt"));
  EXPECT_TRUE(TerminAntwortToString(tiNone).isEmpty());
}

TEST(VCalendarTree, TextsOfAReadStandAloneAndOutliveTheTree) {
  // The texts of one read share their storage: each must still behave as a text of its own.
  QByteArray summary, location, cn, uid;
  {
    // The calendar lives only in this inner scope, while the texts taken from it are declared
    // outside and are checked after the tree is gone.
    TVCalendar c;
    ASSERT_TRUE(
        c.Load(crlf("BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:42@example.org\nSUMMARY:Treffen\n"
                    "LOCATION:Raum 7\nATTENDEE;CN=Anna;RSVP=TRUE:mailto:anna@example.org\n"
                    "END:VEVENT\nEND:VCALENDAR\n")));
    TVBlock* ev = event(c);
    uid = ev->VBlockItems().VBlockItemOfName("UID")->ValueParameters().FirstValue();
    summary = ev->VBlockItems().VBlockItemOfName("SUMMARY")->ValueParameters().FirstValue();
    location = ev->VBlockItems().VBlockItemOfName("LOCATION")->ValueParameters().FirstValue();
    cn = ev->VBlockItems().VBlockItemOfName("ATTENDEE")->NameParameters().ValueOfName("CN");
    // Changing one text of the tree leaves its neighbours alone.
    ev->VBlockItems().VBlockItemOfName("SUMMARY")->ValueParameters().GetItem(0)->SetParaName("X");
    EXPECT_EQ(ev->VBlockItems().VBlockItemOfName("LOCATION")->ValueParameters().FirstValue(), "Raum 7");
  }
  EXPECT_EQ(uid, "42@example.org");
  EXPECT_EQ(summary, "Treffen");
  EXPECT_EQ(cn, "Anna");
  // Each ends with a zero byte, as every QByteArray does.
  for (const QByteArray* t : {&uid, &summary, &location, &cn})
    EXPECT_EQ(qstrlen(t->constData()), size_t(t->size())) << t->constData();
  // Both the append and the write through the index must give summary storage of its own first;
  // otherwise they would overwrite its neighbours cn and uid.
  summary.append(" am Montag");
  summary[0] = 't';
  EXPECT_EQ(summary, "treffen am Montag");
  EXPECT_EQ(location, "Raum 7");
  EXPECT_EQ(cn, "Anna");
  // "Saal" is as long as "Raum", so nothing has to grow and the replacement could be done in
  // place, which would show at once if the storage were still shared.
  location.replace("Raum", "Saal");
  EXPECT_EQ(location, "Saal 7");
  EXPECT_EQ(uid, "42@example.org");
  // The last holder of the shared storage may grow its text in place.
  QByteArray lone;
  {
    TVCalendar c;
    ASSERT_TRUE(
        c.Load(crlf("BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:Treffen\nLOCATION:Raum 7\n"
                    "END:VEVENT\nEND:VCALENDAR\n")));
    lone = c.SUMMARY();
    // Replaces the text from SUMMARY() with the one held in the tree. When the scope ends, lone is
    // the last holder.
    lone = event(c)->VBlockItems().VBlockItemOfName("SUMMARY")->ValueParameters().FirstValue();
  }
  lone.append(" und noch viel mehr Text als vorher");
  EXPECT_EQ(lone, "Treffen und noch viel mehr Text als vorher");
  // A copy that grows takes room for itself, not for whatever its storage was shared with.
  EXPECT_LT(lone.capacity(), 1024);
  QByteArray grown = uid;
  // uid has 14 bytes and grown 15. A capacity beyond the bound would mean that the size of the
  // shared storage was carried over to the copy.
  grown.append('x');
  EXPECT_LT(grown.capacity(), 1024);
}

TEST(VCalendarTree, LinesWithoutNameParametersReadWriteAndChangeAsBefore) {
  TVCalendar c;
  ASSERT_TRUE(
      c.Load(crlf("BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:Treffen\n"
                  "DTSTART;VALUE=DATE:20240105\nEND:VEVENT\nEND:VCALENDAR\n")));
  TVBlockItem* summary = c.VBlockItemOfEvent("SUMMARY");
  EXPECT_FALSE(summary->HasNameParameters());
  EXPECT_TRUE(c.VBlockItemOfEvent("DTSTART")->HasNameParameters());
  EXPECT_EQ(c.WriteBytes(),
            crlf("BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:Treffen\nDTSTART;VALUE=DATE:20240105\nEND:VEVENT\n"
                 "END:VCALENDAR\n"));
  // Asking for the parameters of a line without any gives an empty list, and the line must still
  // be written as plain "SUMMARY" afterwards.
  EXPECT_EQ(summary->NameParameters().Count(), 0);
  EXPECT_EQ(summary->NamePlusPara(), "SUMMARY");
  c.Changed = false;
  // The first parameter added to a line that had none must mark the calendar as changed and show
  // up in the written text.
  summary->AddNameParameter("LANGUAGE", "de");
  EXPECT_TRUE(c.Changed);
  EXPECT_EQ(summary->NamePlusPara(), "SUMMARY;LANGUAGE=de");
  EXPECT_TRUE(c.WriteBytes().contains("SUMMARY;LANGUAGE=de:Treffen\r\n"));
}

TEST(VCalendarTree, TreesMayBeFreedInAnotherThread) {
  // Tree objects come from blocks of the reading thread; any thread may give them back.
  QByteArray text = "BEGIN:VCALENDAR\r\n";
  for (int i = 0; i < 3000; ++i)
    text += "BEGIN:VEVENT\r\nUID:" + QByteArray::number(i) +
            "\r\nATTENDEE;CN=A;RSVP=TRUE:mailto:a@b\r\nEND:VEVENT\r\n";
  text += "END:VCALENDAR\r\n";
  for (int round = 0; round < 3; ++round) {
    auto c = std::make_unique<TVCalendar>();
    ASSERT_TRUE(c->Load(text));
    TVCalendar kept;
    ASSERT_TRUE(kept.Load(text));
    // The other thread destroys one tree while a second one, read by the same thread, stays alive.
    // The join makes sure that is finished before kept is checked down to its last event.
    std::thread([&] { c.reset(); }).join();
    EXPECT_EQ(kept.RootBlock()->VBlocks().Count(), 3000);
    EXPECT_EQ(kept.RootBlock()->VBlocks().GetItem(2999)->GetUId(), "2999");
  }
}

// ---------------------------------------------------------------------------------------
// Against python-icalendar

namespace {

QStringList sampleFiles() {
  QStringList files;
  for (const char* dir :
       {"/usr/lib/python3/dist-packages/icalendar/tests", VELMORA_SOURCE_DIR "/tests/data/ical"}) {
    // A folder that does not exist gives an empty list, so the test also runs where the python
    // package is not installed.
    QDir d(QString::fromLatin1(dir));
    for (const QString& f : d.entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name))
      files << d.filePath(f);
  }
  return files;
}

// python-icalendar's tree of a file; an empty object when python refuses the file.
QJsonObject pythonTree(const QString& file, QString& error) {
  QProcess py;
  py.start(QStringLiteral("/usr/bin/python3"),
           {QStringLiteral(VELMORA_SOURCE_DIR "/tests/datamodel/ical_describe.py"), file});
  py.waitForFinished(60000);
  if (py.exitCode() != 0) {
    // Keeps only the last line of the error output, where a python traceback names the exception.
    error = QString::fromUtf8(py.readAllStandardError()).trimmed().section(u'\n', -1);
    return {};
  }
  return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
}

// Our tree keeps the quotes around parameter values, so both sides drop them before the
// comparison.
QString stripQuotes(QString v) {
  return v.remove(u'"');
}

// One property as "NAME|P1=v;P2=v|value", comparable with python's.
QString ourProperty(const TVBlockItem* item, const QString& pythonType) {
  QStringList params;
  for (int i = 0; i < item->NameParameters().Count(); ++i) {
    const TVParameter* p = item->NameParameters().GetItem(i);
    params << QString::fromUtf8(p->ParaName().toUpper()) + u'=' +
                  stripQuotes(QString::fromUtf8(p->ParaValue()));
  }
  params.sort();
  QByteArray raw = item->ValueParas();
  // Only values python treats as text are unescaped; the others are compared as they stand in the
  // file.
  QString value = pythonType == QLatin1String("text") ? QString::fromUtf8(VCalendarUnescapeText(raw))
                                                      : QString::fromUtf8(raw);
  if (pythonType == QLatin1String("vRecur")) {
    // python writes the parts of a rule in an order of its own.
    QStringList parts = value.split(u';');
    parts.sort();
    value = parts.join(u';');
  }
  return QString::fromUtf8(item->ItemName().toUpper()) + u'|' + params.join(u';') + u'|' + value;
}

// Takes one entry of the script's "props" array: name, parameters, type and value, in this order.
// The result must have the same form as that of ourProperty, so change both together.
QString pythonProperty(const QJsonArray& p) {
  QStringList params;
  const QJsonObject o = p[1].toObject();
  for (auto it = o.begin(); it != o.end(); ++it)
    params << it.key() + u'=' + stripQuotes(it.value().toString());
  // The object is already ordered by key, but the joined strings can sort differently: "X-Y="
  // comes before "X=" because "-" is less than "=". Our side sorts joined strings too.
  params.sort();
  QString value = p[3].toString();
  if (p[2].toString() == QLatin1String("vRecur")) {
    QStringList parts = value.split(u';');
    parts.sort();
    value = parts.join(u';');
  }
  return p[0].toString() + u'|' + params.join(u';') + u'|' + value;
}

// Walks both trees side by side and appends a line to diffs for each difference found. The order
// of properties does not matter, that of sub-components does, because they are paired by index.
void compareBlock(const TVBlock* ours, const QJsonObject& theirs, const QString& where, QStringList& diffs) {
  const QString path = where + u'/' + QString::fromUtf8(ours->ItemValue());
  if (QString::fromUtf8(ours->ItemValue().toUpper()) != theirs[QStringLiteral("name")].toString()) {
    diffs << path + QStringLiteral(": component ") + theirs[QStringLiteral("name")].toString();
    return;
  }
  const QJsonArray props = theirs[QStringLiteral("props")].toArray();
  QStringList a, b;
  // Python's type for each property name tells ourProperty how to prepare our value. A property
  // python does not have is treated as text.
  QHash<QString, QString> types;
  for (const QJsonValue& v : props) {
    b << pythonProperty(v.toArray());
    types.insert(v.toArray()[0].toString(), v.toArray()[2].toString());
  }
  for (int i = 0; i < ours->VBlockItems().Count(); ++i) {
    const TVBlockItem* item = ours->VBlockItems().GetItem(i);
    a << ourProperty(item,
                     types.value(QString::fromUtf8(item->ItemName().toUpper()), QStringLiteral("text")));
  }
  a.sort();
  b.sort();
  if (a != b) {
    for (const QString& s : a)
      if (!b.contains(s)) diffs << path + QStringLiteral(" ours:   ") + s;
    for (const QString& s : b)
      if (!a.contains(s)) diffs << path + QStringLiteral(" python: ") + s;
  }
  const QJsonArray subs = theirs[QStringLiteral("subs")].toArray();
  if (subs.size() != ours->VBlocks().Count()) {
    diffs
        << path +
               QStringLiteral(": %1 sub-components, python %2").arg(ours->VBlocks().Count()).arg(subs.size());
    // With different counts, pairing by index would compare unrelated blocks and bury the real
    // difference.
    return;
  }
  for (int i = 0; i < subs.size(); ++i)
    compareBlock(ours->VBlocks().GetItem(i), subs[i].toObject(), path, diffs);
}

// Deliberate or known differences, by file: a text that each difference line holds.
const QHash<QString, QStringList>& knownDeviations() {
  static const QHash<QString, QStringList> d{
      // python cannot build a time zone whose rule ends with a local UNTIL; it refuses the file.
      {QStringLiteral("america_new_york.ics"), {QStringLiteral("python refuses")}},
      // python writes a position with its own number form (38.9 for 38.90); we keep the text.
      {QStringLiteral("issue_53_parsing_failure.ics"),
       {QStringLiteral("GEO||38.9"), QStringLiteral("GEO||38.90")}},
      // A line without a colon: python drops it, we keep it as a line with that name.
      {QStringLiteral("timezone_rdate.ics"), {QStringLiteral("ours:   SUMMARY=TESTEVENT||")}},
      // A fold inside the two bytes of a "ü": python decodes each physical line before
      // joining them and loses the letter; we join the bytes first.
      {QStringLiteral("escapes-folding-floating.ics"), {QStringLiteral("LOCATION||Besprechungsraum")}},
      // A file that ends before its END lines: python refuses it, we keep what was read.
      {QStringLiteral("truncated-without-end.ics"), {QStringLiteral("python refuses")}},
  };
  return d;
}

bool known(const QString& file, const QString& diff) {
  // A file without an entry gives an empty list, so any difference in it is unknown and fails the
  // test.
  for (const QString& k : knownDeviations().value(file))
    if (diff.contains(k)) return true;
  return false;
}

}  // namespace

TEST(VCalendarAgainstPython, SampleFilesGiveTheSameTree) {
  const QStringList files = sampleFiles();
  if (files.isEmpty()) GTEST_SKIP() << "no sample files installed";
  int compared = 0;
  for (const QString& file : files) {
    const QString name = QFileInfo(file).fileName();
    QString error;
    const QJsonObject theirs = pythonTree(file, error);
    TVCalendar ours;
    // Our reader must accept each sample, even those python refuses.
    EXPECT_TRUE(ours.Load(testsupport::readFile(file))) << name.toStdString();
    // An empty object means python gave no tree. That is accepted only for files listed with
    // "python refuses", and such files do not count as compared.
    if (theirs.isEmpty()) {
      EXPECT_TRUE(known(name, QStringLiteral("python refuses")))
          << name.toStdString() << ": " << error.toStdString();
      continue;
    }
    ASSERT_TRUE(ours.RootBlock()) << name.toStdString();
    QStringList diffs;
    compareBlock(ours.RootBlock(), theirs, name, diffs);
    for (const QString& diff : diffs) EXPECT_TRUE(known(name, diff)) << diff.toStdString();
    // Read, written and read again: the same tree.
    TVCalendar again;
    ASSERT_TRUE(again.Load(ours.WriteBytes(QStringLiteral("utf-8"))));
    // The first write already produced UTF-8, so reading it and writing it again without an
    // encoding must give the same bytes.
    EXPECT_EQ(again.WriteBytes(), ours.WriteBytes(QStringLiteral("utf-8"))) << name.toStdString();
    ++compared;
  }
  // The python-icalendar files at least (the RFC examples come with another package).
  EXPECT_GE(compared, 12);
}
