// Draws the tray icons of every state from one SVG picture: each state fills in the picture's
// colours and is rendered at the tray's sizes into one .ico file (32-bit images).
// Usage: vesk_tray_icons <tray_icon.svg> <output folder>

#include <cstdint>
#include <cstdio>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace {

struct State {
  const char* file;
  const char* glyph;
  const char* badge;
  bool withBadge;
};

// disconnected in a dark and a light system theme, connected, and switching (connecting or
// disconnecting, the "disconnected" icon).
constexpr State kStates[] = {
    {"tray_icon.ico", "#FFFFFF", "#000000", false},
    {"tray_icon_dark.ico", "#2A241F", "#000000", false},
    {"tray_icon_connected.ico", "#F59E0B", "#3DD68C", true},
    {"tray_icon_disconnected.ico", "#9A948E", "#E8C547", true},
};
constexpr int kSizes[] = {16, 20, 24, 32, 40, 48, 64};

void put16(QByteArray& out, std::uint16_t v) { out.append(char(v & 0xff)).append(char(v >> 8)); }
void put32(QByteArray& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xff));
}

// One image as an icon entry: a bitmap header of twice the height, the colours bottom-up in
// BGRA, then the 1-bit mask (all shown: the alpha channel decides).
QByteArray iconEntry(const QImage& image) {
  const int size = image.width();
  QByteArray out;
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(size));
  put32(out, static_cast<std::uint32_t>(size * 2));
  put16(out, 1);
  put16(out, 32);
  for (int i = 0; i < 6; ++i) put32(out, 0);
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x) {
      const QRgb pixel = image.pixel(x, y);
      out.append(char(qBlue(pixel))).append(char(qGreen(pixel)));
      out.append(char(qRed(pixel))).append(char(qAlpha(pixel)));
    }
  const int maskRow = ((size + 31) / 32) * 4;
  out.append(QByteArray(maskRow * size, '\0'));
  return out;
}

QByteArray iconFile(const QByteArray& svg) {
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) return {};
  std::vector<QByteArray> entries;
  for (const int size : kSizes) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    entries.push_back(iconEntry(image));
  }
  QByteArray out;
  put16(out, 0);
  put16(out, 1);
  put16(out, static_cast<std::uint16_t>(entries.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out.append(char(kSizes[i])).append(char(kSizes[i]));
    out.append(char(0)).append(char(0));
    put16(out, 1);
    put16(out, 32);
    put32(out, static_cast<std::uint32_t>(entries[i].size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(entries[i].size());
  }
  for (const auto& entry : entries) out.append(entry);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: vesk_tray_icons <tray_icon.svg> <output folder>\n");
    return 2;
  }
  QFile source(QString::fromLocal8Bit(argv[1]));
  if (!source.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "tray icons: cannot read %s\n", argv[1]);
    return 1;
  }
  const QByteArray picture = source.readAll();
  const QDir output(QString::fromLocal8Bit(argv[2]));
  QDir().mkpath(output.path());
  for (const auto& state : kStates) {
    QByteArray svg = picture;
    svg.replace("@GLYPH@", state.glyph);
    svg.replace("@BADGE@", state.badge);
    svg.replace("@BADGE_OPACITY@", state.withBadge ? "1" : "0");
    svg.replace("@BADGE_RING_OPACITY@", state.withBadge ? "0.35" : "0");
    const auto icon = iconFile(svg);
    QFile file(output.filePath(QString::fromLatin1(state.file)));
    if (icon.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(icon) != icon.size()) {
      std::fprintf(stderr, "tray icons: cannot make %s\n", state.file);
      return 1;
    }
  }
  return 0;
}
