#include "app_entry.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace brumora {

bool createApplicationRoot(QWidget* window) {
  if (window == nullptr) return false;
  auto* layout = new QVBoxLayout(window);
  auto* placeholder = new QLabel(QStringLiteral("Brumora"), window);
  placeholder->setAlignment(Qt::AlignCenter);
  layout->addWidget(placeholder);
  return true;
}

}  // namespace brumora
