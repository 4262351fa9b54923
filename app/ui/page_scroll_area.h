#pragma once

class QScrollArea;
class QWidget;

namespace brumora {

// The scroll area of a page's body: no frame, its content as wide as the view (no horizontal
// bar), and the page's own background showing through. The caller sets its content.
[[nodiscard]] QScrollArea* pageScrollArea(QWidget* parent);

}  // namespace brumora
