/*
 * Builds what coach analytics needs to read end scores from a store and to log a failed read as a
 * warning.
 */
#include "openers/screen_openers.h"

#include "storage/game_store.h"

#include <QDebug>

namespace brumora {

CoachAnalyticsDeps coachDepsOver(GameStore& store) {
  return {.loadEndScores = [&store] { return store.loadEndScores(); },
          .reportError =
              [](const QString& error, const QString&) {
                qWarning().noquote() << "[Error] coach analytics: end scores not read:" << error;
              }};
}

CoachAnalyticsDeps coachDepsOver(std::shared_ptr<GameStore> store) {
  CoachAnalyticsDeps deps = coachDepsOver(*store);
  // Replaces the loader that held a plain reference; this one owns a share of the store.
  deps.loadEndScores = [store = std::move(store)] { return store->loadEndScores(); };
  return deps;
}

}  // namespace brumora
