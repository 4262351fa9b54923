// The lists of delivery records, compiled once: every other source meets them through the
// declarations in cached_list.h (see the extern declarations in local_storage.h).

#include "storage/cached_list_impl.h"

#include "models/shot_record.h"
#include "models/stone_position.h"

namespace brumora {

template class CachedList<ShotRecord>;
template class CachedList<StonePosition>;

}  // namespace brumora
