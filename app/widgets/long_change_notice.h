#pragma once

#include "storage/long_store_work.h"

#include <QString>

#include <optional>

namespace brumora {

class SnackBars;

// A screen's long change of the stored data (a game's or a tournament's deletion, an import)
// while it runs: it holds the program's one long change (LongStoreWork) and shows its progress
// text as a notice, unless another notice is up, until it ends. Another start meanwhile is
// refused with a notice.
class LongChangeNotice {
 public:
  struct Texts {
    QString progress;  // shown while the change runs
    QString refused;   // shown when another long change holds the program
  };
  // The change may start: the program's long change is claimed and the progress shown. None when
  // another long change runs: `refused` is shown then.
  [[nodiscard]] static std::optional<LongChangeNotice> begin(SnackBars* snackBars, Texts texts);
  // Tells whether another long change runs, showing `refused` when one does (before a question).
  [[nodiscard]] static bool refuseWhileBusy(SnackBars* snackBars, const QString& refused);

  LongChangeNotice(LongChangeNotice&& other) noexcept;
  LongChangeNotice& operator=(LongChangeNotice&&) = delete;
  LongChangeNotice(const LongChangeNotice&) = delete;
  LongChangeNotice& operator=(const LongChangeNotice&) = delete;
  // Hides the progress notice when it is still the one shown (the result replaces it rather than
  // waiting behind it); the program is free for the next long change.
  ~LongChangeNotice();

 private:
  LongChangeNotice(SnackBars* snackBars, QString progress, LongStoreWork::Claim claim);

  SnackBars* _snackBars = nullptr;
  QString _progress;
  LongStoreWork::Claim _claim;
};

}  // namespace brumora
