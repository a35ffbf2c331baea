// Login-value digests and generated passwords.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <functional>

#include "OptionsUtils.h"
#include "SecurityUtils.h"
#include "ShellUtils.h"
#include "StreamClasses.h"

namespace {
std::atomic<int> SystemRandomDraws{0};
}  // namespace

// The system call's library entry, counted: defined in the test program, it is the one that
// the foundation's calls reach.
extern "C" ssize_t getrandom(void* Buffer, size_t Length, unsigned int Flags) {
  ++SystemRandomDraws;
  return ::syscall(SYS_getrandom, Buffer, Length, Flags);
}

TEST(SecurityUtils, IndyHashIsUpperCaseMd5) {
  struct Case {
    QByteArray source, digest;
  };
  const Case cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"The quick brown fox jumps over the lazy dog", "9E107D9D372BB6826BD81D3542A419D6"},
      // Taken as ASCII text: a byte above 0x7F counts as '?'.
      {"Passwort\xE4", "181F5FA4BF2BC90409C7EDA10F29B8A6"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SecurityManager->CreateIndyHash(c.source), c.digest) << c.source.toStdString();
}

TEST(SecurityUtils, LockBox2HashIsUpperCaseSha1) {
  EXPECT_EQ(SecurityManager->CreateLockBox2Hash(""), QByteArray("DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"));
  EXPECT_EQ(SecurityManager->CreateLockBox2Hash("abc"),
            QByteArray("A9993E364706816ABA3E25717850C26C9CD0D89D"));
}

TEST(SecurityUtils, GeneratedPasswordKeepsItsCharacterRules) {
  QSet<QString> seen;
  for (int i = 0; i < 200; ++i) {
    const QString p = SecurityManager->GeneratePassword(8, {pmLower, pmUpper, pmNumbers, pmExtra});
    ASSERT_EQ(p.size(), 8);
    int upper = 0, extra = 0;
    for (QChar c : p) {
      if (c >= u'A' && c <= u'Z')
        ++upper;
      else if (c == u'!')
        ++extra;
      else
        EXPECT_TRUE((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) << p.toStdString();
    }
    EXPECT_LE(upper, 1);
    EXPECT_LE(extra, 1);
    seen.insert(p);
  }
  EXPECT_GT(seen.size(), 190);  // random, not clock-seeded repeats
}

TEST(SecurityUtils, GeneratedPasswordModes) {
  EXPECT_TRUE(SecurityManager->GeneratePassword(8, {}).isEmpty());
  EXPECT_TRUE(SecurityManager->GeneratePassword(0, {pmLower}).isEmpty());
  const QString digits = SecurityManager->GeneratePassword(30, {pmNumbers});
  ASSERT_EQ(digits.size(), 30);
  for (QChar c : digits) EXPECT_TRUE(c.isDigit());
  // Only once-used kinds left: the password ends early instead of hanging.
  const QString upperOnly = SecurityManager->GeneratePassword(2, {pmUpper});
  ASSERT_EQ(upperOnly.size(), 1);
  EXPECT_TRUE(upperOnly[0].isUpper());
  const QString both = SecurityManager->GeneratePassword(5, {pmUpper, pmExtra});
  EXPECT_EQ(both.size(), 2);
  EXPECT_TRUE(both.contains(u'!'));
}

// Every identifier is drawn from the system's source when it is made, not from a generator
// that the program seeded once: the test program's own getrandom counts the draws.
TEST(SecurityUtils, IdentifiersComeFromTheSystemSource) {
  struct Source {
    const char* name;
    std::function<QByteArray()> draw;
  };
  const Source sources[] = {
      {"IdentityID", [] { return TOptions::CreateIdentityID(); }},
      {"record ID and GUID",
       [] {
         TIDCollectionItem item(nullptr);
         return item.ID() + item.GUID();
       }},
      {"GetUniqueNumber", [] { return GetUniqueNumber(); }},
  };
  for (const Source& s : sources) {
    QSet<QByteArray> seen;
    SystemRandomDraws = 0;
    for (int i = 0; i < 20; ++i) seen.insert(s.draw());
    EXPECT_GE(SystemRandomDraws.load(), 20) << s.name;
    EXPECT_EQ(seen.size(), 20) << s.name;
  }
}

TEST(SecurityUtils, SystemRandomBelowStaysInRangeAndCoversIt) {
  for (quint32 bound : {1u, 2u, 7u, 102003004u}) {
    for (int i = 0; i < 200; ++i) ASSERT_LT(SystemRandomBelow(bound), bound);
  }
  QSet<quint32> seen;
  for (int i = 0; i < 500; ++i) seen.insert(SystemRandomBelow(6));
  EXPECT_EQ(seen.size(), 6);
}

namespace {

class TIdentities : public TIDCollection {
 public:
  TIdentities() : TIDCollection(ItemClassOf<TIDCollectionItem>()) {}
};

bool isDrawnIdentifier(const QByteArray& Text) {
  static const QRegularExpression form(QStringLiteral("^[0-9A-F]{32}$"));
  return form.match(QString::fromLatin1(Text)).hasMatch();
}

}  // namespace

TEST(SecurityUtils, RecordIdentityIsDrawnWhenFirstReadAndThenKept) {
  TIdentities table;
  SystemRandomDraws = 0;
  for (int i = 0; i < 50; ++i) table.Add();
  table.GetItem(1)->SetID("GESETZT");
  table.GetItem(1)->SetGUID("");
  EXPECT_EQ(SystemRandomDraws.load(), 0) << "items made or given an identity draw nothing";

  TIDCollectionItem* first = table.GetItem(0);
  const QByteArray id = first->ID();
  EXPECT_EQ(SystemRandomDraws.load(), 1);
  EXPECT_TRUE(isDrawnIdentifier(id)) << id.constData();
  EXPECT_EQ(first->ID(), id);
  EXPECT_EQ(SystemRandomDraws.load(), 1) << "a second read draws nothing";
  EXPECT_EQ(table.GetItem(1)->ID(), "GESETZT");
  EXPECT_EQ(table.GetItem(1)->GUID(), "");

  // The look-ups read every identity, and find each item by it afterwards.
  EXPECT_EQ(table.IndexOfID(id), 0);
  QSet<QByteArray> seen;
  for (int i = 0; i < table.Count(); ++i) {
    const TIDCollectionItem* item = table.GetItem(i);
    seen.insert(item->ID());
    seen.insert(item->GUID());
    EXPECT_EQ(table.IndexOfID(item->ID()), i);
    EXPECT_EQ(table.IndexOfGUID(item->GUID()), i);
  }
  EXPECT_EQ(seen.size(), 100);
  EXPECT_EQ(first->ID(), id);

  // Items added while the look-ups stand are found by the identity they show when read.
  TIDCollectionItem* added = table.Add();
  EXPECT_EQ(table.IndexOfID(added->ID()), table.Count() - 1);
  EXPECT_EQ(table.IndexOfGUID(added->GUID()), table.Count() - 1);

  // An identity never read travels with a copy, a merge and the stored form as one value.
  TIDCollectionItem source(nullptr);
  TIDCollectionItem merged(nullptr);
  merged.Merge(&source);
  EXPECT_TRUE(isDrawnIdentifier(source.ID()));
  EXPECT_EQ(merged.ID(), source.ID());
  EXPECT_EQ(merged.GUID(), source.GUID());
  TIDCollectionItem unread(nullptr);
  const QByteArray stored = unread.SaveToString();
  TIDCollectionItem loaded(nullptr);
  ASSERT_TRUE(loaded.LoadFromString(stored));
  EXPECT_EQ(loaded.ID(), unread.ID());
  EXPECT_EQ(loaded.GUID(), unread.GUID());
  EXPECT_NE(unread.ID(), unread.GUID());

  // A received record without an identity is added under one drawn for it.
  TIdentities received;
  bool added2 = false;
  TIDCollectionItem* fresh = received.MergeBytes(QByteArray::fromHex("08000000 00000000"), added2);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(added2);
  EXPECT_TRUE(isDrawnIdentifier(fresh->ID()));
  EXPECT_EQ(received.IndexOfID(fresh->ID()), 0);
}
