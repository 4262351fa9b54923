#pragma once

#include <QObject>

namespace brumora {

// Whether the desktop prefers a dark appearance: on Windows the per-user "AppsUseLightTheme"
// value, on Linux the desktop portal's colour-scheme setting, else the lightness of the default
// palette. `changed` fires when the desktop switches.
class SystemAppearance : public QObject {
  Q_OBJECT

 public:
  explicit SystemAppearance(QObject* parent = nullptr);

  // Starts asking the desktop for its setting on a worker, so that the first appearance made
  // takes the answer instead of waiting for the session bus and the portal itself. Call once
  // the application object exists.
  static void readAhead();

  [[nodiscard]] bool isDark() const { return _dark; }
  // Re-reads the desktop setting (also done on palette and theme change events). Where the
  // setting comes from the desktop portal, its answer arrives later on the event loop and
  // `changed` fires then; meanwhile isDark() keeps the last answer.
  void refresh();

 Q_SIGNALS:
  void changed(bool dark);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  [[nodiscard]] static bool readIsDark(bool takeReadAhead = false);
  void setDark(bool dark);

  bool _dark = false;
  quint64 _asked = 0;  // the portal questions asked; only the latest one's answer is taken
};

}  // namespace brumora
