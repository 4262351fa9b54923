#pragma once

#include <QApplication>

namespace brumora {

// The application object: hands every exception that escapes an event handler to the toolkit
// error handler instead of letting it end the process.
class BrumoraApplication : public QApplication {
  Q_OBJECT

 public:
  BrumoraApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace brumora
