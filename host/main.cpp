#include <QApplication>
#include <QWidget>

#include "app_entry.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Brumora"));
  if (!brumora::createApplicationRoot(&window)) return 1;
  window.resize(1280, 800);
  window.show();
  return application.exec() == 0 ? 0 : 1;
}
