/*
 * Runs a Python SMTP server as a child process and reads back the mails it stores. start makes a
 * temporary folder, has openssl write a key and certificate into it, launches the script and waits
 * for READY. messages parses the files in that folder afresh on each call. stop ends the process
 * but keeps the folder, so mails and certificate stay readable until the next start or the
 * destructor.
 */
#include "SmtpTestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

#include "TestSupport.h"

namespace testsupport {

namespace {

const char kPython[] = "/usr/bin/python3";

QString scriptPath(const char* name) {
  return QStringLiteral(VELMORA_TEST_SUPPORT_DIR) + u'/' + QLatin1String(name);
}

}  // namespace

SmtpTestServer::SmtpTestServer(QString user, QString password, Mode mode)
    : m_user(std::move(user)), m_password(std::move(password)), m_mode(mode) {}

SmtpTestServer::~SmtpTestServer() {
  stop();
}

// Runs the import in the same interpreter that start uses, so a missing module shows up as a
// non-zero exit code. openssl is looked up too, because start cannot make its certificate without
// it.
bool SmtpTestServer::isAvailable() {
  if (!QFileInfo::exists(QLatin1String(kPython))) return false;
  QProcess p;
  p.start(QLatin1String(kPython), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
  return p.waitForFinished(20000) && p.exitCode() == 0 &&
         !QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty();
}

QString SmtpTestServer::certificateFile() const {
  return m_dir ? m_dir->filePath(QStringLiteral("cert.pem")) : QString();
}

bool SmtpTestServer::start() {
  // Replacing the folder deletes the one of an earlier start, with its mails.
  m_dir = std::make_unique<QTemporaryDir>();
  const QString d = m_dir->path();
  QDir().mkpath(d + QStringLiteral("/out"));
  QProcess ossl;
  ossl.start(
      QStringLiteral("openssl"),
      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
       QStringLiteral("-nodes"), QStringLiteral("-keyout"), d + QStringLiteral("/key.pem"),
       QStringLiteral("-out"), d + QStringLiteral("/cert.pem"), QStringLiteral("-days"), QStringLiteral("2"),
       QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
       QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")});
  if (!ossl.waitForFinished(60000) || ossl.exitCode() != 0) {
    m_error = QStringLiteral("openssl req failed: ") + QString::fromLocal8Bit(ossl.readAllStandardError());
    return false;
  }
  m_port = freePort();
  m_proc = std::make_unique<QProcess>();
  // Keeps error output out of the search for READY and available for m_error.
  m_proc->setProcessChannelMode(QProcess::SeparateChannels);
  QStringList args{scriptPath("smtp_test_server.py"),
                   QStringLiteral("--port"),
                   QString::number(m_port),
                   QStringLiteral("--cert"),
                   d + QStringLiteral("/cert.pem"),
                   QStringLiteral("--key"),
                   d + QStringLiteral("/key.pem"),
                   QStringLiteral("--outdir"),
                   d + QStringLiteral("/out"),
                   QStringLiteral("--user"),
                   m_user,
                   QStringLiteral("--password"),
                   m_password};
  if (m_mode == Mode::StartTls) args << QStringLiteral("--starttls");
  m_proc->start(QLatin1String(kPython), args);
  if (!m_proc->waitForStarted(20000)) {
    m_error = QStringLiteral("python3 does not start");
    return false;
  }
  // READY may arrive in pieces, such as "REA" and then "DY", so the output is collected and
  // searched as a whole. The 30 seconds apply to each wait, not to the total; a wait also fails
  // when the process ends.
  QByteArray out;
  while (!out.contains("READY")) {
    if (!m_proc->waitForReadyRead(30000)) {
      m_error = QStringLiteral("SMTP test server not ready: ") +
                QString::fromLocal8Bit(m_proc->readAllStandardError());
      stop();
      return false;
    }
    out += m_proc->readAllStandardOutput();
  }
  return true;
}

void SmtpTestServer::stop() {
  if (!m_proc) return;
  if (m_proc->state() != QProcess::NotRunning) {
    m_proc->closeWriteChannel();  // the server stops when its input ends
    // An orderly end gets 10 seconds; after that the process is killed.
    if (!m_proc->waitForFinished(10000)) {
      m_proc->kill();
      m_proc->waitForFinished(5000);
    }
  }
  m_proc.reset();
}

QList<SmtpTestServer::Message> SmtpTestServer::messages() const {
  QList<Message> out;
  if (!m_dir) return out;
  const QString outDir = m_dir->path() + QStringLiteral("/out/");
  // Files are numbered from 1 and the first missing .json ends the list: with 1 and 3 present,
  // only message 1 is returned.
  for (int n = 1;; ++n) {
    const QString base = outDir + QString::number(n);
    if (!QFileInfo::exists(base + QStringLiteral(".json"))) break;
    const QJsonObject env = QJsonDocument::fromJson(readFile(base + QStringLiteral(".json"))).object();
    Message m;
    m.mailFrom = env.value(QStringLiteral("mail_from")).toString();
    for (const QJsonValue& v : env.value(QStringLiteral("rcpt_tos")).toArray()) m.rcptTos << v.toString();
    // The envelope says only whether there was a login; the name is filled in from the one account
    // the server was given.
    m.authUser = env.value(QStringLiteral("auth")).toBool() ? m_user : QString();
    m.file = base + QStringLiteral(".eml");
    m.data = readFile(m.file);
    out.append(m);
  }
  return out;
}

bool SmtpTestServer::waitForMessages(int count, int timeoutMs) {
  // Also true when more than count messages have arrived. Each test of the condition reads all the
  // stored mails again.
  return waitFor([&] { return messages().size() >= count; }, timeoutMs);
}

// A timeout, a non-zero exit code and output that is no JSON object all give an empty object.
QJsonObject SmtpTestServer::describe(const QString& emlFile) {
  QProcess p;
  p.start(QLatin1String(kPython), {scriptPath("describe_mail.py"), emlFile});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// nth counts from 0 and drops only on parts of the right type, as the type is compared first. With
// text/plain, text/html, text/plain and nth 1, the third part is returned.
QJsonObject partOfType(const QJsonArray& parts, const QString& type, int nth) {
  for (const QJsonValue& v : parts)
    if (v.toObject().value(QStringLiteral("type")).toString() == type && nth-- == 0) return v.toObject();
  return {};
}

// Each header holds an array of values. A missing name falls through to an empty array, so it
// gives the same empty string as a header without text.
QString header(const QJsonObject& description, const char* name) {
  const QJsonArray a =
      description.value(QStringLiteral("headers")).toObject().value(QLatin1String(name)).toArray();
  return a.isEmpty() ? QString() : a.first().toString();
}

}  // namespace testsupport
