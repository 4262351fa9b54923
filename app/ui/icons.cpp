/*
 * Turns Material icon names into QIcons that are drawn as font glyphs. The first use loads both
 * fonts and the name table from the resources and keeps them for the rest of the run.
 * materialIcon() looks up the name's code point and hands it to a GlyphIconEngine, which picks
 * size and colour only when it paints, so a role's colour follows the theme. An unknown name logs
 * a warning and gives a null icon.
 */
#include "ui/icons.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace brumora {
namespace {

constexpr auto kFilledFontPath = ":/assets/icons/material/MaterialIcons-Regular.ttf";
constexpr auto kOutlinedFontPath = ":/assets/icons/material/MaterialIconsOutlined-Regular.woff2";
// Both fonts place an icon at the same code point.
constexpr auto kCodepointsPath = ":/assets/icons/material/MaterialIcons-Regular.json";

// A font that fails to load and one without families end alike: a warning and an empty family
// name.
QString loadFamily(const char* path) {
  const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
  const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
  if (families.isEmpty()) {
    qWarning("[Icons] the icon font %s could not be loaded", path);
    return {};
  }
  return families.constFirst();
}

struct IconFonts {
  QString filled;
  QString outlined;
  QHash<QString, char32_t> glyphs;
};

// The first call must come after the QGuiApplication is created, since the font database depends
// on it.
const IconFonts& iconFonts() {
  static const IconFonts fonts = [] {
    IconFonts f;
    f.filled = loadFamily(kFilledFontPath);
    f.outlined = loadFamily(kOutlinedFontPath);
    QFile file(QString::fromLatin1(kCodepointsPath));
    // If the table cannot be read it stays empty, and every name then counts as unknown.
    if (file.open(QIODevice::ReadOnly)) {
      const QJsonObject map = QJsonDocument::fromJson(file.readAll()).object();
      // The values are hexadecimal text: "e5cd" becomes 0xE5CD. Text that does not parse becomes
      // 0, the same as a missing name.
      for (auto it = map.begin(); it != map.end(); ++it)
        f.glyphs.insert(it.key(), it.value().toString().toUInt(nullptr, 16));
    }
    return f;
  }();
  return fonts;
}

class GlyphIconEngine : public QIconEngine {
 public:
  GlyphIconEngine(char32_t glyph, ColorRole color, IconStyle style, QColor fixed = {})
      : _glyph(glyph), _color(color), _style(style), _fixed(fixed) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    // A valid fixed colour wins over the role, and without either the application palette's window
    // text colour is used.
    QColor color = _fixed.isValid()    ? _fixed
                   : _color != nullptr ? AppTheme::appliedColor(_color)
                                       : QGuiApplication::palette().color(QPalette::WindowText);
    if (mode == QIcon::Disabled) color.setAlphaF(0.38f);
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing);
    // The shorter side sets the glyph's size: a 24 x 32 rectangle gives a 24 px glyph, centred.
    painter->setFont(materialIconFont(qMin(rect.width(), rect.height()), _style));
    painter->setPen(color);
    painter->drawText(rect, Qt::AlignCenter, QString::fromUcs4(&_glyph, 1));
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    // A size of 24 x 24 at scale 2 makes 48 x 48 pixels, while paint() still works in 24 x 24
    // units.
    QPixmap pm(size * scale);
    pm.setDevicePixelRatio(scale);
    // A new pixmap's content is undefined until it is filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(&p, QRect(QPoint(), size), mode, state);
    return pm;
  }

  QIconEngine* clone() const override { return new GlyphIconEngine(_glyph, _color, _style, _fixed); }

 private:
  char32_t _glyph;
  ColorRole _color;
  IconStyle _style;
  QColor _fixed;
};

}  // namespace

char32_t materialGlyph(const QString& name) { return iconFonts().glyphs.value(name, 0); }

QFont materialIconFont(int pixelSize, IconStyle style) {
  QFont font(style == IconStyle::outlined ? iconFonts().outlined : iconFonts().filled);
  font.setPixelSize(pixelSize);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

QIcon materialIcon(const QString& name, ColorRole color, IconStyle style) {
  const char32_t glyph = materialGlyph(name);
  if (glyph == 0) {
    qWarning("[Icons] no Material icon named %s", qUtf8Printable(name));
    return {};
  }
  // The QIcon takes ownership of the engine.
  return QIcon(new GlyphIconEngine(glyph, color, style));
}

QIcon materialIcon(const QString& name, const QColor& color, IconStyle style) {
  const char32_t glyph = materialGlyph(name);
  if (glyph == 0) {
    qWarning("[Icons] no Material icon named %s", qUtf8Printable(name));
    return {};
  }
  return QIcon(new GlyphIconEngine(glyph, nullptr, style, color));
}

}  // namespace brumora
