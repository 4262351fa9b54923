/*
 * Builds the two language tables from one list of text rows and serves the interface texts out of
 * them. The list is included here three times under different macro definitions: for the row
 * array, for the built-in English texts of rows that have no plain member, and for the bodies of
 * the plain members. A plain member is a lookup by key with a fallback. The members written by
 * hand start from the same lookup, pick plural forms in some texts, and then put the arguments
 * into the placeholders.
 */
#include "l10n/app_strings.h"

#include "l10n/placeholder_text.h"

namespace brumora {

namespace {

// The row macros paste the last column after kOurs_, so a new value of Ours needs its constant
// here too.
constexpr Ours kOurs_none = Ours::none;
constexpr Ours kOurs_ru = Ours::ru;
constexpr Ours kOurs_en = Ours::en;
constexpr Ours kOurs_both = Ours::both;

// The macros differ in what they put into a row: BUILTIN gives a fallback apart from the English
// column, NAMED takes its key as a string instead of from the member's name, and KEY marks a row
// without a member.
constexpr AppStringsRow kRows[] = {
#define BRUMORA_TEXT(key, en, ru, ours) {#key, en, ru, en, kOurs_##ours, true},
#define BRUMORA_TEXT_BUILTIN(key, en, ru, ours, builtIn) {#key, en, ru, builtIn, kOurs_##ours, true},
#define BRUMORA_TEXT_NAMED(member, key, en, ru, ours) {key, en, ru, en, kOurs_##ours, true},
#define BRUMORA_TEXT_ARGS(key, en, ru, ours) {#key, en, ru, en, kOurs_##ours, true},
#define BRUMORA_TEXT_KEY(key, en, ru, ours) {#key, en, ru, en, kOurs_##ours, false},
#include "l10n/app_strings_table.inc"
#undef BRUMORA_TEXT
#undef BRUMORA_TEXT_BUILTIN
#undef BRUMORA_TEXT_NAMED
#undef BRUMORA_TEXT_ARGS
#undef BRUMORA_TEXT_KEY
};

enum class Language { english, russian };

// Rows with a null text are skipped rather than stored empty, so that lookup finds no entry and
// gives the built-in text. If a key comes twice, the later row's text stays, as QHash::insert
// replaces the value.
AppStrings::Table buildTable(Language language)
{
    AppStrings::Table table;
    table.reserve(std::size(kRows));
    for (const AppStringsRow &row : kRows) {
        const char *text = language == Language::english ? row.english : row.russian;
        if (text)
            table.insert(QString::fromLatin1(row.key), QString::fromUtf8(text));
    }
    return table;
}

// Built-in English texts of the members with arguments.
#define BRUMORA_TEXT(key, en, ru, ours)
// These rows expand to nothing here, as their members carry the fallback themselves. ARGS and KEY
// rows each give a builtIn_ function that the members below call by name; QStringLiteral needs a
// literal, so their English column cannot be null.
#define BRUMORA_TEXT_BUILTIN(key, en, ru, ours, builtIn)
#define BRUMORA_TEXT_NAMED(member, key, en, ru, ours)
#define BRUMORA_TEXT_ARGS(key, en, ru, ours) \
    QString builtIn_##key() { return QStringLiteral(en); }
#define BRUMORA_TEXT_KEY(key, en, ru, ours) \
    QString builtIn_##key() { return QStringLiteral(en); }
#include "l10n/app_strings_table.inc"
#undef BRUMORA_TEXT
#undef BRUMORA_TEXT_BUILTIN
#undef BRUMORA_TEXT_NAMED
#undef BRUMORA_TEXT_ARGS
#undef BRUMORA_TEXT_KEY

QString number(qint64 value) { return QString::number(value); }

} // namespace

AppStrings::AppStrings(Table texts, PluralRule plural)
    : _texts(std::make_shared<const Table>(std::move(texts))), _plural(plural) {}

// The table is built at the first call, once even when threads race for it, and the returned
// reference stays valid until the program's statics are destroyed.
const AppStrings &AppStrings::english()
{
    static const AppStrings strings(buildTable(Language::english), PluralRule::english);
    return strings;
}

const AppStrings &AppStrings::russian()
{
    static const AppStrings strings(buildTable(Language::russian), PluralRule::russian);
    return strings;
}

const AppStrings &AppStrings::forLocale(const QString &localeCode)
{
    return localeCode == QLatin1String("en") ? english() : russian();
}

std::span<const AppStringsRow> AppStrings::rows() { return kRows; }

// Only a missing key gives builtIn: an entry that is present but empty is returned empty.
QString AppStrings::lookup(const QString &key, const QString &builtIn) const
{
    const auto it = _texts->constFind(key);
    return it == _texts->cend() ? builtIn : *it;
}

// The key is made from the member's name, so renaming a member changes the key it looks up; a
// NAMED row keeps the two apart. A row whose English text is null has to be a BUILTIN row, since
// the other two kinds need a literal in that column.
#define BRUMORA_TEXT(key, en, ru, ours) \
    QString AppStrings::key() const { return lookup(QStringLiteral(#key), QStringLiteral(en)); }
#define BRUMORA_TEXT_BUILTIN(key, en, ru, ours, builtIn) \
    QString AppStrings::key() const { return lookup(QStringLiteral(#key), QStringLiteral(builtIn)); }
#define BRUMORA_TEXT_NAMED(member, key, en, ru, ours) \
    QString AppStrings::member() const { return lookup(QStringLiteral(key), QStringLiteral(en)); }
#define BRUMORA_TEXT_ARGS(key, en, ru, ours)
#define BRUMORA_TEXT_KEY(key, en, ru, ours)
#include "l10n/app_strings_table.inc"
#undef BRUMORA_TEXT
#undef BRUMORA_TEXT_BUILTIN
#undef BRUMORA_TEXT_NAMED
#undef BRUMORA_TEXT_ARGS
#undef BRUMORA_TEXT_KEY

// Works inside AppStrings members, since it calls lookup, and for ARGS or KEY rows, since just
// those have a builtIn_ function: a misspelt key fails to compile instead of showing the fallback.
#define BRUMORA_TEMPLATE(key) PlaceholderText(lookup(QStringLiteral(#key), builtIn_##key()))

QString AppStrings::sessionReplacedBody(const QString &deviceName) const
{
    return BRUMORA_TEMPLATE(sessionReplacedBody).replaceFirst(u"%d", deviceName).toString();
}

QString AppStrings::importedDetails(qint64 teams, qint64 games, qint64 shots,
                                    qint64 tournaments) const
{
    // One pass per count resolves the plural segments, each named by the count's own placeholder,
    // such as "%t" for teams. This comes before the numbers go in, because replaceFirst takes the
    // first "%t" it meets, which could be one inside a segment.
    QString text = lookup(QStringLiteral("importedDetails"), builtIn_importedDetails());
    text = choosePluralForms(text, u"%t", teams, _plural);
    text = choosePluralForms(text, u"%g", games, _plural);
    text = choosePluralForms(text, u"%s", shots, _plural);
    text = choosePluralForms(text, u"%r", tournaments, _plural);
    return PlaceholderText(text)
        .replaceFirst(u"%t", number(teams))
        .replaceFirst(u"%g", number(games))
        .replaceFirst(u"%s", number(shots))
        .replaceFirst(u"%r", number(tournaments))
        .toString();
}

// The switch has no default, so compilers can warn when a new kind has no text here; a value
// outside the enum would leave the text empty.
QString AppStrings::importCount(ImportedKind kind, qint64 count) const
{
    QString text;
    switch (kind) {
    case ImportedKind::teams: text = lookup(QStringLiteral("importTeamsCount"), builtIn_importTeamsCount()); break;
    case ImportedKind::games: text = lookup(QStringLiteral("importGamesCount"), builtIn_importGamesCount()); break;
    case ImportedKind::shots: text = lookup(QStringLiteral("importShotsCount"), builtIn_importShotsCount()); break;
    case ImportedKind::stones: text = lookup(QStringLiteral("importStonesCount"), builtIn_importStonesCount()); break;
    case ImportedKind::endScores:
        text = lookup(QStringLiteral("importEndScoresCount"), builtIn_importEndScoresCount());
        break;
    case ImportedKind::tournaments:
        text = lookup(QStringLiteral("importTournamentsCount"), builtIn_importTournamentsCount());
        break;
    case ImportedKind::lineups: text = lookup(QStringLiteral("importLineupsCount"), builtIn_importLineupsCount()); break;
    }
    // For two games the noun's form is picked by the table's plural rule first, then "2" replaces
    // "{n}"; the name passed for the forms is the bare "n".
    return PlaceholderText(choosePluralForms(text, u"n", count, _plural))
        .replaceAll(u"{n}", number(count))
        .toString();
}

QString AppStrings::importSkipReason(ImportSkip why, const QString &records) const
{
    const auto text = [&]() -> PlaceholderText {
        switch (why) {
        case ImportSkip::repeated: return BRUMORA_TEMPLATE(importSkippedRepeats);
        case ImportSkip::recordedAgain: return BRUMORA_TEMPLATE(importSkippedRecordedAgain);
        case ImportSkip::withoutGame: return BRUMORA_TEMPLATE(importSkippedWithoutGame);
        case ImportSkip::unreadable: return BRUMORA_TEMPLATE(importSkippedUnreadable);
        case ImportSkip::otherDiscipline: return BRUMORA_TEMPLATE(importSkippedOtherDiscipline);
        }
        // Reached just for a value outside the enum, which reads as repeats.
        return BRUMORA_TEMPLATE(importSkippedRepeats);
    };
    return text().replaceAll(u"{records}", records).toString();
}

QString AppStrings::importDamagedAt(qint64 line, qint64 column) const
{
    return BRUMORA_TEMPLATE(importDamagedAt)
        .replaceAll(u"{line}", number(line))
        .replaceAll(u"{column}", number(column))
        .toString();
}

QString AppStrings::deleteTournamentContent(const QString &tournamentName) const
{
    return BRUMORA_TEMPLATE(deleteTournamentContent).replaceFirst(u"%s", tournamentName).toString();
}

QString AppStrings::deleteTeamContent(const QString &teamName) const
{
    return BRUMORA_TEMPLATE(deleteTeamContent).replaceFirst(u"%s", teamName).toString();
}

QString AppStrings::welcomeUser(const QString &userName) const
{
    return BRUMORA_TEMPLATE(welcomeUser).replaceFirst(u"%s", userName).toString();
}

QString AppStrings::syncTooLarge(qint64 count) const
{
    return BRUMORA_TEMPLATE(syncTooLarge).replaceFirst(u"%n", number(count)).toString();
}

QString AppStrings::syncDone(qint64 sent, qint64 received) const
{
    // Placeholder letters belong to one text: "%r" is the received count here but the tournaments
    // in importedDetails.
    return BRUMORA_TEMPLATE(syncDone)
        .replaceFirst(u"%p", number(sent))
        .replaceFirst(u"%r", number(received))
        .toString();
}

QString AppStrings::vkConfirmCode(const QString &code) const
{
    return BRUMORA_TEMPLATE(vkConfirmCode).replaceAll(u"{code}", code).toString();
}

QString AppStrings::deleteSituationContent(const QString &situationName) const
{
    return BRUMORA_TEMPLATE(deleteSituationContent).replaceFirst(u"%s", situationName).toString();
}

QString AppStrings::powerPlayContent(const QString &teamName) const
{
    return BRUMORA_TEMPLATE(powerPlayContent).replaceFirst(u"%s", teamName).toString();
}

QString AppStrings::powerPlayHammerLost(const QString &teamName, qint64 end) const
{
    return BRUMORA_TEMPLATE(powerPlayHammerLost)
        .replaceAll(u"{team}", teamName)
        .replaceAll(u"{end}", number(end))
        .toString();
}

QString AppStrings::movePowerPlay(const QString &teamName) const
{
    return BRUMORA_TEMPLATE(movePowerPlay).replaceAll(u"{team}", teamName).toString();
}

QString AppStrings::avgByGame(const QString &teamName) const
{
    return BRUMORA_TEMPLATE(avgByGame).replaceFirst(u"%s", teamName).toString();
}

QString AppStrings::winsLossesLabel(qint64 wins, qint64 losses) const
{
    return BRUMORA_TEMPLATE(winsLossesLabel)
        .replaceAll(u"{w}", number(wins))
        .replaceAll(u"{l}", number(losses))
        .toString();
}

QString AppStrings::gamesCountLabel(qint64 games) const
{
    return BRUMORA_TEMPLATE(gamesCountLabel).replaceAll(u"{n}", number(games)).toString();
}

QString AppStrings::endsWithCount(qint64 ends) const
{
    // BRUMORA_TEMPLATE would wrap the text at once, but the plural forms are chosen on the QString
    // before that, so the lookup is written out.
    const QString text = lookup(QStringLiteral("endsWithCount"), builtIn_endsWithCount());
    return PlaceholderText(choosePluralForms(text, u"n", ends, _plural))
        .replaceAll(u"{n}", number(ends))
        .toString();
}

QString AppStrings::playersWithCount(qint64 players) const
{
    const QString text = lookup(QStringLiteral("playersWithCount"), builtIn_playersWithCount());
    return PlaceholderText(choosePluralForms(text, u"n", players, _plural))
        .replaceAll(u"{n}", number(players))
        .toString();
}

QString AppStrings::coordsMigrationProgress(qint64 done, qint64 total) const
{
    return BRUMORA_TEMPLATE(coordsMigrationProgress)
        .replaceAll(u"{n}", number(done))
        .replaceAll(u"{m}", number(total))
        .toString();
}

QString AppStrings::tutorialStepOf(qint64 step, qint64 steps) const
{
    return BRUMORA_TEMPLATE(tutorialStepOf)
        .replaceAll(u"{n}", number(step))
        .replaceAll(u"{m}", number(steps))
        .toString();
}

QString AppStrings::tutorialMinutes(qint64 minutes) const
{
    return BRUMORA_TEMPLATE(tutorialMinutes).replaceAll(u"{n}", number(minutes)).toString();
}

// The counts are all qint64 and games come before teams, the reverse of importedDetails, so
// swapped arguments would still compile.
QString AppStrings::accountSwitchBody(qint64 games, qint64 teams, qint64 tournaments,
                                      qint64 tactics, const QString &accountName) const
{
    PlaceholderText text = accountName.isEmpty() ? BRUMORA_TEMPLATE(accountSwitchBodyCurrent)
                                                 : BRUMORA_TEMPLATE(accountSwitchBody);
    // One chain serves both texts: with an empty name the chosen text has no "%a", and the last
    // replacement finds nothing to do.
    return text.replaceFirst(u"%g", number(games))
        .replaceFirst(u"%t", number(teams))
        .replaceFirst(u"%r", number(tournaments))
        .replaceFirst(u"%c", number(tactics))
        .replaceFirst(u"%a", accountName)
        .toString();
}

#undef BRUMORA_TEMPLATE

} // namespace brumora
