// The MIME reader on the sample mails of tests/data/mime: one test per mail, checked against
// the reading written beside it (see tests/data/README.md for the fields).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "GoldenFiles.h"
#include "MimeMessage.h"
#include "TestSupport.h"

using platform::mime::MimeEntity;
using platform::mime::MimeMessage;
using testsupport::GoldenFile;
using testsupport::GoldenReading;

namespace {

QString firstLine(const QString& text) {
  for (const QString& line : text.split(u'\n')) {
    const QString t = line.trimmed();
    if (!t.isEmpty()) return t;
  }
  return QString();
}

// Entity numbers as IMAP counts body parts: the children of the message are 1, 2, ...;
// the children of part 2 are 2.1, 2.2, ...; the message itself is "message".
void readEntity(const MimeMessage& msg, int index, const QString& number, GoldenReading& out) {
  const MimeEntity& e = msg.entity(index);
  out.add(number, QString::fromLatin1(e.mediaType));
  const int parent = e.parent;
  if (parent >= 0 && msg.entity(parent).mediaType == "message/rfc822")
    out.addIfSet(number + QStringLiteral(" subject"), msg.headerText(index, "subject"));
  out.addIfSet(number + QStringLiteral(" name"), e.attachmentName());
  if (e.isContainer()) {
    const QList<int> children = msg.children(index);
    for (int i = 0; i < children.size(); ++i) {
      const QString child = (index == 0 ? QString() : number + u'.') + QString::number(i + 1);
      readEntity(msg, children[i], child, out);
    }
  } else if (e.isText()) {
    out.add(number + QStringLiteral(" text"), firstLine(msg.text(e)));
  } else if (!e.isMultipart()) {
    out.add(number + QStringLiteral(" bytes"), QString::number(msg.decodedBody(e).size()));
  }
}

GoldenReading readMail(const QByteArray& raw) {
  const MimeMessage msg = MimeMessage::parse(raw);
  GoldenReading out;
  out.add(QStringLiteral("subject"), msg.headerText(0, "subject"));
  out.add(QStringLiteral("from"), msg.headerText(0, "from"));
  if (msg.droppedEntities() > 0)
    out.add(QStringLiteral("dropped parts"), QString::number(msg.droppedEntities()));
  if (msg.depthLimited()) out.add(QStringLiteral("depth limited"), QStringLiteral("yes"));
  if (msg.entityCount() > 0) readEntity(msg, 0, QStringLiteral("message"), out);
  return out;
}

class GoldenMime : public ::testing::TestWithParam<GoldenFile> {};

}  // namespace

TEST_P(GoldenMime, ReadsAsItsRefSays) {
  const GoldenFile& f = GetParam();
  testsupport::checkGolden(f, readMail(testsupport::readFile(f.path)));
}

INSTANTIATE_TEST_SUITE_P(Samples, GoldenMime, ::testing::ValuesIn(testsupport::goldenFiles("mime", {".eml"})),
                         testsupport::goldenTestName);

// A .ref that lost a line fails its sample's check once, naming the file and the field; a
// changed value names what the .ref expects and what was read.
TEST(GoldenCheck, NamesTheFileAndTheField) {
  const QString sample = QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/mime/smime-signed.eml");
  const QByteArray ref = testsupport::readFile(sample + QStringLiteral(".ref"));
  ASSERT_TRUE(ref.contains("\n2 name: smime.p7s\n"));
  QTemporaryDir dir;
  const GoldenFile copy{dir.filePath(QStringLiteral("smime-signed.eml")), QStringLiteral("smime-signed.eml")};
  ASSERT_TRUE(QFile::copy(sample, copy.path));
  const GoldenReading reading = readMail(testsupport::readFile(copy.path));

  ASSERT_TRUE(testsupport::writeFile(copy.path + QStringLiteral(".ref"), ref));
  testsupport::checkGolden(copy, reading);

  ASSERT_TRUE(testsupport::writeFile(copy.path + QStringLiteral(".ref"),
                                     QByteArray(ref).replace("2 name: smime.p7s\n", "")));
  EXPECT_NONFATAL_FAILURE(
      testsupport::checkGolden(copy, reading),
      "smime-signed.eml: field '2 name': read 'smime.p7s', but the .ref does not name it");

  ASSERT_TRUE(testsupport::writeFile(copy.path + QStringLiteral(".ref"),
                                     QByteArray(ref).replace("2 name: smime.p7s", "2 name: smime.p7m")));
  EXPECT_NONFATAL_FAILURE(testsupport::checkGolden(copy, reading),
                          "smime-signed.eml: field '2 name': expected 'smime.p7m', read 'smime.p7s'");
}
