/*
 * Builds the text settings window and carries changes in its controls into the shared ToolState.
 * Two main routes lead there: apply_text_font() sends the caption and fonts, which also go to the
 * layers, and push_options() sends the drawing model, offsets and fill. Both copy the current
 * TextOptions, overwrite their own part and store the whole, so neither undoes the other. The
 * constructor builds the controls without handlers; load() then connects them, sets the starting
 * values and pushes everything once. A timer calls tick() to show or hide the dependent fields.
 */
#include "text/text_settings.h"

#include <QFontDatabase>
#include <QTextDocument>
#include <QTextOption>

#include "platform/controls.h"
#include "platform/numbers.h"
#include "platform/program_font.h"
#include "text/text_fonts.h"

namespace zorvek {

namespace {

constexpr int kFieldHeight = 19;
constexpr int kLabelHeight = 17;

QLineEdit* make_field(const QString& name, const QString& text, QWidget* parent, int x, int y) {
  return place_control<QLineEdit>(parent, name, QRect(x, y, 41, kFieldHeight), text);
}

QCheckBox* make_check(const QString& name, const QString& caption, QWidget* parent, int x, int y,
                      int width) {
  return place_control<QCheckBox>(parent, name, QRect(x, y, width, kLabelHeight), caption);
}

// Coordinates are relative to the parent frame. The row is fixed at y 16, the same as for the
// labels and offset fields of Frame2, so they all share one line.
QRadioButton* make_option(const QString& name, const QString& caption, QWidget* parent, int x,
                          int width) {
  return place_control<QRadioButton>(parent, name, QRect(x, 16, width, kLabelHeight), caption);
}

QLabel* make_label(const QString& name, const QString& caption, QWidget* parent, int x) {
  auto* l = place_control<QLabel>(parent, name, QRect(x, 16, 33, kLabelHeight), caption);
  l->setAttribute(Qt::WA_TranslucentBackground);
  return l;
}

// The size goes in unscaled, unlike the box and layer sizes, which are divided by 1.5 and raised
// by 1.
QFont editor_qfont(const FontSpec& spec) {
  QFont f;
  set_font_family(f, spec.name);
  f.setPointSizeF(spec.size_points);
  f.setBold(spec.bold);
  f.setItalic(spec.italic);
  return f;
}

}  // namespace

// Reduces every kind of break to LF first, then widens each LF to CR LF: "a\r\nb\rc" becomes
// "a\nb\nc", then "a\r\nb\r\nc". The CR LF pairs must go first, or the step for a lone CR would
// turn each pair into two breaks.
QString crlf_text(const QString& plain) {
  QString t = plain;
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return t;
}

TextWindow::TextWindow(Commands& commands)
    : Form(QStringLiteral("text_f"), QStringLiteral("  set text :"), FrameKind::fixed_tool,
           QSize(kClientWidth, kClientHeight)),
      commands_(commands),
      state_(commands.tool_state()) {
  // Set before build_controls(), which gives the text field its first font from editor_font_.
  editor_font_.name = QStringLiteral("Arial");
  editor_font_.bold = true;
  build_controls();
  // Created after the controls, because tick() reads and shows them through their pointers.
  timer1_ = new PollTimer(commands_.activity(), 10, [this] { tick(); }, this);
  timer1_->setObjectName(QStringLiteral("Timer1"));
}

void TextWindow::build_controls() {
  set_text_ = new QTextEdit(this);
  set_text_->setObjectName(QStringLiteral("set_Text"));
  set_text_->setGeometry(8, 0, 409, 219);
  // Pasted text arrives as plain text; lines run on under the horizontal scroll bar.
  set_text_->setAcceptRichText(false);
  set_text_->setLineWrapMode(QTextEdit::NoWrap);
  set_text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  set_text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  set_text_->setFont(editor_qfont(editor_font_));
  // Kept in CR LF form, the form text_changed() compares against, so a report of the same text
  // counts as no change.
  text_ = QStringLiteral("Text\r\n");
  set_text_->setPlainText(text_);
  set_text_->setToolTip(QStringLiteral("The text to draw; the box on the canvas shows it"));

  frame1_ = new QGroupBox(QStringLiteral("text properties :"), this);
  frame1_->setObjectName(QStringLiteral("Frame1"));
  frame1_->setGeometry(8, 224, 409, 65);
  font_size_ = make_field(QStringLiteral("font_size"), QStringLiteral("20"), frame1_, 8, 16);
  font_size_->setToolTip(QStringLiteral("Font size in points"));
  combo1_ = new QComboBox(frame1_);
  combo1_->setObjectName(QStringLiteral("Combo1"));
  combo1_->setGeometry(56, 16, 89, 21);
  combo1_->setToolTip(QStringLiteral("Line alignment: left, right or centred"));
  // The order is fixed by alignment_format() and alignment_changed(), which know an entry only by
  // its index.
  fill_combo(combo1_, {QStringLiteral("left to right"), QStringLiteral("right to left"),
                       QStringLiteral("center")});
  font_name_ = new QComboBox(frame1_);
  font_name_->setObjectName(QStringLiteral("font_name"));
  font_name_->setEditable(true);
  // A family may be typed that is not in the list; NoInsert keeps such text from being added as an
  // entry.
  font_name_->setInsertPolicy(QComboBox::NoInsert);
  font_name_->setGeometry(152, 16, 249, 21);
  font_name_->setToolTip(QStringLiteral("Font"));
  bold_ = make_check(QStringLiteral("blod"), QStringLiteral("Blod"), frame1_, 8, 40, 49);
  bold_->setToolTip(QStringLiteral("Bold"));
  italic_ =
      make_check(QStringLiteral("blod_italic"), QStringLiteral(" Italic"), frame1_, 56, 40, 57);
  italic_->setToolTip(QStringLiteral("Italic"));
  hollow_ = make_check(QStringLiteral("hollow"), QStringLiteral("hollow :"), frame1_, 152, 40, 57);
  hollow_->setToolTip(QStringLiteral("Draw only the outlines of the letters"));
  text3_ = make_field(QStringLiteral("Text3"), QStringLiteral("10"), frame1_, 216, 40);
  text3_->setToolTip(QStringLiteral("Width of the outlines (the pen size)"));
  fill_mode_ =
      make_check(QStringLiteral("fill_mode"), QStringLiteral("Fill"), frame1_, 320, 40, 33);
  command1_ = new QPushButton(QStringLiteral(" "), frame1_);
  command1_->setObjectName(QStringLiteral("Command1"));
  command1_->setGeometry(360, 40, 41, 17);
  fill_mode_->setToolTip(QStringLiteral("Fill the hollow letters with the colour beside"));
  command1_->setToolTip(QStringLiteral("The colour the hollow letters are filled with; click to "
                                       "choose"));
  // Needs command1_ to exist, since it paints that button. The colour reaches the tool state only
  // with the push_options() call in load().
  set_fill_colour(kInitialFill);

  frame2_ = new QGroupBox(QStringLiteral("draw properties :"), this);
  frame2_->setObjectName(QStringLiteral("Frame2"));
  // It ends where the client area ends: its controls need no more than that.
  frame2_->setGeometry(8, 288, 409, kClientHeight - 288);
  text_3d_ = make_option(QStringLiteral("text_3d"), QStringLiteral("3d text"), frame2_, 8, 57);
  shadow_o_ =
      make_option(QStringLiteral("shadow_o"), QStringLiteral("shadow text"), frame2_, 72, 81);
  text_2d_ = make_option(QStringLiteral("text_2d"), QStringLiteral("2d text"), frame2_, 160, 57);
  text_2d_->setChecked(true);
  text_3d_->setToolTip(QStringLiteral("Letters with depth in the back colour, drawn out along X "
                                      "and Y"));
  shadow_o_->setToolTip(QStringLiteral("Letters over a shadow in the back colour, offset by X and "
                                       "Y"));
  text_2d_->setToolTip(QStringLiteral("Plain letters"));
  label8_ = make_label(QStringLiteral("Label8"), QStringLiteral("X :"), frame2_, 240);
  // Made after Label8, which spans x 240 to 273 while this field starts at 256. Qt stacks later
  // siblings on top, so the label does not cover the field; Label9 and Text2 overlap in the same
  // way.
  text1_ = make_field(QStringLiteral("Text1"), QStringLiteral("5"), frame2_, 256, 16);
  text1_->setToolTip(QStringLiteral("Sideways offset between the letters and their shadow or "
                                    "depth, in pixels"));
  label9_ = make_label(QStringLiteral("Label9"), QStringLiteral("Y:"), frame2_, 328);
  text2_ = make_field(QStringLiteral("Text2"), QStringLiteral("10"), frame2_, 344, 16);
  text2_->setToolTip(QStringLiteral("Up-down offset between the letters and their shadow or depth, "
                                    "in pixels"));
}

// Called from load() and not from the constructor, so the values set while the controls are built
// run no handler.
void TextWindow::connect_handlers() {
  connect(set_text_, &QTextEdit::textChanged, this, [this] { text_changed(); });
  connect(font_size_, &QLineEdit::textChanged, this, [this] { size_changed(); });
  connect(combo1_, &QComboBox::currentIndexChanged, this,
          [this](int index) { alignment_changed(index); });
  // The user's choice from the list; typing a family takes effect at the next apply.
  connect(font_name_, &QComboBox::activated, this, [this] { family_chosen(); });
  connect(bold_, &QCheckBox::toggled, this, [this] { apply_text_font(); });
  connect(italic_, &QCheckBox::toggled, this, [this] { apply_text_font(); });
  connect(text3_, &QLineEdit::textChanged, this, [this] { hollow_width_changed(); });
  connect(command1_, &QPushButton::clicked, this, [this] { pick_fill_colour(); });
  // What a commit reads follows the options and fields as they change.
  for (QAbstractButton* b :
       {static_cast<QAbstractButton*>(text_3d_), static_cast<QAbstractButton*>(shadow_o_),
        static_cast<QAbstractButton*>(text_2d_), static_cast<QAbstractButton*>(hollow_),
        static_cast<QAbstractButton*>(fill_mode_)})
    connect(b, &QAbstractButton::toggled, this, [this] { push_options(); });
  // The offsets are passed on as typed text; text_job() takes their leading numbers at commit.
  for (QLineEdit* e : {text1_, text2_})
    connect(e, &QLineEdit::textChanged, this, [this] { push_options(); });
  // The offsets and hollow fields follow the options within a tick.
  for (QAbstractButton* b :
       {static_cast<QAbstractButton*>(hollow_), static_cast<QAbstractButton*>(text_2d_)})
    connect(b, &QAbstractButton::toggled, this, [this] { commands_.activity().wake(); });
  connect(this, &Form::unloaded, this, [this] { commands_.select_tool(Tool::pencil); });
}

// The handlers are connected first, so a starting value that differs from the built one also
// passes through its handler. The explicit calls at the end are still needed: setEditText() does
// not emit activated, and controls left at their built values emit nothing.
void TextWindow::load() {
  move_to(kLeft, kTop);
  connect_handlers();
  combo1_->setCurrentIndex(0);
  FontSpec editor = editor_font_;
  editor.size_points = 18;
  set_editor_font(editor);
  // When this changes the field, hollow_width_changed() writes the same number back to the pen
  // size, so the two agree.
  text3_->setText(number_text(leading_number(state_.pen().size)));
  load_font_names();
  // Must follow load_font_names(), whose clear() also empties the edit text. The combo is
  // editable, so the name is accepted even when that family is not installed.
  font_name_->setEditText(QStringLiteral("Stencil Std"));
  apply_text_font();
  push_options();
  tick();
}

void TextWindow::load_font_names() {
  font_name_->clear();
  fill_combo(font_name_, QFontDatabase::families());
}

// Works on copies of the box and field fonts and stores them back whatever the outcome, so the
// steps done before a failure still count. With a size of "20pt" the box takes the leading 20 and
// becomes 20 / 1.5 + 1 = 14.33 points, but the layers need a whole number, so bold, italic and
// family are not reached.
void TextWindow::apply_text_font() {
  TextBoxFont b{state_.text().text, state_.text().box_font};
  FontSpec editor = editor_font_;
  const TextFontSettings settings{text_, font_size_->text(), bold_->isChecked(),
                                  italic_->isChecked(), font_name_->currentText()};
  // The qualifier is required: inside the class the plain name finds this member, which takes no
  // arguments.
  zorvek::apply_text_font(settings, b, editor, commands_.stack());
  TextOptions options = state_.text();
  options.text = b.caption;
  options.box_font = b.font;
  state_.set_text(options);
  set_editor_font(editor);
}

// Reads all these controls again on each call, so one handler serves them all. Switching radio
// buttons toggles two of them and runs this twice; the last run leaves the settled choice.
void TextWindow::push_options() {
  TextOptions options = state_.text();
  options.model = {text_3d_->isChecked(), text_2d_->isChecked(), shadow_o_->isChecked(),
                   hollow_->isChecked()};
  options.dx_text = text1_->text();
  options.dy_text = text2_->text();
  options.fill = fill_mode_->isChecked();
  options.fill_colour = fill_colour_;
  state_.set_text(options);
}

// apply_text_font() ends here on each run, so an unchanged font returns early and the text field
// is not given its font again.
void TextWindow::set_editor_font(const FontSpec& font) {
  if (font == editor_font_) return;
  editor_font_ = font;
  set_text_->setFont(editor_qfont(editor_font_));
}

void TextWindow::text_changed() {
  // Qt reports a change for a text set again unchanged, and for formatting alone.
  const QString t = crlf_text(set_text_->toPlainText());
  if (t == text_) return;
  text_ = t;
  TextOptions options = state_.text();
  options.text = text_;
  state_.set_text(options);
  apply_text_font();
}

void TextWindow::size_changed() {
  const double v = leading_number(font_size_->text());
  // Rewriting the field runs this handler again, nested, with the limit itself as v. Both tests
  // are strict, so that inner call does nothing and the recursion ends.
  if (v > kMaxFontSizeField) font_size_->setText(number_text(kMaxFontSizeField));
  if (v < kMaxFontSizeField) apply_text_font();
}

// The list order is not the format order: index 2, "center", gives format 1, and index 1 gives
// format 2. An index without a format, such as the -1 of an empty selection, changes nothing.
void TextWindow::alignment_changed(int index) {
  const std::optional<int> format = alignment_format(index);
  if (!format) return;
  // Through the document's default option: aligning through the cursor would report a
  // change of the text.
  QTextOption option = set_text_->document()->defaultTextOption();
  option.setAlignment(index == 0 ? Qt::AlignLeft : index == 1 ? Qt::AlignRight : Qt::AlignHCenter);
  set_text_->document()->setDefaultTextOption(option);
  TextOptions options = state_.text();
  options.format = *format;
  state_.set_text(options);
}

// Sets the text field's family directly before the general apply, so the field shows the choice
// even when apply_text_font() stops at the size and never reaches the family step.
void TextWindow::family_chosen() {
  FontSpec editor = editor_font_;
  editor.name = font_name_->currentText();
  set_editor_font(editor);
  apply_text_font();
}

// Stores the cleaned number but leaves the field as typed: "12px" gives a pen size of "12". The
// other pen fields are kept by changing a copy.
void TextWindow::hollow_width_changed() {
  PenFields pen = state_.pen();
  pen.size = number_text(leading_number(text3_->text()));
  state_.set_pen(pen);
}

void TextWindow::pick_fill_colour() {
  // The dialog is this button's alone, so after a cancel it holds the fill colour
  // already shown; black counts as no choice.
  if (color_face_.show_color() && color_face_.color != 0) {
    // This updates only the window's own colour and button; push_options() is what makes the next
    // commit use it.
    set_fill_colour(color_face_.color);
    push_options();
  }
}

// Keeps the stored colour and the button's face in step, so fill_colour_ should be changed only
// through here once the button exists.
void TextWindow::set_fill_colour(Colour c) {
  fill_colour_ = c;
  const QColor q = QColor::fromRgb(resolve(c));
  command1_->setStyleSheet(
      QStringLiteral("QPushButton { background-color: %1; border: 1px solid #808080; }")
          .arg(q.name()));
}

// Changes visibility only. Hidden fields keep their values, and push_options() goes on sending the
// offsets and fill whether or not they are shown.
void TextWindow::tick() {
  const bool offsets = !text_2d_->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(label8_), static_cast<QWidget*>(text1_),
                     static_cast<QWidget*>(label9_), static_cast<QWidget*>(text2_)})
    set_shown(w, offsets);
  const bool hollow = hollow_->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(text3_), static_cast<QWidget*>(fill_mode_),
                     static_cast<QWidget*>(command1_)})
    set_shown(w, hollow);
}

}  // namespace zorvek
