#pragma once

#include <atomic>
#include <optional>

namespace brumora {

// The program's long changes of the stored data (a game's deletion, a tournament's with its
// games, an import): their reading, merging and writing ahead run on a worker thread and change
// nothing; the change itself is then made on the stores' thread in one step. One at a time: a
// screen claims it before it starts one and refuses another start while it is held.
class LongStoreWork {
 public:
  // Held while one long change is at work; letting it go frees the program for the next.
  class Claim {
   public:
    Claim(Claim&& other) noexcept : _held(other._held) { other._held = false; }
    Claim& operator=(Claim&&) = delete;
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    ~Claim() {
      if (_held) running().store(false);
    }

   private:
    friend class LongStoreWork;
    Claim() = default;
    bool _held = true;
  };

  // The claim of the one long change; none while another is at work.
  [[nodiscard]] static std::optional<Claim> claim() {
    bool expected = false;
    if (!running().compare_exchange_strong(expected, true)) return std::nullopt;
    return Claim();
  }
  [[nodiscard]] static bool busy() { return running().load(); }

  // The program is closing: a change still working ahead stops and is dropped whole, before it
  // has changed anything; so are later ones.
  static void callOff() { calledOffFlag().store(true); }
  [[nodiscard]] static bool calledOff() { return calledOffFlag().load(); }
  // Tests only: long changes may run again.
  static void allowAgain() { calledOffFlag().store(false); }

 private:
  static std::atomic<bool>& running();
  static std::atomic<bool>& calledOffFlag();
};

}  // namespace brumora
