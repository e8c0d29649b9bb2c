/*
 * Keeps the property bag as an ordered list of name and value entries, searched linearly by
 * case-insensitive name. writeProperty drops any value that sameValue finds equal to the default.
 * save writes one tab-separated line per entry, escaping backslash, tab, newline and carriage
 * return so that each line can be split back on tabs. load parses those lines through parseValue
 * and throws std::invalid_argument at the first bad line or value, so a bag is returned only when
 * every line reads.
 */
#include "platform/win/propertybag.h"

#include <stdexcept>

namespace ombrix {

namespace {

bool numberLike(const Variant &v) {
  return v.isNumeric() || v.type() == Variant::Type::Boolean;
}

QString escape(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c == u'\\')
      out += QStringLiteral("\\\\");
    else if (c == u'\t')
      out += QStringLiteral("\\t");
    else if (c == u'\n')
      out += QStringLiteral("\\n");
    else if (c == u'\r')
      out += QStringLiteral("\\r");
    else
      out += c;
  }
  return out;
}

QString unescape(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A lone trailing backslash is kept as it is.
    if (c != u'\\' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    // The character after a backslash is consumed: t, n and r give control characters and any
    // other character stands for itself, so a doubled backslash gives one.
    const QChar n = text[++i];
    if (n == u't')
      out += u'\t';
    else if (n == u'n')
      out += u'\n';
    else if (n == u'r')
      out += u'\r';
    else
      out += n;
  }
  return out;
}

QString valueText(const Variant &v) {
  switch (v.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
      // Empty and Null are saved as empty text; their type name alone restores them.
      return QString();
    case Variant::Type::String:
      return escape(v.toText());
    case Variant::Type::Single:
      // 9 significant digits are enough for a float to read back unchanged, and 17 for a double;
      // dates are stored as doubles too.
      return QString::number(v.toDouble(), 'g', 9);
    case Variant::Type::Double:
    case Variant::Type::Date:
      return QString::number(v.toDouble(), 'g', 17);
    case Variant::Type::Bytes:
      return QString::fromLatin1(v.toBytes().toBase64());
    default:
      // Other kinds are written with toText and must read back through the matching branch of
      // parseValue.
      return v.toText();
  }
}

Variant parseValue(const QString &type, const QString &text) {
  bool ok = true;
  Variant v;
  if (type == u"Empty")
    v = Variant();
  else if (type == u"Null")
    v = Variant::null();
  else if (type == u"String")
    v = Variant(unescape(text));
  else if (type == u"Boolean") {
    // Only the exact texts "True" and "False" are accepted.
    ok = text == u"True" || text == u"False";
    v = Variant(text == u"True");
  } else if (type == u"Integer") {
    const int n = text.toInt(&ok);
    // Integer is 16-bit: 40000 parses as an int but is refused here.
    ok = ok && n >= -32768 && n <= 32767;
    v = Variant(static_cast<int16_t>(n));
  } else if (type == u"Long")
    v = Variant(static_cast<int32_t>(text.toInt(&ok)));
  else if (type == u"Single")
    v = Variant(text.toFloat(&ok));
  else if (type == u"Double")
    v = Variant(text.toDouble(&ok));
  else if (type == u"Date")
    v = Variant(AutomationDate{text.toDouble(&ok)});
  else if (type == u"Byte()")
    v = Variant(QByteArray::fromBase64(text.toLatin1()));
  else
    ok = false;
  // Every failed branch, including an unknown type name, throws instead of returning a value.
  if (!ok) throw std::invalid_argument("property value cannot be read: " + type.toStdString());
  return v;
}

}  // namespace

bool PropertyBag::sameValue(const Variant &a, const Variant &b) {
  // Numbers of different kinds compare by value, so Integer 5 equals Double 5.0.
  if (numberLike(a) && numberLike(b)) return a.toDouble() == b.toDouble();
  if (a.type() == Variant::Type::String && b.type() == Variant::Type::String) return a.toText() == b.toText();
  return a == b;
}

int PropertyBag::indexOf(const QString &name) const {
  // The comparison ignores case, so a later write under another spelling finds the first entry,
  // and that entry keeps its first spelling.
  for (int i = 0; i < entries_.size(); ++i)
    if (entries_[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

Variant PropertyBag::readProperty(const QString &name, const Variant &defaultValue) const {
  const int i = indexOf(name);
  return i < 0 ? defaultValue : entries_[i].value;
}

void PropertyBag::writeProperty(const QString &name, const Variant &value, const Variant &defaultValue) {
  const int i = indexOf(name);
  // Writing a value equal to the default removes any stored entry, after which readProperty
  // returns whatever default the reader passes.
  if (sameValue(value, defaultValue)) {
    if (i >= 0) entries_.removeAt(i);
    return;
  }
  // Overwriting keeps the entry's place and spelling; a new name goes at the end.
  if (i >= 0)
    entries_[i].value = value;
  else
    entries_.append(Entry{name, value});
}

bool PropertyBag::contains(const QString &name) const {
  return indexOf(name) >= 0;
}

QStringList PropertyBag::names() const {
  QStringList out;
  for (const Entry &e : entries_) out << e.name;
  return out;
}

QByteArray PropertyBag::save() const {
  // The type name is written unescaped. valueText escapes strings and writes bytes as base64, so
  // no value text holds a tab or a newline.
  QString text;
  for (const Entry &e : entries_)
    text += escape(e.name) + u'\t' + e.value.typeName() + u'\t' + valueText(e.value) + u'\n';
  return text.toUtf8();
}

PropertyBag PropertyBag::load(const QByteArray &data) {
  PropertyBag bag;
  // Empty lines are skipped, so empty data loads an empty bag and a trailing newline does no harm.
  const QStringList lines = QString::fromUtf8(data).split(u'\n', Qt::SkipEmptyParts);
  for (const QString &line : lines) {
    const QStringList parts = line.split(u'\t');
    // Exactly three tab-separated fields are required, with a non-empty name.
    if (parts.size() != 3 || parts[0].isEmpty())
      throw std::invalid_argument("property line cannot be read: " + line.toStdString());
    const QString name = unescape(parts[0]);
    const Variant value = parseValue(parts[1], parts[2]);
    // A repeated name overwrites the earlier entry in place, and values equal to a default are
    // kept, since load knows no defaults.
    const int i = bag.indexOf(name);
    if (i >= 0)
      bag.entries_[i].value = value;
    else
      bag.entries_.append(Entry{name, value});
  }
  return bag;
}

}  // namespace ombrix
