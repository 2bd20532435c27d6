/*
 * Builds TrueType fonts in memory from an installed one and reports which faces draw a text.
 * derived_font splits the source into its tables, looks up the wanted glyphs in the old character
 * map, swaps in a new map and new names, and writes the directory and tables out again. The glyph
 * data is carried over untouched. Failure travels as an empty array: an unreadable file yields no
 * tables, hence no map, hence an empty font.
 */
#include "support/test_fonts.h"

#include <QFile>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QMap>
#include <algorithm>
#include <cstdint>

namespace zorvek::testing {

namespace {

// Big-endian, as TrueType stores numbers. A read outside the data gives 0, so the parsers below
// can follow broken offsets without checking each one.
std::uint32_t read_u16(const QByteArray& b, qsizetype at) {
  if (at < 0 || at + 2 > b.size()) return 0;
  return (std::uint32_t(std::uint8_t(b[at])) << 8) | std::uint8_t(b[at + 1]);
}

std::uint32_t read_u32(const QByteArray& b, qsizetype at) {
  return (read_u16(b, at) << 16) | read_u16(b, at + 2);
}

void put_u16(QByteArray& b, std::uint32_t v) {
  b.append(char((v >> 8) & 0xFF));
  b.append(char(v & 0xFF));
}

void put_u32(QByteArray& b, std::uint32_t v) {
  put_u16(b, v >> 16);
  put_u16(b, v & 0xFFFF);
}

// Sums big-endian 32-bit words, wrapping on overflow. A short tail counts as if padded with zeros:
// the bytes 00 00 00 01 02 give 1 + 0x02000000 = 0x02000001.
std::uint32_t checksum(const QByteArray& table) {
  std::uint32_t sum = 0;
  for (qsizetype i = 0; i < table.size(); i += 4) {
    std::uint32_t word = 0;
    for (qsizetype k = 0; k < 4; ++k)
      word = (word << 8) | (i + k < table.size() ? std::uint8_t(table[i + k]) : 0u);
    sum += word;
  }
  return sum;
}

struct Table {
  QByteArray tag;
  QByteArray data;
};

// After a 12-byte header come 16-byte records of tag, checksum, offset and length. One record or
// table reaching past the end rejects the whole font.
QList<Table> read_tables(const QByteArray& font) {
  QList<Table> tables;
  const std::uint32_t count = read_u16(font, 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    const qsizetype record = 12 + 16 * qsizetype(i);
    const qsizetype offset = read_u32(font, record + 8);
    const qsizetype length = read_u32(font, record + 12);
    if (record + 16 > font.size() || offset + length > font.size()) return {};
    tables.append({font.mid(record, 4), font.mid(offset, length)});
  }
  return tables;
}

// The glyph of `c` in the Windows Unicode (3, 1) format 4 map of `cmap`; 0 when none.
std::uint32_t glyph_of(const QByteArray& cmap, char32_t c) {
  const std::uint32_t count = read_u16(cmap, 2);
  for (std::uint32_t i = 0; i < count; ++i) {
    const qsizetype record = 4 + 8 * qsizetype(i);
    if (read_u16(cmap, record) != 3 || read_u16(cmap, record + 2) != 1) continue;
    const qsizetype sub = read_u32(cmap, record + 4);
    if (read_u16(cmap, sub) != 4 || c > 0xFFFF) return 0;
    // This is twice the segment count, that is, the byte length of each of the four parallel
    // arrays, so s steps by 2 and indexes them directly. The extra 2 before the starts skips a
    // padding word.
    const qsizetype seg_x2 = read_u16(cmap, sub + 6);
    const qsizetype ends = sub + 14;
    const qsizetype starts = ends + seg_x2 + 2;
    const qsizetype deltas = starts + seg_x2;
    const qsizetype ranges = deltas + seg_x2;
    for (qsizetype s = 0; s < seg_x2; s += 2) {
      // Segments are sorted by end, so the first one ending at or after c is the only candidate;
      // if it starts beyond c, there is no glyph.
      if (c > read_u16(cmap, ends + s)) continue;
      const std::uint32_t start = read_u16(cmap, starts + s);
      if (c < start) return 0;
      const std::uint32_t delta = read_u16(cmap, deltas + s);
      const std::uint32_t range = read_u16(cmap, ranges + s);
      if (range == 0) return (c + delta) & 0xFFFF;
      // A range offset counts bytes from its own position in the array, hence ranges + s in the
      // sum. Glyph 0 means missing and must not get the delta.
      const std::uint32_t g = read_u16(cmap, ranges + s + range + 2 * (c - start));
      return g ? (g + delta) & 0xFFFF : 0;
    }
    return 0;
  }
  return 0;
}

// A (3, 1) format 4 map with one segment per character.
QByteArray make_cmap(const QMap<char32_t, std::uint32_t>& glyphs) {
  const std::uint32_t segments = std::uint32_t(glyphs.size()) + 1;  // and the closing 0xFFFF
  // The search fields need the largest power of two not above the segment count: ten digits make
  // 11 segments, so power is 8, selector 3, and the fields are 16, 3 and 22 - 16 = 6.
  std::uint32_t power = 1, selector = 0;
  while (power * 2 <= segments) {
    power *= 2;
    ++selector;
  }
  QByteArray sub;
  put_u16(sub, 4);
  // The length is 14 header bytes, 2 of padding and four 2-byte values per segment: 104 for 11
  // segments.
  put_u16(sub, 16 + 8 * segments);
  put_u16(sub, 0);
  put_u16(sub, 2 * segments);
  put_u16(sub, 2 * power);
  put_u16(sub, selector);
  put_u16(sub, 2 * segments - 2 * power);
  // QMap iterates in key order, which gives the ascending ends that a format 4 lookup relies on.
  for (auto it = glyphs.begin(); it != glyphs.end(); ++it) put_u16(sub, it.key());
  put_u16(sub, 0xFFFF);
  put_u16(sub, 0);
  for (auto it = glyphs.begin(); it != glyphs.end(); ++it) put_u16(sub, it.key());
  put_u16(sub, 0xFFFF);
  // The delta wraps modulo 65536: glyph 19 for '0' (48) is stored as 65507, and 48 + 65507 wraps
  // back to 19.
  for (auto it = glyphs.begin(); it != glyphs.end(); ++it)
    put_u16(sub, (it.value() - it.key()) & 0xFFFF);
  // The closing segment's delta of 1 turns 0xFFFF into glyph 0, the missing glyph.
  put_u16(sub, 1);
  for (std::uint32_t i = 0; i < segments; ++i) put_u16(sub, 0);

  QByteArray cmap;
  put_u16(cmap, 0);
  put_u16(cmap, 1);
  put_u16(cmap, 3);
  put_u16(cmap, 1);
  put_u32(cmap, 12);
  return cmap + sub;
}

QByteArray make_name(const QString& family) {
  QString postscript = family;
  postscript.remove(QLatin1Char(' '));
  const QList<QPair<int, QString>> names = {{1, family},
                                            {2, QStringLiteral("Regular")},
                                            {3, postscript},
                                            {4, family},
                                            {6, postscript}};
  QByteArray strings;
  QByteArray table;
  put_u16(table, 0);
  put_u16(table, std::uint32_t(names.size()));
  put_u16(table, 6 + 12 * std::uint32_t(names.size()));
  for (const auto& [id, text] : names) {
    QByteArray utf16;
    for (const QChar ch : text) put_u16(utf16, ch.unicode());
    put_u16(table, 3);
    put_u16(table, 1);
    put_u16(table, 0x0409);
    put_u16(table, std::uint32_t(id));
    put_u16(table, std::uint32_t(utf16.size()));
    // Offsets count from the start of the string storage, so this one is taken before the text is
    // appended.
    put_u16(table, std::uint32_t(strings.size()));
    strings += utf16;
  }
  return table + strings;
}

}  // namespace

QByteArray plain_font_file() {
  QFile file(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray derived_font(const QByteArray& source, const QString& family,
                        const QList<QPair<char32_t, char32_t>>& characters) {
  QList<Table> tables = read_tables(source);
  const auto cmap = std::find_if(tables.begin(), tables.end(),
                                 [](const Table& t) { return t.tag == "cmap"; });
  const auto name = std::find_if(tables.begin(), tables.end(),
                                 [](const Table& t) { return t.tag == "name"; });
  if (cmap == tables.end() || name == tables.end()) return {};
  QMap<char32_t, std::uint32_t> glyphs;
  for (const auto& [c, from] : characters) {
    const std::uint32_t g = glyph_of(cmap->data, from);
    // 0xFFFF is refused because make_cmap uses it for the closing segment. When a character is
    // listed twice, the last pair wins.
    if (g == 0 || c >= 0xFFFF) return {};
    glyphs.insert(c, g);
  }
  cmap->data = make_cmap(glyphs);
  name->data = make_name(family);

  // The tables in their order, each on a four-byte boundary after the directory.
  QByteArray font = source.left(12);
  qsizetype offset = 12 + 16 * tables.size();
  QByteArray body;
  for (const Table& t : tables) {
    font += t.tag;
    put_u32(font, checksum(t.data));
    put_u32(font, std::uint32_t(offset + body.size()));
    put_u32(font, std::uint32_t(t.data.size()));
    body += t.data;
    while (body.size() % 4) body.append('\0');
  }
  return font + body;
}

QByteArray pictures_font() {
  // Printable ASCII onto the dingbats block as the dingbats fonts lay it out, so '0' to
  // '3' become two pencils, a nib and a check mark; a picture the source lacks is a
  // check mark too.
  const QByteArray source = plain_font_file();
  const QList<Table> tables = read_tables(source);
  const auto cmap = std::find_if(tables.begin(), tables.end(),
                                 [](const Table& t) { return t.tag == "cmap"; });
  if (cmap == tables.end()) return {};
  QList<QPair<char32_t, char32_t>> characters = {{U' ', U' '}};
  for (char32_t c = 0x21; c <= 0x7E; ++c) {
    // '0' (0x30) gives 0x2710 and '3' (0x33) gives 0x2713, the check mark itself.
    const char32_t picture = 0x2700 + (c - 0x20);
    characters.append({c, glyph_of(cmap->data, picture) ? picture : char32_t(0x2713)});
  }
  return derived_font(source, kPicturesFamily, characters);
}

QByteArray digits_font() {
  QList<QPair<char32_t, char32_t>> characters;
  for (char32_t c = U'0'; c <= U'9'; ++c) characters.append({c, c});
  return derived_font(plain_font_file(), kDigitsFamily, characters);
}

// Lays the text out on one line too wide to wrap, then asks each glyph run for its real face,
// which font fallback may have chosen. Glyph index 0 is the missing glyph.
QStringList drawing_faces(const QFont& font, const QString& text) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(1e6);
  layout.endLayout();
  QStringList faces;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QList<quint32> glyphs = run.glyphIndexes();
    const bool all = std::all_of(glyphs.begin(), glyphs.end(), [](quint32 g) { return g != 0; });
    faces << (all ? run.rawFont().familyName() : QString());
  }
  faces.removeDuplicates();
  return faces;
}

}  // namespace zorvek::testing
