#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brumora {

// A failed preference read or write; reaches the caller.
class PreferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One key of a batch of string writes: its new text, or none to remove the key.
struct PreferenceStringWrite {
  QString key;
  std::optional<QString> value;
};

// The persistent key-value store of settings: strings, string lists, integers and booleans.
// A missing key is distinct from an empty string. Writes of an unchanged value are skipped.
// Every operation finishes before it returns; failures throw PreferenceError.
class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  [[nodiscard]] virtual std::optional<QString> getString(const QString& key) const = 0;
  [[nodiscard]] virtual std::optional<QStringList> getStringList(const QString& key) const = 0;
  [[nodiscard]] virtual std::optional<qint64> getInt(const QString& key) const = 0;
  [[nodiscard]] virtual std::optional<bool> getBool(const QString& key) const = 0;

  virtual void setString(const QString& key, const QString& value) = 0;
  // setString(key, QString::fromUtf8(utf8)) for a text already made as UTF-8 (a long one need
  // not be converted again where the store holds UTF-8).
  virtual void setStringUtf8(const QString& key, std::string_view utf8) {
    setString(key, QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
  }
  virtual void setStringList(const QString& key, const QStringList& value) = 0;
  virtual void setInt(const QString& key, qint64 value) = 0;
  virtual void setBool(const QString& key, bool value) = 0;

  virtual void remove(const QString& key) = 0;
  // Sets or removes many string keys, the later of two writes of one key winning. Stores that keep
  // their values in one file write it once, and either every key changes or, when the write fails,
  // none does. This fallback writes them one by one.
  virtual void writeStrings(const std::vector<PreferenceStringWrite>& writes) {
    for (const PreferenceStringWrite& w : writes) {
      if (w.value) {
        setString(w.key, *w.value);
      } else {
        remove(w.key);
      }
    }
  }
  [[nodiscard]] virtual bool containsKey(const QString& key) const = 0;
  [[nodiscard]] virtual QStringList keys() const = 0;
  // Makes ahead, on any thread, what storing this string value will need (its text in the stored
  // form), so that a later write of it does not make it; by default nothing.
  virtual void prepareString(const QString& value) const { (void)value; }
  // The bytes of getString(key)->toUtf8() without making the text, where the store holds them
  // as they are (valid only until the next change); nothing otherwise: read it through getString.
  [[nodiscard]] virtual std::optional<std::string_view> stringUtf8(const QString& key) const {
    (void)key;
    return std::nullopt;
  }

  // A number that changes with every change of the values and that no other store gives;
  // nothing where the store cannot tell.
  [[nodiscard]] virtual std::optional<std::uint64_t> generation() const { return std::nullopt; }
  // Where the stored preferences were kept when they could not be read at start (this store
  // then began empty); nothing when they were read.
  [[nodiscard]] virtual std::optional<QString> damagedCopy() const { return std::nullopt; }

  // How a change spanning the preferences and the data files is undone whole. The file that holds
  // every value, replaced whole by each write (nothing when the values are held elsewhere).
  [[nodiscard]] virtual std::optional<QString> backingFile() const { return std::nullopt; }
  // Every value as one JSON object text (nothing when this store cannot give them so).
  [[nodiscard]] virtual std::optional<std::string> snapshot() const { return std::nullopt; }
  // Makes the values of such a text every value, writing nothing: the backing file was put back,
  // or a change is undone in memory. A text that is no JSON object changes nothing.
  virtual void restore(std::string_view /*snapshot*/) {}
};

}  // namespace brumora
