/*
 * Tracks held keys through an application-wide event filter, posts mouse events to the program's
 * own widgets, and turns object trees into form text and back. The text form rests on one class
 * table: the writer makes a new object from it to find out which values differ, and the reader
 * makes objects from it by class name. Reading runs from Lexer to Reader, which sets properties
 * through Qt's meta-object system and drops the whole tree on a syntax error. The manager's
 * constructor installs the key filter, so a QApplication has to exist before the manager for the
 * key table to work.
 */
#include "VclUtils.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QtWidgets>
#include <memory>

#include "FmxTypes.h"
#include "FormRegistry.h"
#include "FrameworkDialogs.h"

TVCLManager* VCLManager = nullptr;

// ---------------------------------------------------------------------------------------
// Keyboard state and synthetic input

namespace {

// The keys held down, as the application's key events tell; a program that loses the
// activation forgets them (their releases go elsewhere).
class KeyStateFilter : public QObject {
 public:
  // Virtual-key codes as Fmx::virtualKey returns them; keys it maps to 0 are not recorded. Being a
  // set, it keeps one entry however often a held key repeats.
  QSet<int> Down;

  // Watches without consuming: the base call returns false, so the event goes on to its target. A
  // key press that a widget ignores is offered to its parents and passes here again for each,
  // which the set absorbs.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(Event);
        const int vk = Fmx::virtualKey(k->key(), k->modifiers());
        if (vk != 0) {
          // A held key can send releases marked as auto-repeat between its repeated presses;
          // taking those as real would make the key look released while it is still down.
          if (Event->type() == QEvent::KeyPress)
            Down.insert(vk);
          else if (!k->isAutoRepeat())
            Down.remove(vk);
        }
        break;
      }
      case QEvent::ApplicationDeactivate:
        Down.clear();
        break;
      default:
        break;
    }
    return QObject::eventFilter(Watched, Event);
  }
};

// The application owns the filter and deletes it at its end; the QPointer then turns null, so
// IsKeyDown does not reach into a freed object.
QPointer<KeyStateFilter> keyStates;

// Null without an application object and also for a plain QCoreApplication or QGuiApplication.
// Callers use it to test whether widgets may be used.
QApplication* widgetApp() {
  return qobject_cast<QApplication*>(QCoreApplication::instance());
}

// Queues the event, and Qt owns and deletes it from then on. The widget reacts once the event loop
// runs, after the caller has returned. The buttons argument is the state after the event, so a
// release no longer lists its own button.
void postMouse(QWidget* w, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
  const QPointF local = w->mapFromGlobal(global);
  QCoreApplication::postEvent(w,
                              new QMouseEvent(type, local, QPointF(global), button, buttons, Qt::NoModifier));
}

}  // namespace

// A second call does nothing, and neither does a call before the QApplication exists; in that case
// a later call has to install the filter.
void InstallKeyStateFilter() {
  if (keyStates || !widgetApp()) return;
  keyStates = new KeyStateFilter;
  keyStates->setParent(widgetApp());
  widgetApp()->installEventFilter(keyStates);
}

// Asks the table first, then Qt's current state, which also knows a modifier that was pressed
// before the program became active. The three codes of a modifier share one answer there because
// Qt does not tell left from right: IsKeyDown(160) is also true while just the right Shift is
// held. Codes 1, 2 and 4 are mouse buttons and are answered from Qt's button state.
bool IsKeyDown(int VirtualKey) {
  if (keyStates && keyStates->Down.contains(VirtualKey)) return true;
  // The queries below belong to QGuiApplication and need such an object; without one the table is
  // the sole source.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  switch (VirtualKey) {
    case 16:
    case 160:
    case 161:
      return m & Qt::ShiftModifier;
    case 17:
    case 162:
    case 163:
      return m & Qt::ControlModifier;
    case 18:
    case 164:
    case 165:
      return m & Qt::AltModifier;
    case 1:
      return QGuiApplication::mouseButtons() & Qt::LeftButton;
    case 2:
      return QGuiApplication::mouseButtons() & Qt::RightButton;
    case 4:
      return QGuiApplication::mouseButtons() & Qt::MiddleButton;
    default:
      return false;
  }
}

// X and Y are screen coordinates. If none of the program's widgets lies at the point, the pointer
// has still been moved but nothing is clicked.
void MouseClickAt(int X, int Y, bool Left) {
  if (!widgetApp()) return;
  const QPoint global(X, Y);
  QCursor::setPos(global);
  QWidget* w = QApplication::widgetAt(global);
  if (!w) return;
  const Qt::MouseButton button = Left ? Qt::LeftButton : Qt::RightButton;
  // The press lists the button as held and the release does not, as with a real mouse. Both are
  // queued with equal priority, so Qt delivers them in this order.
  postMouse(w, QEvent::MouseButtonPress, global, button, button);
  postMouse(w, QEvent::MouseButtonRelease, global, button, Qt::NoButton);
}

// The posted move reports no held button, so the receiving widget does not take it for a drag.
void MouseMoveTo(int X, int Y) {
  if (!widgetApp()) return;
  const QPoint global(X, Y);
  QCursor::setPos(global);
  if (QWidget* w = QApplication::widgetAt(global))
    postMouse(w, QEvent::MouseMove, global, Qt::NoButton, Qt::NoButton);
}

// ---------------------------------------------------------------------------------------
// Text form of a widget tree

namespace {

// Meta is kept as a bare pointer and has to outlive the table, as a static meta-object does.
// Factory may be empty; createObject then uses the class's invokable constructor.
struct ClassEntry {
  const QMetaObject* Meta = nullptr;
  std::function<QObject*()> Factory;
};

// Built on the first call, so it is ready whenever another static object asks for it, and shared
// from then on by the writer, the reader and RegisterComponentClass.
QHash<QString, ClassEntry>& classes() {
  static QHash<QString, ClassEntry> table = [] {
    QHash<QString, ClassEntry> t;
    // The key is the name the meta-object reports, the same string writeObject puts after the
    // colon, so a written class finds its entry again on reading.
    auto add = [&t](const QMetaObject* m, std::function<QObject*()> f) {
      t.insert(QLatin1String(m->className()), {m, f});
    };
    add(&QWidget::staticMetaObject, [] { return new QWidget; });
    add(&QFrame::staticMetaObject, [] { return new QFrame; });
    add(&QGroupBox::staticMetaObject, [] { return new QGroupBox; });
    add(&QLabel::staticMetaObject, [] { return new QLabel; });
    add(&QPushButton::staticMetaObject, [] { return new QPushButton; });
    add(&QCheckBox::staticMetaObject, [] { return new QCheckBox; });
    add(&QRadioButton::staticMetaObject, [] { return new QRadioButton; });
    add(&QLineEdit::staticMetaObject, [] { return new QLineEdit; });
    add(&QTextEdit::staticMetaObject, [] { return new QTextEdit; });
    add(&QPlainTextEdit::staticMetaObject, [] { return new QPlainTextEdit; });
    add(&QComboBox::staticMetaObject, [] { return new QComboBox; });
    add(&QSpinBox::staticMetaObject, [] { return new QSpinBox; });
    add(&QProgressBar::staticMetaObject, [] { return new QProgressBar; });
    add(&QDialog::staticMetaObject, [] { return new QDialog; });
    add(&QTimer::staticMetaObject, [] { return new QTimer; });
    return t;
  }();
  return table;
}

// The caller owns the result, which has no parent. Null means an unknown name, or a class without
// a factory whose meta-object offers no invokable constructor without arguments.
QObject* createObject(const QString& ClassName) {
  const auto it = classes().constFind(ClassName);
  if (it == classes().constEnd()) return nullptr;
  if (it->Factory) return it->Factory();
  return it->Meta->newInstance();
}

// Compares the object's exact class: an unregistered subclass of QLabel is unknown although QLabel
// is in the table. writeObject leaves out such a child together with everything below it.
bool isKnownClass(const QObject* o) {
  return classes().contains(QLatin1String(o->metaObject()->className()));
}

// A quote inside the text is doubled, and a run of plain characters shares one pair of quotes:
// It's followed by a line feed becomes 'It''s'#10. Codes are UTF-16 units, so a character outside
// the basic plane gives two of them. Empty text gives '' so that the line still has a value.
QString quoted(const QString& s) {
  // Printable ASCII inside quotes, every other character as #code, as the form text does.
  QString out;
  bool open = false;
  for (QChar c : s) {
    const ushort u = c.unicode();
    if (u >= 32 && u < 127) {
      if (!open) out += u'\'', open = true;
      if (c == u'\'') out += u'\'';
      out += c;
    } else {
      if (open) out += u'\'', open = false;
      out += u'#' + QString::number(u);
    }
  }
  if (open) out += u'\'';
  return out.isEmpty() ? QStringLiteral("''") : out;
}

// The lines of one property ("Name = Value"); empty for a value the form text cannot hold.
QStringList propertyLines(const QMetaProperty& p, const QVariant& v, const QString& indent) {
  const QString name = QLatin1String(p.name());
  auto line = [&](const QString& key, const QString& value) {
    return indent + key + QStringLiteral(" = ") + value;
  };
  // Qt reports a flag property as an enum type too, so flags have to be tested first. Qt joins the
  // keys with a bar, and A|B is written as [A, B].
  if (p.isFlagType()) {
    const QByteArray keys = p.enumerator().valueToKeys(v.toInt());
    QStringList parts = QString::fromLatin1(keys).split(u'|', Qt::SkipEmptyParts);
    return {line(name, u'[' + parts.join(QStringLiteral(", ")) + u']')};
  }
  if (p.isEnumType()) {
    const char* key = p.enumerator().valueToKey(v.toInt());
    // A value without a key of its own is written as its number instead of being lost.
    return {line(name, key ? QString::fromLatin1(key) : QString::number(v.toInt()))};
  }
  switch (p.metaType().id()) {
    case QMetaType::Bool:
      return {line(name, v.toBool() ? QStringLiteral("True") : QStringLiteral("False"))};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return {line(name, v.toString())};
    case QMetaType::Double:
    case QMetaType::Float: {
      // Seventeen significant digits bring a double back unchanged. Whole numbers get a fraction
      // so that they read as floating point: 3 becomes 3.0, while 1e+20 stays as it is. The tests
      // for n and i keep the ending away from nan and inf.
      QString d = QString::number(v.toDouble(), 'g', 17);
      if (!d.contains(u'.') && !d.contains(u'e') && !d.contains(u'n') && !d.contains(u'i'))
        d += QStringLiteral(".0");
      return {line(name, d)};
    }
    case QMetaType::QString:
      return {line(name, quoted(v.toString()))};
    // Each entry stands on a line of its own and the closing bracket joins the last one: a and b
    // give the three lines Name = ( and 'a' and 'b'). An empty list stays on one line as ().
    case QMetaType::QStringList: {
      QStringList items;
      for (const QString& s : v.toStringList()) items << indent + QStringLiteral("  ") + quoted(s);
      if (items.isEmpty()) return {line(name, QStringLiteral("()"))};
      items.last() += u')';
      return QStringList{line(name, QStringLiteral("("))} + items;
    }
    // A rectangle is split into four numbers under dotted names; applyPart puts them together
    // again one by one.
    case QMetaType::QRect: {
      const QRect r = v.toRect();
      return {line(name + QStringLiteral(".Left"), QString::number(r.left())),
              line(name + QStringLiteral(".Top"), QString::number(r.top())),
              line(name + QStringLiteral(".Width"), QString::number(r.width())),
              line(name + QStringLiteral(".Height"), QString::number(r.height()))};
    }
    case QMetaType::QSize: {
      const QSize s = v.toSize();
      return {line(name + QStringLiteral(".Width"), QString::number(s.width())),
              line(name + QStringLiteral(".Height"), QString::number(s.height()))};
    }
    case QMetaType::QPoint: {
      const QPoint pt = v.toPoint();
      return {line(name + QStringLiteral(".X"), QString::number(pt.x())),
              line(name + QStringLiteral(".Y"), QString::number(pt.y()))};
    }
    // The form with alpha is used so that transparency survives the round trip.
    case QMetaType::QColor:
      return {line(name, quoted(v.value<QColor>().name(QColor::HexArgb)))};
    default:
      break;
  }
  // Both directions are needed: a value that turns into text but cannot be read back is left out.
  const QMetaType text = QMetaType::fromType<QString>();
  if (QMetaType::canConvert(p.metaType(), text) && QMetaType::canConvert(text, p.metaType())) {
    QVariant copy = v;
    if (copy.convert(text)) return {line(name, quoted(copy.toString()))};
  }
  return {};
}

// Writes the heading line, the changed properties, then the children with two more spaces of
// indent, and the end line. The reader applies properties in the order written here, which is the
// meta-object's order with base classes first.
void writeObject(QStringList& out, const QObject* o, const QString& indent) {
  out << indent + QStringLiteral("object ") + o->objectName() + QStringLiteral(": ") +
             QLatin1String(o->metaObject()->className());
  // Only what differs from a new object of the class is written, as the form text does.
  std::unique_ptr<QObject> fresh(createObject(QLatin1String(o->metaObject()->className())));
  // A widget inside a parent is compared with a new one that has a parent too, so that values
  // depending on having a parent do not show up as differences.
  std::unique_ptr<QWidget> freshParent;
  if (auto* w = qobject_cast<QWidget*>(fresh.get());
      w && qobject_cast<const QWidget*>(o) && static_cast<const QWidget*>(o)->parentWidget()) {
    freshParent = std::make_unique<QWidget>();
    w->setParent(freshParent.get());
    // The temporary parent now owns the new widget. Keeping it in the first pointer as well would
    // delete it twice.
    fresh.release();
  }
  // For a class missing from the table there is no reference, and then each property that passes
  // the filters below is written.
  const QObject* reference = freshParent ? freshParent->children().value(0) : fresh.get();
  const QMetaObject* mo = o->metaObject();
  const QString inner = indent + QStringLiteral("  ");
  for (int i = 0; i < mo->propertyCount(); ++i) {
    const QMetaProperty p = mo->property(i);
    // The name already stands in the heading line.
    if (qstrcmp(p.name(), "objectName") == 0) continue;
    if (!p.isWritable() || !p.isStored() || !p.isDesignable()) continue;
    const QVariant v = p.read(o);
    if (reference && p.read(reference) == v) continue;
    out << propertyLines(p, v, inner);
  }
  // Qt's composite widgets build helper children with names such as qt_spinbox_lineedit in their
  // own constructors. Writing these would give the widget a second set when the text is read.
  for (const QObject* child : o->children())
    if (isKnownClass(child) && !child->objectName().startsWith(QLatin1String("qt_")))
      writeObject(out, child, inner);
  out << indent + QStringLiteral("end");
}

// Tokens of the form text.
struct Token {
  // End is the default, so an empty Token marks the end of the text. For String, the text is
  // already decoded, without quotes and # codes.
  enum Kind { End, Ident, String, Number, Symbol } K = End;
  QString Text;
};

// Hands out one token per call and keeps no history. Failed stays set once a string is malformed;
// the reader tests it because the token returned then still looks like a normal string.
class Lexer {
 public:
  explicit Lexer(const QString& s) : S(s) {}
  Token Next() {
    while (P < S.size() && S.at(P).isSpace()) ++P;
    if (P >= S.size()) return {};
    const QChar c = S.at(P);
    // Dots belong to the name, so geometry.Left arrives as one key, which apply splits later.
    if (c.isLetter() || c == u'_') {
      const qsizetype start = P;
      while (P < S.size() && (S.at(P).isLetterOrNumber() || S.at(P) == u'_' || S.at(P) == u'.')) ++P;
      return {Token::Ident, S.mid(start, P - start)};
    }
    if (c == u'\'' || c == u'#') return {Token::String, readString()};
    // A sign inside a number counts just after an e: 1e-5 is one token, while 1-5 gives 1 and then
    // -5. Letters are let through here; whether the text is a number shows when it is converted.
    if (c.isDigit() || c == u'-' || c == u'+') {
      const qsizetype start = P++;
      while (P < S.size() && (S.at(P).isLetterOrNumber() || S.at(P) == u'.' ||
                              ((S.at(P) == u'-' || S.at(P) == u'+') && S.at(P - 1).toLower() == u'e')))
        ++P;
      return {Token::Number, S.mid(start, P - start)};
    }
    // Any other character is consumed as a symbol of its own, so the lexer moves forward even on
    // text it does not know.
    ++P;
    return {Token::Symbol, QString(c)};
  }
  bool Failed = false;

 private:
  // Joins adjacent quoted pieces and # codes into one string: 'It''s'#10 gives It's and a line
  // feed. Two quotes in a row inside a piece stand for one, a single quote ends the piece. An
  // unclosed quote, a # without digits or a code above 65535 sets Failed.
  QString readString() {
    QString out;
    while (P < S.size()) {
      if (S.at(P) == u'\'') {
        ++P;
        while (true) {
          if (P >= S.size()) {
            Failed = true;
            return out;
          }
          if (S.at(P) == u'\'') {
            if (P + 1 < S.size() && S.at(P + 1) == u'\'') {
              out += u'\'';
              P += 2;
              continue;
            }
            ++P;
            break;
          }
          out += S.at(P++);
        }
      } else if (S.at(P) == u'#') {
        const qsizetype start = ++P;
        while (P < S.size() && S.at(P).isDigit()) ++P;
        bool ok = false;
        const uint code = S.mid(start, P - start).toUInt(&ok);
        if (!ok || code > 0xFFFF) {
          Failed = true;
          return out;
        }
        out += QChar(char16_t(code));
      } else {
        break;
      }
    }
    return out;
  }
  QString S;
  qsizetype P = 0;
};

// Reads by recursive descent with one token of look-ahead: T is the current token, not yet used
// up, and advance fetches the next.
class Reader {
 public:
  explicit Reader(const QString& s) : L(s) { T = L.Next(); }

  // Returns null on a syntax error or unknown class; the unique_ptr then frees the object with the
  // children read so far. On success a root belongs to the caller and a nested object to its
  // parent. The depth limit bounds the recursion: depths 0 to 64 are read, one deeper fails the
  // whole text. The name before the colon may be missing.
  QObject* ReadObject(QObject* Parent, int Depth) {
    if (Depth > 64 || !isIdent(QStringLiteral("object"))) return nullptr;
    advance();
    QString name;
    if (T.K == Token::Ident) {
      name = T.Text;
      advance();
    }
    if (!isSymbol(u':')) return nullptr;
    advance();
    if (T.K != Token::Ident) return nullptr;
    std::unique_ptr<QObject> o(createObject(T.Text));
    if (!o) return nullptr;
    advance();
    o->setObjectName(name);
    if (Parent) {
      // QObject::setParent is not virtual, and the QWidget version also does the widget's side of
      // the change, so a pair of widgets has to go through the widget pointer.
      if (auto* w = qobject_cast<QWidget*>(o.get()); w && qobject_cast<QWidget*>(Parent))
        w->setParent(static_cast<QWidget*>(Parent));
      else
        o->setParent(Parent);
    }
    while (!L.Failed) {
      if (isIdent(QStringLiteral("end"))) {
        advance();
        return o.release();
      }
      if (isIdent(QStringLiteral("object"))) {
        // The child has already attached itself to this object, so its pointer serves just as the
        // sign of success.
        if (!ReadObject(o.get(), Depth + 1)) return nullptr;
        continue;
      }
      if (T.K != Token::Ident) return nullptr;
      const QString key = T.Text;
      advance();
      if (!isSymbol(u'=')) return nullptr;
      advance();
      // Fails for bad syntax alone. A property that is missing or refuses the value does not stop
      // the reading.
      if (!readValue(o.get(), key)) return nullptr;
    }
    return nullptr;
  }
  bool AtEnd() const { return T.K == Token::End; }

 private:
  bool isIdent(const QString& word) const {
    return T.K == Token::Ident && T.Text.compare(word, Qt::CaseInsensitive) == 0;
  }
  bool isSymbol(QChar c) const { return T.K == Token::Symbol && T.Text == QString(c); }
  void advance() { T = L.Next(); }

  // A value as spelled in the text, before the property's type is looked at. Text serves the
  // single values, Items the bracketed ones.
  struct Value {
    enum Kind { Str, Num, Word, List, Set } K = Str;
    QString Text;
    QStringList Items;
  };

  bool readValue(QObject* o, const QString& key) {
    Value v;
    if (T.K == Token::String || T.K == Token::Number || T.K == Token::Ident) {
      v.K = T.K == Token::String ? Value::Str : T.K == Token::Number ? Value::Num : Value::Word;
      v.Text = T.Text;
      advance();
    } else if (isSymbol(u'[') || isSymbol(u'(')) {
      const bool set = isSymbol(u'[');
      v.K = set ? Value::Set : Value::List;
      advance();
      // Names in square brackets may be separated by commas, and a comma after the last one is
      // accepted. Strings in round brackets follow each other without a separator, as
      // propertyLines writes them.
      while (set ? T.K == Token::Ident : T.K == Token::String) {
        v.Items << T.Text;
        advance();
        if (set && isSymbol(u',')) advance();
      }
      if (!isSymbol(set ? u']' : u')')) return false;
      advance();
    } else {
      return false;
    }
    apply(o, key, v);
    return true;
  }

  // The match is case-sensitive, unlike that of the keywords. A missing property gives an invalid
  // QMetaProperty, which the callers test for.
  static QMetaProperty find(QObject* o, const QString& name) {
    const int i = o->metaObject()->indexOfProperty(name.toLatin1().constData());
    return i >= 0 ? o->metaObject()->property(i) : QMetaProperty();
  }

  // Reads the whole value, changes one part and writes it back, so separate lines build up one
  // rectangle. moveLeft and moveTop keep the size: from left 0 and width 100, Left = 10 gives left
  // 10 and still width 100, so the order of the lines does not matter to the rectangle.
  static void applyPart(QObject* o, const QString& base, const QString& part, int n) {
    const QMetaProperty p = find(o, base);
    if (!p.isValid() || !p.isWritable()) return;
    QVariant v = p.read(o);
    switch (p.metaType().id()) {
      case QMetaType::QRect: {
        QRect r = v.toRect();
        if (part == QLatin1String("Left")) r.moveLeft(n);
        if (part == QLatin1String("Top")) r.moveTop(n);
        if (part == QLatin1String("Width")) r.setWidth(n);
        if (part == QLatin1String("Height")) r.setHeight(n);
        v = r;
        break;
      }
      case QMetaType::QSize: {
        QSize sz = v.toSize();
        if (part == QLatin1String("Width")) sz.setWidth(n);
        if (part == QLatin1String("Height")) sz.setHeight(n);
        v = sz;
        break;
      }
      case QMetaType::QPoint: {
        QPoint pt = v.toPoint();
        if (part == QLatin1String("X")) pt.setX(n);
        if (part == QLatin1String("Y")) pt.setY(n);
        v = pt;
        break;
      }
      default:
        return;
    }
    p.write(o, v);
  }

  // Properties that do not exist or do not take the value are passed over, as the form
  // reader does with the text of a newer program.
  static void apply(QObject* o, const QString& key, const Value& v) {
    // Text before the first dot names the property, the rest its part. A dotted key takes numbers;
    // with another kind of value it is passed over.
    const qsizetype dot = key.indexOf(u'.');
    if (dot > 0) {
      if (v.K == Value::Num) applyPart(o, key.left(dot), key.mid(dot + 1), v.Text.toInt());
      return;
    }
    const QMetaProperty p = find(o, key);
    if (!p.isValid() || !p.isWritable()) return;
    const int type = p.metaType().id();
    switch (v.K) {
      // The names go back into the bar-separated form that keysToValue takes. One unknown name
      // makes the conversion fail and leaves the property as it was. An empty set writes 0 without
      // a conversion.
      case Value::Set: {
        if (!p.isFlagType()) return;
        bool ok = v.Items.isEmpty();
        const int bits = v.Items.isEmpty()
                             ? 0
                             : p.enumerator().keysToValue(v.Items.join(u'|').toLatin1().constData(), &ok);
        if (ok) p.write(o, bits);
        return;
      }
      case Value::List:
        if (type == QMetaType::QStringList) p.write(o, v.Items);
        return;
      case Value::Word:
        // For a bool, a word other than True, in whatever case, counts as False.
        if (type == QMetaType::Bool) {
          p.write(o, v.Text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
        } else if (p.isEnumType()) {
          bool ok = false;
          const int n = p.enumerator().keyToValue(v.Text.toLatin1().constData(), &ok);
          if (ok) p.write(o, n);
        }
        return;
      case Value::Num: {
        bool ok = false;
        // A floating property also takes whole numbers. For other types the text has to be an
        // integer: 1.5 for an int property fails the conversion and is passed over.
        if (type == QMetaType::Double || type == QMetaType::Float) {
          const double d = v.Text.toDouble(&ok);
          if (ok) p.write(o, d);
        } else {
          const qlonglong n = v.Text.toLongLong(&ok);
          if (ok) p.write(o, n);
        }
        return;
      }
      case Value::Str:
        break;
    }
    if (type == QMetaType::QString) {
      p.write(o, v.Text);
    } else if (type == QMetaType::QColor) {
      p.write(o, QColor::fromString(v.Text));
    } else {
      // The counterpart of the text conversion at the end of propertyLines.
      QVariant text(v.Text);
      if (text.convert(p.metaType())) p.write(o, text);
    }
  }

  Lexer L;
  Token T;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The VCL manager

TVCLManager::TVCLManager() {
  InstallKeyStateFilter();
}

// A name registered again replaces the earlier entry, built-in ones included. Register a class
// before reading text that names it, since an unknown class fails the whole text.
void TVCLManager::RegisterComponentClass(const QMetaObject* Class, std::function<QObject*()> Factory) {
  if (Class) classes().insert(QLatin1String(Class->className()), {Class, std::move(Factory)});
}

// A widget that is not a window is neither deleted nor cleared. The template overload depends on
// that: it clears the caller's typed pointer just when this one comes back null.
void TVCLManager::ReleaseAndNil(QWidget*& Obj) {
  if (!Obj || !Obj->isWindow()) return;
  // The variable is cleared before the delete, so code that runs during destruction already finds
  // it null.
  QWidget* form = Obj;
  Obj = nullptr;
  delete form;
}

QString TVCLManager::ComponentToString(const QObject* Component) const {
  if (!Component) return QString();
  QStringList lines;
  writeObject(lines, Component, QString());
  // Lines end in CR LF, the last one included.
  return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QObject* TVCLManager::StringToComponent(const QString& Value) const {
  Reader r(Value);
  std::unique_ptr<QObject> o(r.ReadObject(nullptr, 0));
  // Text left over after the closing end makes the result null, and the finished tree is freed.
  if (!o || !r.AtEnd()) return nullptr;
  return o.release();
}

// Posts a Tab or Shift+Tab key press instead of moving the focus itself, so the target handles it
// like typed input and the focus moves later, from the event loop. Without a focus widget the form
// receives the key.
void TVCLManager::NextFocusControl(QWidget* aForm, bool Shift) {
  if (!aForm) return;
  QWidget* target = aForm->focusWidget() ? aForm->focusWidget() : aForm;
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Shift ? Qt::Key_Backtab : Qt::Key_Tab,
                                                    Shift ? Qt::ShiftModifier : Qt::NoModifier));
}

// Going through screen coordinates also works when the control is a window with a parent. Without
// a parent the result stays in screen coordinates.
QPoint TVCLManager::GetScreenClient(const QWidget* Control) const {
  if (!Control) return QPoint();
  const QPoint global = Control->mapToGlobal(QPoint(0, 0));
  return Control->parentWidget() ? Control->parentWidget()->mapFromGlobal(global) : global;
}

// Takes the focus away from the current control of the active window by giving it to a temporary
// edit outside the visible area. The control gets its focus-out event, on which a QLineEdit for
// example reports that editing has finished.
void TVCLManager::DeadFocus() {
  QWidget* form = widgetApp() ? QApplication::activeWindow() : nullptr;
  if (!form) return;
  auto* edit = new QLineEdit(form);
  edit->setGeometry(-100, -100, 0, 0);
  // The edit has to be shown first, because a hidden widget does not receive the focus at once.
  edit->show();
  edit->setFocus();
  delete edit;
}

// Makes the focused control go through a focus loss as in DeadFocus, but on a given form, and with
// GiveBack returns the focus to it afterwards.
void TVCLManager::reFocus(QWidget* CurrentForm, bool GiveBack) {
  if (!CurrentForm) return;
  // Has to be read before the edit takes the focus. Focus-out handlers may delete the control, and
  // the QPointer then turns null; they may also disable or hide it, hence the tests before the
  // focus goes back.
  QPointer<QWidget> active = CurrentForm->focusWidget();
  auto* edit = new QLineEdit(CurrentForm);
  edit->setGeometry(-10, -10, 5, 5);
  edit->show();
  edit->setFocus();
  if (GiveBack && active && active->isEnabled() && active->isVisible() &&
      active->focusPolicy() != Qt::NoFocus)
    active->setFocus();
  delete edit;
}

void TVCLManager::ReFocus(QWidget* CurrentForm) {
  reFocus(CurrentForm, true);
}

void TVCLManager::ReFocusEx(QWidget* CurrentForm) {
  reFocus(CurrentForm, false);
}

namespace {
// Looks through descendants at any depth and ignores case, so edit1 clashes with Edit1. The form's
// own exact name is sorted out first and gives false.
bool hasComponent(const QWidget* form, const QString& name) {
  if (form->objectName() == name) return false;
  for (const QObject* o : form->findChildren<QObject*>())
    if (o->objectName().compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Counts up from 1 and takes the first free number, which also fills gaps: with Edit1 and Edit3
// taken, the base Edit gives Edit2. Nothing is reserved, so two calls without naming a component
// in between return the same name. Without a form the number is 1.
QString freeName(const QWidget* form, const QString& base) {
  int n = 1;
  if (form)
    while (hasComponent(form, base + QString::number(n))) ++n;
  return base + QString::number(n);
}
}  // namespace

QString TVCLManager::MakeNewComponentIncName(const QWidget* aForm, const QString& Name) const {
  return freeName(aForm, Name);
}

QString TVCLManager::CreateObjectName(const QWidget* aForm, const QString& ComponentName) const {
  return freeName(aForm, ComponentName);
}

// A missing form and an empty name are accepted without a message.
bool TVCLManager::IsNewComponentNameOk(QWidget* aForm, const QString& ComponentName) const {
  if (!aForm || ComponentName.isEmpty() || !hasComponent(aForm, ComponentName)) return true;
  TellUser(QStringLiteral("Dieser Name ist bereits vergeben!"), aForm);
  return false;
}

QString TVCLManager::CopyRichEditTextToString(const QTextEdit* aRichEdit) const {
  return aRichEdit ? aRichEdit->toHtml() : QString();
}

// Both results are cleared first. With the pointer on the bare form the call returns true and
// leaves aControl null, since isAncestorOf also holds for the widget itself.
bool TVCLManager::GetVclFormAndControlOfPoint(QWidget*& aForm, QWidget*& aControl) const {
  aForm = nullptr;
  aControl = nullptr;
  if (!widgetApp()) return false;
  QWidget* under = QApplication::widgetAt(QCursor::pos());
  if (!under) return false;
  // The widget under the pointer has one chain of parents: the form holding it is the one
  // that is its ancestor within the same window.
  for (QWidget* form : FormRegistry::Forms()) {
    if (!form->isAncestorOf(under)) continue;
    aForm = form;
    if (under != form) aControl = under;
    return true;
  }
  return false;
}

// Counts direct child widgets, not deeper ones and not children such as timers. Null and objects
// that are not widgets give 0.
int TVCLManager::ObjectCount(const QObject* C) const {
  const auto* w = qobject_cast<const QWidget*>(C);
  if (!w) return 0;
  int n = 0;
  for (const QObject* o : w->children())
    if (o->isWidgetType()) ++n;
  return n;
}

// An index outside the pages selects the first page.
void TVCLManager::SetPageControlActivePageIndex(QTabWidget* aPageControl, int ActivePageIndex) const {
  if (!aPageControl) return;
  aPageControl->setCurrentIndex(
      ActivePageIndex < 0 || ActivePageIndex >= aPageControl->count() ? 0 : ActivePageIndex);
}

// An index outside the list is ignored; the list does not grow.
void TVCLManager::ChangeListItem(QStringList* ItemList, int Index, const QString& Value) const {
  if (ItemList && Index >= 0 && Index < ItemList->size()) (*ItemList)[Index] = Value;
}

// Reaches QTimer objects at any depth below the form, those of nested controls included. They stay
// stopped until someone starts them again.
void TVCLManager::DisableAllTimer(QWidget* aForm) const {
  if (!aForm) return;
  for (QTimer* t : aForm->findChildren<QTimer*>()) t->stop();
}
