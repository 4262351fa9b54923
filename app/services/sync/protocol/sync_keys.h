#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace brumora {

// Entity kinds, in wire order. On the wire a kind is its name.
enum class SyncKind { game, team, tournament, tactic };

// "game", "team", "tournament", "tactic".
[[nodiscard]] QString syncKindName(SyncKind kind);
// The kind of that name, or nullopt when the text names no kind.
[[nodiscard]] std::optional<SyncKind> syncKindFromName(QStringView name);
// "SyncKind.game" and so on, for diagnostics.
[[nodiscard]] QString toString(SyncKind kind);

// Discipline words carried by items and entities.
inline constexpr auto kDisciplineClassic = "classic";
inline constexpr auto kDisciplineDoubleMixed = "double_mixed";

// The grammar of sync keys: "game:<id>", "team:classic:<id>", "team:dm:<id>", "tournament:<id>",
// "tactic:<id>". Failures are json::FormatError with the key as source.
class SyncKeys {
 public:
  // The kind named before the first ":"; "Unknown sync key" otherwise.
  [[nodiscard]] static SyncKind kindOf(QStringView key);
  [[nodiscard]] static QString game(const QString& id);
  [[nodiscard]] static QString tournament(const QString& id);

  // The device store's reading of a key (its `isDmTeamKey` and `idOf`): the entity id after the
  // kind's prefix; "Malformed sync key" when the prefix is missing or nothing follows it.
  [[nodiscard]] static bool isDmTeamKey(QStringView key);
  [[nodiscard]] static QString idOf(QStringView key);

  // True when the device can hold an entity under this key (its kind is known and `idOf` reads an
  // id); never throws.
  [[nodiscard]] static bool isHoldable(QStringView key) noexcept;
};

// "double_mixed" for "team:dm:" keys, "classic" for "team:classic:" keys, else "".
[[nodiscard]] QString disciplineOfKey(QStringView key);

}  // namespace brumora
