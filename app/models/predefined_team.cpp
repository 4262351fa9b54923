/*
 * Loads team lists from compiled-in resources or files. The load functions pass a fixed resource
 * path to readPredefinedTeams, which registers the resources, reads the bytes and hands them to
 * parsePredefinedTeams. One bad entry throws and no partial list is returned.
 */
#include "models/predefined_team.h"

#include "json/json.h"

#include <QFile>

// The resources live in this static library; a program that links it does not run their
// initialiser unless something refers to it.
static bool initTeamListResources() {
  // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this function stands outside
  // brumora.
  Q_INIT_RESOURCE(models_assets);
  return true;
}

namespace brumora {

QList<PredefinedTeam> parsePredefinedTeams(std::string_view text, std::string_view source) {
  const json::Value root = json::parse(text, source);
  const json::Array& entries = json::asArray(root, "teams");
  QList<PredefinedTeam> teams;
  teams.reserve(static_cast<qsizetype>(entries.size()));
  for (const json::Value& entry : entries) {
    const json::Object& o = json::asObject(entry, "teams");
    PredefinedTeam team;
    team.name = json::requireString(o, "name");
    const json::Array* players = json::optArray(o, "players");
    // optArray gives a null pointer for an absent list, so the required list is enforced here; an
    // empty array passes.
    if (!players) throw json::TypeError("players", "list");
    // Checked for presence and type only; the coaches are not stored.
    if (!json::optArray(o, "coaches")) throw json::TypeError("coaches", "list");
    team.players.reserve(static_cast<qsizetype>(players->size()));
    for (const json::Value& p : *players) {
      team.players.append({json::requireString(json::asObject(p, "players"), "fullName")});
    }
    teams.append(std::move(team));
  }
  return teams;
}

QList<PredefinedTeam> readPredefinedTeams(const QString& path) {
  // A static local runs its initialiser once, even with concurrent callers, and it must come
  // before the open for ":/" paths to be found.
  [[maybe_unused]] static const bool registered = initTeamListResources();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw AssetError("Cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
  }
  const QByteArray text = file.readAll();
  return parsePredefinedTeams(
      std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
      path.toStdString());
}

QList<PredefinedTeam> loadPredefinedTeams() {
  return readPredefinedTeams(QString::fromLatin1(kPredefinedTeamsAsset));
}

QList<PredefinedTeam> loadPredefinedTeamsWomen() {
  return readPredefinedTeams(QString::fromLatin1(kPredefinedTeamsWomenAsset));
}

QList<PredefinedTeam> loadAllPredefinedTeams() {
  QList<PredefinedTeam> all = loadPredefinedTeams();
  all.append(loadPredefinedTeamsWomen());
  return all;
}

}  // namespace brumora
