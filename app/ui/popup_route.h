#pragma once

#include "ui/route.h"

namespace brumora {

class PopupView;
class Surface;

struct PopupOptions {
  // A tap outside the surface closes the route with no result.
  bool barrierDismissible = true;
  // Opacity of the scrim colour over the routes below; 0 leaves them uncovered (a menu).
  qreal barrierOpacity = 0.32;
  QString name{};
};

// A route that lies over the current page behind a barrier, with its content on a surface that
// is marked as a card.
class PopupRoute : public Route {
  Q_OBJECT

 public:
  [[nodiscard]] Kind kind() const override { return Kind::popup; }
  [[nodiscard]] bool hidesRoutesBelow() const override { return _options.barrierOpacity > 0.0; }
  [[nodiscard]] bool barrierDismissible() const { return _options.barrierDismissible; }
  [[nodiscard]] Surface* surface() const;
  [[nodiscard]] QWidget* content() const { return _content; }

 protected:
  PopupRoute(QWidget* content, const PopupOptions& options);
  ~PopupRoute() override;

  // The view, or none once it has begun to go away (its children may still send events then).
  [[nodiscard]] PopupView* popupView() const { return _popupView; }
  void didInstall() override;
  void didLeave() override;

 private:
  PopupRoute(PopupView* view, QWidget* content, const PopupOptions& options);

  PopupView* _popupView;
  PopupOptions _options;
  QWidget* _content;
};

// A centred dialog (280 to 560 wide), fading in.
class DialogRoute : public PopupRoute {
  Q_OBJECT

 public:
  explicit DialogRoute(QWidget* content, const PopupOptions& options = {});
};

// A modal bottom sheet: at most 640 wide, sliding up from the bottom, with a drag handle; dragging
// it down far enough closes it (when the barrier is dismissible).
class BottomSheetRoute : public PopupRoute {
  Q_OBJECT

 public:
  explicit BottomSheetRoute(QWidget* content, const PopupOptions& options = {});

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* _handle;
  qreal _dragStartY = 0.0;
  bool _dragging = false;
};

}  // namespace brumora
