#pragma once

#include "models/tactic_board.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace brumora {

class AppNavigator;
class Clock;
class LocalStorage;
class PreferenceStore;
class SnackBars;

// The store operations of the Tactics tab, so a test can make any one of them fail. Each runs to
// its end before it returns and throws when the store fails.
struct TacticsStorage {
  std::function<std::vector<TacticBoard>()> loadBoards;  // a missing or damaged list reads as empty
  std::function<void(const TacticBoard&)> addBoard;
  std::function<void(const QString& id)> deleteBoard;
  std::function<std::optional<QString>()> readAutosave;
  std::function<void(const QString& text)> writeAutosave;
};

[[nodiscard]] TacticsStorage tacticsStorageOver(LocalStorage& store, PreferenceStore& preferences);

// What the Tactics tab and its saved-situations screen are given by the shell.
struct TacticsServices {
  AppNavigator* navigator = nullptr;
  SnackBars* snackBars = nullptr;
  Clock* clock = nullptr;  // the system clock when none
  TacticsStorage storage{};
};

}  // namespace brumora
