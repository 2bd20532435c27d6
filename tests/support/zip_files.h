#pragma once
// Zip files for the layered file's tests, made and read with the same library as the
// program but apart from its code: files as other programs write them, hostile ones, and
// a reading of what the program wrote as any zip reader sees it.
#include <zip.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QtEndian>
#include <string>
#include <vector>

namespace zorvek::testing {

struct ZipEntry {
  std::string name;
  QByteArray data;
  bool stored = false;  // else deflated
};

// The zip of `entries` in their order.
inline QByteArray zip_bytes(const std::vector<ZipEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* archive = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* zip = archive ? zip_open_from_source(archive, ZIP_TRUNCATE, &error) : nullptr;
  zip_error_fini(&error);
  if (!zip) {
    if (archive) zip_source_free(archive);
    return QByteArray();
  }
  zip_source_keep(archive);
  for (const ZipEntry& e : entries) {
    zip_source_t* s = zip_source_buffer(zip, e.data.constData(), zip_uint64_t(e.data.size()), 0);
    const zip_int64_t i = zip_file_add(zip, e.name.c_str(), s, ZIP_FL_ENC_RAW);
    zip_set_file_compression(zip, zip_uint64_t(i), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  QByteArray out;
  if (zip_close(zip) != 0) {
    zip_discard(zip);
  } else if (zip_source_open(archive) == 0) {
    char buffer[1 << 16];
    for (zip_int64_t n; (n = zip_source_read(archive, buffer, sizeof buffer)) > 0;)
      out.append(buffer, qsizetype(n));
    zip_source_close(archive);
  }
  zip_source_free(archive);
  return out;
}

inline bool write_bytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray read_bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray png_of(const QImage& image) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "png").write(image);
  return out;
}

inline QImage image_of(const QByteArray& bytes) {
  QImage image;
  image.loadFromData(bytes);
  return image;
}

// What a zip reader finds in a file: each entry's name, method and content, in order.
struct ZipRead {
  struct Item {
    std::string name;
    int method = -1;
    QByteArray data;
  };
  bool opened = false;
  std::vector<Item> entries;
  const Item* find(const std::string& name) const {
    for (const Item& i : entries)
      if (i.name == name) return &i;
    return nullptr;
  }
};

inline ZipRead read_zip(const QString& path) {
  ZipRead r;
  int error = 0;
  zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!zip) return r;
  r.opened = true;
  const zip_int64_t n = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    zip_stat_index(zip, zip_uint64_t(i), 0, &st);
    ZipRead::Item item;
    item.name = st.name;
    item.method = st.comp_method;
    item.data.resize(qsizetype(st.size));
    if (zip_file_t* f = zip_fopen_index(zip, zip_uint64_t(i), 0)) {
      zip_fread(f, item.data.data(), st.size);
      zip_fclose(f);
    }
    r.entries.push_back(std::move(item));
  }
  zip_discard(zip);
  return r;
}

// Sets the uncompressed size of every entry named `name`, in its local header and in the
// central directory, to `size`: a zip that says less than it holds.
inline QByteArray with_declared_size(QByteArray zip, const QByteArray& name, quint32 size) {
  for (qsizetype at = 0; (at = zip.indexOf(name, at)) >= 0; at += name.size()) {
    char* d = zip.data();
    if (at >= 30 && qFromLittleEndian<quint32>(d + at - 30) == 0x04034b50u)
      qToLittleEndian<quint32>(size, d + at - 30 + 22);
    if (at >= 46 && qFromLittleEndian<quint32>(d + at - 46) == 0x02014b50u)
      qToLittleEndian<quint32>(size, d + at - 46 + 24);
  }
  return zip;
}

}  // namespace zorvek::testing
