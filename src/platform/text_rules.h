#pragma once
// The rules by which text is laid out on surfaces, shared by draw_text and by text laid
// out once and drawn many times (PreparedText), so both place every glyph alike.
#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QPair>
#include <QPointF>
#include <QString>
#include <QTextLayout>

namespace zorvek::text_rules {

struct TextLine {
  QString text;
  QList<QPair<int, int>> underlined;  // start, length in `text`
};

// Lines break at CR LF, a lone CR or a lone LF. "&" underlines the next character, "&&"
// is one ampersand, an "&" at the end of a line draws nothing. Tabs are not expanded: a
// tab takes the room of one blank.
QList<TextLine> split_text(const QString& text);

// One unwrapped, left-to-right line at (0, 0), its marked characters underlined.
void lay_out(QTextLayout& layout, const TextLine& line);

// Glyph outlines of a laid-out line at `origin`, with its underlines and strike-out.
void add_outlines(QPainterPath& path, const QTextLayout& layout, const TextLine& line,
                  const QFont& font, QPointF origin);

}  // namespace zorvek::text_rules
