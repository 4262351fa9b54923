#pragma once

#include "models/export_snapshot.h"
#include "storage/import_result.h"

#include <QList>

#include <vector>

namespace brumora {

struct EndScore;
struct ShotRecord;
struct StonePosition;

// Within one file the first record of each key wins, for every list: teams and mixed-doubles
// pairs by name, games by id, shots by game, end and shot, stone positions by game, end, shot,
// team and place, end scores by game and end, tournaments by id, lineups by game. The later
// ones are taken out of `document`, which otherwise keeps its order; how many of each kind.
// Of the teams, only the list the store keeps is looked at: the pairs when `pairs`, under
// `teams`, else the classic teams.
[[nodiscard]] ImportCounts dropRepeatedRecords(ExportSnapshot& document, bool pairs);

// The first shot of each key kept, in order; how many later ones were taken out.
int keepFirstShotOfEachKey(QList<ShotRecord>& shots);
// The same, for a reader that compacts shots as it reads them.
void keepFirstShots(QList<ShotRecord>& shots);

// The same rule for records that come in by other ways (a synchronised game, a pull from the
// older back end): the first record of each key kept, in order, with the keys above; how many
// later ones were taken out.
int keepFirstOfEachKey(std::vector<ShotRecord>& shots);
int keepFirstOfEachKey(std::vector<StonePosition>& stones);
int keepFirstOfEachKey(std::vector<EndScore>& scores);

}  // namespace brumora
