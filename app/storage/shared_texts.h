#pragma once

#include <vector>

namespace brumora {

struct ShotRecord;
struct StonePosition;

// Makes equal texts of loaded records share one copy (game ids, sides, categories, names): a
// long history repeats them in every record, and memory should follow the data, not the count.
template <class T>
void shareRepeatedTexts(std::vector<T>&) {}
void shareRepeatedTexts(std::vector<ShotRecord>& shots);
void shareRepeatedTexts(std::vector<StonePosition>& positions);

}  // namespace brumora
