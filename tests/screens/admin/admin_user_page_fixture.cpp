/*
 * Sets up one signed-in admin session against an in-process fake server and builds the JSON that
 * server hands out. The constructor puts a plain base route on the navigator and logs in. After
 * that a test fills the back end and calls open or openLoaded to push the user page on top. Clicks
 * on painted rows go through clickRowAction, because those buttons are areas of a list and not
 * widgets. Data must be stored before the page is opened, since the page fetches its lists on
 * opening.
 */
#include "admin_user_page_fixture.h"
#include "screens/shell/app_screen_openers.h"

#include <QBuffer>
#include <QDirIterator>

namespace brumora::admin_page_test {

json::Object obj(const std::string& text) { return json::asObject(json::parse(text)); }

// Shots and stones come in pairs with the same number, all in end 1, and the sides alternate from
// red. With shots = 3 the teams are red, yellow, red and the stones lie at x = 0.1, 0.2 and 0.3,
// which lets a test recognise a stone by its position.
json::Object gameItem(const GameSpec& spec) {
  json::Object data;
  data["id"] = json::str(spec.id);
  data["redTeamName"] = json::str(spec.red);
  data["yellowTeamName"] = json::str(spec.yellow);
  data["discipline"] = spec.dm ? "double_mixed" : "classic";
  data["ends"] = spec.dm ? 6 : 8;
  if (spec.withDate) data["createdAt"] = "2026-03-05T14:07:09";
  if (spec.tournamentId) data["tournamentId"] = json::str(*spec.tournamentId);
  // Without a final score both keys are left out, not written as zero, so the card has no score to
  // show.
  if (spec.finalScore) {
    data["finalRedScore"] = spec.finalScore->first;
    data["finalYellowScore"] = spec.finalScore->second;
  }
  json::Array shots;
  json::Array stones;
  for (int i = 1; i <= spec.shots; ++i) {
    ShotRecord shot;
    shot.gameId = spec.id;
    shot.endNumber = 1;
    shot.shotNumber = i;
    shot.team = i % 2 == 1 ? QStringLiteral("red") : QStringLiteral("yellow");
    shot.playerName = QStringLiteral("Skip %1").arg(i);
    shot.scorePercent = 75;
    shots.push_back(shot.toJson());
    StonePosition stone;
    stone.gameId = spec.id;
    stone.endNumber = 1;
    stone.shotNumber = i;
    stone.team = shot.team;
    stone.x = 0.1 * i;
    stone.y = 0.2 * i;
    stone.stoneNumber = i;
    stones.push_back(stone.toJson());
  }
  json::Array scores;
  // The list index is zero-based and end numbers start at 1: {{1, 0}, {0, 2}} becomes end 1 at 1:0
  // and end 2 at 0:2.
  for (int end = 0; end < spec.endScores.size(); ++end) {
    scores.push_back(EndScore{.gameId = spec.id,
                              .endNumber = end + 1,
                              .redScore = spec.endScores[end].first,
                              .yellowScore = spec.endScores[end].second}
                         .toJson());
  }
  data["shots"] = std::move(shots);
  data["stones"] = std::move(stones);
  data["endScores"] = std::move(scores);
  json::Object item;
  item["key"] = json::str(QStringLiteral("game:") + spec.id);
  item["kind"] = "game";
  item["updated_at"] = 5;
  item["deleted"] = spec.deleted;
  item["data"] = std::move(data);
  return item;
}

json::Object teamItem(const QString& key, const std::string& data) {
  json::Object item;
  item["key"] = json::str(key);
  item["kind"] = "team";
  item["deleted"] = false;
  item["data"] = obj(data);
  return item;
}

// Keyed by full path, so comparing two snapshots reveals added, removed and changed files alike. A
// file that cannot be opened is left out of the map.
QMap<QString, QByteArray> folderBytes(const QString& dir) {
  QMap<QString, QByteArray> files;
  QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) files.insert(path, file.readAll());
  }
  return files;
}

// The suffix is the singular "/item" of a single fetch; the listing path ends in "/items" and does
// not match.
bool isItemRequest(const FakeRequest& r) { return r.path.endsWith(QLatin1String("/item")); }

AdminUserPage::AdminUserPage() : root(clock) {
  motion::setAnimationsEnabled(false);
  theme.on(root);
  locale.loadLocale();
  root.resize(420, 760);
  // The base route stays when a test pops the user page, so a stack of size 1 means the page is
  // gone.
  root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("users")), QStringLiteral("/")));
  root.show();
  EXPECT_TRUE(awaitTask(admin.login(backend.adminPassword)));
  // Forgets the login traffic, so tests can count requests from zero.
  server.clearRequests();
}

// The animation switch outlives the fixture, so it is turned on again for whatever test runs next.
AdminUserPage::~AdminUserPage() { motion::setAnimationsEnabled(true); }

AdminUser AdminUserPage::user() const {
  AdminUser u;
  u.tgUserId = kUser;
  u.fullName = QStringLiteral("Анна Кёрлинг");
  u.teamNames = {QStringLiteral("Ледокол"), QStringLiteral("Пара")};
  u.provider = QStringLiteral("vk");
  return u;
}

// Returns while the lists may still be loading. The page belongs to the pushed route, so the
// pointer should not be used after that route is popped.
AdminUserGamesSheet* AdminUserPage::open() {
  auto* page = new AdminUserGamesSheet({.admin = &admin, .snackBars = &snacks, .openers = &appScreenOpeners()}, user());
  root.navigator().push(std::make_unique<PageRoute>(page, QStringLiteral("adminUser")));
  settle();
  return page;
}

AdminUserGamesSheet* AdminUserPage::openLoaded() {
  AdminUserGamesSheet* page = open();
  EXPECT_TRUE(waitUntil([page] {
    return !page->loadingGames() && !page->loadingTeams() && !page->loadingTournaments() && !page->loadingTactics();
  }));
  settle();
  return page;
}

QStringList AdminUserPage::tabTexts(AdminUserGamesSheet* page) {
  QStringList texts;
  for (int i = 0; i < page->tabBar()->count(); ++i) texts << page->tabBar()->tabText(i);
  return texts;
}

QStringList AdminUserPage::chipTexts(const std::function<QPushButton*(DisciplineFilter)>& chip) {
  QStringList texts;
  for (DisciplineFilter filter : kDisciplineFilters) texts << chip(filter)->text();
  return texts;
}

bool AdminUserPage::clickRowAction(PaintedRowList* rows, int row, int action) {
  const QRect rect = rows->actionRect(row, action);
  if (rect.isEmpty()) return false;
  // Scrolling moves the row, so the rectangle is read again afterwards; the first one served just
  // to see whether the action exists.
  rows->scrollToRow(row);
  const QRect shown = rows->actionRect(row, action);
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, shown.center());
  return true;
}

// The answer itself does not matter, just its arrival, so the result is dropped.
void AdminUserPage::drainRequests() {
  (void)awaitTask(admin.fetchUserTactics(QStringLiteral("nobody")));
  settle();
}

QString pngBase64(QColor color) {
  QImage image(20, 30, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return QString::fromLatin1(bytes.toBase64());
}

// Stones are listed red first, then yellow, then the other colour. With red = 1, yellow = 1 and
// other = 1, indexes 0, 1 and 2 become "red", "yellow" and "blue".
json::Object tacticJson(const char* name, int red, int yellow, int strokes, std::optional<QString> preview,
                        int other) {
  json::Object board;
  board["id"] = name;
  board["name"] = name;
  board["createdAt"] = "2026-03-05T14:07:09";
  json::Array stones;
  for (int i = 0; i < red + yellow + other; ++i) {
    const char* color = i < red ? "red" : i < red + yellow ? "yellow" : "blue";
    stones.push_back(TacticStone{.x = 0.1 + 0.05 * i, .y = 0.2 + 0.03 * i, .color = QString::fromLatin1(color)}.toJson());
  }
  board["stones"] = std::move(stones);
  json::Array lines;
  for (int i = 0; i < strokes; ++i)
    lines.push_back(TacticStroke{.pts = {QPointF(0.1, 0.1), QPointF(0.5, 0.6)}, .color = "#ffffffff", .width = 3}.toJson());
  board["strokes"] = std::move(lines);
  // No preview means no key at all, while an empty string is still written as a value.
  if (preview) board["preview"] = json::str(*preview);
  return board;
}

}  // namespace brumora::admin_page_test
