/*
 * Makes equal texts within one list of shots or stone positions share a single buffer, through a
 * pool that lives only for the call.
 */
#include "storage/shared_texts.h"

#include "models/shot_record.h"
#include "models/stone_position.h"

#include <QSet>
#include <QString>

namespace brumora {

namespace {

class TextPool {
 public:
  void share(QString& text) {
    const auto it = _texts.constFind(text);
    if (it == _texts.constEnd()) {
      _texts.insert(text);
    } else {
      // QString is implicitly shared, so this assignment takes a reference to the pooled buffer
      // and lets go of the duplicate's own.
      text = *it;
    }
  }

 private:
  QSet<QString> _texts;
};

}  // namespace

void shareRepeatedTexts(std::vector<ShotRecord>& shots) {
  TextPool pool;
  for (ShotRecord& s : shots) {
    pool.share(s.gameId);
    pool.share(s.team);
    pool.share(s.shotCategory);
    pool.share(s.turn);
    pool.share(s.playerName);
  }
}

void shareRepeatedTexts(std::vector<StonePosition>& positions) {
  TextPool pool;
  for (StonePosition& p : positions) {
    pool.share(p.gameId);
    pool.share(p.team);
  }
}

}  // namespace brumora
