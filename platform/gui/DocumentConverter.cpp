#include "DocumentConverter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>
#include <stdexcept>

#include "AtomicFile.h"
#include "Cp1252.h"
#include "HtmlDocument.h"
#include "LangUtils.h"
#include "MimeMessage.h"
#include "ProtocolUtils.h"

namespace docconv {

const char* const kGreyStyle =
    "<style>@media screen { body {background: #909095; margin: 10px}} @media print {body{ margin: 0 "
    "0}}</style>";
const char* const kWhiteStyle =
    "<style>@media screen { body {background: white; margin: 10px}} @media print {body{ margin: 0 "
    "0}}</style>";

namespace {

// Only the start of a file is looked at to tell its format; an office file's ZIP directory
// names its parts near the start.
constexpr qint64 kSniffBytes = 64 * 1024;

[[noreturn]] void fail(const QString& Text) {
  throw std::runtime_error(Text.toStdString());
}

QByteArray readWhole(const QString& FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) fail(FileName + QStringLiteral(": ") + file.errorString());
  return file.readAll();
}

// UTF-8 when the bytes are valid UTF-8, else Windows-1252, as plain text files of mail come.
QString decodeText(const QByteArray& Bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(Bytes);
  if (utf8.hasError()) text = platform::fromCp1252(Bytes);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text;
}

QString page(const QString& Body) {
  return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>") + Body +
         QStringLiteral("</body></html>");
}

QString preformatted(const QString& Text) {
  return QStringLiteral("<pre style=\"white-space: pre-wrap\">") + Text.toHtmlEscaped() +
         QStringLiteral("</pre>");
}

class PdfConverter : public DocumentConverter {
 public:
  QString ToHtml(const QString& FileName) override {
    const PdfSettings& settings = pdfSettings();
    // A fresh folder per run: nothing of an earlier preview is read back, and the folder goes
    // with everything in it.
    QTemporaryDir folder;
    if (!folder.isValid()) fail(QStringLiteral("Kein Ordner für die Umwandlung: ") + folder.errorString());
    const QString output = folder.filePath(QStringLiteral("preview"));
    QProcess process;
    process.setProgram(settings.Program);
    // The absolute path: a file name that starts with "-" is never read as an option. Images
    // are left out (-i), all pages go into one file (-noframes).
    process.setArguments({QStringLiteral("-q"), QStringLiteral("-i"), QStringLiteral("-noframes"),
                          QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                          QFileInfo(FileName).absoluteFilePath(), output});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start();
    if (!process.waitForStarted(settings.TimeoutMs))
      fail(settings.Program + QStringLiteral(" startet nicht: ") + process.errorString());
    if (!process.waitForFinished(settings.TimeoutMs)) {
      process.kill();
      process.waitForFinished(5000);
      fail(settings.Program + QStringLiteral(" nach ") + QString::number(settings.TimeoutMs / 1000) +
           QStringLiteral(" s abgebrochen"));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
      fail(settings.Program + QStringLiteral(" endet mit ") + QString::number(process.exitCode()) +
           QStringLiteral(": ") + QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    // pdftohtml escapes the page text but writes a link's address into the markup as it stands,
    // so a crafted PDF could bring elements of its own (remote pictures, scripts) into the
    // preview: only the text is kept, escaped.
    platform::html::Document converted;
    converted.load(QString::fromUtf8(readWhole(output + QStringLiteral(".html"))));
    return page(preformatted(converted.innerText()));
  }
};

class MailConverter : public DocumentConverter {
 public:
  QString ToHtml(const QString& FileName) override {
    using platform::mime::MimeEntity;
    const platform::mime::MimeMessage mail = platform::mime::MimeMessage::parse(readWhole(FileName));
    if (mail.entityCount() == 0) fail(FileName + QStringLiteral(": keine E-Mail"));

    QString html = QStringLiteral("<table>");
    const struct {
      const char* Field;
      const char* Label;
    } headers[] = {{"From", "Von"}, {"To", "An"}, {"Cc", "Kopie"}, {"Date", "Datum"}, {"Subject", "Betreff"}};
    for (const auto& h : headers) {
      const QString value = mail.headerText(0, h.Field).trimmed();
      if (value.isEmpty()) continue;
      html += QStringLiteral("<tr><td><b>") + LangText(QLatin1String(h.Label)).toHtmlEscaped() +
              QStringLiteral(":</b></td><td>") + value.toHtmlEscaped() + QStringLiteral("</td></tr>");
    }
    html += QStringLiteral("</table><hr>");

    // The first plain-text body, else the text of the first HTML body; attachments are not
    // bodies.
    const MimeEntity* plain = nullptr;
    const MimeEntity* rich = nullptr;
    for (const MimeEntity& e : mail.entities()) {
      if (e.isContainer() || e.disposition == "attachment") continue;
      if (!plain && e.mediaType == "text/plain") plain = &e;
      if (!rich && e.mediaType == "text/html") rich = &e;
    }
    if (plain) {
      html += preformatted(mail.text(*plain));
    } else if (rich) {
      platform::html::Document document;
      document.load(mail.text(*rich));
      html += preformatted(document.innerText());
    }
    return page(html);
  }
};

class TextConverter : public DocumentConverter {
 public:
  QString ToHtml(const QString& FileName) override {
    return page(preformatted(decodeText(readWhole(FileName))));
  }
};

class MarkdownConverter : public DocumentConverter {
 public:
  QString ToHtml(const QString& FileName) override {
    QTextDocument document;
    // Raw HTML in the file shows as text.
    document.setMarkdown(decodeText(readWhole(FileName)),
                         QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                         QTextDocument::MarkdownNoHTML));
    dropOutsidePictures(document);
    return document.toHtml();
  }

 private:
  // A picture of the Markdown syntax would load its address when the page is shown; it gives
  // way to the address as text.
  static void dropOutsidePictures(QTextDocument& Document) {
    struct Picture {
      int Position;
      int Length;
      QString Name;
    };
    QList<Picture> pictures;
    for (QTextBlock block = Document.begin(); block.isValid(); block = block.next())
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
        const QString name = fragment.charFormat().toImageFormat().name();
        if (name.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) continue;
        pictures.append({fragment.position(), fragment.length(), name});
      }
    // From the end, so the positions before stay valid.
    for (auto it = pictures.crbegin(); it != pictures.crend(); ++it) {
      QTextCursor cursor(&Document);
      cursor.setPosition(it->Position);
      cursor.setPosition(it->Position + it->Length, QTextCursor::KeepAnchor);
      cursor.insertText(it->Name, QTextCharFormat());
    }
  }
};

class PictureConverter : public DocumentConverter {
 public:
  QString ToHtml(const QString& FileName) override {
    QImageReader reader(FileName);
    // The content decides, not the extension.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull()) fail(FileName + QStringLiteral(": ") + reader.errorString());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) fail(FileName + QStringLiteral(": Bild nicht umwandelbar"));
    return page(
        QStringLiteral("<img src=\"data:image/png;base64,") + QString::fromLatin1(png.toBase64()) +
        QStringLiteral("\" width=\"%1\" height=\"%2\" alt=\"\">").arg(image.width()).arg(image.height()));
  }
};

bool isOfficeExtension(const QString& Extension) {
  static const QStringList office = {QStringLiteral("doc"),  QStringLiteral("docx"), QStringLiteral("xls"),
                                     QStringLiteral("xlsx"), QStringLiteral("xlsb"), QStringLiteral("ppt"),
                                     QStringLiteral("pptx")};
  return office.contains(Extension, Qt::CaseInsensitive);
}

bool isGreyFormat(const QString& Format) {
  static const QStringList grey = {QStringLiteral("PDF"), QStringLiteral("MD"),   QStringLiteral("MSG"),
                                   QStringLiteral("EML"), QStringLiteral("TIFF"), QStringLiteral("TIF")};
  return grey.contains(Format.toUpper());
}

}  // namespace

DocumentConverter::~DocumentConverter() = default;

PdfSettings& pdfSettings() {
  static PdfSettings settings;
  return settings;
}

QString GetFileFormat(const QString& FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  const QByteArray head = file.peek(kSniffBytes);
  if (head.startsWith("%PDF-")) return QStringLiteral("pdf");
  if (head.startsWith("PK\x03\x04")) {
    // An Office Open XML file is a ZIP whose parts lie in a folder named after the program.
    if (head.contains("word/")) return QStringLiteral("docx");
    if (head.contains("xl/")) return QStringLiteral("xlsx");
    if (head.contains("ppt/")) return QStringLiteral("pptx");
    return QStringLiteral("zip");
  }
  // A compound file (Word, Excel, PowerPoint, Outlook before 2007): the extension says which.
  if (head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"))) return QString();
  return QString::fromLatin1(QImageReader::imageFormat(&file)).toLower();
}

std::unique_ptr<DocumentConverter> GetConverter(const QString& Format) {
  const QString format = Format.toLower();
  if (format == QLatin1String("pdf")) return std::make_unique<PdfConverter>();
  if (format == QLatin1String("eml")) return std::make_unique<MailConverter>();
  if (format == QLatin1String("txt") || format == QLatin1String("text") || format == QLatin1String("log"))
    return std::make_unique<TextConverter>();
  if (format == QLatin1String("md") || format == QLatin1String("markdown"))
    return std::make_unique<MarkdownConverter>();
  if (!format.isEmpty() && QImageReader::supportedImageFormats().contains(format.toLatin1()))
    return std::make_unique<PictureConverter>();
  return nullptr;
}

QString ConvertToHtml(const QString& FileName) {
  try {
    const QFileInfo info(FileName);
    QString format = info.suffix();
    if (format.compare(QLatin1String("html"), Qt::CaseInsensitive) == 0) return QString();
    if (isOfficeExtension(format)) {
      const QString detected = GetFileFormat(FileName);
      if (!detected.isEmpty()) format = detected;
    }
    const std::unique_ptr<DocumentConverter> converter = GetConverter(format);
    if (!converter) return QString();
    const QString result =
        QLatin1String(isGreyFormat(format) ? kGreyStyle : kWhiteStyle) + converter->ToHtml(FileName);
    const QString target = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".html");
    if (!platform::writeFileAtomic(target, result.toUtf8(), QString(), true))
      fail(target + QStringLiteral(": nicht geschrieben"));
    return result;
  } catch (const std::exception& E) {
    ProtocolManager->SendToMainThread(ptException, FileName);
    ProtocolManager->SendToMainThread(ptException, QString::fromUtf8(E.what()));
    return QString();
  }
}

}  // namespace docconv
