// The users list's rows: one user's card as its painter draws it, the texts it draws in order.
#include "screens/admin/admin_user_rows.h"

#include "json/json.h"
#include "services/admin/admin_models.h"
#include "support/test_theme.h"
#include "ui/icons.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <gtest/gtest.h>

#include <array>
#include <climits>

namespace brumora {
namespace {

// A paint device that draws nothing and keeps the texts drawn on it: one entry per text drawn
// (the pieces a text is drawn in, one per font, are joined again).
class CardTextRecorder : public QPaintDevice {
 public:
  CardTextRecorder() : _engine(this) {}
  ~CardTextRecorder() override = default;
  CardTextRecorder(const CardTextRecorder&) = delete;
  CardTextRecorder& operator=(const CardTextRecorder&) = delete;

  [[nodiscard]] QPaintEngine* paintEngine() const override { return &_engine; }
  [[nodiscard]] QStringList texts() const {
    QStringList texts;
    for (const Piece& piece : _pieces) texts << piece.text;
    return texts;
  }

 protected:
  [[nodiscard]] int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return 1000;
      case PdmHeight: return 400;
      case PdmWidthMM: return 265;
      case PdmHeightMM: return 106;
      case PdmNumColors: return INT_MAX;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
    }
    return 0;
  }

 private:
  struct Piece {
    QString text;
    QPointF at;
    qreal end = 0;
  };

  class Engine : public QPaintEngine {
   public:
    explicit Engine(CardTextRecorder* owner) : QPaintEngine(AllFeatures), _owner(owner) {}
    using QPaintEngine::drawPolygon;
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
      std::vector<Piece>& pieces = _owner->_pieces;
      // A piece that goes on where the last one ended, on its baseline, is the same text.
      if (!pieces.empty() && qAbs(pieces.back().at.y() - at.y()) < 0.5 && qAbs(pieces.back().end - at.x()) < 0.5) {
        pieces.back().text += item.text();
        pieces.back().end = at.x() + item.width();
        return;
      }
      pieces.push_back({item.text(), at, at.x() + item.width()});
    }
    [[nodiscard]] Type type() const override { return User; }

   private:
    CardTextRecorder* _owner;
  };

  mutable Engine _engine;
  std::vector<Piece> _pieces;
};

QString glyph(const char* name) {
  return QString::fromUcs4(std::array{materialGlyph(QString::fromLatin1(name)), char32_t(0)}.data());
}

// The mark at the start of the row: VK users get the VK mark whatever else they are, other
// Apple users the apple (drawn, not written), Telegram users the paper plane. The line under
// the name and the provider badge say Apple first.
TEST(AdminUserCard, MarkTestsVkFirstWhileTheIdLineAndBadgeTestAppleFirst) {
  TestTheme theme(Brightness::light);
  const QString plane = glyph("send");
  const QString arrow = glyph("chevron_right");
  struct Case {
    const char* json;
    QStringList texts;
  };
  const Case cases[] = {
      {R"({"tg_user_id":"apple_303","provider":"vk","games_count":5})",
       {"VK", "Apple ID (…303)", "Apple ID", "🎮 5 игр", "🍎 Apple", arrow}},
      {R"({"tg_user_id":"vk_7","provider":"apple"})", {"VK", "Apple ID (…vk_7)", "Apple ID", "🎮 0 игр", "🍎 Apple", arrow}},
      {R"({"tg_user_id":"vk_202"})", {"VK", "VK vk_202", "ID: vk_202", "🎮 0 игр", "VK", arrow}},
      {R"({"tg_user_id":"101","provider":"apple"})", {"Apple ID (…101)", "Apple ID", "🎮 0 игр", "🍎 Apple", arrow}},
      {R"({"tg_user_id":"404"})", {plane, "Telegram 404", "ID: 404", "🎮 0 игр", "✈️ TG", arrow}},
  };
  for (const Case& c : cases) {
    const AdminUser user = AdminUser::fromJson(json::asObject(json::parse(c.json)));
    CardTextRecorder device;
    {
      QPainter painter(&device);
      AdminUserCardPainter().paint(painter, theme.theme(), QRect(0, 0, 900, 200), user, user.displayName(), false,
                                   false);
    }
    EXPECT_EQ(device.texts(), c.texts) << c.json;
  }
}

}  // namespace
}  // namespace brumora
