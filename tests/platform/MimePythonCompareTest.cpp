// Compares the MIME parser with Python's email package (policy "default") on the sample
// mails that ship with Python's own test suite: entity tree, content types, attachment
// names, decoded text of text parts, decoded bytes (SHA-1) of every other part, subject.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "MimeMessage.h"
#include "TestPeers.h"

using platform::mime::MimeEntity;
using platform::mime::MimeMessage;

namespace {

const char* const kSampleDir = "/usr/lib/python3.11/test/test_email/data";
const char* const kPython = "/usr/bin/python3";

// Deliberate differences, by file:
// - message/delivery-status (msg_16, msg_43): Python splits its body into header blocks
//   and shows each as a text/plain message; its body is not a message, so we keep it as
//   one leaf part.
// - msg_15 reuses the outer boundary for an inner multipart/alternative. Python hands the
//   inner container the single line break before the next delimiter as content; we give it
//   none, since that line break belongs to the delimiter.
bool skipChildrenOf(const QString& type) {
  return type == QLatin1String("message/delivery-status");
}
bool contentDiffers(const QString& file, const QString& type) {
  return file.endsWith(QLatin1String("/msg_15.txt")) && type == QLatin1String("multipart/alternative");
}
// - 8-bit text without a charset, or labelled US-ASCII (deviations.eml): Python turns every
//   byte above 127 into U+FFFD. We read unlabelled text as UTF-8 when it is valid UTF-8,
//   else as Windows-1252, and US-ASCII as Windows-1252 (its superset), so that the letters
//   of mislabelled German mail survive.
const char* ourTextInstead(const QString& file, int entity) {
  if (!file.endsWith(QLatin1String("/deviations.eml"))) return nullptr;
  switch (entity) {
    case 1:
      return "Ohne Zeichensatz: Grüße";
    case 2:
      return "Falsch bezeichnet: Grüße €";
    default:
      return nullptr;
  }
}

QJsonArray runPython(const QStringList& files) {
  QProcess p;
  p.start(QString::fromLatin1(kPython),
          QStringList{QStringLiteral(VELMORA_SOURCE_DIR "/tests/platform/mime_describe.py")} + files);
  if (!p.waitForFinished(120000)) return {};
  return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

QString describe(const MimeEntity& e) {
  return QStringLiteral("%1 %2").arg(e.depth).arg(QString::fromLatin1(e.mediaType));
}

void compareMessage(const QString& file, const QJsonObject& m, const MimeMessage& msg) {
  if (m.contains(QStringLiteral("subject"))) {
    EXPECT_EQ(msg.headerText(0, "subject").toStdString(),
              m.value(QStringLiteral("subject")).toString().toStdString());
  }

  const QJsonArray py = m.value(QStringLiteral("entities")).toArray();
  int ours = 0;
  int skipDepth = -1;
  for (const QJsonValue& ev : py) {
    const QJsonObject pe = ev.toObject();
    const int depth = pe.value(QStringLiteral("depth")).toInt();
    if (skipDepth >= 0 && depth > skipDepth) continue;
    skipDepth = -1;
    const QString type = pe.value(QStringLiteral("type")).toString();
    ASSERT_LT(ours, msg.entityCount()) << "missing entity " << depth << " " << type.toStdString();
    const MimeEntity& e = msg.entity(ours++);
    const QString expected = QStringLiteral("%1 %2").arg(depth).arg(type);
    ASSERT_EQ(describe(e).toStdString(), expected.toStdString());
    if (pe.contains(QStringLiteral("filename"))) {
      EXPECT_EQ(e.attachmentName().toStdString(),
                pe.value(QStringLiteral("filename")).toString().toStdString());
    }
    if (skipChildrenOf(type)) {
      skipDepth = depth;
      continue;
    }
    if (!pe.contains(QStringLiteral("sha1"))) {
      EXPECT_TRUE(e.isContainer()) << expected.toStdString();
      continue;
    }
    EXPECT_FALSE(e.isContainer()) << expected.toStdString();
    if (contentDiffers(file, type)) continue;
    const QByteArray body = msg.decodedBody(e);
    if (const char* instead = ourTextInstead(file, ours - 1)) {
      EXPECT_TRUE(pe.value(QStringLiteral("text")).toString().contains(QChar(0xFFFD)));
      EXPECT_EQ(msg.text(e).toStdString(), instead);
    } else if (pe.contains(QStringLiteral("text"))) {
      EXPECT_EQ(msg.text(e).toStdString(), pe.value(QStringLiteral("text")).toString().toStdString())
          << expected.toStdString();
    } else {
      EXPECT_EQ(body.size(), pe.value(QStringLiteral("size")).toInt()) << expected.toStdString();
      EXPECT_EQ(QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex().toStdString(),
                pe.value(QStringLiteral("sha1")).toString().toStdString())
          << expected.toStdString();
    }
  }
  EXPECT_EQ(ours, msg.entityCount()) << "extra entities";
}

}  // namespace

TEST(MimePythonCompare, SampleMailsAgreeWithPythonEmailPackage) {
  QDir dir(QString::fromLatin1(kSampleDir));
  const QStringList names = dir.entryList(QStringList{QStringLiteral("msg_*.txt")}, QDir::Files, QDir::Name);
  VELMORA_REQUIRE_PEER(!names.isEmpty() && QFile::exists(QString::fromLatin1(kPython)),
                       "Python's email package and its test data (libpython3.11-testsuite)");
  QStringList files;
  for (const QString& n : names) files << dir.filePath(n);
  // Our own German samples and the deliberate deviations.
  QDir own(QStringLiteral(VELMORA_TEST_DATA_DIR "/mime"));
  for (const QString& n : own.entryList(QStringList{QStringLiteral("*.eml")}, QDir::Files, QDir::Name))
    files << own.filePath(n);
  const QJsonArray described = runPython(files);
  ASSERT_EQ(described.size(), files.size());

  for (const QJsonValue& mv : described) {
    const QJsonObject m = mv.toObject();
    const QString file = m.value(QStringLiteral("file")).toString();
    SCOPED_TRACE(file.toStdString());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const MimeMessage msg = MimeMessage::parse(f.readAll());
    compareMessage(file, m, msg);
  }
}
