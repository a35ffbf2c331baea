// The client options record: defaults, setters, the stored form.
#include <gtest/gtest.h>

#include <QSettings>
#include <QtEndian>
#include <cmath>
#include <cstring>

#include "DataRoot.h"
#include "OptionsUtils.h"
#include "SecurityUtils.h"

namespace {

// A stored form written from the record's table with plain helpers of its own.
struct Form {
  QByteArray b;
  Form& i32(qint32 v) {
    char x[4];
    qToLittleEndian(v, x);
    b.append(x, 4);
    return *this;
  }
  Form& dbl(double v) {
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    char x[8];
    qToLittleEndian(bits, x);
    b.append(x, 8);
    return *this;
  }
  Form& s8(const QByteArray& s) {
    i32(qint32(s.size()));
    b.append(s);
    return *this;
  }
  Form& s16(const QString& s) {
    i32(qint32(s.size()));
    for (QChar c : s) {
      b.append(char(c.unicode() & 0xFF));
      b.append(char(c.unicode() >> 8));
    }
    return *this;
  }
  QByteArray record() const {
    Form r;
    r.i32(qint32(b.size() + 4));
    return r.b + b;
  }
};

// The default record with the machine-dependent values fixed, field by field in table order.
Form defaultForm(const QByteArray& retiredPassword = {}, qint32 retiredPort = 0, qint32 retiredExpiry = 2) {
  Form f;
  f.i32(0);  // Integer1
  f.s8("1000000001").s8("").s8("0011223344AA").s8("").dbl(0).s8("");
  f.s16("/backup").i32(0).s16("").i32(0).s8(retiredPassword).i32(retiredPort);
  f.s8("Gesamter Zeitraum").i32(0).i32(0).i32(0).s16("").i32(0).s16("C:\\Windows\\Media\\notify.wav");
  f.s8("127.0.0.1").i32(14090).s8("0123456789ABCDEF0123456789ABCDEF").i32(1).i32(1);
  f.dbl(0).dbl(0.125).dbl(0).i32(retiredExpiry).i32(300000).i32(1).dbl(700).i32(0).s16("Calibri").dbl(16);
  f.i32(0).i32(1).i32(1).i32(1).i32(1).i32(1).i32(1).i32(1);
  f.s8("Mit umschlie\xDF"
       "enden Platzhaltern")
      .i32(1)
      .i32(1)
      .i32(0)
      .i32(0);
  f.i32(qint32(0xFFE0E0E0u)).i32(qint32(0xFFE6E6F0u)).i32(1).dbl(220).i32(1).i32(0);
  return f;
}

void fixMachineValues(TOptions& o) {
  o.SetIdentityID("1000000001");
  o.SetMacAddress("0011223344AA");
  o.SetServicePasswort("0123456789ABCDEF0123456789ABCDEF");
  o.SetDatensicherungFolder("/backup");
}

}  // namespace

TEST(Options, FreshRecordDefaults) {
  TOptions o;
  const qint64 id = o.IdentityID().toLongLong();
  EXPECT_EQ(o.IdentityID().size(), 10);
  EXPECT_GE(id, 1000000000);
  EXPECT_LT(id, 1000000000LL + 102003004);
  EXPECT_TRUE(o.UseService());
  EXPECT_EQ(o.ServiceIP(), QByteArray("127.0.0.1"));
  EXPECT_EQ(o.ServicePort(), 14090);
  EXPECT_EQ(o.Pop3DownloadInterval(), 300000);
  EXPECT_EQ(o.OnlineUpdateRequestInterval(), 0.125);
  EXPECT_TRUE(o.PlaySoundSmtpFileName().isEmpty());
  EXPECT_EQ(o.MacAddress().size(), 12);
  EXPECT_EQ(o.DatensicherungFolder(), platform::dataRoot() + "/Velmora/Mail/Backup");
  EXPECT_FALSE(o.Changed);
}

TEST(Options, LoginValueIsDigestOfTheSharedLoginWord) {
  TOptions o;
  QSettings ini(platform::dataRoot() + "/Velmora/Mail/Settings.ini", QSettings::IniFormat);
  const QByteArray word = ini.value("Deployment/ServiceLoginWord").toByteArray();
  ASSERT_EQ(word.size(), 32);
  EXPECT_EQ(o.ServicePasswort(), SecurityManager->CreateIndyHash(word));
  EXPECT_EQ(TOptions().ServicePasswort(), o.ServicePasswort());
}

TEST(Options, SettersMarkOnlyRealChanges) {
  TOptions o;
  o.SetServicePort(14090);
  o.SetUseService(true);
  o.SetFontNameList("Calibri");
  EXPECT_FALSE(o.Changed);
  o.SetServicePort(14091);
  EXPECT_TRUE(o.Changed);

  TOptions n;
  n.SetLastInternetIPReaded(std::nan(""));
  EXPECT_TRUE(n.Changed);
  n.Changed = false;
  n.SetLastInternetIPReaded(std::nan(""));  // NaN on either side counts as different
  EXPECT_TRUE(n.Changed);
}

TEST(Options, FloatBarSplitterWidthIsClamped) {
  struct Case {
    float in, out;
  };
  for (Case c : {Case{150, 200}, Case{350, 300}, Case{250, 250}, Case{std::nanf(""), 200}}) {
    TOptions o;
    o.SetFloatBarSplitterWidth(c.in);
    o.CheckFloatBarSplitterWidth();
    EXPECT_EQ(o.FloatBarSplitterWidth(), c.out) << c.in;
  }
}

TEST(Options, StoredFormMatchesTheTable) {
  TOptions o;
  fixMachineValues(o);
  EXPECT_EQ(o.SaveToString().toHex(), defaultForm().record().toHex());
}

TEST(Options, RetiredValuesAreKeptAndWrittenBack) {
  const QByteArray stored = defaultForm("alt", 4711, 5).record();
  TOptions o;
  ASSERT_TRUE(o.LoadFromString(stored));
  EXPECT_EQ(o.ServerPassword_weg(), QByteArray("alt"));
  EXPECT_EQ(o.EingehenderClientPort_weg(), 4711);
  EXPECT_EQ(o.MailMessageExpiryDateDates_weg(), 5);
  EXPECT_EQ(o.IdentityID(), QByteArray("1000000001"));
  EXPECT_EQ(o.SaveToString(), stored);
}

TEST(Options, GlobalRecordIsCreatedOnce) {
  TOptions* first = Options;
  EXPECT_EQ(Options, first);
}
