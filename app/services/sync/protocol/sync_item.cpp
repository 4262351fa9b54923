/*
 * Converts sync items between JSON and memory, and gives access to an entity's data, etag and shot
 * count. SyncItem::fromJson keeps data either parsed or as compact text; entity and takeEntity
 * turn it into a LocalEntity, which parses held text only when the data is asked for. Copies of a
 * LocalEntity share one content record, which the const getters fill in on first use.
 */
#include "services/sync/protocol/sync_item.h"

#include <cmath>
#include <limits>

namespace brumora {

namespace {

// Absent or null counts as 0. Fractions are cut towards zero, so 12.9 gives 12 and -12.9 gives
// -12.
std::int64_t readUpdatedAt(const json::Object& o) {
  const auto* it = o.if_contains("updated_at");
  if (!it || it->is_null()) return 0;
  if (it->is_int64()) return it->get_int64();
  if (it->is_uint64()) {
    if (it->get_uint64() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      throw json::TypeError("updated_at", "a version time in range");
    }
    return static_cast<std::int64_t>(it->get_uint64());
  }
  if (it->is_double()) {
    const double t = std::trunc(it->get_double());
    // 2^63 is the first double past the range; the lower bound -2^63 is itself representable.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) {
      throw json::TypeError("updated_at", "a version time in range");
    }
    return static_cast<std::int64_t>(t);
  }
  throw json::TypeError("updated_at", "number");
}

}  // namespace

json::Object SyncItem::toJson() const {
  json::Object o;
  o["key"] = json::str(key);
  o["kind"] = json::str(syncKindName(kind));
  o["discipline"] = json::str(discipline);
  o["updated_at"] = updatedAt;
  o["etag"] = json::str(etag);
  o["deleted"] = deleted;
  if (data) {
    o["data"] = *data;
  } else if (held) {
    o["data"] = json::parse(held->text, "data");
  }
  return o;
}

std::int64_t SyncItem::dataShots() const {
  // The count was taken when the text was made, so the text need not be parsed for it.
  if (held) return held->shots;
  return data ? shotsOf(*data) : 0;
}

// The lambda shares ownership of the held text, so the entity can outlive the item. An item
// without data gives an entity with an empty object.
LocalEntity SyncItem::entity() const {
  if (!held) return LocalEntity(key, kind, discipline, data.value_or(json::Object()));
  return LocalEntity::builtOnUse(key, kind, discipline, held->shots, [text = held] {
    return json::asObject(json::parse(text->text, "data"), "data");
  });
}

LocalEntity SyncItem::takeEntity() {
  LocalEntity taken = held ? entity()
                           : LocalEntity(key, kind, discipline, std::move(data).value_or(json::Object()));
  // A moved-from optional still counts as holding a value; the reset makes hasData false
  // afterwards. The other fields stay.
  data.reset();
  held.reset();
  return taken;
}

SyncItem SyncItem::fromJson(const json::Object& json, bool holdData) {
  SyncItem item;
  item.key = json::requireString(json, "key");
  const std::optional<QString> kindName = json::optString(json, "kind");
  const std::optional<SyncKind> named = kindName ? syncKindFromName(*kindName) : std::nullopt;
  // A kind name that is absent or not recognised falls back to the kind told by the key.
  item.kind = named ? *named : SyncKeys::kindOf(item.key);
  item.discipline = json::string(json, "discipline");
  item.updatedAt = readUpdatedAt(json);
  item.etag = json::string(json, "etag");
  const auto* deleted = json.if_contains("deleted");
  // Anything but a JSON true, such as 1 or "true", counts as not deleted.
  item.deleted = deleted && deleted->is_bool() && deleted->get_bool();
  if (const json::Object* data = json::optObject(json, "data")) {
    if (holdData) {
      // Shots are counted here, while the data is still parsed, and kept beside the text.
      item.held = std::make_shared<const HeldSyncData>(
          HeldSyncData{.text = json::write(*data), .shots = shotsOf(*data)});
    } else {
      item.data = *data;
    }
  }
  return item;
}

std::int64_t shotsOf(const json::Object& data) {
  const json::Value* shots = data.if_contains("shots");
  return shots != nullptr && shots->is_array() ? static_cast<std::int64_t>(shots->get_array().size())
                                               : 0;
}

LocalEntity::LocalEntity(QString key, SyncKind kind, QString discipline, json::Object data)
    : key(std::move(key)), kind(kind), discipline(std::move(discipline)) {
  _content->data = std::move(data);
}

LocalEntity::LocalEntity(QString key, SyncKind kind, QString discipline, QString etag,
                         std::int64_t shots, Builder build, bool anyThread)
    : key(std::move(key)), kind(kind), discipline(std::move(discipline)) {
  _content->etag = std::move(etag);
  _content->shots = shots;
  _content->build = std::move(build);
  _content->buildAnywhere = anyThread;
}

// Leaves the etag unset, so etag() works it out from the data, unlike the constructor that is
// given one.
LocalEntity LocalEntity::builtOnUse(QString key, SyncKind kind, QString discipline,
                                    std::int64_t shots, Builder build) {
  LocalEntity entity;
  entity.key = std::move(key);
  entity.kind = kind;
  entity.discipline = std::move(discipline);
  entity._content->shots = shots;
  entity._content->build = std::move(build);
  entity._content->buildAnywhere = true;
  return entity;
}

// Leaves the shared content unchanged: with data present it returns a copy, otherwise each call
// runs the builder again.
json::Object LocalEntity::dataOnce() const {
  if (_content->data) return *_content->data;
  return _content->build ? _content->build() : json::Object();
}

// Data already present needs no builder, and without a builder the result is an empty object; only
// a builder not marked for use anywhere ties the call to its thread.
bool LocalEntity::dataReadableAnywhere() const {
  return _content->data.has_value() || !_content->build || _content->buildAnywhere;
}

// Const, yet it writes to the content shared by copies, without a lock, so copies must not make
// this first call on two threads at once.
const json::Object& LocalEntity::data() const {
  if (!_content->data) {
    _content->data = _content->build ? _content->build() : json::Object();
    // Releases what the builder holds, such as the held text, once the parsed data replaces it.
    _content->build = nullptr;
  }
  return *_content->data;
}

const QString& LocalEntity::etag() const {
  // When no etag was given, this builds the data and keeps it as well.
  if (!_content->etag) _content->etag = QString::fromStdString(json::etagOf(data()));
  return *_content->etag;
}

std::int64_t LocalEntity::shots() const {
  if (!_content->shots) _content->shots = shotsOf(data());
  return *_content->shots;
}

// Cheap fields come first, so data is built only when they agree; etags are not compared.
bool operator==(const LocalEntity& a, const LocalEntity& b) {
  return a.key == b.key && a.kind == b.kind && a.discipline == b.discipline && a.data() == b.data();
}

}  // namespace brumora
