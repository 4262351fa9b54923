#pragma once

#include "l10n/app_strings.h"

#include <QWidget>

class QLabel;
class QProgressBar;

namespace brumora {

struct LegacyCoordsProgress;

// The whole-window page shown while stored games are converted to the new coordinates at the
// first start of this version: a title, what is happening, a bar of the work done and the games
// done out of all.
class MigrationPage : public QWidget {
 public:
  explicit MigrationPage(AppStrings strings, QWidget* parent = nullptr);

  void setProgress(const LegacyCoordsProgress& progress);

  [[nodiscard]] QProgressBar* bar() const { return _bar; }
  [[nodiscard]] QString countText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyColours();

  AppStrings _strings;
  QLabel* _title;
  QLabel* _body;
  QProgressBar* _bar;
  QLabel* _count;
};

}  // namespace brumora
