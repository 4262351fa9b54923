#pragma once

// Every key of the preference store, with the type of its value and what it holds. Users' stored
// preference files are keyed by these texts: a text here never changes. Features keep their own
// typed accessors over these keys; a new key is added here first.
//
// A value that cannot be read is copied aside to "<key>.damaged" before it is replaced.
namespace brumora::prefkey {

// ---- Language, first start, appearance

// string: the interface language, "ru" or "en"; missing: Russian.
inline constexpr char kAppLocale[] = "app_locale";
// bool: the first-start introduction was finished.
inline constexpr char kOnboardingDone[] = "onboarding_done";
// string: "light", "dark" or "system"; missing: system.
inline constexpr char kThemeMode[] = "theme_mode";
// string: the discipline shown, "classic" or "double_mixed".
inline constexpr char kActiveDiscipline[] = "active_discipline";

// ---- Lists kept in preferences (JSON array texts), one per discipline

// string: the classic tournaments.
inline constexpr char kTournaments[] = "tournaments";
// string: the mixed-doubles tournaments.
inline constexpr char kDmTournaments[] = "dm_tournaments";
// string: the classic end scores.
inline constexpr char kEndScores[] = "end_scores";
// string: the mixed-doubles end scores.
inline constexpr char kDmEndScores[] = "dm_end_scores";
// string per game, the key being this prefix and the game's id: the classic active lineups.
inline constexpr char kGameActiveLineupsPrefix[] = "game_active_lineups_";
// string per game, the key being this prefix and the game's id: the mixed-doubles active lineup.
inline constexpr char kDmGameActiveLineupPrefix[] = "dm_game_active_lineup_";
// string: the tactics board left open (JSON object text of stones and strokes).
inline constexpr char kTacticsAutosave[] = "tactics_autosave";

// ---- Deletions awaiting the back end and the tombstones of deletions done (string lists)

inline constexpr char kPendingDeletedGameIds[] = "pending_deleted_game_ids";
inline constexpr char kTombstoneDeletedGameIds[] = "tombstone_deleted_game_ids";
inline constexpr char kPendingDeletedTournamentIds[] = "pending_deleted_tournament_ids";
inline constexpr char kTombstoneDeletedTournamentIds[] = "tombstone_deleted_tournament_ids";
inline constexpr char kPendingDeletedTeamNames[] = "pending_deleted_team_names";
inline constexpr char kTombstoneDeletedTeamNames[] = "tombstone_deleted_team_names";
inline constexpr char kPendingDeletedTacticIds[] = "pending_deleted_tactic_ids";
inline constexpr char kTombstoneDeletedTacticIds[] = "tombstone_deleted_tactic_ids";
// string list: ids of deleted teams, by id rather than by name.
inline constexpr char kTombstoneDeletedTeamIdsV3[] = "tombstone_deleted_team_ids_v3";

// ---- Migrations and imports

// bool: shot coordinates were moved to metres.
inline constexpr char kCoordsMetersMigrated[] = "coords_meters_migrated_v1";
// string list: ids of games the coordinate move left as they were.
inline constexpr char kCoordsMetersSkipped[] = "coords_meters_skipped_v1";
// string: the installation's salt for ids of imported records (a random UUID).
inline constexpr char kImportIdSalt[] = "import_id_salt";

// ---- Account, device, synchronisation

// string: the per-install device id (lower-case UUID v4 text).
inline constexpr char kDeviceId[] = "device_id";
// string: the id of this data folder, made like the device id.
inline constexpr char kDataFolderId[] = "data_folder_id";
// string: the session token of old versions; moved to the secret store once and deleted.
inline constexpr char kSessionToken[] = "session_token";
// string: the signed-in account's id.
inline constexpr char kUserId[] = "tg_user_id";
// string: the signed-in account's name.
inline constexpr char kUsername[] = "tg_username";
// string: the account's profile as a JSON object text.
inline constexpr char kCachedProfile[] = "cached_profile_json";
// string: the administrator token of old versions; moved to the secret store once and deleted.
inline constexpr char kAdminMasterToken[] = "admin_master_token";
// int: seconds since the epoch of the last successful synchronisation.
inline constexpr char kCloudLastSyncTimestamp[] = "cloud_last_sync_timestamp";
// string: the account this device's data was accepted into.
inline constexpr char kSyncAccountTransferOk[] = "sync_account_transfer_ok";

// ---- Data sharing consent

// string: "allowed" or "denied".
inline constexpr char kDataSharingChoice[] = "data_sharing_choice";
// bool: the choice still has to reach the back end.
inline constexpr char kDataSharingPending[] = "data_sharing_pending";
// string: the account the choice was made under.
inline constexpr char kDataSharingAccount[] = "data_sharing_account";

// ---- Tutorial

// string list: ids of finished lessons.
inline constexpr char kTutorialLessonsDone[] = "tutorial_lessons_done_v2";
// bool: the tutorial was offered once.
inline constexpr char kTutorialOfferShown[] = "tutorial_offer_shown_v2";
// string: the discipline to return to after a lesson switched it.
inline constexpr char kTutorialRestoreDiscipline[] = "tutorial_restore_discipline";

}  // namespace brumora::prefkey
