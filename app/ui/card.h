#pragma once

#include "ui/theme.h"

#include <QWidget>

namespace brumora {

// Cards are the surfaces a control sits on (dialogs, sheets, list cards). The tutorial lights the
// card enclosing a control, so every such surface is marked.
void markAsCard(QWidget* widget);
[[nodiscard]] bool isCard(const QWidget* widget);
// The nearest card enclosing `widget` (itself included), or `widget` when there is none.
[[nodiscard]] QWidget* enclosingCard(QWidget* widget);

struct SurfaceStyle {
  ColorRole color = &ColorRoles::surfaceContainerLow;
  qreal radius = 12;
  bool topCornersOnly = false;
  ColorRole outline = nullptr;  // none: no outline
};

// A rounded surface painted in a colour role (read at paint time), marked as a card.
class Surface : public QWidget {
  Q_OBJECT

 public:
  explicit Surface(SurfaceStyle style = {}, QWidget* parent = nullptr);

  [[nodiscard]] const SurfaceStyle& surfaceStyle() const { return _style; }
  void setSurfaceStyle(const SurfaceStyle& style);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SurfaceStyle _style;
};

}  // namespace brumora
