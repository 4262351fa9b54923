#pragma once

#include "l10n/plural.h"

#include <QHash>
#include <QString>

#include <memory>
#include <span>

namespace brumora {

// Which texts of a table row were written by this team and wait for review.
enum class Ours : quint8 { none = 0, ru = 1, en = 2, both = 3 };

// One row of the built-in text table (app_strings_table.inc). `english` is null where the
// English table has no entry; `builtIn` is the English text a member falls back to.
struct AppStringsRow {
    const char *key;
    const char *english;
    const char *russian;
    const char *builtIn;
    Ours ours;
    bool hasMember;
};

// The text table of one interface language: a constant map from key to text, with one member
// per key read by the screens. A key missing from the table gives the member's built-in English
// text, so no key is ever shown. Copies share the same table.
class AppStrings {
public:
    using Table = QHash<QString, QString>;

    // `plural` picks the form of a noun after a number in "{n:one|few|many}" segments.
    explicit AppStrings(Table texts, PluralRule plural = PluralRule::russian);

    [[nodiscard]] static const AppStrings &english();
    [[nodiscard]] static const AppStrings &russian();
    // The English table exactly for "en"; every other code, also "" or "EN", gives Russian.
    [[nodiscard]] static const AppStrings &forLocale(const QString &localeCode);

    [[nodiscard]] static std::span<const AppStringsRow> rows();

    [[nodiscard]] const Table &texts() const { return *_texts; }
    // The table's text of `key`, else `builtIn`.
    [[nodiscard]] QString lookup(const QString &key, const QString &builtIn) const;

#define BRUMORA_TEXT(key, en, ru, ours) [[nodiscard]] QString key() const;
#define BRUMORA_TEXT_BUILTIN(key, en, ru, ours, builtIn) [[nodiscard]] QString key() const;
#define BRUMORA_TEXT_NAMED(member, key, en, ru, ours) [[nodiscard]] QString member() const;
#define BRUMORA_TEXT_ARGS(key, en, ru, ours)
#define BRUMORA_TEXT_KEY(key, en, ru, ours)
#include "l10n/app_strings_table.inc"
#undef BRUMORA_TEXT
#undef BRUMORA_TEXT_BUILTIN
#undef BRUMORA_TEXT_NAMED
#undef BRUMORA_TEXT_ARGS
#undef BRUMORA_TEXT_KEY

    // Members with arguments. "%x" placeholders are replaced once (first occurrence), "{name}"
    // placeholders everywhere; numbers are written in decimal without grouping. A count's
    // "{n:form|form|form}" segments take the form of the table's language first.
    [[nodiscard]] QString sessionReplacedBody(const QString &deviceName) const;
    [[nodiscard]] QString importedDetails(qint64 teams, qint64 games, qint64 shots,
                                          qint64 tournaments) const;
    [[nodiscard]] QString importDamagedAt(qint64 line, qint64 column) const;
    [[nodiscard]] QString deleteTournamentContent(const QString &tournamentName) const;
    [[nodiscard]] QString deleteTeamContent(const QString &teamName) const;
    [[nodiscard]] QString welcomeUser(const QString &userName) const;
    [[nodiscard]] QString syncTooLarge(qint64 count) const;
    [[nodiscard]] QString syncDone(qint64 sent, qint64 received) const;
    [[nodiscard]] QString vkConfirmCode(const QString &code) const;
    [[nodiscard]] QString deleteSituationContent(const QString &situationName) const;
    [[nodiscard]] QString powerPlayContent(const QString &teamName) const;
    [[nodiscard]] QString powerPlayHammerLost(const QString &teamName, qint64 end) const;
    [[nodiscard]] QString movePowerPlay(const QString &teamName) const;
    [[nodiscard]] QString avgByGame(const QString &teamName) const;
    [[nodiscard]] QString winsLossesLabel(qint64 wins, qint64 losses) const;
    [[nodiscard]] QString gamesCountLabel(qint64 games) const;
    // "5 ends", "2 энда": a count with its noun in the grammatical form.
    [[nodiscard]] QString endsWithCount(qint64 ends) const;
    [[nodiscard]] QString playersWithCount(qint64 players) const;
    [[nodiscard]] QString tutorialStepOf(qint64 step, qint64 steps) const;
    [[nodiscard]] QString coordsMigrationProgress(qint64 done, qint64 total) const;
    [[nodiscard]] QString tutorialMinutes(qint64 minutes) const;
    // Reads "accountSwitchBodyCurrent" (no "%a") when the account name is empty.
    [[nodiscard]] QString accountSwitchBody(qint64 games, qint64 teams, qint64 tournaments,
                                            qint64 tactics, const QString &accountName) const;

    // What an import names: a count of records of one kind ("2 games"), and why records were
    // skipped, given such counts joined ("1 game, 2 end scores repeated in the file").
    enum class ImportedKind : quint8 { teams, games, shots, stones, endScores, tournaments, lineups };
    enum class ImportSkip : quint8 { repeated, recordedAgain, withoutGame, unreadable, otherDiscipline };
    [[nodiscard]] QString importCount(ImportedKind kind, qint64 count) const;
    [[nodiscard]] QString importSkipReason(ImportSkip why, const QString &records) const;

    [[nodiscard]] PluralRule pluralRule() const { return _plural; }

private:
    std::shared_ptr<const Table> _texts;
    PluralRule _plural;
};

} // namespace brumora
