#include "widgets/long_change_notice.h"

#include "ui/snack_bar.h"

#include <chrono>
#include <utility>

namespace brumora {

namespace {
// Long enough for the slowest change; the notice is hidden as soon as the change ends.
constexpr std::chrono::milliseconds kProgressShownAtMost{120000};
constexpr std::chrono::milliseconds kRefusedShown{3000};

// The progress text of the long change at work (the window's thread only).
QString& progressShown() {
  static QString text;
  return text;
}

// The refusal takes the place of the progress notice rather than waiting behind it; it says
// itself that a change is under way.
void showRefused(SnackBars* snackBars, const QString& refused) {
  if (snackBars == nullptr) return;
  if (!progressShown().isEmpty() && snackBars->currentMessage() == progressShown()) {
    snackBars->hideCurrentSnackBar();
  }
  snackBars->showSnackBar({.message = refused, .duration = kRefusedShown});
}
}  // namespace

std::optional<LongChangeNotice> LongChangeNotice::begin(SnackBars* snackBars, Texts texts) {
  std::optional<LongStoreWork::Claim> claim = LongStoreWork::claim();
  if (!claim) {
    showRefused(snackBars, texts.refused);
    return std::nullopt;
  }
  return LongChangeNotice(snackBars, std::move(texts.progress), std::move(*claim));
}

bool LongChangeNotice::refuseWhileBusy(SnackBars* snackBars, const QString& refused) {
  if (!LongStoreWork::busy()) return false;
  showRefused(snackBars, refused);
  return true;
}

LongChangeNotice::LongChangeNotice(SnackBars* snackBars, QString progress, LongStoreWork::Claim claim)
    : _snackBars(snackBars), _progress(std::move(progress)), _claim(std::move(claim)) {
  progressShown() = _progress;
  // Only when no other notice is up: queued behind one, it would outlive the change.
  if (_snackBars != nullptr && _snackBars->currentMessage().isEmpty()) {
    _snackBars->showSnackBar({.message = _progress, .duration = kProgressShownAtMost});
  }
}

LongChangeNotice::LongChangeNotice(LongChangeNotice&& other) noexcept
    : _snackBars(std::exchange(other._snackBars, nullptr)),
      _progress(std::move(other._progress)),
      _claim(std::move(other._claim)) {}

LongChangeNotice::~LongChangeNotice() {
  if (!_progress.isEmpty()) progressShown().clear();
  if (_snackBars != nullptr && !_progress.isEmpty() && _snackBars->currentMessage() == _progress) {
    _snackBars->hideCurrentSnackBar();
  }
}

}  // namespace brumora
