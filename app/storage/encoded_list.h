#pragma once

#include "storage/atomic_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brumora {

// A whole list's text as the list writer gives it, made ahead of its write (e.g. while another
// list is being written), with where each record's text ends. Without text (a list's text is never
// empty) it is not made: the save makes it as it writes.
struct EncodedList {
  std::string text;
  std::vector<std::int64_t> ends;
  // The file written ahead with exactly this text (AtomicFile::prepare), living until the save:
  // the save then puts it in place without comparing the two texts again.
  const AtomicFile::Prepared* preparedWith = nullptr;
};

}  // namespace brumora
