#pragma once
// Layered files as other programs write them and as an attacker would: the builders the
// layered file's tests and the fuzz corpus share, and the hostile files with the reason
// each is refused for (kept as regression inputs of the layered fuzz target).
#include <QBuffer>
#include <QImage>
#include <QString>
#include <QtEndian>
#include <vector>

#include "model/layered_file.h"
#include "support/zip_files.h"

namespace zorvek::testing {

inline QByteArray stack_xml(const QString& layers,
                            const QString& image_attributes = QStringLiteral("w=\"60\" h=\"40\"")) {
  return QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n<image version=\"0.0.3\" %1>"
                        "<stack>%2</stack></image>")
      .arg(image_attributes, layers)
      .toUtf8();
}

// A layered file: the mimetype stored first, the list, then `pictures`.
inline QByteArray ora(const QByteArray& list, std::vector<ZipEntry> pictures = {}) {
  std::vector<ZipEntry> entries{{"mimetype", "image/openraster", true}, {"stack.xml", list}};
  for (ZipEntry& e : pictures) entries.push_back(std::move(e));
  return zip_bytes(entries);
}

inline QImage solid(QSize size, QRgb c) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(QColor::fromRgba(c));
  return image;
}

// A small PNG whose header says another size.
inline QByteArray png_header_claiming(quint32 w, quint32 h) {
  QByteArray png = png_of(solid(QSize(2, 2), qRgb(1, 2, 3)));
  qToBigEndian(w, png.data() + 16);
  qToBigEndian(h, png.data() + 20);
  return png;
}

struct HostileLayeredFile {
  const char* name;  // also its file name among the regression inputs
  QByteArray bytes;
  LayeredError error;  // with the program's bounds
};

inline std::vector<HostileLayeredFile> hostile_layered_files() {
  const QByteArray good = png_of(solid(QSize(4, 4), qRgb(9, 9, 9)));
  const QByteArray one = stack_xml(QStringLiteral("<layer src=\"a.png\"/>"));
  QByteArray bmp;
  {
    QBuffer b(&bmp);
    b.open(QIODevice::WriteOnly);
    solid(QSize(4, 4), qRgb(1, 1, 1)).save(&b, "BMP");
  }
  const QByteArray big = png_of(QImage(QSize(64, 64), QImage::Format_RGB32));
  return {
      {"no_zip", "just some text, no zip at all", LayeredError::not_layered},
      {"empty", QByteArray(), LayeredError::not_layered},
      {"other_mimetype.ora", zip_bytes({{"mimetype", "application/zip", true}, {"stack.xml", one}}),
       LayeredError::not_layered},
      {"no_stack_xml.ora", zip_bytes({{"mimetype", "image/openraster", true}, {"a.png", good}}),
       LayeredError::missing_list},
      {"stack_xml_cut_short.ora", ora(one.left(one.size() - 12), {{"a.png", good}}), LayeredError::broken_list},
      {"stack_xml_other_root.ora", ora("<picture w=\"3\" h=\"3\"/>"), LayeredError::broken_list},
      {"stack_xml_no_xml.ora", ora("\x01\x02 garbage <<"), LayeredError::broken_list},
      {"no_size.ora", ora(stack_xml(QString(), QStringLiteral("w=\"10\""))), LayeredError::broken_list},
      {"size_of_nothing.ora", ora(stack_xml(QString(), QStringLiteral("w=\"0\" h=\"5\""))), LayeredError::broken_list},
      {"canvas_16385.ora", ora(stack_xml(QString(), QStringLiteral("w=\"16385\" h=\"5\""))), LayeredError::too_large},
      {"canvas_2_to_40.ora",
       ora(stack_xml(QString(), QStringLiteral("w=\"1099511627776\" h=\"1099511627776\""))), LayeredError::too_large},
      {"layer_16385.ora", ora(one, {{"a.png", png_header_claiming(16385, 1)}}), LayeredError::too_large},
      {"entry_out_of_folder.ora", ora(one, {{"a.png", good}, {"../../evil.png", good}}), LayeredError::outside_folder},
      {"entry_at_root.ora", ora(one, {{"a.png", good}, {"/etc/evil", good}}), LayeredError::outside_folder},
      {"entry_out_by_backslash.ora", ora(one, {{"a.png", good}, {"..\\evil.png", good}}), LayeredError::outside_folder},
      {"entry_on_a_drive.ora", ora(one, {{"a.png", good}, {"C:evil.png", good}}), LayeredError::outside_folder},
      {"layer_out_of_folder.ora", ora(stack_xml(QStringLiteral("<layer src=\"../a.png\"/>")), {{"a.png", good}}),
       LayeredError::outside_folder},
      {"layer_missing.ora", ora(one), LayeredError::broken_picture},
      {"layer_cut_short.ora", ora(one, {{"a.png", good.left(good.size() - 20)}}), LayeredError::broken_picture},
      {"layer_pixels_cut_short.ora", ora(one, {{"a.png", big.left(60) + big.right(12)}}), LayeredError::broken_picture},
      {"layer_no_png.ora", ora(one, {{"a.png", bmp}}), LayeredError::broken_picture},
      {"layer_lies_about_its_size.ora", ora(one, {{"a.png", png_header_claiming(300, 300)}}),
       LayeredError::broken_picture},
      {"stack_xml_20MiB.ora", ora(one + QByteArray(20 << 20, ' '), {{"a.png", good}}), LayeredError::unpacks_too_much},
      {"stack_xml_says_less.ora",
       with_declared_size(ora(one + QByteArray(1 << 20, ' '), {{"a.png", good}}), "stack.xml", 200),
       LayeredError::unpacks_too_much},
      {"layer_says_less.ora",
       with_declared_size(ora(one, {{"a.png", big + QByteArray(1 << 20, '\0')}}), "a.png", quint32(big.size())),
       LayeredError::unpacks_too_much},
      {"layer_png_bomb.ora", ora(one, {{"a.png", good + QByteArray(40 << 20, '\0')}}), LayeredError::unpacks_too_much},
      {"stacks_nested_70.ora",
       ora(stack_xml(QStringLiteral("<stack>").repeated(70) + QStringLiteral("<layer src=\"a.png\"/>") +
                     QStringLiteral("</stack>").repeated(70)),
           {{"a.png", good}}),
       LayeredError::too_many_parts},
      {"stack_xml_entity_bomb.ora",
       ora("<?xml version=\"1.0\"?><!DOCTYPE image [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
           "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
           "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
           "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>"
           "<image w=\"4\" h=\"4\"><stack><layer src=\"a.png\" name=\"&g;\"/></stack></image>",
           {{"a.png", good}}),
       LayeredError::broken_list},
      {"layers_1001.ora", ora(stack_xml(QStringLiteral("<layer src=\"a.png\"/>").repeated(1001)), {{"a.png", good}}),
       LayeredError::too_many_parts},
  };
}

}  // namespace zorvek::testing
