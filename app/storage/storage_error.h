#pragma once

#include <stdexcept>

namespace brumora {

// A file of the data folder could not be read or written; the message names the file.
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace brumora
