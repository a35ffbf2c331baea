#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslCipher>
#include <QSslKey>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "TestPeers.h"
#include "TlsContext.h"

using platform::TlsContext;

namespace {

bool openssl(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("openssl"), args);
  return p.waitForFinished(60000) && p.exitCode() == 0;
}

// A certificate and a key enciphered with the pass phrase "geheim".
bool makeClientPair(const QString& dir) {
  return openssl({"req", "-x509", "-newkey", "rsa:2048", "-keyout", dir + "/01key.pem", "-out",
                  dir + "/01cert.pem", "-days", "2", "-subj", "/CN=client", "-passout", "pass:geheim"});
}

}  // namespace

TEST(TlsContext, DefaultsLeaveOutWeakCiphers) {
  QTemporaryDir dir;
  TlsContext ctx;
  ctx.materialFolder = dir.path();
  EXPECT_TRUE(ctx.prepare().isEmpty());
  const QSslConfiguration cfg = ctx.configuration();
  EXPECT_EQ(cfg.peerVerifyMode(), QSslSocket::VerifyPeer);
  EXPECT_EQ(cfg.peerVerifyDepth(), 9);
  ASSERT_FALSE(cfg.ciphers().isEmpty());
  for (const QSslCipher& c : cfg.ciphers())
    for (const char* weak : {"NULL", "RC4", "EXP", "ADH", "anon", "MD5"})
      EXPECT_FALSE(c.name().contains(QLatin1String(weak), Qt::CaseInsensitive)) << c.name().toStdString();
  EXPECT_FALSE(ctx.hasClientCertificate());
  EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("TrustedCaStore"))).isDir());

  ctx.verifyPeer = false;
  ctx.cipherList = QStringLiteral("ECDHE-RSA-AES128-GCM-SHA256:NO-SUCH-CIPHER");
  EXPECT_TRUE(ctx.prepare().isEmpty());
  EXPECT_EQ(ctx.configuration().peerVerifyMode(), QSslSocket::VerifyNone);
  ASSERT_EQ(ctx.configuration().ciphers().size(), 1);
  EXPECT_EQ(ctx.configuration().ciphers().first().name(), QStringLiteral("ECDHE-RSA-AES128-GCM-SHA256"));
}

TEST(TlsContext, CipherListsAreReadByOpenSSL) {
  struct Case {
    const char* list;
    bool problem;
    const char* contains;
    const char* absent;
  };
  const Case cases[] = {
      // OpenSSL's own syntax, not only single names.
      {"HIGH:!aNULL:!SHA1:!SHA256:!SHA384", false, "ECDHE-RSA-AES256-GCM-SHA384", "ECDHE-RSA-AES128-SHA"},
      {"ECDHE-RSA-AES128-SHA256", false, "ECDHE-RSA-AES128-SHA256", "TLS_AES_128_GCM_SHA256"},
      {"TLS_AES_128_GCM_SHA256", false, "TLS_AES_128_GCM_SHA256", "ECDHE-RSA-AES128-SHA256"},
      {"KEINE-SOLCHE-SUITE", true, nullptr, nullptr},
      {"", false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    QString problem;
    const QList<QSslCipher> ciphers = TlsContext::ciphersOf(QLatin1String(c.list), &problem);
    ASSERT_FALSE(ciphers.isEmpty());
    EXPECT_EQ(!problem.isEmpty(), c.problem) << problem.toStdString();
    if (c.problem || !*c.list) {
      EXPECT_EQ(ciphers, TlsContext::defaultCiphers());
      continue;
    }
    QStringList names;
    for (const QSslCipher& cipher : ciphers) names << cipher.name();
    EXPECT_TRUE(names.contains(QLatin1String(c.contains))) << names.join(u':').toStdString();
    EXPECT_FALSE(names.contains(QLatin1String(c.absent))) << names.join(u':').toStdString();
  }
}

TEST(TlsContext, ClientCertificateOnlyWhenBothFilesAreThere) {
  VELMORA_REQUIRE_PEER(!QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty(), "openssl");
  QTemporaryDir dir;
  ASSERT_TRUE(makeClientPair(dir.path()));
  TlsContext ctx;
  ctx.materialFolder = dir.path();
  ctx.keyPassPhrase = QStringLiteral("geheim");
  EXPECT_TRUE(ctx.prepare().isEmpty());
  EXPECT_TRUE(ctx.hasClientCertificate());
  EXPECT_FALSE(ctx.configuration().privateKey().isNull());

  // A wrong pass phrase is reported and the connection goes without a client certificate.
  ctx.keyPassPhrase = QStringLiteral("falsch");
  EXPECT_EQ(ctx.prepare().size(), 1);
  EXPECT_FALSE(ctx.hasClientCertificate());

  ctx.keyPassPhrase = QStringLiteral("geheim");
  ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("01key.pem"))));
  EXPECT_TRUE(ctx.prepare().isEmpty());
  EXPECT_FALSE(ctx.hasClientCertificate());
}

TEST(TlsContext, TrustsBundleAndStoreBesideTheSystemAuthorities) {
  VELMORA_REQUIRE_PEER(!QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty(), "openssl");
  QTemporaryDir dir, other;
  ASSERT_TRUE(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", other.filePath("k.pem"),
                       "-out", dir.filePath("TrustedCABundle.pem"), "-days", "2", "-subj", "/CN=bundle-ca"}));
  TlsContext ctx;
  ctx.materialFolder = dir.path();
  ctx.prepare();
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("TrustedCaStore"))));
  ASSERT_TRUE(
      openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", other.filePath("k2.pem"), "-out",
               dir.filePath("TrustedCaStore/store.pem"), "-days", "2", "-subj", "/CN=store-ca"}));
  ctx.prepare();
  QStringList names;
  for (const QSslCertificate& c : ctx.configuration().caCertificates())
    names += c.subjectInfo(QSslCertificate::CommonName);
  EXPECT_TRUE(names.contains(QStringLiteral("bundle-ca")));
  EXPECT_TRUE(names.contains(QStringLiteral("store-ca")));
  EXPECT_EQ(ctx.configuration().caCertificates().size(),
            QSslConfiguration::systemCaCertificates().size() + 2);
}

// The system's authorities are read once per process: every later connection gets the same
// certificates, not a fresh reading of the system store, which takes seconds on a busy machine.
TEST(TlsContext, TheSystemAuthoritiesAreReadOnce) {
  QTemporaryDir dir;
  TlsContext first, second;
  first.materialFolder = second.materialFolder = dir.path();
  first.prepare();
  second.prepare();
  const QList<QSslCertificate> a = first.configuration().caCertificates();
  const QList<QSslCertificate> b = second.configuration().caCertificates();
  ASSERT_EQ(a.size(), QSslConfiguration::systemCaCertificates().size());
  ASSERT_EQ(a.size(), b.size());
  for (qsizetype i = 0; i < a.size(); ++i) ASSERT_EQ(a[i].handle(), b[i].handle()) << i;
}
