// Tool tips: every control of every window that the user can press, drag, type into or
// read a colour from has one in plain words unless its caption says what it does; the
// tips the windows have always carried stay word for word; the tools' tips come from the
// tool table; the mix modes' list names each mode beside its number, and the names say
// what the modes do.
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <functional>

#include "effects/effects_window.h"
#include "layers/layers_panel.h"
#include "layers/preview_window.h"
#include "platform/colour_sample.h"
#include "platform/draw_mode.h"
#include "platform/picture_box.h"
#include "platform/pointer_label.h"
#include "shell/canvas_window.h"
#include "shell/main_window.h"
#include "shell/new_picture_dialog.h"
#include "support/window_test.h"
#include "text/text_settings.h"
#include "tools/colour_palette.h"
#include "tools/set_brush.h"
#include "tools/tool_palette.h"
#include "tools/tool_table.h"

namespace zorvek {
namespace {

class ToolTipsTest : public testing::WindowTest {
 protected:
  // Every window of the program, loaded.
  QList<QWidget*> windows() {
    return {&palette(), &canvas(), ws.layers().get(), ws.colours().get(),
            ws.text_settings().get(), ws.set_brush().get(), ws.effects().get(),
            ws.preview().get(), ws.new_picture().get()};
  }
};

// The controls a user meets: buttons, lists, sliders, fields, the frames and handles on
// the canvas and in the effects window, pictures and colour samples. Parts of another
// control (a list's own field, a text area's scroll bars) show that control's tip.
bool is_control(QWidget* w) {
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (qobject_cast<QComboBox*>(p) || qobject_cast<QTextEdit*>(p)) return false;
  if (qobject_cast<QScrollBar*>(w)) return false;
  return qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
         qobject_cast<QAbstractSlider*>(w) || qobject_cast<QLineEdit*>(w) ||
         qobject_cast<QTextEdit*>(w) || qobject_cast<PointerLabel*>(w) ||
         qobject_cast<PictureBox*>(w) || qobject_cast<ColourSample*>(w);
}

// Controls the user never sees (holders of pictures), and those whose captions say it all.
const QSet<QString> kNoTipNeeded = {
    QStringLiteral("mine_form/copy_save"),    // the copy holder, never shown
    QStringLiteral("set_brush/Picture1"),     // the tinted brush, hidden
    QStringLiteral("set_brush/Picture3"),     // the brush picture, hidden
    QStringLiteral("Form2/Picture1"),         // the preview's picture itself
    QStringLiteral("Form1/Command2"),         // "OK"
    QStringLiteral("Form1/cancel"),           // "Cancel"
};

TEST_F(ToolTipsTest, EveryControlWhoseCaptionDoesNotSayWhatItDoesHasATip) {
  int checked = 0;
  QStringList missing;
  for (QWidget* window : windows()) {
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (!is_control(w)) continue;
      const QString name = window->objectName() + QLatin1Char('/') + w->objectName();
      if (kNoTipNeeded.contains(name)) continue;
      ++checked;
      if (w->toolTip().trimmed().isEmpty()) missing << name;
    }
  }
  EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
  // They show on hover also while the program does not have the keyboard.
  EXPECT_TRUE(ws.main_window().testAttribute(Qt::WA_AlwaysShowToolTips));
  // Every window has been looked into: 14 tools and 3 buttons on the palette alone, 35
  // controls on the layers panel, 48 swatches.
  EXPECT_GT(checked, 180);
}

TEST_F(ToolTipsTest, TheTipsTheWindowsAlwaysHadStayWordForWord) {
  struct Case {
    const char* what;
    std::function<QWidget*()> control;
    const char* tip;
  };
  const Case cases[] = {
      {"canvas", [this] { return canvas().paint_bord(); }, "(  clicl right for see tool bar )"},
      {"move tool", [this] { return palette().tool(Tool::move); }, "resize & move  layer"},
      {"thumbnail 1", [this] { return ws.layers().get()->thumbnail(1); }, "layer 1"},
      {"thumbnail 5", [this] { return ws.layers().get()->thumbnail(5); }, "layer 5"},
      {"effects' source frame",
       [this] { return ws.effects().get()->findChild<QWidget*>(QStringLiteral("Label1")); },
       "move"},
      {"effects' frame handle",
       [this] { return ws.effects().get()->findChild<QWidget*>(QStringLiteral("Label2")); },
       "resize"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget* w = c.control();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->toolTip(), QString::fromUtf8(c.tip));
  }
  // The opacity sliders' tips are their values, at most one tick late.
  LayersPanel& layers = *ws.layers().get();
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(layers.opacity(k)->toolTip(), QStringLiteral("255"));
    layers.opacity(k)->setValue(37 + k);
    layers.tick2();
    EXPECT_EQ(layers.opacity(k)->toolTip(), QString::number(37 + k));
  }
}

TEST_F(ToolTipsTest, EachToolButtonShowsItsTableTip) {
  QSet<QString> tips;
  for (const ToolEntry& e : tool_table()) {
    SCOPED_TRACE(e.name.toStdString());
    EXPECT_FALSE(e.tip.trimmed().isEmpty());
    EXPECT_EQ(palette().tool(e.tool)->toolTip(), e.tip);
    tips.insert(e.tip);
  }
  EXPECT_EQ(tips.size(), kToolCount);  // no two tools told apart by the same words
  EXPECT_EQ(tool_entry(Tool::pencil).tip, QStringLiteral("Pencil: freehand lines"));
  EXPECT_EQ(tool_entry(Tool::fill).tip,
            QStringLiteral("Fill the whole layer with the fore colour"));
  EXPECT_EQ(palette().command3()->toolTip(), QStringLiteral("Swap the fore and back colours"));
  // The palette's captionless buttons name their keys.
  EXPECT_TRUE(palette().open_button()->toolTip().contains(QStringLiteral("Ctrl+O")));
  EXPECT_TRUE(palette().save_button()->toolTip().contains(QStringLiteral("Ctrl+E")));
  EXPECT_TRUE(palette().clean_button()->toolTip().contains(QStringLiteral("Ctrl+N")));
}

// Each item of the mode list names its mode; the name says what the mode does to a pixel,
// as the drawing does it.
TEST_F(ToolTipsTest, TheModeListNamesEachModeBesideItsNumber) {
  using Op = std::function<QRgb(QRgb pen, QRgb picture)>;
  const struct {
    int mode;
    const char* name;
    Op op;
  } modes[] = {
      {1, "black", [](QRgb, QRgb) { return 0u; }},
      {2, "inverse of pen OR picture", [](QRgb p, QRgb s) { return ~(p | s); }},
      {3, "picture AND inverse pen", [](QRgb p, QRgb s) { return s & ~p; }},
      {4, "inverse pen colour", [](QRgb p, QRgb) { return ~p; }},
      {5, "pen AND inverse picture", [](QRgb p, QRgb s) { return p & ~s; }},
      {6, "invert the picture", [](QRgb, QRgb s) { return ~s; }},
      {7, "pen XOR picture", [](QRgb p, QRgb s) { return p ^ s; }},
      {8, "inverse of pen AND picture", [](QRgb p, QRgb s) { return ~(p & s); }},
      {9, "pen AND picture", [](QRgb p, QRgb s) { return p & s; }},
      {10, "inverse of pen XOR picture", [](QRgb p, QRgb s) { return ~(p ^ s); }},
      {11, "no change", [](QRgb, QRgb s) { return s; }},
      {12, "picture OR inverse pen", [](QRgb p, QRgb s) { return s | ~p; }},
      {13, "pen colour (plain drawing)", [](QRgb p, QRgb) { return p; }},
      {14, "pen OR inverse picture", [](QRgb p, QRgb s) { return p | ~s; }},
      {15, "pen OR picture", [](QRgb p, QRgb s) { return p | s; }},
      {16, "white", [](QRgb, QRgb) { return 0xFFFFFFu; }},
  };
  QComboBox* mode = palette().mode();
  ASSERT_EQ(mode->count(), 16);
  const QRgb pen = 0xFF3C96E1u, picture = 0xFFA5F00Fu;
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    EXPECT_EQ(mode->itemText(m.mode - 1), QString::number(m.mode));  // the caption stays
    EXPECT_EQ(mode->itemData(m.mode - 1, Qt::ToolTipRole).toString(),
              QStringLiteral("%1: %2").arg(m.mode).arg(QLatin1String(m.name)));
    EXPECT_EQ(apply_draw_mode(m.mode, pen, picture) & 0xFFFFFFu, m.op(pen, picture) & 0xFFFFFFu);
  }
  // The list's own tip names the mode chosen, whoever chose it.
  EXPECT_TRUE(mode->toolTip().endsWith(QStringLiteral("13: pen colour (plain drawing)")));
  mode->setCurrentIndex(6);
  EXPECT_TRUE(mode->toolTip().endsWith(QStringLiteral("7: pen XOR picture")));
  PenFields p = ws.tool_state().pen();
  p.mode = QStringLiteral("11");
  ws.tool_state().set_pen(p);
  EXPECT_TRUE(mode->toolTip().endsWith(QStringLiteral("11: no change")));
}

}  // namespace
}  // namespace zorvek
