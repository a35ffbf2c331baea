#include "HTMLEditorUtils.h"

#include <exception>

#include "NumberUtils.h"
#include "ProtocolUtils.h"

using platform::html::Document;

namespace {

bool isCell(const THTMLElement* e) {
  return e->hasTag(QStringLiteral("td")) || e->hasTag(QStringLiteral("th"));
}

// Calls Visit for every element of the table's walk until it returns false.
template <class F>
void walkTable(const THTMLElement* Table, F Visit) {
  if (!Table) return;
  for (THTMLElement* e = Document::nextElement(Table); e; e = Document::nextElement(e)) {
    if (!Visit(e)) return;
    if (e->hasTag(QStringLiteral("table"))) return;
  }
}

int styleInteger(const QString& Value) {
  QString v = Value;
  const qsizetype px = v.indexOf(QLatin1String("px"));
  if (px >= 0) v.remove(px, 2);
  return TnL(v, 0);
}

// The first value of the property in the cells that Accept lets through; a cell without own
// style ends the search unless SkipUnstyled.
template <class Accept>
QString firstCellValue(const THTMLElement* Table, const QString& Name, Accept accept, bool SkipUnstyled) {
  QString result;
  walkTable(Table, [&](THTMLElement* e) {
    if (!accept(e)) return true;
    const platform::html::StyleSheet* style = e->style();
    if (!style) return SkipUnstyled;
    if (style->indexOf(Name) < 0) return true;
    result = style->value(Name);
    return false;
  });
  return result;
}

QString firstCellStyle(const THTMLElement* Table, const QString& Name) {
  return firstCellValue(Table, Name, isCell, false);
}

}  // namespace

THTMLEditorManager* HTMLEditorManager = nullptr;

QString GetStyleValue(const THTMLElement* Element, const QString& Name) {
  if (!Element || !Element->style()) return QString();
  return Element->style()->value(Name);
}

int GetStyleInteger(const THTMLElement* Element, const QString& Name) {
  return styleInteger(GetStyleValue(Element, Name));
}

quint32 GetStyleColor(const THTMLElement* Element, const QString& Name) {
  const QString value = GetStyleValue(Element, Name);
  return value.isEmpty() ? 0 : platform::html::parseCssColor(value);
}

void AddStyle(THTMLElement* Element, const QString& Name, const QString& Value) {
  if (Element) Element->addCss(Name + Value);
}

void RemoveStyle(THTMLElement* Element, const QString& Name) {
  if (!Element || !Element->style()) return;
  platform::html::StyleSheet* style = Element->style();
  const int index = style->indexOf(Name);
  if (index < 0) return;
  style->declarations[index].name.clear();
  style->declarations[index].value.clear();
  Element->styleChanged();
}

QString GetTableCellStyleValue(const THTMLElement* Table, const QString& Name) {
  return firstCellStyle(Table, Name);
}

int GetTableCellStyleInteger(const THTMLElement* Table, const QString& Name) {
  return styleInteger(firstCellStyle(Table, Name));
}

quint32 GetTableCellStyleColor(const THTMLElement* Table, const QString& Name) {
  const QString value = firstCellStyle(Table, Name);
  return value.isEmpty() ? 0 : platform::html::parseCssColor(value);
}

int GetTableRowStyleInteger(const THTMLElement* Table, const QString& Name) {
  return styleInteger(firstCellValue(
      Table, Name, [](const THTMLElement* e) { return e->hasTag(QStringLiteral("tr")); }, false));
}

int GetTableDataCellStyleInteger(const THTMLElement* Table, const QString& Name) {
  return styleInteger(firstCellValue(
      Table, Name, [](const THTMLElement* e) { return e->hasTag(QStringLiteral("td")); }, true));
}

quint32 GetTableCellBackgroundColor(const THTMLElement* Table) {
  const QString value = firstCellValue(
      Table, QStringLiteral("background-color"),
      [](const THTMLElement* e) { return e->hasTag(QStringLiteral("td")); }, false);
  return value.isEmpty() ? 0 : platform::html::parseCssColor(value);
}

void AddTableCellsStyle(THTMLElement* Table, const QString& Name, const QString& Value) {
  walkTable(Table, [&](THTMLElement* e) {
    if (isCell(e)) AddStyle(e, Name, Value);
    return true;
  });
}

void AddTableRowsStyle(THTMLElement* Table, const QString& Name, const QString& Value) {
  walkTable(Table, [&](THTMLElement* e) {
    if (e->hasTag(QStringLiteral("tr"))) AddStyle(e, Name, Value);
    return true;
  });
}

void SetTableColumnWidth(THTMLElement* Table, const QString& Width) {
  if (!Table) return;
  int cells = 0;
  int rows = 0;
  walkTable(Table, [&](THTMLElement* e) {
    if (isCell(e)) {
      AddStyle(e, QStringLiteral("width:"), Width);
      ++cells;
    } else if (e->hasTag(QStringLiteral("col"))) {
      e->setAttribute(QStringLiteral("width"), Width);
    } else if (e->hasTag(QStringLiteral("tr"))) {
      ++rows;
    }
    return true;
  });
  if (rows < 1 || cells < 1) return;
  const qint64 perRow = cells / rows;
  AddStyle(Table, QStringLiteral("width:"), QString::number(perRow * (qint64(TnL(Width, 0)) + 1)));
}

int TableRowCount(const THTMLElement* Table) {
  int rows = 0;
  walkTable(Table, [&](THTMLElement* e) {
    if (e->hasTag(QStringLiteral("tr"))) ++rows;
    return true;
  });
  return rows;
}

int TableColumnCount(const THTMLElement* Table) {
  int columns = 0;
  walkTable(Table, [&](THTMLElement* e) {
    if (columns == 0) {
      if (e->hasTag(QStringLiteral("td"))) columns = 1;
      return true;
    }
    if (e->hasTag(QStringLiteral("tr"))) return false;
    if (e->hasTag(QStringLiteral("td"))) ++columns;
    return true;
  });
  return columns;
}

void THTMLEditorManager::CreateHtmlEditor() {
  if (!HtmlEditor) HtmlEditor = std::make_unique<Document>();
}

QString THTMLEditorManager::GetPlainText(const QString& HTMLText) {
  if (HTMLText.isEmpty()) return QString();
  try {
    CreateHtmlEditor();
    HtmlEditor->load(HTMLText);
    QString text = HtmlEditor->innerText();
    // The document is only needed for the conversion; do not keep a large mail in memory.
    HtmlEditor->load(QString());
    return text;
  } catch (const std::exception& e) {
    ProtocolManager->SendToMainThread(
        ptException, QStringLiteral("THTMLEditorManager.GetPlainText... ") + QString::fromUtf8(e.what()));
    return QString();
  }
}
