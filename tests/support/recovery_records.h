#pragma once
// Recovery records made by hand, chunk by chunk, for the reader's tests: a sound record of
// a tiny picture, and whatever a hostile or broken one may hold instead.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <cstdint>

#include "model/recovery.h"

namespace zorvek::testing {

class RecordBuilder {
 public:
  explicit RecordBuilder(bool header = true) {
    if (!header) return;
    bytes.append(recovery_format::kMagic, sizeof recovery_format::kMagic);
    u32(recovery_format::kVersion);
    u32(0);
  }

  // A chunk with its length; counted in the next commit's checksum.
  RecordBuilder& chunk(std::uint32_t tag, const QByteArray& payload) {
    const qsizetype at = bytes.size();
    u32(tag);
    u32(std::uint32_t(payload.size()));
    bytes.append(payload);
    running_ = recovery_format::checksum(running_, bytes.constData() + at, std::size_t(bytes.size() - at));
    return *this;
  }
  RecordBuilder& plane(int plane, int width, int height,
                       std::uint32_t format = QImage::Format_RGB32) {
    QByteArray p(recovery_format::kPlaneSizeBytes, '\0');
    p[0] = char(plane);
    put(p, 4, std::uint32_t(width));
    put(p, 8, std::uint32_t(height));
    put(p, 12, format);
    return chunk(recovery_format::kPlaneSize, p);
  }
  // A tile's pixels as they are (raw) or as bytes said to be compressed.
  RecordBuilder& tile(int plane, std::uint32_t index, const QByteArray& data, bool raw = true) {
    QByteArray p(recovery_format::kTileHeaderBytes, '\0');
    p[0] = char(plane);
    p[1] = raw ? 1 : 0;
    put(p, 4, index);
    return chunk(recovery_format::kTile, p + data);
  }
  RecordBuilder& settings(const RecoverySettings& s) {
    QByteArray p(recovery_format::kSettingsBytes, '\0');
    encode_recovery_settings(s, p.data());
    return chunk(recovery_format::kSettings, p);
  }
  // The commit of everything since the last, with the right checksum unless told another.
  RecordBuilder& commit(std::int64_t time_ms = 1700000000000, std::uint64_t sum = 0,
                        bool right_sum = true) {
    QByteArray p(recovery_format::kCommitBytes, '\0');
    put64(p, 0, std::uint64_t(time_ms));
    put64(p, 8, ++sequence_);
    put64(p, 16, right_sum ? running_ : sum);
    u32(recovery_format::kCommit);
    u32(std::uint32_t(p.size()));
    bytes.append(p);
    running_ = recovery_format::kChecksumStart;
    return *this;
  }

  // The five bitmaps at `size` (RGB32, every tile of one colour) and the settings of a
  // canvas of that size: a record with nothing wrong in it, short of its commit.
  RecordBuilder& sound_picture(QSize size = QSize(3, 2)) {
    for (int k = 1; k <= LayerStack::kSlots; ++k) {
      plane(recovery_format::bitmap_plane(k), size.width(), size.height());
      for (int t = 0; t < recovery_format::tile_count(size); ++t) {
        const QRect r = recovery_format::tile_rect(size, std::uint32_t(t));
        QByteArray pixels;
        for (int i = 0; i < r.width() * r.height(); ++i) {
          const std::uint32_t v = 0xFF000000u | std::uint32_t(k * 0x101010);
          pixels.append(reinterpret_cast<const char*>(&v), 4);
        }
        tile(recovery_format::bitmap_plane(k), std::uint32_t(t), pixels);
      }
    }
    return settings(sound_settings(size));
  }
  static RecoverySettings sound_settings(QSize size = QSize(3, 2)) {
    RecoverySettings s;
    s.canvas = size;
    for (RecoverySlot& o : s.layers) {
      o.frame = {0, 0, float(size.width()), float(size.height())};
      o.opacity = 255;
    }
    return s;
  }

  bool write(const QString& path) const {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
  }

  QByteArray bytes;

 private:
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.append(char((v >> (8 * i)) & 0xFF));
  }
  static void put(QByteArray& b, int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
  }
  static void put64(QByteArray& b, int at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
  }

  std::uint64_t running_ = recovery_format::kChecksumStart;
  std::uint64_t sequence_ = 0;
};

}  // namespace zorvek::testing
