// The JSON reader, the typed field readers, our writer and the canonical text.
// Promises: any bytes give a value or a json::FormatError; what was read writes back to text that
// reads as the same value; the canonical text is stable and reads back as the same value.

#include "fuzz/fuzz_target.h"
#include "json/json.h"

#include <string_view>

using namespace brumora;

namespace {

void readFields(const json::Object& object) {
  for (const auto& field : object) {
    const std::string_view key = field.key();
    const auto attempt = [&](auto read) {
      try {
        (void)read();
      } catch (const json::TypeError& e) {
        FUZZ_CHECK(e.key() == key);
      }
    };
    attempt([&] { return json::optString(object, key); });
    attempt([&] { return json::optInteger(object, key); });
    attempt([&] { return json::optNumber(object, key); });
    attempt([&] { return json::optBool(object, key); });
    attempt([&] { return json::optArray(object, key); });
    attempt([&] { return json::optObject(object, key); });
  }
}

void walk(const json::Value& value, int budget) {
  if (budget <= 0) return;
  if (value.is_object()) {
    readFields(value.get_object());
    for (const auto& field : value.get_object()) walk(field.value(), budget - 1);
  } else if (value.is_array()) {
    for (const auto& element : value.get_array()) walk(element, budget - 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  json::Value value;
  try {
    value = json::parse(text, "fuzz");
  } catch (const json::FormatError&) {
    return 0;
  }
  walk(value, 8);

  const std::string written = json::write(value);
  FUZZ_CHECK(json::parse(written) == value);
  FUZZ_CHECK(json::write(json::parse(written)) == written);

  const std::string canonical = json::canonicalJson(value);
  const json::Value reread = json::parse(canonical);
  FUZZ_CHECK(reread == value);
  FUZZ_CHECK(json::canonicalJson(reread) == canonical);
  FUZZ_CHECK(json::etagOf(value).size() == 32);

  // The same text through the QString path that files and answers take.
  const QString wide = json::toQString(written);
  FUZZ_CHECK(json::parse(wide) == value);
  return 0;
}
