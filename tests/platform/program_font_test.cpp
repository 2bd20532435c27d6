// How family names become fonts: every family the program names draws the characters the
// program draws with it, installed families keep their faces, a glyph an installed
// family lacks comes from the plain sans-serif, and a symbol font chosen by name stays.
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainterPath>
#include <QRawFont>
#include <gtest/gtest.h>

#include "platform/program_font.h"
#include "support/test_fonts.h"

namespace zorvek {
namespace {

using testing::drawing_faces;

// Covers 0x20 to 0x7E, 95 characters with the space first. The bound is strict: 0x7F is the
// largest value of a signed char, so a test with <= would never end.
QString printable_ascii() {
  QString s;
  for (char c = 0x20; c < 0x7F; ++c) s += QLatin1Char(c);
  return s;
}

// The family names the program gives fonts, with what it draws in each.
struct Named {
  QString family;
  QString drawn;
};
const Named kNamed[] = {
    {QStringLiteral("Impact"), QStringLiteral("0123")},           // effects result numbers
    {QStringLiteral("MS Sans Serif"), QStringLiteral("   move")},  // effects source frame
    {QStringLiteral("Arial"), printable_ascii()},        // the text field's design font
    {QStringLiteral("Stencil Std"), printable_ascii()},  // the text settings' start-up family
    {QStringLiteral("DejaVu Sans"), printable_ascii()},  // program font, surfaces' font
};

// Size and weight are set before set_font_family, which changes the font in place, so a bold
// request must still be bold after the family is chosen.
QFont font_for(const QString& family, bool bold = false) {
  QFont f;
  f.setPixelSize(27);
  f.setBold(bold);
  set_font_family(f, family);
  return f;
}

TEST(ProgramFont, EveryFamilyTheProgramNamesDrawsWhatItDrawsWithIt) {
  for (const Named& n : kNamed)
    for (const bool bold : {false, true}) {
      const QFont f = font_for(n.family, bold);
      // The expected face depends on the machine: where Impact is installed the test wants Impact
      // itself, elsewhere plain_family(). Both outcomes are valid, so no named family has to be
      // present.
      const QString face = family_installed(n.family) ? n.family : plain_family();
      // The comparison is with a list of one face, so a single character drawn from a second face
      // fails the case even if the rest is right.
      EXPECT_EQ(drawing_faces(f, n.drawn), QStringList{face}) << n.family.toStdString();
      EXPECT_TRUE(face_has_glyphs(f, n.drawn)) << n.family.toStdString();
    }
}

TEST(ProgramFont, AFamilyTheSystemLacksDrawsInThePlainSansSerif) {
  // Three kinds of missing name: one that no system has, a lone space, and a null string. Each
  // must count as not installed instead of matching some default.
  for (const QString& missing :
       {QStringLiteral("Zorvek No Such Family"), QStringLiteral(" "), QString()}) {
    EXPECT_FALSE(family_installed(missing));
    const QFont f = font_for(missing, true);
    EXPECT_EQ(QFontInfo(f).family(), plain_family());
    EXPECT_TRUE(QFontInfo(f).bold());
  }
}

TEST(ProgramFont, InstalledFamiliesKeepTheirFaces) {
  const QStringList families = QFontDatabase::families();
  // Fatal, because plain_family() is what the fallback cases expect; if it were not installed
  // itself, their results would mean nothing.
  ASSERT_TRUE(families.contains(plain_family()));
  for (const QString& family : families) {
    EXPECT_TRUE(family_installed(family)) << family.toStdString();
    // The lookup must ignore case, so a name in capitals finds the same family.
    EXPECT_TRUE(family_installed(family.toUpper())) << family.toStdString();
    for (const bool bold : {false, true}) {
      // The reference is a QFont built straight from the family name, without set_font_family.
      // Family and style are compared through QFontInfo and the loaded face through QRawFont, so a
      // change at either level shows.
      QFont own(family);
      own.setPixelSize(27);
      own.setBold(bold);
      const QFont ours = font_for(family, bold);
      EXPECT_EQ(QFontInfo(ours).family(), QFontInfo(own).family()) << family.toStdString();
      EXPECT_EQ(QFontInfo(ours).styleName(), QFontInfo(own).styleName()) << family.toStdString();
      EXPECT_EQ(QRawFont::fromFont(ours).familyName(), QRawFont::fromFont(own).familyName());
    }
  }
}

// The same name is asked for three times: before the font is added, while it is there and after it
// is removed. An answer remembered from an earlier query would fail one of the later checks.
TEST(ProgramFont, AFamilyInstalledOrRemovedWhileTheProgramRunsIsSeen) {
  const QString late = QStringLiteral("Zorvek Late Family");
  EXPECT_FALSE(family_installed(late));
  EXPECT_EQ(QFontInfo(font_for(late)).family(), plain_family());
  const int id = QFontDatabase::addApplicationFontFromData(
      testing::derived_font(testing::plain_font_file(), late, {{U'a', U'a'}}));
  // addApplicationFontFromData returns -1 when it cannot load the data; without this stop the
  // checks below would blame the lookup for a font that was never installed.
  ASSERT_GE(id, 0);
  EXPECT_TRUE(family_installed(late));
  EXPECT_EQ(QFontInfo(font_for(late)).family(), late);
  QFontDatabase::removeApplicationFont(id);
  EXPECT_FALSE(family_installed(late));
  EXPECT_EQ(QFontInfo(font_for(late)).family(), plain_family());
}

// With a symbol font and a font that has only digits installed for the program.
class MadeFonts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A failed installation appends -1 like any other id; SetUp looks for it, so the failure is
    // reported in each test of the suite.
    for (const QByteArray& data : {testing::pictures_font(), testing::digits_font()})
      ids_.append(QFontDatabase::addApplicationFontFromData(data));
  }
  static void TearDownTestSuite() {
    for (const int id : ids_) QFontDatabase::removeApplicationFont(id);
    // Emptied so that a repeated run of the suite in one process starts without ids that have
    // already been removed.
    ids_.clear();
  }
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with one of
    // the two fonts absent.
    for (const int id : ids_) ASSERT_GE(id, 0);
  }
  static inline QList<int> ids_;
};

TEST_F(MadeFonts, ThePicturesFontClaimsTheDigitsItDrawsAsPictures) {
  ASSERT_TRUE(family_installed(testing::kPicturesFamily));
  const QFont pictures = font_for(testing::kPicturesFamily);
  EXPECT_TRUE(face_has_glyphs(pictures, printable_ascii()));
  // A '3' that is the plain sans-serif's check mark: no glyph check can tell.
  const QRawFont face = QRawFont::fromFont(pictures);
  const QRawFont plain = QRawFont::fromFont(font_for(plain_family()));
  const QList<quint32> three = face.glyphIndexesForString(QStringLiteral("3"));
  const QList<quint32> check = plain.glyphIndexesForString(QString(QChar(0x2713)));
  ASSERT_EQ(three.size(), 1);
  ASSERT_EQ(check.size(), 1);
  // Outlines are compared because glyph indexes have meaning only within their own font. Both
  // fonts come from font_for at 27 pixels, so the same drawing gives equal paths.
  EXPECT_EQ(face.pathForGlyph(three[0]), plain.pathForGlyph(check[0]));
}

TEST_F(MadeFonts, AnInstalledSymbolFontChosenByNameIsKept) {
  const QFont f = font_for(testing::kPicturesFamily);
  EXPECT_EQ(drawing_faces(f, QStringLiteral("Text 0123")), QStringList{testing::kPicturesFamily});
}

// The fallback works glyph by glyph: QFontInfo still reports the digits family, digits stay in it,
// and letters, spaces and punctuation come from the plain face.
TEST_F(MadeFonts, GlyphsAnInstalledFamilyLacksComeFromThePlainSansSerif) {
  const QFont f = font_for(testing::kDigitsFamily);
  EXPECT_EQ(QFontInfo(f).family(), testing::kDigitsFamily);
  EXPECT_EQ(drawing_faces(f, QStringLiteral("0123")), QStringList{testing::kDigitsFamily});
  EXPECT_EQ(drawing_faces(f, QStringLiteral("Text")), QStringList{plain_family()});
  EXPECT_EQ(drawing_faces(f, QStringLiteral("Text; ok!")), QStringList{plain_family()});
}

// Carriage return, line feed and tab need no glyph, but a space does: "12\r\n34\t" passes and "1
// 2" fails. An empty text has nothing to lack, so it passes.
TEST_F(MadeFonts, TheFaceGlyphCheckSkipsLineBreaks) {
  const QFont digits = font_for(testing::kDigitsFamily);
  EXPECT_TRUE(face_has_glyphs(digits, QStringLiteral("12\r\n34\t")));
  EXPECT_TRUE(face_has_glyphs(digits, QString()));
  EXPECT_FALSE(face_has_glyphs(digits, QStringLiteral("1a")));
  EXPECT_FALSE(face_has_glyphs(digits, QStringLiteral("1 2")));
}

// Unlike set_font_family, set_caption_family decides for the caption as a whole. "A1" has a digit
// the family could draw, yet both characters must come from the plain face; in "1 2" the space
// alone is enough to cause that.
TEST_F(MadeFonts, ACaptionTheFamilyCannotDrawWhollyTakesThePlainSansSerif) {
  const struct {
    QString caption;
    QString face;
  } cases[] = {{QStringLiteral("12"), testing::kDigitsFamily},
               {QStringLiteral("A1"), plain_family()},
               {QStringLiteral("1 2"), plain_family()}};
  for (const auto& c : cases) {
    QFont f;
    f.setPixelSize(27);
    set_caption_family(f, testing::kDigitsFamily, c.caption);
    EXPECT_EQ(drawing_faces(f, c.caption), QStringList{c.face}) << c.caption.toStdString();
  }
}

}  // namespace
}  // namespace zorvek
