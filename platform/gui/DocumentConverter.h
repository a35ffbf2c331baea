#pragma once
// The document preview of the mail view: a file (an attachment written to "Temp") becomes HTML
// that the preview shows. One converter per format: PDF through poppler's pdftohtml, mail files
// through the MIME parser, plain text, Markdown, and every picture that QImage reads. Word, Excel,
// PowerPoint and Outlook files have no converter here and give an empty result. Every text that
// comes from the file is escaped, and no converted page refers to anything outside itself, so a
// preview never loads remote content.
#include <QString>
#include <memory>

namespace docconv {

// Converts one file into HTML; throws std::runtime_error with a readable text on failure.
class DocumentConverter {
 public:
  virtual ~DocumentConverter();
  virtual QString ToHtml(const QString& FileName) = 0;
};

// The format that the file's content shows, lower case ("pdf", "png", "tiff", "jpeg", "docx",
// "doc", ...); empty when the content says nothing the converters know.
QString GetFileFormat(const QString& FileName);
// The converter of a format (any case: "pdf", "eml", "txt", "md", a picture format that QImage
// reads); nullptr when there is none.
std::unique_ptr<DocumentConverter> GetConverter(const QString& Format);

// The preview of a file: its format from the extension, for the office extensions (doc, docx,
// xls, xlsx, xlsb, ppt, pptx) from the content first; ".html" files are never converted. The
// result is a style element (grey background for PDF, MD, MSG, EML, TIFF and TIF, white for
// the others) followed by the HTML; it is also written, UTF-8, beside the file with the
// extension ".html". Empty when there is no converter; a failure gives two ptException entries
// (the file name, then the reason) and an empty result.
QString ConvertToHtml(const QString& FileName);

// The grey and the white style element that start a preview.
extern const char* const kGreyStyle;
extern const char* const kWhiteStyle;

// The PDF converter's program and its time-out; tests point them elsewhere.
struct PdfSettings {
  QString Program = QStringLiteral("pdftohtml");
  int TimeoutMs = 20000;
};
PdfSettings& pdfSettings();

}  // namespace docconv
