/*
 * Builds the two help windows from fixed wording held here and from the live actions of the main
 * window. Each public show function goes through one helper that finds the window by object name
 * among the main window's direct children, and runs a build step only when none is found. The
 * gesture table and the About text are therefore filled once, while the key table is emptied and
 * refilled on every call. For a key's description the wording here comes first and the action's
 * own menu text second. The windows stay children of the main window, which owns them.
 */
#include "shell/help.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "shell/program_identity.h"

namespace zorvek {

namespace {

// These names are both the object name given to a window and the key it is looked up by later, so
// they must differ from each other. If they matched, asking for one window would bring up the
// other.
const QString kShortcutsName = QStringLiteral("keyboard_shortcuts");
const QString kAboutName = QStringLiteral("about");

struct Meaning {
  const char* action;
  const char* does;
};

// The first string is matched exactly, case included, against an action's object name, so renaming
// an action makes its row fall back to the menu text. The order here does not set the order of the
// rows, which follows the main window's action list. An entry whose action has no key is not
// listed.
constexpr Meaning kMeanings[] = {
    {"new_picture", "New picture: clears the canvas and every layer and asks the new size "
                    "(the tool palette's clean button)"},
    {"open_background", "Opens a picture as the background, under every layer"},
    {"open_layers", "Opens a layered picture (.ora): the background, the five layers and "
                    "their settings"},
    {"save", "Saves the layers to the .ora file they came from or were last saved to "
             "(asks a name the first time)"},
    {"save_layers_as", "Saves the layers to a new .ora file, which keeps everything"},
    {"export", "Exports the canvas as one flat picture: JPEG, BMP, GIF, icon, TIFF or PNG "
               "(the tool palette's save button; the layers are not kept)"},
    {"quit", "Quits; asks first when changes are not saved"},
    {"undo", "Undoes the last change to the picture"},
    {"redo", "Does again what was undone"},
    {"copy", "Copies the copy frame's region of the target layer to the clipboard"},
    {"paste", "Pastes the clipboard's picture into the copy frame; \"past\" then puts it "
              "into the target layer, stretched over the frame"},
    {"zoom_in", "Zooms in one step about the middle of the canvas window (up to 1600%)"},
    {"zoom_out", "Zooms out one step about the middle of the canvas window (down to 6.25%)"},
    {"zoom_fit", "Fits the whole picture in the canvas window"},
    {"zoom_one", "Shows the picture 1:1, one screen pixel for each canvas pixel"},
};

// Keys that belong to no menu action.
constexpr Meaning kOtherKeys[] = {
    {"Alt+F, Alt+E, Alt+V, Alt+H", "Open the File, Edit, View and Help menus"},
    {"Escape", "Cancels the new picture dialog and gives the picture back"},
    {"Ctrl+Z, Ctrl+Y, Ctrl+C, Ctrl+V in a text field", "Act on the typing, not on the picture"},
};

// Every ampersand goes, not only the mnemonic one, and so does the single ellipsis character:
// "&Open layers…" becomes "Open layers". Three separate dots would stay.
QString plain(QString menu_text) {
  menu_text.remove(QLatin1Char('&'));
  menu_text.remove(QChar(0x2026));  // "…"
  return menu_text;
}

QTableWidget* make_table(const QString& name, const QString& first, const QString& second,
                         QWidget* parent) {
  auto* t = new QTableWidget(0, 2, parent);
  t->setObjectName(name);
  t->setHorizontalHeaderLabels({first, second});
  t->verticalHeader()->hide();
  // The first column is as wide as its longest text and the second takes what is left, so resizing
  // the window changes how the second column wraps.
  t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  t->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionMode(QAbstractItemView::NoSelection);
  t->setFocusPolicy(Qt::NoFocus);  // the keyboard stays on Close: Return or Escape closes
  t->setWordWrap(true);
  // Rows as high as their wrapped text at the widths the window gives the columns.
  QObject::connect(t->horizontalHeader(), &QHeaderView::sectionResized, t,
                   &QTableWidget::resizeRowsToContents);
  return t;
}

// The table takes ownership of both items. Sorting must stay off: with it on, setting the first
// item could move the row before the second is set.
void add_row(QTableWidget* t, const QString& first, const QString& second) {
  const int row = t->rowCount();
  t->insertRow(row);
  t->setItem(row, 0, new QTableWidgetItem(first));
  t->setItem(row, 1, new QTableWidgetItem(second));
}

// The window named `name` of `main`, made by `make` at its first use, shown in front.
template <class Make>
QDialog* show_window(QWidget* main, const QString& name, Make make) {
  // Only direct children are searched, so a dialog of the same name nested deeper is not mistaken
  // for this one. `main` must not be null.
  auto* d = main->findChild<QDialog*>(name, Qt::FindDirectChildrenOnly);
  if (!d) {
    d = new QDialog(main);
    d->setObjectName(name);
    d->setModal(false);
    // Runs once per window, so whatever can change between openings has to be refreshed by the
    // caller afterwards.
    make(d);
  }
  // For a window that is already open show() changes nothing; the next two calls are what bring it
  // forward and give it the keyboard.
  d->show();
  d->raise();
  d->activateWindow();
  return d;
}

QDialogButtonBox* close_button(QDialog* d) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, d);
  // The Close button has the reject role, so a click arrives as rejected, not accepted. Hiding
  // keeps the dialog alive as a child of the main window, where show_window finds it again with
  // the size the user gave it.
  QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::hide);
  return buttons;
}

void fill_shortcuts(QWidget* main, QTableWidget* keys) {
  // Dropping the old rows deletes their items; without this each opening would add the whole list
  // again below the last one.
  keys->setRowCount(0);
  // Only actions added to the main window itself are seen here; one that belongs to a menu alone
  // gets no row.
  for (QAction* a : main->actions()) {
    if (a->shortcuts().isEmpty()) continue;
    QStringList texts;
    // Native text follows the platform's way of writing keys. An action with two keys gets one
    // row, for example "Ctrl+Y or Ctrl+Shift+Z".
    for (const QKeySequence& k : a->shortcuts()) texts << k.toString(QKeySequence::NativeText);
    QString does = shortcut_meaning(a->objectName());
    // An action without an entry in kMeanings still gets a readable row, made from its menu text.
    if (does.isEmpty()) does = plain(a->text());
    add_row(keys, texts.join(QStringLiteral(" or ")), does);
  }
  for (const Meaning& m : kOtherKeys)
    add_row(keys, QString::fromUtf8(m.action), QString::fromUtf8(m.does));
  // The signal connected in make_table fires only when a column's width changes, which new rows
  // need not cause, so their heights are set here as well.
  keys->resizeRowsToContents();
}

}  // namespace

const QList<Gesture>& gestures() {
  // Built at the first call and kept until the program ends, so the returned reference stays valid
  // for callers that hold it.
  static const QList<Gesture> list = {
      {QStringLiteral("Right-click on the canvas"),
       QStringLiteral("Moves the canvas window up over the tool palette; the next right-click "
                      "moves it back down")},
      {QStringLiteral("Double-click on the text box (text tool)"),
       QStringLiteral("Draws the text into the target layer. Drag the box to place the text "
                      "and its black corner to size it; the box stays for the next commit")},
      {QStringLiteral("\"preview\" on the layers panel"),
       QStringLiteral("Shows the layer on the canvas while it is ticked; at the start only "
                      "layer 1 shows")},
      {QStringLiteral("Move tool (or \"resize layers\"), drag on the canvas"),
       QStringLiteral("Drag the target layer's frame to move the layer and its black corner to "
                      "resize it; double-click the frame to stop")},
      {QStringLiteral("Copy tool, the copy frame"),
       QStringLiteral("Drag the frame over a region and press \"copy\"; move and size the frame "
                      "and press \"past\" to put the region there, stretched to the frame")},
      {QStringLiteral("\"layuer 1\" … \"layuer 5\", or a click on a thumbnail"),
       QStringLiteral("Chooses the target layer, which every tool draws into")},
      {QStringLiteral("\"Transparent\" and the small button beside \"new\""),
       QStringLiteral("The layer's pixels of its key colour (the button) become see-through; "
                      "moving the opacity slider turns \"Transparent\" off")},
      {QStringLiteral("Colour palette, \"@\""),
       QStringLiteral("A swatch sets the fore colour; \"@\" swaps the fore and back colours")},
      {QStringLiteral("Effects window, the \"move\" frame"),
       QStringLiteral("Drag it over picture 0 and its red corner to size it; the three mirror "
                      "images follow")},
      {QStringLiteral("Ctrl+wheel on the canvas"),
       QStringLiteral("Zooms in or out one step about the pointer; the pixel under it stays "
                      "under it")},
      {QStringLiteral("Wheel, Shift+wheel on the canvas"),
       QStringLiteral("Scrolls the picture up and down, or sideways")},
      {QStringLiteral("Middle button, or Space with the left button, dragged on the canvas"),
       QStringLiteral("Drags the picture in the canvas window")},
      {QStringLiteral("The canvas window's edges"),
       QStringLiteral("Drag them to size the window; the picture keeps its size, scroll bars "
                      "show when it is larger than the window")},
      {QStringLiteral("Dropping a file"),
       QStringLiteral("A picture dropped on a layer's row opens into that layer, on the canvas "
                      "into the target layer; an .ora file dropped anywhere opens as the layers")},
  };
  return list;
}

// The whole name must match: "save" does not find "save_layers_as". The empty result is what makes
// fill_shortcuts turn to the menu text.
QString shortcut_meaning(const QString& action) {
  for (const Meaning& m : kMeanings)
    if (action == QLatin1String(m.action)) return QString::fromUtf8(m.does);
  return QString();
}

// The four values go in through one arg() call, which replaces all the markers in a single pass;
// with chained calls a "%1" inside the licence text would itself be replaced. The first Qt version
// is fixed when the program is built and the second is asked of the library loaded, so the two can
// differ.
QString about_text() {
  return QStringLiteral(
             "Zorvek %1\n\n"
             "Paint pictures in layers: a background and five layers that can each be moved, "
             "resized, shown or hidden.\n\n"
             "Licence: %2\n\n"
             "Built with Qt %3, running on Qt %4.")
      .arg(program_version(), licence_text(), QStringLiteral(QT_VERSION_STR),
           QString::fromLatin1(qVersion()));
}

QDialog* show_keyboard_shortcuts(QWidget* main) {
  QDialog* d = show_window(main, kShortcutsName, [](QDialog* d) {
    d->setWindowTitle(QStringLiteral("Keyboard shortcuts"));
    auto* layout = new QVBoxLayout(d);
    layout->addWidget(new QLabel(QStringLiteral("Keys (they work from every window):"), d));
    // Left empty here, since the build step runs only once; the fill after show_window finds this
    // table by its name, so both places must use the same string.
    layout->addWidget(make_table(QStringLiteral("shortcut_table"), QStringLiteral("Keys"),
                                 QStringLiteral("Does"), d));
    layout->addWidget(new QLabel(QStringLiteral("Gestures:"), d));
    QTableWidget* g = make_table(QStringLiteral("gesture_table"), QStringLiteral("Where"),
                                 QStringLiteral("Does"), d);
    for (const Gesture& gesture : gestures()) add_row(g, gesture.where, gesture.does);
    // The gestures are constant, so this table is filled and measured only here; later width
    // changes reach it through the header's signal.
    g->resizeRowsToContents();
    layout->addWidget(g);
    layout->addWidget(close_button(d));
    // Only the starting size, as this step does not run again for a window that is merely hidden.
    d->resize(760, 640);
  });
  // The keys as the actions hold them now.
  fill_shortcuts(main, d->findChild<QTableWidget*>(QStringLiteral("shortcut_table")));
  return d;
}

QDialog* show_about(QWidget* main) {
  return show_window(main, kAboutName, [](QDialog* d) {
    d->setWindowTitle(QStringLiteral("About Zorvek"));
    auto* layout = new QHBoxLayout(d);
    auto* icon = new QLabel(d);
    icon->setPixmap(program_icon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon);
    // Made without a parent because addLayout below hands it to the outer layout; the widgets put
    // in it already belong to the dialog.
    auto* column = new QVBoxLayout;
    auto* text = new QLabel(about_text(), d);
    text->setObjectName(QStringLiteral("about_text"));
    text->setWordWrap(true);
    // Lets the mouse select the text, so the version lines can be copied.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
    column->addWidget(close_button(d));
    layout->addLayout(column);
    d->resize(420, 220);
  });
}

}  // namespace zorvek
